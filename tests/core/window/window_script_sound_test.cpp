// The window script's PlaySound: the named sound plays once, through the
// sound manager (its volumes apply), mixed by an OpenAL Soft loopback device
// that the test renders by hand.
#include <gtest/gtest.h>

#include <memory>

#include "core/sound/sound_system_fixture.h"
#include "core/window/window_script.h"

namespace {

using namespace CV52;

class WindowScriptSound : public TSoundSystemTest {
 protected:
  void TearDown() override {
    mScript.reset();
    TSoundSystemTest::TearDown();
  }

  // Runs Lua text through the host; true when it ran without an error.
  bool Lua(const char* text) { return mScript->DoLuaString(str(text)) == 0; }

  std::unique_ptr<TWindowScript> mScript;
};

TEST_F(WindowScriptSound, PlaySoundPlaysTheNamedSoundOnceThroughTheSoundManager) {
  Start();
  mScript = std::make_unique<TWindowScript>();
  EXPECT_LT(Tone(Run(100)), 0.01) << "silence before";

  // A quarter second of the tone: heard once, at the level of one centred
  // source at half scale (two instances would be twice as loud).
  ASSERT_TRUE(Lua("PlaySound('sfx/short')"));
  Run(50);
  const double once = Tone(Run(150));
  EXPECT_GT(once, 0.25);
  EXPECT_LT(once, 0.55);
  // Past its end it is over: it does not loop, and the next streaming step
  // drops it.
  Run(100);
  Period();
  for (int i = 0; i < 3; ++i) EXPECT_LT(Tone(Period()), 0.01) << "period " << i << " after the end";

  // The manager's master volume applies to what PlaySound starts, and each
  // call plays again, once.
  mManager->SetVolume(0.5f);
  ASSERT_TRUE(Lua("PlaySound('sfx/short')"));
  Run(50);
  EXPECT_NEAR(Tone(Run(150)) / once, 0.5, 0.02);
  Run(100);
  Period();
  EXPECT_LT(Tone(Period()), 0.01);
}

TEST_F(WindowScriptSound, PlaySoundOfNoSoundPlaysNothingAndRaisesNothing) {
  Start();
  mScript = std::make_unique<TWindowScript>();
  const struct {
    const char* call;
  } kCases[] = {{"PlaySound('sfx/missing')"}, {"PlaySound('')"}, {"PlaySound()"}, {"PlaySound({})"}};
  for (const auto& c : kCases) {
    EXPECT_TRUE(Lua(c.call)) << c.call;
    Run(50);
    EXPECT_LT(Tone(Run(150)), 0.01) << c.call;
  }
}

}  // namespace
