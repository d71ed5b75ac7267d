-- The later levels (1.6 to 15.10), written by tools/make-sample-level.py:
-- each level's own file names what it has in gDerivedLevel and runs this,
-- which lays level 1.1's file under it (its settings, its four guest types
-- and their pictures) and sets the rest from gDerivedLevel: the goals, the
-- guests' patience, waits and requests, the tables and the guests with
-- their seating wishes. The guests step into the line one after another.
local d = gDerivedLevel
dofile("scripts/game1.1.lua")

local s = levelSetting
s.slowMusic = "audio/music/big_band_" .. d.music .. ".caf"
s.fastMusic = "audio/music/big_band_1.caf"
s.requestAppearTime, s.specialAppearTime = d.courseWait, d.courseWait
for _, key in ipairs({ "musicRequestTime", "drinkRequestTime", "matchRequestTime", "coffeeRequestTime",
                       "tissueRequestTime", "rowdyRequestTime" }) do
  s[key] = d.requestTime
end
s.blaster = d.blaster
-- The penalty's pace whatever level 1.1 asks of its own.
s.patiencePenaltyTime = 3000
s.guestRequestTablePercent = 0
-- The troubles the planner fixes (the level file's gDerivedLevel.troubles):
-- a disaster, the cake table tipping, a speaker on fire.
local t = d.troubles or {}
s.disasterChance, s.disasterDelay, s.disasterType = t.disaster or 0, t.disasterDelay or 9999000, t.disasterType or "pigeons"
s.cakeTipChance, s.cakeTipDelay = t.cakeTip or 0, t.cakeTipDelay or 9999000
s.speakerChance = t.speaker or 0

local kLooks = { "blue", "red", "green" }
local kTypeNames = { [0] = "red", "green", "blue", "yellow" }
local tables = {}
for i, t in ipairs(d.tables) do
  -- A table's picture is as wide as its row of chairs: "table_<look>"
  -- seats four, "table_<look>_<n>" seats n.
  local picture = "tables/table_" .. kLooks[i] .. (t[3] == 4 and "" or ("_" .. t[3]))
  tables[i] = { tableID = i, x = t[1], y = t[2], numChairs = t[3], tableImage = picture,
                markImage = "tables/mark_" .. kLooks[i], color = kLooks[i] }
end
-- The guests with a problem only the planner fixes, each a type of its own
-- whose special state shows it (scripts/request_guest_types.lua): the
-- sleepy uncle wants a coffee, the weepy aunt a tissue, the bridesmaid
-- turns rowdy. Any guest may ask to be reseated where the level allows it.
local kProblems = { [15] = "coffee", [16] = "tissue", [6] = "rowdy" }
local function Chance(g, problem) return kProblems[g[1]] == problem and d[problem] or 0 end
-- A wedding crasher (types 19 and 20) asks nothing but a seat, and is
-- thrown out at the exit sign.
local kCrashers = { [19] = true, [20] = true }
local guests = {}
for i, g in ipairs(d.guests) do
  local guest = {
    type = g[1], comment = kCrashers[g[1]] and "a wedding crasher" or kProblems[g[1]] and ("may need the planner: " .. kProblems[g[1]]) or "plain",
    percentRequestMusic = kCrashers[g[1]] and 0 or d.songs, percentRequestDrink = kCrashers[g[1]] and 0 or d.drinks,
    percentRequestResit = kCrashers[g[1]] and 0 or d.resit,
    percentRequestCoffee = Chance(g, "coffee"), percentRequestTissue = Chance(g, "tissue"),
    percentRequestRowdy = Chance(g, "rowdy"),
  }
  if g.likes then
    guest.likes, guest.comment = { g.likes }, "likes the " .. kTypeNames[g.likes] .. " guests"
  elseif g.dislikes then
    -- Not next to a guest of that type: the wish code 20 + the type.
    guest.matchType, guest.comment = 20 + g.dislikes, "won't sit next to the " .. kTypeNames[g.dislikes] .. " guests"
  elseif g.table then
    guest.matchType, guest.comment = 99 + g.table, "wants the " .. kLooks[g.table] .. " table"
  end
  guests[i] = guest
end
gameObject = { availableTables = tables, guestList = guests }
-- The waits as a designed level's tuning lays them (every course's the
-- same), every course, and the goals.
dofile("scripts/level_tuning.lua")({
  patience = d.tolerance, patienceRefill = d.bonus, firstArrival = 1000, arrivalGap = d.arrivalGap,
  waitBeforeGift = d.giftWait, waitBeforeCourse = d.courseWait, lastCourse = 4,
  passScore = d.goal, expertScore = d.expert,
})
numMoodBoosts = d.boosts
useWineTable = d.wine
useRequestResit = d.resit > 0 and 1 or 0
dofile("scripts/request_guest_types.lua")

-- The side events of the later venues (gDerivedSide; nil when the level has
-- none): the love match, whose man who came alone (guest type 9) has his
-- row of pictures in scripts/suitor_types.lua; the guest favours and their
-- wrapping station; the planner's scripted problems, { effect, x, y, delay }.
local side = gDerivedSide or {}
gDerivedSide = nil
if side.matchDelay then
  s.matchGameDelay, s.matchGameLength = side.matchDelay, side.matchLength
  dofile("scripts/suitor_types.lua")
end
if side.favourTime then s.guestsFavors, s.favorAppearTime = 1, side.favourTime end
if side.problems then
  local events = {}
  for i, p in ipairs(side.problems) do events[i] = { effectsPath = p[1], x = p[2], y = p[3], delay = p[4] } end
  gameObject.briselEvents = events
end
-- The crashers' rows of the character tables, after every other type's.
dofile("scripts/crasher_types.lua")
