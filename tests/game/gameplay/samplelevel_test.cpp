// The sample levels on the engine as the game runs it (the level harness
// over content/): each level file loads through the level-file reader
// without a log line and describes the level it promises; every picture,
// animation, sound and effect script the levels and the level's loading name
// is in the content and loads; the effect scripts use every kind of entry,
// their sounds and particle systems play and the texts they name are in the
// string table, as are the level's own texts; the screens the level opens
// and hands over to are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "game/support/level_harness.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/fx/particleeffect.h"
#include "gameplay/fx/soundeffect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/fx/spriteeffect.h"
#include "gameplay/fx/texteffect.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

const char* const kLevels[] = {"scripts/game1.1.lua", "scripts/game1.2.lua", "scripts/game1.3.lua"};
// Level 1.5: level 1.2 with two wedding crashers (made by the generator).
const char* const kCrasherLevel = "scripts/game1.5.lua";

// What the level's loading names whatever its file says: the precached
// effect scripts and textures, the props' pictures and animations, the
// sounds and the music, and the effect scripts its play starts.
const char* const kEffectScripts[] = {
    "fx/fx_kiss.lua", "fx/fx_small_point_explosion.lua", "fx/fx_medium_point_explosion.lua",
    "fx/fx_normal_point_explosion.lua", "fx/fx_guest_ready_to_dance.lua", "fx/fx_upgrade.lua", "fx/pfx_kisses.lua",
    "fx/pfx_sparkle.lua", "fx/pfx_sparkle_medium.lua", "fx/pfx_flash_small.lua", "fx/pfx_flash_medium.lua",
    "fx/pfx_stars_small.lua", "fx/pfx_stars_medium.lua", "fx/pfx_stars_large.lua", "fx/pfx_confetti_small.lua",
    "fx/fx_boost_to_the_dancefloor.lua", "fx/fx_planningreward.lua", "fx/fx_goal_reached.lua",
    "fx/fx_expert_goal_reached.lua", "fx/fx_lost_points.lua", "fx/fx_last_guest_foreground.lua"};
// The effect scripts the play starts by name, whatever the level file says:
// the couple's steam and outburst, and a won level's fireworks and
// full-screen celebration, per venue the map shows, and the last wedding's.
std::vector<std::string> SamplePlayEffectScripts() {
  std::vector<std::string> scripts = {"fx/fx_steam.lua", "fx/fx_bridezilla.lua", "fx/fx_end_of_game.lua",
                                      "fx/fx_end_of_game_fullscreen.lua"};
  for (int venue = 1; venue <= 15; ++venue) {
    scripts.push_back("fx/fx_end_of_level_" + std::to_string(venue) + ".lua");
    scripts.push_back("fx/fx_end_of_level_" + std::to_string(venue) + "_fullscreen.lua");
  }
  return scripts;
}
const char* const kTextures[] = {
    "fx/flash", "fx/star", "fx/heart", "fx/heart2", "fx/pedal", "ui/cross", "ui/hintbg", "ui/chair1Icon",
    "ui/chair2Icon", "ui/iconAlone", "ui/tutorial_box_1", "objects/lastguest", "images/lovepotion",
    "objects/champagneglass", "tables/chair_upgrade", "tables/dishbin", "tables/winetable", "tables/briseltable",
    "tables/champagnetable", "ui/wedding_planning/flowers_lillies", "ui/wedding_planning/cake_whitetower",
    "ui/hud_pause", "ui/hud_boosts", "ui/hud_boostcount", "ui/hud_boostglow", "ui/hud_boostarrow",
    "images/character/selectCircle"};
const char* const kAnimations[] = {"images/heartburst", "characters/chef/cheftolvar_idle",
                                   "characters/chef/cheftolvar_cooking", "problems/fire/fire",
                                   "objects/boostmeter", "tables/cake_table", "problems/cake/table_tipped",
                                   "objects/exit_sign/sign_idle", "objects/exit_sign/sign_moving",
                                   "objects/exit_sign/sign_highlight"};
