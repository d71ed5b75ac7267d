#include "host/runloop.h"

#include <errno.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/thread.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// Far enough that no run waits for it, near enough that adding "now" cannot
// overflow.
constexpr int64_t kMaxDelayNs = std::numeric_limits<int64_t>::max() / 4;

int64_t Now() { return jxTimeSource().NowNs(); }

}  // namespace

TRunLoop& TRunLoop::Main() {
  static TRunLoop sMain;
  return sMain;
}

TRunLoop::TPerformId TRunLoop::PerformAfter(double delaySeconds, std::function<void()> call) {
  int64_t delayNs = 0;
  if (delaySeconds > 0) {  // false for NaN too
    const double ns = delaySeconds * 1e9;
    delayNs = ns >= static_cast<double>(kMaxDelayNs) ? kMaxDelayNs : std::llround(ns);
  }
  return Schedule(delayNs, std::move(call));
}

TRunLoop::TPerformId TRunLoop::PerformAfterMs(int64_t delayMs, std::function<void()> call) {
  const int64_t delayNs = delayMs <= 0 ? 0 : delayMs >= kMaxDelayNs / 1000000 ? kMaxDelayNs : delayMs * 1000000;
  return Schedule(delayNs, std::move(call));
}

TRunLoop::TPerformId TRunLoop::Schedule(int64_t delayNs, std::function<void()> call) {
  const TPerformId id = mNextId++;
  const int64_t due = Now() + delayNs;
  mPerforms.emplace(TKey{due, id}, std::move(call));
  mDueOf.emplace(id, due);
  return id;
}

bool TRunLoop::Cancel(TPerformId id) {
  auto it = mDueOf.find(id);
  if (it == mDueOf.end()) return false;
  mPerforms.erase(TKey{it->second, id});
  mDueOf.erase(it);
  return true;
}

void TRunLoop::CancelAll() {
  mPerforms.clear();
  mDueOf.clear();
}

bool TRunLoop::NextDueNs(int64_t* dueNs) const {
  if (mPerforms.empty()) return false;
  if (dueNs) *dueNs = mPerforms.begin()->first.due;
  return true;
}

void TRunLoop::AddSource(TRunLoopSource* source) {
  if (!source || std::find(mSources.begin(), mSources.end(), source) != mSources.end()) return;
  mSources.push_back(source);
}

void TRunLoop::RemoveSource(TRunLoopSource* source) {
  mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
}

bool TRunLoop::FireDuePerforms(int64_t now) {
  // Only what was due when the turn began: performs scheduled by a firing
  // wait for a later turn.
  std::vector<TKey> due;
  for (auto it = mPerforms.begin(); it != mPerforms.end() && it->first.due <= now; ++it) due.push_back(it->first);
  bool fired = false;
  for (const TKey& key : due) {
    auto it = mPerforms.find(key);
    if (it == mPerforms.end()) continue;  // cancelled by an earlier firing
    std::function<void()> call = std::move(it->second);
    mPerforms.erase(it);
    mDueOf.erase(key.id);
    fired = true;
    ++mFiringDepth;
    if (call) call();
    --mFiringDepth;
  }
  return fired;
}

bool TRunLoop::PollSources() {
  const std::vector<TRunLoopSource*> sources = mSources;
  bool handled = false;
  for (TRunLoopSource* source : sources) {
    // Skip a source removed by an earlier poll, and one whose poll is on the
    // stack (a nested run).
    if (std::find(mSources.begin(), mSources.end(), source) == mSources.end()) continue;
    if (std::find(mPolling.begin(), mPolling.end(), source) != mPolling.end()) continue;
    mPolling.push_back(source);
    if (source->Poll()) handled = true;
    mPolling.pop_back();
  }
  return handled;
}

bool TRunLoop::RunTurn() {
  bool handled = false;
  if (mFiringDepth == 0 && mPolling.empty()) handled = FireDuePerforms(Now());
  if (PollSources()) handled = true;
  return handled;
}

int TRunLoop::RunUntilIdle() {
  int turns = 0;
  while (RunTurn()) ++turns;
  return turns;
}

bool TRunLoop::Run(double timeoutSeconds) {
  const bool manual = jxTimeSource().IsManual();
  int64_t timeoutNs = 0;
  if (timeoutSeconds > 0) {
    const double ns = timeoutSeconds * 1e9;
    timeoutNs = ns >= static_cast<double>(kMaxDelayNs) ? kMaxDelayNs : std::llround(ns);
  }
  const int64_t deadline = Now() + timeoutNs;
  for (;;) {
    if (RunTurn()) return true;
    if (manual) return false;
    const int64_t now = Now();
    if (now >= deadline) return false;
    int64_t wake = deadline;
    int64_t due = 0;
    // A nested run fires no performs, so it does not wake for them.
    if (mFiringDepth == 0 && mPolling.empty() && NextDueNs(&due) && due < wake) wake = due;
    Wait(wake - now);
  }
}

void TRunLoop::Wait(int64_t ns) {
  // Only the sources this run polls: one on the stack further up is not
  // polled here, so its work would end every wait at once for nothing.
  mWakeDescriptors.clear();
  for (TRunLoopSource* source : mSources) {
    if (std::find(mPolling.begin(), mPolling.end(), source) != mPolling.end()) continue;
    const int64_t most = source->MaxWaitNs();
    if (most >= 0 && most < ns) ns = most;
    const int fd = source->WakeDescriptor();
    if (fd >= 0) mWakeDescriptors.push_back(fd);
  }
  if (ns <= 0) return;
  if (mWakeDescriptors.empty()) {
    jxSleepNs(ns);
    return;
  }
  pollfd fds[16];
  const size_t count = std::min(mWakeDescriptors.size(), sizeof fds / sizeof fds[0]);
  // More than that many: the rest are looked at every millisecond.
  if (count < mWakeDescriptors.size() && ns > 1000000) ns = 1000000;
  for (size_t i = 0; i < count; ++i) fds[i] = pollfd{mWakeDescriptors[i], POLLIN, 0};
  const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  // An interruption ends the wait early, as readiness does: the caller
  // turns again and waits for what is left.
  if (ppoll(fds, count, &timeout, nullptr) < 0 && errno != EINTR) jxSleepNs(ns);
}

}  // namespace CV52
