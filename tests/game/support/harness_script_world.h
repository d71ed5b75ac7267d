// The level harness as the scripted player's world: one fresh engine per
// object, touched through the engine's touch events, its frames drawn and
// read back, its records (sounds, Lua texts, preference writes and, unless
// switched off, log lines) handed to the player's log with their ticks.
// A whole-level test plays in it as it is; a benchmark overrides the tick
// and the frame to time them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "game/support/scripted_player.h"

namespace leveltest {

class THarnessScriptWorld : public LevelPlayTest, public TScriptWorld {
 public:
  void TestBody() override {}

  void Tick() override { LevelHarness::Tick(); }
  int TickNumber() const override { return mTick; }
  TGameLevel* Level() override { return LevelPlayTest::Level(); }
  bool WindowCentre(const std::string& name, CV52::TPoint* at) override { return CentreOf(name, &at->x, &at->y); }
  void TouchScreen(int phase, const CV52::TPoint& at) override {
    static const char* const kPhases[] = {"down", "move", "up", "cancel"};
    const int index = phase == CV52::TEvent::TTouchInfo::kBegan   ? 0
                      : phase == CV52::TEvent::TTouchInfo::kMoved ? 1
                      : phase == CV52::TEvent::TTouchInfo::kEnded ? 2
                                                                  : 3;
    mInputs.push_back({mTick, std::string("touch ") + kPhases[index] + " 1 " + std::to_string(at.x) + " " +
                                  std::to_string(at.y)});
    Touch(phase, at.x, at.y);
  }
  bool ScreenSize(CV52::TPoint* size) override {
    *size = CV52::TPoint(mWidth, mHeight);
    return true;
  }
  // Text typed on the keyboard, a stroke a character, as the keyboard hands
  // them to the engine.
  void TypeText(const std::string& text) {
    mInputs.push_back({mTick, "text " + text});
    for (const char c : text) {
      CV52::TEvent event(CV52::TEvent::kCharEvent, static_cast<unsigned char>(c));
      CV52::jxPumpEvent(event);
    }
  }

  // Every touch and text given through this world, with the tick it was
  // given at (before that tick ran), in the scenario format's words.
  struct SInput {
    int tick;
    std::string action;
  };
  std::vector<SInput> mInputs;
  std::string TopModalName() override { return LevelHarness::TopModalName(); }
  bool HashFrame(uint64_t* hash) override {
    Draw();
    ReadFrameInto(&mHashedFrame);
    *hash = scripted::HashBytes(mHashedFrame.data(), mHashedFrame.size());
    return true;
  }
  bool DrawnPixels(std::vector<uint8_t>* rgba) override {
    Draw();
    ReadFrameInto(rgba);
    return true;
  }
  // The level's own windows in front of its floor (the pause button, the
  // boosts), and any modal window above the level's.
  bool WindowOverFloorAt(const CV52::TPoint& at) override {
    CV52::TModalWindow* top = mWm->GetTopModalWindow();
    if (!top) return false;
    if (std::string(top->GetName().get_utf8()) != TGameLevel::kLevelScreenName) return true;
    for (int i = 0; i < top->GetChildCount(); ++i) {
      const CV52::TWindow* w = top->GetChild(i);
      if (!w) continue;
      if (w->GetName().get_utf8() == std::string(kFloorWindowName)) return false;
      if (!w->IsVisible()) continue;
      CV52::TRect r;
      w->GetWindowRect(&r);
      if (scripted::Inside(r, at)) return true;
    }
    return false;
  }
  void TakeRecords(std::vector<std::string>* out) override {
    for (; mSoundsTaken < mSounds.size(); ++mSoundsTaken)
      out->push_back(std::to_string(mSounds[mSoundsTaken].tick) + " sound " + mSounds[mSoundsTaken].name);
    for (; mTextsTaken < mLuaTexts.size(); ++mTextsTaken)
      out->push_back(std::to_string(mLuaTexts[mTextsTaken].tick) + " lua " + mLuaTexts[mTextsTaken].text);
    for (; mWritesTaken < mPrefWrites.size(); ++mWritesTaken) {
      const SPrefWrite& w = mPrefWrites[mWritesTaken];
      out->push_back(std::to_string(w.tick) + " pref " + w.key + "=" + w.value);
    }
    if (!mRecordLogLines) return;
    // Not the voices' own lines: voices are freed as real playback ends
    // (the streaming thread follows the real clock), so whether a sound
    // finds a free voice, and what its voice writes, is the machine's.
    const std::vector<SLogLine> lines = LogLines();
    for (; mLinesTaken < lines.size(); ++mLinesTaken)
      if (lines[mLinesTaken].line.rfind("TSoundInstance", 0) != 0)
        out->push_back(std::to_string(lines[mLinesTaken].tick) + " log " + lines[mLinesTaken].line);
  }

 protected:
  // The log lines come as a copy of all of them: a benchmark leaves them out.
  bool mRecordLogLines = true;
  // The level screen's window that draws the floor and its sprites; the
  // windows before it in the screen's list are drawn over it.
  static constexpr const char* kFloorWindowName = "GameWindow";

 private:
  size_t mSoundsTaken = 0, mTextsTaken = 0, mWritesTaken = 0, mLinesTaken = 0;
  // The frame HashFrame reads, kept from one hash to the next.
  std::vector<uint8_t> mHashedFrame;
};

// One run of the game made outside a test's own fixture, so that two runs
// one after the other each start afresh: a fresh engine, the content's
// screen flow started up to the main menu, and a level of the story opened
// as the front end opens it and played by the scripted player to its
// level-end window.
class THarnessRun : public THarnessScriptWorld {
 public:
  ~THarnessRun() override { Stop(); }
  bool Start() {
    mStarted = true;
    SetUp();
    if (HasFatalFailure()) return false;
    if (!StartContent()) return false;
    return TickUntil([this] { return LevelHarness::TopModalName() == "mainmenu"; }, 50);
  }
  void Stop() {
    if (mStarted) TearDown();
    mStarted = false;
  }
  // `level` counts from 1, as the story names it.
  SScriptedRunResult PlayStoryLevel(int venue, int level, SScriptOptions options) {
    OpenLevel(venue, level - 1);
    options.tapThroughOutro = false;
    options.hashEvery = 0;
    return RunScripted(*this, options);
  }

 private:
  bool mStarted = false;
};

}  // namespace leveltest
