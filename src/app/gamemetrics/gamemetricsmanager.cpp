/*
 * Gathers play times and per-level counters and turns them into comma-separated text lines. During
 * a level the Add methods fill the counters; the level dump then pauses the open event clocks,
 * updates the best-level marks, composes its line and clears the counters for the next level. The
 * four play clocks, the best marks and the next checkpoint outlive that reset. Update has to be
 * called repeatedly for the checkpoints to appear. All lines leave through AddEventToLog, which
 * adds the event name and the date.
 */
#include "app/gamemetrics/gamemetricsmanager.h"

#include <ctime>
#include <string>

#include "base/debug.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"
#include "mobile/utilities/uiutilities.h"

using CV52::jxWriteDbgVerbose;
using CV52::str;

namespace {

const char* const kGameMetricsLuaModule = "gamemetrics";

void BindGameMetricsGlobals(CV52::TWindowScript& script) {
  // Uses Find and not Instance, so binding a script never creates the manager; without one the
  // script simply gets no globals.
  if (auto* manager = CV52::TEngineServices::Get().mGameServices.Find<TGameMetricsManager>())
    manager->RegisterLuaGlobals(script.GetOwnState());
}

// Whole seconds, with the rest cut off: 1999 ms gives 1.
int Seconds(uint32_t ms) { return static_cast<int>(ms / 1000); }

// The local date and time of the engine's calendar clock.
std::string LocalDateTime() {
  const time_t now = static_cast<time_t>(UIUtilities::GetCurrentEpochTime());
  struct tm local {};
  // localtime_r answers null for a time it can't convert. The fixed text has the same shape as a
  // real date, so the line keeps its columns.
  if (!localtime_r(&now, &local)) return "00.00.0000 00:00:00";
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  return text;
}

}  // namespace

TGameMetricsManager* TGameMetricsManager::Instance() {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  if (TGameMetricsManager* manager = services.Find<TGameMetricsManager>()) return manager;
  TGameMetricsManager* manager = services.Install(std::make_unique<TGameMetricsManager>());
  // Registered once the manager can be found: the module runs at once on the
  // window scripts that already live, and its bind function looks the
  // manager up.
  CV52::TLuaModules::Get().Register(str(kGameMetricsLuaModule), &BindGameMetricsGlobals);
  return manager;
}

// Only the session clock starts here, so session time counts from the manager's creation; the
// other three wait for their Start calls.
TGameMetricsManager::TGameMetricsManager() { mSessionClock.mClock->Start(); }

TGameMetricsManager::~TGameMetricsManager() {
  // Peek may answer null, and then there is no module list left to unregister from.
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kGameMetricsLuaModule));
}

void TGameMetricsManager::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  // The bindings hold a plain pointer to this manager. The token goes with each one so that a
  // script outliving the manager doesn't call into a destroyed object.
  const auto alive = mLiveness.Token();
  CV52::jxLuaBind(L, "StartComicScreenTimer", this, &TGameMetricsManager::StartComicScreenTimer, alive);
  CV52::jxLuaBind(L, "PauseComicScreenTimer", this, &TGameMetricsManager::PauseComicScreenTimer, alive);
}

void TGameMetricsManager::StartStoryModeTimer() { mStoryClock.mClock->Start(); }
void TGameMetricsManager::PauseStoryModeTimer() { mStoryClock.mClock->Pause(); }
void TGameMetricsManager::StartArcadeModeTimer() { mArcadeClock.mClock->Start(); }
void TGameMetricsManager::PauseArcadeModeTimer() { mArcadeClock.mClock->Pause(); }
void TGameMetricsManager::StartComicScreenTimer() { mComicClock.mClock->Start(); }
void TGameMetricsManager::PauseComicScreenTimer() { mComicClock.mClock->Pause(); }

