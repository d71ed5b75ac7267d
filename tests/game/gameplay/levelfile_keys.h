// The keys of a level file's `levelSetting` whose values are numbers, in the
// order the level file reader reads them: the reader's tests and the
// level's share them.
#pragma once

namespace gameplaytest {

inline constexpr const char* kLevelSettingNumberKeys[] = {
    "reqSitRandomGuest", "reqSitSameGuest", "negativeReq", "requestAppearTime", "specialAppearTime",
    "totalTime", "matchGameDelay", "matchGameLength", "disasterDelay", "disasterChance", "cakeTipDelay",
    "cakeTipChance", "speakerChance", "seatingDifficultyLevel", "patienceBonusTime", "patiencePenaltyTime",
    "musicRequestTime", "drinkRequestTime", "matchRequestTime", "coffeeRequestTime", "tissueRequestTime",
    "rowdyRequestTime", "lastRequest", "favorAppearTime", "blaster", "guestsFavors", "guestRequestTablePercent",
    "highScore", "passScore", "maxCoupleHappiness", "waitressMaxQueue"};

}  // namespace gameplaytest
