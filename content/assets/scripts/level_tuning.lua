-- A designed level's difficulty laid over its guests and its settings,
-- written by tools/make-sample-level.py. A level file runs
--   dofile("scripts/level_tuning.lua")(tuning)
-- once its guest list is whole; a level built on another's file runs it
-- again over the whole list. The numbers of `tuning`, times in milliseconds
-- of play:
--   patience          a guest's patience, full at the start; it runs only
--                     while the guest waits (in the line, for its gift to be
--                     fetched, for a course), and at none left the guest
--                     costs points every few seconds
--   patienceRefill    given back for each course or gift served
--   firstArrival      the first guest of the list comes forward after this
--   arrivalGap        and each next one this much later
--   waitBeforeGift    seated, the guest holds out its gift after this
--   waitBeforeCourse  the rest before each course is wanted, so that wishes
--                     come one after another rather than all at once
--   lastCourse        2 appetizer, 3 dinner, 4 cake
--   passScore         the goal
--   expertScore       the expert goal
return function(tuning)
  for i, guest in ipairs(gameObject.guestList) do
    guest.tolerance = tuning.patience
    guest.waitBeforeSit = tuning.firstArrival + (i - 1) * tuning.arrivalGap
    guest.waitBeforeGift = tuning.waitBeforeGift
    guest.waitBeforeAppetizer = tuning.waitBeforeCourse
    guest.waitBeforeDinner = tuning.waitBeforeCourse
    guest.waitBeforeCake = tuning.waitBeforeCourse
  end
  levelSetting.patienceBonusTime = tuning.patienceRefill
  levelSetting.lastRequest = tuning.lastCourse
  levelSetting.passScore = tuning.passScore
  levelSetting.highScore = tuning.expertScore
end
