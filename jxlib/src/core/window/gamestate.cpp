/*
 * Keeps text values by key and runs reads and writes through a list of handlers. A write is stored
 * first, then offered to the handlers in registration order until one consumes it; a read starts
 * from the stored value and lets each handler replace it in turn. A change of the mute key that no
 * handler consumes also switches the sound volume.
 */
#include "core/window/gamestate.h"

#include "core/services.h"
#include "core/sound/soundmanager.h"

namespace CV52 {

const char* const TGameState::kMute = "mute";

namespace {

// The list lies outside the store object, so handlers can register before GetInstance is able to
// make one.
struct TGameStateData {
  static std::vector<TGameStateHandler*> mHandlers;
};
std::vector<TGameStateHandler*> TGameStateData::mHandlers;

}  // namespace

TGameState* TGameState::GetInstance() {
  TEngineServices& services = TEngineServices::Get();
  TServiceSlot<TGameState>& slot = services.mGameState;
  if (TGameState* state = slot.Get()) return state;
  if (!services.mPlatform.Get()) return nullptr;
  return slot.Own(std::unique_ptr<TGameState>(new TGameState()));
}

void TGameState::Delete() { TEngineServices::Get().mGameState.Destroy(); }

void TGameState::RegisterHandler(TGameStateHandler* handler) {
  if (handler) TGameStateData::mHandlers.push_back(handler);
}

TGameState::~TGameState() {
  // Handlers are told first, then deleted, in registration order.
  std::vector<TGameStateHandler*> handlers;
  // The swap empties the shared list first, so a call into the store during shutdown cannot reach
  // a handler that is already deleted.
  handlers.swap(TGameStateData::mHandlers);
  for (TGameStateHandler* h : handlers) h->ShutdownHandler();
  for (TGameStateHandler* h : handlers) delete h;
}

str TGameState::GetState(const str& key) {
  // Indexing the map adds an empty value for a key that was not there.
  str value = mValues[key];
  for (TGameStateHandler* h : TGameStateData::mHandlers) {
    const char* next = h->GetState(key.get_utf8(), value.get_utf8());
    value = next ? str(next) : str();
  }
  return value;
}

void TGameState::SetState(const str& key, const str& value) {
  str k = key;
  str v = value;
  // A key starting with "++" counts up and ignores the given value: "++lives" with "3" under
  // "lives" stores "4". The old number is read through GetState, so handlers can alter it.
  if (k.find(str("++"), str::kAnchored, 0) == 0) {
    k = k.substr(2);
    v = str::getFormatted("%d", GetState(k).to_int(0) + 1);
  }
  const str previous = mValues[k];
  mValues[k] = v;
  for (TGameStateHandler* h : TGameStateData::mHandlers)
    if (h->SetState(k.get_utf8(), v.get_utf8())) return;
  if (k == kMute) {
    const int before = previous.to_int(0);
    const int after = v.to_int(0);
    TSoundManager* sound = TSoundManager::GetInstance();
    // Only a switch between zero and non-zero acts. Going from 1 to 2 must not save the volume
    // again, as it is already 0 by then.
    if (before == 0 && after != 0) {
      mSavedVolume = sound ? sound->GetVolume(-1) : 0;
      if (sound) sound->SetVolume(0);
    } else if (before != 0 && after == 0) {
      if (sound) sound->SetVolume(mSavedVolume);
      mSavedVolume = 0;
    }
  }
}

void TGameState::SetState(const str& key, int value) { SetState(key, str::getFormatted("%d", value)); }

bool TGameState::QueryMuteGame() {
  for (TGameStateHandler* h : TGameStateData::mHandlers)
    if (h->QueryMuteGame()) return true;
  return mValues[str(kMute)].to_int(0) != 0;
}

bool TGameState::QueryRestartMode() {
  for (TGameStateHandler* h : TGameStateData::mHandlers)
    if (h->QueryRestartMode()) return true;
  return false;
}

bool TGameState::QueryJumpToMenu() {
  for (TGameStateHandler* h : TGameStateData::mHandlers)
    if (h->QueryJumpToMenu()) return true;
  return false;
}

}  // namespace CV52
