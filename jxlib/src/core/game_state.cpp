#include "core/game_state.h"

#include <lua5.1/lua.h>

#include <vector>

#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"

namespace CV52 {

const char* const TGameState::kMute = "mute";

namespace {

struct TGameStateData {
  static std::vector<TGameStateHandler*> mHandlers;
};
std::vector<TGameStateHandler*> TGameStateData::mHandlers;

// In registration order, each handler is told and then deleted before the
// next one is told. A handler leaves the list before it is told: its
// shutdown (or its destructor) may ask the store, which offers the key to
// every handler in the list, and a handler already deleted must not be
// there to be offered it. So the list holds exactly the handlers not yet
// told; one registered meanwhile joins the end and takes its turn, and a
// deletion of the store begun from a shutdown goes on with the same list.
void DisposeHandlers() {
  std::vector<TGameStateHandler*>& handlers = TGameStateData::mHandlers;
  while (!handlers.empty()) {
    TGameStateHandler* h = handlers.front();
    handlers.erase(handlers.begin());
    h->ShutdownHandler();
    delete h;
  }
}

// The store for a Lua global, or null with one log line naming the global.
TGameState* StoreFor(const char* global) {
  TGameState* state = TGameState::GetInstance();
  if (!state)
    jxWriteDbg(str::getFormatted("%s: there is no game state yet (no platform object); nothing done", global));
  return state;
}

str LuaGetState(const str& key) {
  TGameState* state = StoreFor("GetState");
  return state ? state->GetState(key) : str();
}

void LuaSetState(const str& key, const str& value) {
  if (TGameState* state = StoreFor("_SetState")) state->SetState(key, value);
}

bool LuaQueryMuteGame() {
  TGameState* state = StoreFor("QueryMuteGame");
  return state && state->QueryMuteGame();
}

bool LuaQueryRestartMode() {
  TGameState* state = StoreFor("QueryRestartMode");
  return state && state->QueryRestartMode();
}

bool LuaQueryJumpToMenu() {
  TGameState* state = StoreFor("QueryJumpToMenu");
  return state && state->QueryJumpToMenu();
}

}  // namespace

TGameState* TGameState::GetInstance() {
  TEngineServices& services = TEngineServices::Get();
  TServiceSlot<TGameState>& slot = services.mGameState;
  if (TGameState* state = slot.Get()) return state;
  if (!services.mPlatform.Get()) return nullptr;
  return slot.Own(std::unique_ptr<TGameState>(new TGameState()));
}

void TGameState::Delete() {
  TEngineServices::Get().mGameState.Destroy();
  // Handlers registered while no store was ever made belong to the store
  // all the same; none may wait for the next one.
  DisposeHandlers();
}

void TGameState::RegisterHandler(TGameStateHandler* handler) {
  if (handler) TGameStateData::mHandlers.push_back(handler);
}

void TGameState::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  jxLuaBind(L, "GetState", &LuaGetState);
  jxLuaBind(L, "_SetState", &LuaSetState);
  jxLuaBind(L, "QueryMuteGame", &LuaQueryMuteGame);
  jxLuaBind(L, "QueryRestartMode", &LuaQueryRestartMode);
  jxLuaBind(L, "QueryJumpToMenu", &LuaQueryJumpToMenu);
}

TGameState::~TGameState() { DisposeHandlers(); }

str TGameState::GetState(const str& key) {
  str value = mValues[key];
  // By index: a handler may register another while it is asked.
  for (size_t i = 0; i < TGameStateData::mHandlers.size(); ++i) {
    value = TGameStateData::mHandlers[i]->GetState(key.get_utf8(), value.get_utf8());
  }
  return value;
}

void TGameState::SetState(const str& key, const str& value) {
  str k = key;
  str v = value;
  if (k.find(str("++"), str::kAnchored, 0) == 0) {
    k = k.substr(2);
    v = str::getFormatted("%d", GetState(k).to_int(0) + 1);
  }
  const str previous = mValues[k];
  mValues[k] = v;
  for (size_t i = 0; i < TGameStateData::mHandlers.size(); ++i)
    if (TGameStateData::mHandlers[i]->SetState(k.get_utf8(), v.get_utf8())) return;
  if (k == kMute) ApplyMute(previous.to_int(0), v.to_int(0));
}

// From zero to non-zero the master volume is saved (unless one is saved
// already, which is the one to give back) and silenced; from non-zero to
// zero a saved volume is given back. A change a handler consumed saved
// nothing, so the unmute after it leaves the volume alone.
void TGameState::ApplyMute(int before, int after) {
  TSoundManager* sound = TSoundManager::GetInstance();
  if (before == 0 && after != 0) {
    if (!sound) return;
    if (!mHasSavedVolume) {
      mSavedVolume = sound->GetVolume(-1);
      mHasSavedVolume = true;
    }
    sound->SetVolume(0);
  } else if (before != 0 && after == 0) {
    if (!mHasSavedVolume) return;
    if (sound) sound->SetVolume(mSavedVolume);
    mSavedVolume = 0;
    mHasSavedVolume = false;
  }
}

void TGameState::SetState(const str& key, int value) { SetState(key, str::getFormatted("%d", value)); }

bool TGameState::QueryMuteGame() {
  for (size_t i = 0; i < TGameStateData::mHandlers.size(); ++i)
    if (TGameStateData::mHandlers[i]->QueryMuteGame()) return true;
  return mValues[str(kMute)].to_int(0) != 0;
}

bool TGameState::QueryRestartMode() {
  for (size_t i = 0; i < TGameStateData::mHandlers.size(); ++i)
    if (TGameStateData::mHandlers[i]->QueryRestartMode()) return true;
  return false;
}

bool TGameState::QueryJumpToMenu() {
  for (size_t i = 0; i < TGameStateData::mHandlers.size(); ++i)
    if (TGameStateData::mHandlers[i]->QueryJumpToMenu()) return true;
  return false;
}

}  // namespace CV52
