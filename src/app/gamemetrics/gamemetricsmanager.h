// The game's own play statistics: how long the player plays in all, in
// story mode, in arcade mode and on comic screens (four clocks on the
// engine's clock), the requests and heroine events of the level being
// played, and the summary lines made of them: progress checkpoints at 15, 30
// and 59 minutes of the session, one line per finished level, one for the
// session.
//
// Each line is "<event>, <local date %d.%m.%Y %H:%M:%S>, <text>" and goes to
// the debug log as one line of detail and to the line sink, when one is set
// (tests read the lines there); no file of its own is written.
//
// The manager is one of the game's services (the services context's
// mGameServices), made on first use by Instance(). Its Lua globals,
// StartComicScreenTimer and PauseComicScreenTimer (the Lua module
// "gamemetrics", registered once the manager is installed), are bound to it
// while it lives, on the window scripts made before it as on later ones.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "compat/cv40/animated_sprite40.h"
#include "core/lua/binding.h"
#include "base/str.h"

struct lua_State;

class TGameMetricsManager {
 public:
  // Hands over each composed line, its "\n" included.
  using TLineSink = std::function<void(const CV52::str& line)>;

  // The progress checkpoints, in ms of the session clock, and the mark
  // after the last one.
  static constexpr int kFirstCheckpointMs = 900000;
  static constexpr int kSecondCheckpointMs = 1800000;
  static constexpr int kThirdCheckpointMs = 3540000;
  static constexpr int kNoCheckpointMs = 9999999;

  // The manager, made (its session clock started) on first use.
  static TGameMetricsManager* Instance();

  TGameMetricsManager();
  ~TGameMetricsManager();
  TGameMetricsManager(const TGameMetricsManager&) = delete;
  TGameMetricsManager& operator=(const TGameMetricsManager&) = delete;

  void RegisterLuaGlobals(lua_State* L);
  void SetLineSink(TLineSink sink) { mSink = std::move(sink); }

  void StartStoryModeTimer();
  void PauseStoryModeTimer();
  void StartArcadeModeTimer();
  void PauseArcadeModeTimer();
  void StartComicScreenTimer();
  void PauseComicScreenTimer();

  void AddSeatingRequests(int n);
  void AddSeatingRequestsSolved(int n);
  void AddMusicRequest();
  void AddMusicMatch();
  // Sets (does not add to) the level's correct planning choices.
  void AddCorrectPlanningChoices(int n);
  void AddUpgradeOptions(int a, int b, int c);
  void AddUpgradeSelection(int upgrade);
  void AddPerfectMatch();
  void AddGuestPenalty();
  // Opens a heroine event with a clock of its own.
  void AddBriselEvent();
  // Closes the oldest open heroine event as solved (expired), adding its
  // time to the total; nothing when none is open.
  void AddBriselEventSolved();
  void AddBriselEventExpired();
  void StopBriselTimers();

  // Makes the progress summary of a checkpoint the session clock has
  // reached, at most one per call.
  void Update();
  // End state: 0 won, 1 lost, 2 otherwise. Each resets the level's values.
  void DumpStoryLevelData(int venue, int level, int playTimeMs, int endState, int guests, int score,
                          bool goalReached);
  void DumpArcadeLevelData(int level, int playTimeMs, int endState, int guests, int score, bool goalReached);
  void DumpSessionData();
  void DumpCurrentSummary(const CV52::str& event);

  // The session clock, for the engine's clock to be read against.
  uint32_t GetSessionMs() const { return mSessionClock.mClock->GetTime(); }
  int GetNextCheckpointMs() const { return mNextCheckpointMs; }
  int GetOpenBriselEvents() const { return static_cast<int>(mOpenBriselClocks.size()); }

 private:
  // The text of the level summary both modes share; `first` and `sixth` are
  // the end state and the guests (the arcade line swaps them).
  CV52::str SharedLevelText(int playTimeMs, int first, int score, bool goalReached, int sixth) const;
  void AddEventToLog(const CV52::str& event, const CV52::str& text);
  void CloseOldestBriselEvent(bool solved);
  void ResetLevelValues();

  CV40::TClockStatic mSessionClock;
  CV40::TClockStatic mStoryClock;
  CV40::TClockStatic mArcadeClock;
  CV40::TClockStatic mComicClock;
  // Oldest first.
  std::deque<std::shared_ptr<CV52::TClock>> mOpenBriselClocks;
  int mNextCheckpointMs = kFirstCheckpointMs;
  int mBestStoryVenue = -1;
  int mBestStoryLevel = -1;
  int mBestArcadeLevel = -1;
  // The level's values.
  int mUpgradeOptions[3] = {-1, -1, -1};
  int mUpgradeChosen = -1;
  int mCorrectPlanningChoices = 0;
  int mGuestPenalties = 0;
  int mSeatingRequests = 0;
  int mSeatingRequestsSolved = 0;
  int mBriselEvents = 0;
  int mBriselEventsSolved = 0;
  int mBriselEventTimeMs = 0;
  int mMusicRequests = 0;
  int mMusicMatches = 0;
  int mUnusedColumns[2] = {0, 0};
  bool mPerfectMatch = false;

  TLineSink mSink;
  CV52::TLiveness mLiveness;
};