// The characters' states: the server's, then the planner's.
const char* const kCharacterStates[] = {
    "characters/pemma/pemma_idle", "characters/pemma/pemma_1trayidle", "characters/pemma/pemma_2trayidle",
    "characters/pemma/pemma_left", "characters/pemma/pemma_1trayleft", "characters/pemma/pemma_2trayleft",
    "characters/pemma/pemma_forward", "characters/pemma/pemma_1trayforward", "characters/pemma/pemma_2trayforward",
    "characters/pemma/pemma_back", "characters/pemma/pemma_1trayback", "characters/pemma/pemma_2trayback",
    "characters/pemma/pemma_right", "characters/pemma/pemma_1trayright", "characters/pemma/pemma_2trayright",
    "characters/brisel/brisel_idle", "characters/brisel/brisel_standplate", "characters/brisel/brisel_walkleft",
    "characters/brisel/brisel_walkplate_left", "characters/brisel/brisel_walkforward",
    "characters/brisel/brisel_walkplate_front", "characters/brisel/brisel_walkback",
    "characters/brisel/brisel_walkplate_back", "characters/brisel/brisel_walkright",
    "characters/brisel/brisel_walkplate_right", "characters/brisel/brisel_hair", "characters/brisel/brisel_scratch",
    "characters/brisel/brisel_yawn", "characters/brisel/brisel_wavinghands", "characters/brisel/brisel_happy"};
const char* const kSounds[] = {
    "bonus_points", "deliver_food", "seat_guest", "switch_waitress", "brisel_problem", "main_click", "bring_drink",
    "deliver_gift", "aunt_sobs", "sleepyhead", "expert_score", "pickup_food", "pickup_up_gift", "pickup_guest",
    "preparing_food", "ready_to_be_seated", "ready_to_switch_seats", "speakerwire_flap", "special_request", "guest_elated",
    "seating_puzzel_ok", "seating_puzzel_perfect", "bride_groom_to_dancefloor", "dancing_guest_01", "dancing_guest_02",
    "crowd_cheer", "planning_wrong_choice", "wasted_item", "confetti_blaster", "lost_points", "champagne_mood_boost",
    "wedding_planning_bonus", "game_click", "food_ready", "brisel_fixing_problem"};
const char* const kMusic[] = {"audio/music/big_band_1.caf", "audio/music/big_band_2.caf",
                              "audio/music/wedding_march_sting.caf"};
const char* const kScreens[] = {"scripts/maingamewindow.lua", "scripts/pausemenu.lua", "scripts/outro.lua",
                                "scripts/invitation.lua", "scripts/upgradeswindow.lua", "scripts/metamap.lua",
                                "scripts/comicflow2.lua", "scripts/comicflow3.lua"};

