levelSetting = { totalTime = 5000 }
basicSetting = { waitressSpeed1 = "fast" }
local t = nil
t.x = 1
numMoodBoosts = 3