void TGameMetricsManager::AddSeatingRequests(int n) { mSeatingRequests += n; }
void TGameMetricsManager::AddSeatingRequestsSolved(int n) { mSeatingRequestsSolved += n; }
void TGameMetricsManager::AddMusicRequest() { ++mMusicRequests; }
void TGameMetricsManager::AddMusicMatch() { ++mMusicMatches; }
void TGameMetricsManager::AddCorrectPlanningChoices(int n) { mCorrectPlanningChoices = n; }

// Replaces the earlier options. In a level where this isn't called, the story line shows -1 in all
// three places.
void TGameMetricsManager::AddUpgradeOptions(int a, int b, int c) {
  mUpgradeOptions[0] = a;
  mUpgradeOptions[1] = b;
  mUpgradeOptions[2] = c;
}

void TGameMetricsManager::AddUpgradeSelection(int upgrade) { mUpgradeChosen = upgrade; }
void TGameMetricsManager::AddPerfectMatch() { mPerfectMatch = true; }
void TGameMetricsManager::AddGuestPenalty() { ++mGuestPenalties; }

// Several events can be open at once, so each has its own clock. New ones go to the back, which
// keeps the oldest at the front for CloseOldestBriselEvent. The event is counted on opening,
// however it ends.
void TGameMetricsManager::AddBriselEvent() {
  std::shared_ptr<CV52::TClock> clock = CV52::TClock::Create();
  clock->Start();
  mOpenBriselClocks.push_back(std::move(clock));
  ++mBriselEvents;
}

// Events end in the order they were opened, as callers don't say which one they mean. With events
// opened at 0 s and 5 s, a call at 8 s adds 8000 ms for the first and leaves the second open.
void TGameMetricsManager::CloseOldestBriselEvent(bool solved) {
  if (mOpenBriselClocks.empty()) return;
  std::shared_ptr<CV52::TClock> oldest = std::move(mOpenBriselClocks.front());
  mOpenBriselClocks.pop_front();
  oldest->Pause();
  mBriselEventTimeMs += static_cast<int>(oldest->GetTime());
  if (solved) ++mBriselEventsSolved;
}

void TGameMetricsManager::AddBriselEventSolved() { CloseOldestBriselEvent(true); }
void TGameMetricsManager::AddBriselEventExpired() { CloseOldestBriselEvent(false); }

// Paused clocks stay in the queue and their time isn't added to the total; the level dumps call
// this first and drop the clocks in ResetLevelValues.
void TGameMetricsManager::StopBriselTimers() {
  for (const auto& clock : mOpenBriselClocks) clock->Pause();
}

void TGameMetricsManager::Update() {
  const uint32_t session = mSessionClock.mClock->GetTime();
  const char* event = nullptr;
  int next = mNextCheckpointMs;
  // The next threshold doubles as the state. If the first call comes at 2000000 ms, it writes
  // "Progress-15" and the following call "Progress-30". After the third checkpoint the value is
  // kNoCheckpointMs, which lands in the default case, so nothing more is written however long the
  // session lasts.
  switch (mNextCheckpointMs) {
    case kFirstCheckpointMs:
      event = "Progress-15";
      next = kSecondCheckpointMs;
      break;
    case kSecondCheckpointMs:
      event = "Progress-30";
      next = kThirdCheckpointMs;
      break;
    case kThirdCheckpointMs:
      event = "Progress-59";
      next = kNoCheckpointMs;
      break;
    default:
      return;
  }
  if (session < static_cast<uint32_t>(mNextCheckpointMs)) return;
  DumpCurrentSummary(str(event));
  mNextCheckpointMs = next;
}

// The best marks start at -1, so before any story level is finished the text begins with "-1.-1".
void TGameMetricsManager::DumpCurrentSummary(const str& event) {
  AddEventToLog(event, str::getFormatted("%d.%d, %d, %d, %d", mBestStoryVenue, mBestStoryLevel,
                                         Seconds(mSessionClock.mClock->GetTime()), mBestArcadeLevel,
                                         Seconds(mArcadeClock.mClock->GetTime())));
}