// The resource key of a name: keys are lower case (the files keep their
// names on disk). The level names three pictures in mixed case
// ("ui/chair1Icon", "ui/chair2Icon", "ui/iconAlone"); the texture lookup
// takes the name as given, so those are checked under their keys here.
std::string Key(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

class SampleLevel : public LevelHarness {
 protected:
  // The levels as the sample ships them, unless a test asks for the quick
  // ones.
  explicit SampleLevel(bool quickLevels = false) { mOptions.quickLevels = quickLevels; }
  SLevelFile Load(const char* file) {
    SLevelFile level;
    EXPECT_TRUE(TLevelFileReader(str(file), 1).Load(*mScript, level)) << file;
    return level;
  }
  static bool HasFile(const std::string& name) { return TFile::Exists(str(name.c_str())); }
  // The text of a string-table entry; "#####" when there is none.
  std::string Text(const std::string& id) { return Eval("GetString('" + id + "')"); }
};

TEST_F(SampleLevel, EachLevelFileLoadsWithoutALogLine) {
  for (const char* file : kLevels) {
    TDbgCapture log;
    const SLevelFile level = Load(file);
    EXPECT_TRUE(log.Lines().empty()) << file << ": " << log.Lines().front();
    EXPECT_TRUE(level.mBasic.mPresent) << file;
    EXPECT_FALSE(level.mSetting.mArcade) << file;
    EXPECT_GE(level.mObjects.mTables.size(), 2u) << file;
    EXPECT_EQ(level.mObjects.mBridalTable, -1) << file;
    EXPECT_EQ(level.mCharImages.size(), 4u) << file;
    for (const SLevelGuestEntry& g : level.mObjects.mGuests) EXPECT_TRUE(g.mHasImages) << file;
  }
}

// The quick levels the tests' scripted runs play.
class SampleQuickLevel : public SampleLevel {
 protected:
  SampleQuickLevel() : SampleLevel(true) {}
};

// The quick level 1.1 is the level the scripted run plays: two tables of
// four, one blue and one red; six guests of four types, one liking a type,
// one disliking one, one wishing for a table; the wine table and one mood
// boost; nothing left to chance.
TEST_F(SampleQuickLevel, TheFirstLevelIsTheOneTheScriptedRunPlays) {
  const SLevelFile level = Load(kLevels[0]);
  const auto& tables = level.mObjects.mTables;
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].mNumChairs, 4);
  EXPECT_EQ(tables[1].mNumChairs, 4);
  EXPECT_NE(tables[0].mBlue, tables[1].mBlue);
  const auto& guests = level.mObjects.mGuests;
  ASSERT_EQ(guests.size(), 6u);
  std::set<int32_t> types;
  int liking = 0, disliking = 0, tableWishes = 0;
  for (const SLevelGuestEntry& g : guests) {
    types.insert(g.mType);
    liking += g.mLikes.empty() ? 0 : 1;
    disliking += g.mDislikes.empty() ? 0 : 1;
    tableWishes += g.mMatchType >= 100 ? 1 : 0;
    for (int32_t chance : {g.mPercentRequestMusic, g.mPercentRequestDrink, g.mPercentRequestResit,
                           g.mPercentRequestCoffee, g.mPercentRequestTissue, g.mPercentRequestRowdy})
      EXPECT_EQ(chance, 0) << "no random requests";
    EXPECT_LE(g.mWaitBeforeSit, 1000);
    EXPECT_GT(g.mTolerance, 0);
  }
  EXPECT_EQ(types.size(), 4u);
  EXPECT_EQ(liking, 1);
  EXPECT_EQ(disliking, 1);
  EXPECT_EQ(tableWishes, 1);
  EXPECT_TRUE(level.mUseWineTable);
  EXPECT_EQ(level.mNumMoodBoosts, 1);
  const SLevelSetting& s = level.mSetting;
  EXPECT_EQ(s.mDisasterChance, 0);
  EXPECT_EQ(s.mCakeTipChance, 0);
  EXPECT_EQ(s.mSpeakerChance, 0);
  EXPECT_EQ(s.mGuestRequestTablePercent, 0);
  EXPECT_GE(s.mMatchGameDelay, 9999000) << "no love-match game";
  EXPECT_FALSE(s.mBlaster);
  EXPECT_FALSE(s.mTutorial);
  EXPECT_TRUE(level.mObjects.mReseatingList.empty());
  EXPECT_TRUE(level.mObjects.mEvents.empty());
  EXPECT_LT(s.mPassScore, s.mHighScore);
  EXPECT_GT(level.mBasic.mWaitressSpeeds[0], 0.0f);
  EXPECT_GT(level.mBasic.mPlannerSpeeds[0], 0.0f);
}

// Level 1.5 is level 1.2 with two guests more and a crasher of each kind
// among its guests, one in the middle of the line and one at its end; the rows of
// charImg and guestHighlightImages reach the crashers' types.
TEST_F(SampleLevel, TheCrasherLevelIsTheSecondWithACrasherOfEachKind) {
  TDbgCapture log;
  const SLevelFile level = Load(kCrasherLevel);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  const SLevelFile second = Load(kLevels[1]);
  ASSERT_EQ(level.mCharImages.size(), 21u);
  ASSERT_GE(level.mGuestHighlightImages.size(), 21u);
  std::vector<int32_t> types;
  for (const SLevelGuestEntry& g : level.mObjects.mGuests) {
    types.push_back(g.mType);
    EXPECT_TRUE(g.mHasImages) << g.mType;
  }
  std::vector<int32_t> expected;
  for (const SLevelGuestEntry& g : second.mObjects.mGuests) expected.push_back(g.mType);
  ASSERT_GE(expected.size(), 3u);
  expected.push_back(2);
  expected.push_back(1);
  expected.insert(expected.begin() + 2, 19);
  expected.push_back(20);
  EXPECT_EQ(types, expected);
  for (int32_t crasher : {19, 20}) {
    const std::string name = "characters/guests/type" + std::to_string(crasher);
    EXPECT_EQ(level.mCharImages[static_cast<size_t>(crasher)].size(), 9u);
    EXPECT_EQ(level.mCharImages[static_cast<size_t>(crasher)][0].get_utf8(), name + "_still.png");
    EXPECT_EQ(level.mCharImages[static_cast<size_t>(crasher)][1].get_utf8(), name);
    EXPECT_EQ(level.mGuestHighlightImages[static_cast<size_t>(crasher)].get_utf8(), name + "_highlight");
  }
  EXPECT_EQ(level.mObjects.mTables.size(), second.mObjects.mTables.size());
}

