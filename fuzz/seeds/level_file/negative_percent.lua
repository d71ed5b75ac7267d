basicSetting = { waitressSpeed1 = 180, waitressSpeed2 = 210, waitressSpeed3 = 240,
                 briselSpeed1 = 160, briselSpeed2 = 190, briselSpeed3 = 220 }
levelSetti= { tutorial = {}, mode = "story", slowMusic = "audio/slow", totalTime = 90000.5,
                 r;equestAppearTime = 600, guestRequestTablePercent = -1, highScore = 3000,
                 passScore = 1500, chair_image = "tables/chcir", blaster = 1, guestsFavors = 1 }
gameObject = {
  availTbaaelbles = {
    { tableID = 1, numChelay = 4000 } },
}
charImg = { { "guests/a_1", "guests/a_2" }, { "guests/b_1" }, { "guests/c_1" } }
chaWineTable = 1
useRequestResit = 1
guestRequestTablePercent = { 10- 20, 30 }
