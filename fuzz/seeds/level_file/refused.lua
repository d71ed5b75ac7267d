levelSetting = { mode = "Endless", totalTime = 0/0, matchGameDelay = 1e300 }
gameObject = {
  availableTables = { { numChairs = 0, bridalTable = 1 }, { numChairs = 17 }, { numChairs = 16, bridalTable = 1 } },
  guestList = { { type = -1 }, { type = 21 }, { type = 5, matchType = 99 }, { type = 0, matchType = 9999 } },
  reseatingList = { 1, 2, 3 },
}
charImg = { { "a" }, "stop", { "b" } }