// The shipped levels as a person meets them: 1.1 a gentle first wedding
// (few guests, few courses, patience to spare for one server), then each
// level a little harder: every guest with less patience and no more given
// back per service, never fewer figures to seat, never fewer courses,
// never more time between two guests coming in.
TEST_F(SampleLevel, EachLevelIsALittleHarderThanTheOneBefore) {
  const char* const files[] = {kLevels[0], kLevels[1], kLevels[2], "scripts/game1.4.lua", kCrasherLevel};
  struct SDifficulty {
    size_t figures = 0;
    int32_t courses = 0, patience = 0, refill = 0, gap = 0;
  };
  std::vector<SDifficulty> levels;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const SLevelFile level = Load(file);
    const auto& guests = level.mObjects.mGuests;
    ASSERT_GE(guests.size(), 2u);
    SDifficulty d;
    d.figures = guests.size();
    d.courses = level.mSetting.mLastRequest - 1;
    d.patience = guests[0].mTolerance;
    d.refill = level.mSetting.mPatienceBonusTime;
    d.gap = guests[1].mWaitBeforeSit - guests[0].mWaitBeforeSit;
    for (const SLevelGuestEntry& g : guests) EXPECT_EQ(g.mTolerance, d.patience) << "one patience a level";
    EXPECT_LT(level.mSetting.mPassScore, level.mSetting.mHighScore);
    levels.push_back(d);
  }
  const SDifficulty& first = levels[0];
  EXPECT_LE(first.figures, 4u);
  EXPECT_EQ(first.courses, 2) << "the appetizer and dinner";
  EXPECT_GE(first.patience, 90000);
  EXPECT_GE(first.gap, 5000) << "guests come in one at a time";
  for (size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_LT(levels[i].patience, levels[i - 1].patience);
    EXPECT_LE(levels[i].refill, levels[i - 1].refill);
    EXPECT_GE(levels[i].figures, levels[i - 1].figures);
    EXPECT_GE(levels[i].courses, levels[i - 1].courses);
    EXPECT_LE(levels[i].gap, levels[i - 1].gap);
  }
}