str TGameMetricsManager::SharedLevelText(int playTimeMs, int first, int score, bool goalReached, int sixth) const {
  // Average seconds per opened event, guarded against division by zero. Events still open at the
  // level's end count in the divisor but add no time: three opened and two closed with 9000 ms in
  // total give 3.0.
  const double average = mBriselEvents > 0 ? mBriselEventTimeMs * 0.001 / mBriselEvents : 0.0;
  // Seventeen columns, where the format and the arguments must change together. The two
  // mUnusedColumns values stay 0 and only hold their places, so the music columns after them don't
  // shift.
  return str::getFormatted("%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %f, %d, %d, %d, %d", playTimeMs / 1000,
                           first, score, goalReached ? 1 : 0, mCorrectPlanningChoices, sixth, mGuestPenalties,
                           mSeatingRequests, mSeatingRequestsSolved, mPerfectMatch ? 1 : 0, mBriselEvents,
                           mBriselEventsSolved, average, mUnusedColumns[0], mUnusedColumns[1], mMusicRequests,
                           mMusicMatches);
}

void TGameMetricsManager::DumpStoryLevelData(int venue, int level, int playTimeMs, int endState, int guests,
                                             int score, bool goalReached) {
  StopBriselTimers();
  if (venue > mBestStoryVenue) {
    mBestStoryVenue = venue;
    mBestStoryLevel = level;
  } else if (level > mBestStoryLevel) {
    mBestStoryLevel = level;
  }
  // Composed before ResetLevelValues, which wipes the counters it reads. The upgrade columns come
  // last and are written for story levels only.
  const str text = str::getFormatted("%d.%d, ", venue, level) +
                   SharedLevelText(playTimeMs, endState, score, goalReached, guests) +
                   str::getFormatted(", %d, %d, %d, %d", mUpgradeOptions[0], mUpgradeOptions[1], mUpgradeOptions[2],
                                     mUpgradeChosen);
  AddEventToLog(str("LevelCompleteStory"), text);
  ResetLevelValues();
}

void TGameMetricsManager::DumpArcadeLevelData(int level, int playTimeMs, int endState, int guests, int score,
                                              bool goalReached) {
  StopBriselTimers();
  if (level > mBestArcadeLevel) mBestArcadeLevel = level;
  const str text =
      str::getFormatted("%d, ", level) + SharedLevelText(playTimeMs, guests, score, goalReached, endState);
  AddEventToLog(str("LevelCompleteArcade"), text);
  ResetLevelValues();
}

// Neither pauses nor resets the clocks, so a second call writes the running totals again.
void TGameMetricsManager::DumpSessionData() {
  AddEventToLog(str("SessionData"),
                str::getFormatted("1.0, %d, %d, %d, %d", Seconds(mSessionClock.mClock->GetTime()),
                                  Seconds(mStoryClock.mClock->GetTime()), Seconds(mArcadeClock.mClock->GetTime()),
                                  Seconds(mComicClock.mClock->GetTime())));
}

void TGameMetricsManager::AddEventToLog(const str& event, const str& text) {
  const str line = event + ", " + str(LocalDateTime().c_str()) + ", " + text;
  jxWriteDbgVerbose(line);
  // The sink's line gets a newline that the debug log's doesn't. The test is needed because
  // calling an empty std::function throws.
  if (mSink) mSink(line + "\n");
}

void TGameMetricsManager::ResetLevelValues() {
  mUpgradeOptions[0] = mUpgradeOptions[1] = mUpgradeOptions[2] = -1;
  mUpgradeChosen = -1;
  mCorrectPlanningChoices = 0;
  mGuestPenalties = 0;
  mSeatingRequests = 0;
  mSeatingRequestsSolved = 0;
  mBriselEvents = 0;
  mBriselEventsSolved = 0;
  mBriselEventTimeMs = 0;
  mMusicRequests = 0;
  mMusicMatches = 0;
  mUnusedColumns[0] = mUnusedColumns[1] = 0;
  mPerfectMatch = false;
  // Drops events still open, so a late solved or expired call finds the queue empty and can't
  // charge old time to the next level.
  mOpenBriselClocks.clear();
}
