// An effect script's numbers are content: every key of the list the reader
// reads through (TSpecialEffectsManager::NumberKeys), given a hostile value
// by every kind of entry, is held within its range with one line naming the
// file and the key, once a run; a kind that does not read the key says
// nothing of it, and a value inside the range passes silently. The effects
// then update and draw; under the sanitizers no conversion there may
// overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/text/text_state.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/fx/texteffect.h"
#include "game/gameplay/gameplay_fixture.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

struct SEffectKindName {
  SEffectNumberKey::EKind kind;
  const char* name;
};
const SEffectKindName kEffectKindNames[] = {{SEffectNumberKey::kSprite, "sprite"},
                                            {SEffectNumberKey::kText, "text"},
                                            {SEffectNumberKey::kSound, "sound"},
                                            {SEffectNumberKey::kParticles, "particles"}};

// The values as Lua writes them; "mid" is the middle of the key's range.
const char* const kEffectHostileValues[] = {"1e30", "-1e30", "0/0", "1/0", "-1/0", "mid"};

std::string EffectNumberPath(const SEffectNumberKey& key) {
  std::string path = "sfx_list[1].";
  if (!key.mTable.empty()) path.append(key.mTable).append(".");
  return path.append(key.mKey);
}

std::string EffectNumberScript(size_t keyIndex, const char* kind, size_t valueIndex) {
  return "fx/number_" + std::to_string(keyIndex) + "_" + kind + "_" + std::to_string(valueIndex) + ".lua";
}

class EffectNumbers : public GameplayTest {
 protected:
  void WriteFiles() override {
    const auto keys = TSpecialEffectsManager::NumberKeys();
    for (size_t k = 0; k < keys.size(); ++k) {
      const SEffectNumberKey& key = keys[k];
      for (const SEffectKindName& kind : kEffectKindNames) {
        for (size_t v = 0; v < std::size(kEffectHostileValues); ++v) {
          std::string value = kEffectHostileValues[v];
          if (value == "mid") value = std::to_string((key.mLow + key.mHigh) / 2);
          const std::string key_ = std::string(key.mKey);
          const std::string assignment = key.mTable.empty()
                                             ? key_ + " = " + value
                                             : std::string(key.mTable) + " = { " + key_ + " = " + value + " }";
          // An outline colour counts only with an outline; the texture and
          // the font make the draw do its work.
          const std::string outline = key.mTable == "outlineColor" ? "outline = 2, " : "";
          Put(EffectNumberScript(k, kind.name, v),
              std::string("sfx_list = { { type = '") + kind.name +
                  "', texture_name = 'fx/white.png', font = 'fonts/default.mvec', "
                  "particles_script = 'fx/particles_idle.lua', " +
                  outline + assignment + " } }\n");
        }
      }
    }
  }
};

bool EffectIsFinite(const TSpecialEffect& e) {
  const float values[] = {e.mPos.x,      e.mPos.y,      e.mOffset.x,      e.mOffset.y,       e.mVelocity.x,
                          e.mVelocity.y, e.mDuration,   e.mTimeLeft,      e.mFadeoutPoint,   e.mRotation,
                          e.mRotationSpeed, e.mStartScale, e.mEndScale, e.mPulseInterval};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

TEST_F(EffectNumbers, EveryKeyOfEveryKindIsHeldToItsRangeWithOneLineNamingFileAndKey) {
  const auto keys = TSpecialEffectsManager::NumberKeys();
  ASSERT_GE(keys.size(), 20u) << "the list the reader reads through";
  SSpecialEffectScriptParams params;
  params.mText = str("Hi");
  params.mDest = TVec2(300, 400);
  TSpecialEffectsManager manager;
  for (size_t k = 0; k < keys.size(); ++k) {
    const SEffectNumberKey& key = keys[k];
    const std::string path = EffectNumberPath(key);
    bool someKindReadsIt = false;
    for (const SEffectKindName& kind : kEffectKindNames) {
      const bool reads = (key.mKinds & kind.kind) != 0;
      someKindReadsIt = someKindReadsIt || reads;
      for (size_t v = 0; v < std::size(kEffectHostileValues); ++v) {
        const std::string file = EffectNumberScript(k, kind.name, v);
        const std::string what = file + ": " + path;
        TDbgCapture lines;
        const int32_t group = manager.AddSpecialEffectScript(str(file.c_str()), &params);
        // Once a run: the same script again says nothing more.
        manager.AddSpecialEffectScript(str(file.c_str()), &params);
        const bool hostile = std::string(kEffectHostileValues[v]) != "mid";
        EXPECT_EQ(lines.Count(what + " is "), reads && hostile ? 1u : 0u) << what << " = " << kEffectHostileValues[v];
        EXPECT_EQ(lines.Count("TSpecialEffectsManager"), reads && hostile ? 1u : 0u) << what;
        if (reads && hostile && kEffectHostileValues[v][0] != '0') {
          // An infinity or a number beyond takes the nearer bound.
          const double bound = kEffectHostileValues[v][0] == '-' ? key.mLow : key.mHigh;
          EXPECT_TRUE(lines.Contains(
              str::getFormatted("(%g to %g); %g taken", key.mLow, key.mHigh, bound).get_utf8()))
              << what << " = " << kEffectHostileValues[v];
        }
        TSpecialEffect* effect = manager.GetSpecialEffect(group);
        ASSERT_NE(effect, nullptr) << file;
        EXPECT_TRUE(EffectIsFinite(*effect)) << what << " = " << kEffectHostileValues[v];
        if (auto* text = dynamic_cast<TTextSpecialEffect*>(effect)) {
          EXPECT_TRUE(text->mFontSize >= 0 && text->mFontSize <= TTextState::kMaxFontSize) << what;
          EXPECT_TRUE(text->mOutline >= 0 && text->mOutline <= TTextState::kMaxFontSize) << what;
        }
        // Updates and draws, a long one among them, convert nothing that
        // does not fit.
        for (float step : {0.02f, 5000.0f, 0.02f}) {
          manager.Update(step);
          Draw([&] { manager.Draw(1.0f, nullptr); });
        }
        manager.Clear();
      }
    }
    EXPECT_TRUE(someKindReadsIt) << path << " is listed but no kind reads it";
  }
}

}  // namespace