// Every picture and animation the levels and the loading name loads; every
// sound decodes to some length.
TEST_F(SampleLevel, EveryPictureAnimationAndSoundTheLevelsNameLoads) {
  std::set<std::string> textures(std::begin(kTextures), std::end(kTextures));
  std::set<std::string> animations(std::begin(kAnimations), std::end(kAnimations));
  animations.insert(std::begin(kCharacterStates), std::end(kCharacterStates));
  std::set<std::string> sounds(std::begin(kMusic), std::end(kMusic));
  for (const char* s : kSounds) sounds.insert(std::string("audio/sfx/") + s + ".caf");
  std::vector<const char*> files(std::begin(kLevels), std::end(kLevels));
  files.push_back(kCrasherLevel);
  for (const char* file : files) {
    const SLevelFile level = Load(file);
    for (const SLevelTableEntry& t : level.mObjects.mTables) {
      textures.insert(t.mTableImage.get_utf8());
      textures.insert(t.mMarkImage.get_utf8());
    }
    textures.insert(level.mSetting.mChairImage.get_utf8());
    // A row is the type's still picture, then its animations.
    for (const auto& row : level.mCharImages)
      for (size_t i = 0; i < row.size(); ++i) (i == 0 ? textures : animations).insert(row[i].get_utf8());
    for (const str& name : level.mGuestHighlightImages) textures.insert(name.get_utf8());
    for (const str& name : level.mHeadIcons) textures.insert(name.get_utf8());
    for (const str& music : {level.mSetting.mSlowMusic, level.mSetting.mFastMusic, level.mSetting.mFastMusic2})
      if (!music.empty()) sounds.insert(music.get_utf8());
  }
  TDbgCapture log;
  for (const std::string& name : textures) {
    ASSERT_FALSE(name.empty());
    const std::shared_ptr<TTexture> texture = CV40::TTexture_Get(str(Key(name).c_str()), 0);
    EXPECT_TRUE(CV40::ValidAsset(texture)) << name;
    if (texture) {
      EXPECT_GT(texture->GetWidth(), 0u) << name;
    }
  }
  for (const std::string& name : animations) {
    EXPECT_TRUE(HasFile(name + ".xml")) << name;
    const auto animation = CV40::TAnimatedTexture40::Get(str(name.c_str()), str(), str());
    ASSERT_NE(animation, nullptr) << name;
    EXPECT_GT(animation->GetNumFrames(), 0) << name;
  }
  EXPECT_EQ(CV40::TAnimatedTexture40::Get(str("objects/boostmeter"), str(), str())->GetNumFrames(), 7)
      << "the boost meter shows frames 0 to 6";
  for (const std::string& name : sounds) {
    const std::shared_ptr<TSound> sound = CV40::TSound_Get(str(name.c_str()), true, 0);
    EXPECT_TRUE(CV40::ValidAsset(sound)) << name;
    if (sound) {
      EXPECT_GT(sound->GetSoundLength(), 0.05f) << name;
    }
  }
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Every effect script runs without a log line and adds an effect per entry;
// across them every kind is used; sounds play and particle systems run
// after the first update; the texts they name are in the string table.
TEST_F(SampleLevel, EveryEffectScriptRunsAndTheFourKindsAreUsed) {
  std::map<std::string, int> kinds;
  std::vector<std::string> scripts(std::begin(kEffectScripts), std::end(kEffectScripts));
  for (const std::string& script : SamplePlayEffectScripts()) scripts.push_back(script);
  TDbgCapture log;
  for (const std::string& name : scripts) {
    const char* script = name.c_str();
    TSpecialEffectsManager effects;
    SSpecialEffectScriptParams params;
    params.mPos = TVec2(300, 200);
    params.mText = str("+100");
    params.mDest = TVec2(300, 100);
    params.mVelocity = 50;
    params.mRotationSpeed = 0;
    const size_t soundsBefore = mSounds.size();
    const int32_t group = effects.AddSpecialEffectScript(str(script), &params);
    ASSERT_GT(effects.GetCount(), 0u) << script;
    std::vector<std::string> made;
    for (int32_t id = group; id < group + 100; ++id) {
      TSpecialEffect* e = effects.GetSpecialEffect(id);
      if (!e) continue;
      if (dynamic_cast<TSpriteSpecialEffect*>(e)) made.push_back("sprite");
      if (dynamic_cast<TTextSpecialEffect*>(e)) made.push_back("text");
      if (dynamic_cast<TSoundSpecialEffect*>(e)) made.push_back("sound");
      if (dynamic_cast<TParticleSpecialEffect*>(e)) made.push_back("particles");
    }
    EXPECT_EQ(made.size(), effects.GetCount()) << script;
    effects.Update(0.02f);
    for (int32_t id = group; id < group + 100; ++id) {
      TSpecialEffect* e = effects.GetSpecialEffect(id);
      if (!e) continue;
      if (auto* s = dynamic_cast<TSoundSpecialEffect*>(e)) {
        EXPECT_NE(s->mSound, nullptr) << script;
      }
    }
    // A sound with nothing to play, or a particle system already done, would
    // have ended on this first update.
    EXPECT_EQ(effects.GetCount(), made.size()) << script;
    const size_t soundEntries = static_cast<size_t>(std::count(made.begin(), made.end(), "sound"));
    EXPECT_EQ(mSounds.size() - soundsBefore, soundEntries) << script;
    for (const std::string& k : made) ++kinds[k];
  }
  for (const char* kind : {"sprite", "text", "sound", "particles"}) EXPECT_GT(kinds[kind], 0) << kind;
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  for (const char* id : {"boostDanceFloor", "goalReached", "expertReached"}) EXPECT_NE(Text(id), "#####") << id;
}

// The texts the level reads from the string table, and the screens it
// opens and hands over to.
TEST_F(SampleLevel, TheLevelsTextsAndScreensAreThere) {
  for (const char* id : {"lastGuestSign", "tutorialIntro", "noteText1.1", "noteText1.2", "noteText1.3", "noteText1.4", "noteText1.5",
                         "arcadeNoteText1", "lastGuest", "scoreCombo", "scoreBonus", "scoreFavor",
                         "scoreWeddingCrashing"})
    EXPECT_NE(Text(id), "#####") << id;
  EXPECT_EQ(Eval("GetString('gotPlanningPoints', 300)"), "Planning bonus: 300 points!");
  EXPECT_EQ(Text("specialIntroImage1.1"), "#####") << "the talk bubble of the sample levels has no picture";
  for (const char* screen : kScreens) EXPECT_TRUE(HasFile(screen)) << screen;
}

}  // namespace
