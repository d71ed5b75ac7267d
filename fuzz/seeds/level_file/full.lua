basicSetting = { waitressSpeed1 = 180, waitressSpeed2 = 210, waitressSpeed3 = 240,
                 briselSpeed1 = 160, briselSpeed2 = 190, briselSpeed3 = 220 }
levelSetting = { tutorial = {}, mode = "story", slowMusic = "audio/slow", totalTime = 90000.5,
                 requestAppearTime = 600, guestRequestTablePercent = -1, highScore = 3000,
                 passScore = 1500, chair_image = "tables/chair", blaster = 1, guestsFavors = 1 }
gameObject = {
  availableTables = {
    { tableID = 1, numChairs = 4, x = 200, y = 300, tableImage = "tables/t4", markImage = "ui/m1", color = "blue" },
    { tableID = 2, numChairs = 4, x = 420, y = 300, tableImage = "tables/t4", markImage = "ui/m2", color = "red" },
    { tableID = 3, numChairs = 2, x = 600, y = 150, bridalTable = 1 },
  },
  coupleData = { bride = 1 },
  guestList = {
    { type = 0, tolerance = 20000, matchType = -1, likes = { 1 } },
    { type = 1, tolerance = 20000, matchType = 20, dislikes = { 0 } },
    { type = 2, tolerance = 20000, matchType = 101, waitForWarning = 1 },
    { type = 19, matchType = 151 },
  },
  reseatingList = { 3000, 5000, -1000, 7000 },
  briselEvents = { { effectsPath = "fx/fx_kiss.lua", x = 10, y = 20, delay = 4000 } },
}
charImg = { { "guests/a_1", "guests/a_2" }, { "guests/b_1" }, { "guests/c_1" } }
charImgFrameNum = { 2, 1, 1 }
charImgClickArea = { {}, {}, {} }
headIcon = { "ui/h1", "" }
guestHighlightImages = { "ui/g1", "ui/g2", "ui/g3" }
numMoodBoosts = 1
useWineTable = 1
useRequestResit = 1
guestRequestTablePercent = { 10, 20, 30 }
