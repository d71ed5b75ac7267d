/*
 * Holds the session's state in process-wide atomics: a listener with its data, the active flag and
 * the other-audio flag. Interrupt calls the listener directly, while activation and the retry wait
 * first ask the newest fault scope, if there is one.
 */
#include "host/audiosession.h"

#include <atomic>

#include "host/thread.h"

namespace CV52 {

namespace {

// Written on the main thread, read by whichever thread reports an
// interruption.
std::atomic<TAudioSession::TListener> sListener{nullptr};
std::atomic<void*> sListenerData{nullptr};
std::atomic<bool> sActive{false};
std::atomic<uint32_t> sOtherAudioPlaying{0};
std::atomic<TAudioSessionFaultScope*> sFaults{nullptr};

TAudioSessionFaultScope* SessionFaults() { return sFaults.load(std::memory_order_acquire); }

}  // namespace

void TAudioSession::Initialize(TListener listener, void* userData) {
  // The data goes in before the listener, and Interrupt reads them the other way round, so a
  // thread that sees a new listener also finds its data.
  sListenerData.store(userData);
  sListener.store(listener);
}

bool TAudioSession::SetCategoryAmbient() { return true; }

bool TAudioSession::SetActive(bool active) {
  // A refusal returns before the store, so IsActive keeps its former answer.
  if (TAudioSessionFaultScope* faults = SessionFaults(); faults && faults->mSetActive && !faults->mSetActive(active))
    return false;
  sActive.store(active);
  return true;
}

bool TAudioSession::IsActive() { return sActive.load(); }

void TAudioSession::Interrupt(uint32_t state) {
  if (TListener listener = sListener.load()) listener(sListenerData.load(), state);
}

uint32_t TAudioSession::GetOtherAudioIsPlaying() { return sOtherAudioPlaying.load(); }

void TAudioSession::SetOtherAudioPlaying(bool playing) { sOtherAudioPlaying.store(playing ? 1u : 0u); }

void TAudioSession::WaitBeforeRetry(uint32_t ms) {
  if (TAudioSessionFaultScope* faults = SessionFaults(); faults && faults->mWait) {
    faults->mWait(ms);
    return;
  }
  jxSleepMs(ms);
}

// The exchange remembers the scope that was current, and the destructor puts it back, so nested
// scopes must end in reverse order of creation.
TAudioSessionFaultScope::TAudioSessionFaultScope() : mPrevious(sFaults.exchange(this, std::memory_order_acq_rel)) {}

TAudioSessionFaultScope::~TAudioSessionFaultScope() { sFaults.store(mPrevious, std::memory_order_release); }

}  // namespace CV52
