// Every effect script the game can start is in the sample content and runs:
// the names are gathered from the code (each string literal of the game's
// and the engine's sources that names a script under "fx/", a venue's
// number put in place of a "%d") and from the content's own scripts (a
// level's scripted events name theirs), not from a list kept by hand
// (game/support/content_names.h), so a script the code starts and the
// content lacks fails here. Each one, started in a level of the sample on
// the phone at a point on the screen, adds its effects without a log line
// and changes what is drawn: a person sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/debug.h"
#include "game/support/content_names.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"

namespace {

using namespace CV52;

class NamedEffects : public leveltest::LevelPlayTest {
 protected:
  // How many pixels differ, by more than a shade, between two frames.
  static int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int changed = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      int far = 0;
      for (size_t k = 0; k < 3; ++k) far = std::max(far, std::abs(int{a[i + k]} - int{b[i + k]}));
      changed += far >= 8;
    }
    return changed;
  }
};

TEST_F(NamedEffects, EveryEffectScriptTheCodeOrTheContentNamesIsThereRunsAndShows) {
  const std::filesystem::path assets = leveltest::SampleContentDir() / "assets";
  contentnames::SGathered gathered = contentnames::GatherAll(leveltest::SampleContentDir().parent_path(), assets);
  contentnames::ExpandFamilies(gathered, assets);
  std::map<std::string, std::string> names;
  for (const auto& [name, named] : gathered.mNames)
    if (named.mKind == contentnames::EKind::kEffectScript) names.emplace(name, named.mWhere);
  // The scan finds what the level starts, the blaster's and the chef's
  // table fire's among them.
  ASSERT_GT(names.size(), 60u);
  for (const char* known : {"fx/fx_brisel_boost_meter.lua", "fx/fx_chef_table_fire.lua", "fx/fx_steam.lua",
                            "fx/fx_end_of_level_15_fullscreen.lua", "fx/pfx_confetti_small.lua"})
    EXPECT_EQ(names.count(known), 1u) << known;

  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  level->mGuestCount = 1000;  // it keeps playing
  TSpecialEffectsManager& effects = level->GetEffects();
  effects.Clear();
  Draw();
  const std::vector<uint8_t> before = ReadFrame();
  for (const auto& [name, where] : names) {
    SCOPED_TRACE(name + " (named in " + where + ")");
    EXPECT_TRUE(std::filesystem::is_regular_file(assets / name)) << "not in the content";
    TDbgCapture log;
    SSpecialEffectScriptParams params;
    params.mPos = TVec2(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
    params.mDest = TVec2(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 4));
    params.mVelocity = 50;
    params.mRotationSpeed = 0;
    params.mText = str("+100");
    effects.AddSpecialEffectScript(str(name.c_str()), &params);
    EXPECT_GT(effects.GetCount(), 0u) << "no effect added";
    // Seen at some time of its first second: a flash lasts a quarter of a
    // second, confetti falls in from above the screen.
    int most = 0;
    for (int k = 0; k < 20 && most <= 20; ++k) {
      effects.Update(0.05f);
      if (k % 3 != 0) continue;
      Draw();
      most = std::max(most, Changed(before, ReadFrame()));
    }
    EXPECT_GT(most, 20) << "nothing drawn in its first second";
    for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
    effects.Clear();
  }
}

}  // namespace
