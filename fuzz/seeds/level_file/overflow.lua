charImg = {}
for r = 1, 24 do
  charImg[r] = {}
  for n = 1, 16 do charImg[r][n] = "img" .. r .. "_" .. n end
end
guestHighlightImages = {}
headIcon = {}
for i = 1, 30 do guestHighlightImages[i] = "h" .. i; headIcon[i] = "i" .. i end
levelSetting = setmetatable({}, { __index = function() error("no metamethod runs") end })
