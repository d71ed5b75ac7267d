/*
 * Keeps the players' profiles as numbered slots in a preference store and offers operations on
 * them to Lua. The current profile is just an index saved in the global slot, so adding or
 * deleting a profile has to end by setting that index again. Changes of the current profile go
 * through SetCurrentUser, which also brings the sound volumes into line. The instance sits in the
 * game services registry, and the Lua binding looks it up there each time a script needs the
 * globals.
 */
#include "mobile/profiles/profilesmodule.h"

#include <lua5.1/lua.h>

#include "base/debug.h"
#include "core/window/lua_modules.h"
#include "core/services.h"
#include "core/window/window_script.h"
#include "mobile/options/optionsmodule.h"
#include "mobile/utilities/uiutilities.h"

using CV52::jxWriteDbg;
using CV52::str;

namespace {

const char* const kCurUser = "curuser";
const char* const kName = "name";
const char* const kProfileId = "profileid";
const char* const kMapShownAlready = "mapShownAlready";
constexpr int kGlobal = -1;
const char* const kProfilesLuaModule = "profiles";

// The "profiles" Lua module: the globals of the module of the moment.
void BindProfileGlobals(CV52::TWindowScript& script) {
  if (TProfilesModule* module = TProfilesModule::GetInstance()) module->RegisterLuaGlobals(script.GetOwnState());
}

// The module is one of the game's services in the context.
CV52::TServiceRegistry& GameServices() { return CV52::TEngineServices::Get().mGameServices; }

}  // namespace

TProfilesModule* TProfilesModule::Create() {
  if (TProfilesModule* module = GetInstance()) {
    jxWriteDbg("TProfilesModule::Create: the module exists already; that one is kept");
    return module;
  }
  // The constructor is private, so make_unique cannot call it; the null store makes the module
  // create its own.
  TProfilesModule* module = GameServices().Install(std::unique_ptr<TProfilesModule>(new TProfilesModule(nullptr)));
  // Registered only after Install: live scripts are bound at once, and BindProfileGlobals finds
  // the module through the registry. In the other order they would get no globals.
  CV52::TLuaModules::Get().Register(str(kProfilesLuaModule), &BindProfileGlobals);
  return module;
}

void TProfilesModule::Destroy() {
  // Taking the module out of the registry first means the destructor no longer finds itself as the
  // instance. The save comes before the pointer leaves scope, because the destructor deletes the
  // store.
  std::unique_ptr<TProfilesModule> module = GameServices().Remove<TProfilesModule>();
  if (module) module->mPrefs->SavePrefs();
}

TProfilesModule* TProfilesModule::GetInstance() { return GameServices().Find<TProfilesModule>(); }

TProfilesModule::TProfilesModule(CV52::TPrefsBase* prefs) : mPrefs(prefs) {
  if (!mPrefs) {
    mPrefs = new CV52::TPrefs(true);
    mOwnsPrefs = true;
  }
  // The module is made by the game's start, mostly after the window script
  // exists: Create registers the Lua module, which defines the globals in
  // the live scripts at once and in every later script.
  if (!CV52::TWindowScript::GetInstance())
    jxWriteDbg("TProfilesModule: no window script yet; the profile globals come with the next one");
}

TProfilesModule::~TProfilesModule() {
  // Deleted by its owner's hand rather than Destroy: no longer answered.
  if (GetInstance() == this) GameServices().Remove<TProfilesModule>().release();
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kProfilesLuaModule));
  if (mOwnsPrefs) delete mPrefs;
}

void TProfilesModule::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  // Every binding below carries this token beside the raw `this`, which is how a script that
  // outlives the module is kept from calling into it.
  const auto alive = mLiveness.Token();
  CV52::jxLuaBind(L, "GetNumUsers", this, &TProfilesModule::GetNumUsers, alive);
  CV52::jxLuaBind(L, "CreateNewUser", this, &TProfilesModule::CreateNewUser, alive);
  CV52::jxLuaBind(L, "SetCurrentUser", this, &TProfilesModule::SetCurrentUser, alive);
  CV52::jxLuaBind(L, "ChangeCurrentUserName", this, &TProfilesModule::ChangeCurrentUserName, alive);
  CV52::jxLuaBind(L, "DeleteUser", this, &TProfilesModule::DeleteUser, alive);
  CV52::jxLuaBind(L, "IsNameInUse", this, &TProfilesModule::IsNameInUse, alive);
  CV52::jxLuaBind(L, "GetProfileId", this, &TProfilesModule::GetProfileId, alive);
  CV52::jxLuaBind(L, "SetSavedGlobalFlag", this, &TProfilesModule::SetSavedGlobalFlag, alive);
  CV52::jxLuaBind(L, "GetSavedGlobalFlag", this, &TProfilesModule::GetSavedGlobalFlag, alive);
}

int TProfilesModule::GetNumUsers() { return mPrefs->GetNumUsers(); }

void TProfilesModule::CreateNewUser(const str& name) {
  // The count before the write is the index of the new slot: with profiles 0 and 1, n is 2.
  const int n = GetNumUsers();
  // The store refuses a profile it cannot hold (and says so); then nothing
  // else is written for it.
  if (!mPrefs->SetStr(kName, name, n, false)) return;
  // The name was set without saving; this write and the next ones save.
  mPrefs->SetInt(kMapShownAlready, 0, n, true);
  mPrefs->SetStr(kProfileId, UIUtilities::GenerateUuid(), n, true);
  // Must run before SetCurrentUser: the switches are copied from the profile that is still
  // current. Afterwards the new profile would be copied onto itself.
  TOptionsModule::SetSoundForNewUser(*mPrefs, GetCurrentUser(), n);
  SetCurrentUser(n, true);
}

void TProfilesModule::SetCurrentUser(int index, bool force) {
  // Too large an index returns without a log line, while one below -1 is logged. -1 passes both
  // tests, even with no profiles, and means none.
  if (index >= GetNumUsers()) return;
  if (index < -1) {
    jxWriteDbg(str::getFormatted("TProfilesModule::SetCurrentUser: %d is not a profile index; nothing changed", index));
    return;
  }
  // `force` matters when the number stays the same but the profile behind it changes. With
  // profiles 0, 1, 2 and 1 current, deleting 0 selects 1 again, which is now the former profile 2,
  // and its sound has to be applied.
  if (!force && GetCurrentUser() == index) return;
  mPrefs->SetInt(kCurUser, index, kGlobal, true);
  // With -1 the volumes stay as they were.
  if (index >= 0) TOptionsModule::SetSoundForCurrentUser(*mPrefs, GetCurrentUser());
}

int TProfilesModule::ValidCurrentUser(const char* what) {
  const int current = GetCurrentUser();
  // The saved index is checked against the present count, so with three profiles a stored 3 is
  // refused just as -1 is.
  if (current < 0 || current >= GetNumUsers()) {
    jxWriteDbg(str::getFormatted("TProfilesModule::%s: there is no current profile (\"curuser\" is %d of %d); "
                                 "nothing written",
                                 what, current, GetNumUsers()));
    return -1;
  }
  return current;
}

void TProfilesModule::ChangeCurrentUserName(const str& name) {
  const int current = ValidCurrentUser("ChangeCurrentUserName");
  if (current >= 0) mPrefs->SetStr(kName, name, current, true);
}

void TProfilesModule::DeleteUser(int index) {
  const int count = GetNumUsers();
  if (index < 0 || index >= count) {
    jxWriteDbg(str::getFormatted("TProfilesModule::DeleteUser: %d is not a profile (there are %d); nothing changed",
                                 index, count));
    return;
  }
  mPrefs->DeleteUser(static_cast<unsigned>(index));
  // The count is read again after the deletion. Of three profiles, deleting 2 selects 1, and
  // deleting 0 selects 2 - 1 = 1; deleting the only profile gives 0 - 1 = -1, so none is current.
  const int next = index - 1 >= 0 ? index - 1 : GetNumUsers() - 1;
  SetCurrentUser(next, true);
}

bool TProfilesModule::IsNameInUse(const str& name) {
  const int count = GetNumUsers();
  for (int i = 0; i < count; ++i)
    if (GetUserName(i).compare(name, str::kIgnoreCase) == 0) return true;
  return false;
}

str TProfilesModule::GetProfileId() {
  const int current = ValidCurrentUser("GetProfileId");
  if (current < 0) return str();
  str id = mPrefs->GetStr(kProfileId, str(), current);
  // A profile without an identifier gets one on first request. If generation yields nothing,
  // nothing is stored and the next call tries again.
  if (id.empty()) {
    id = UIUtilities::GenerateUuid();
    if (!id.empty()) mPrefs->SetStr(kProfileId, id, current, true);
  }
  return id;
}

void TProfilesModule::SetSavedGlobalFlag(const str& name, bool on) { mPrefs->SetInt(name, on ? 1 : 0, kGlobal, true); }

// The setter writes 1 or 0, but any non-zero value reads as set; a name never stored reads as off.
bool TProfilesModule::GetSavedGlobalFlag(const str& name) { return mPrefs->GetInt(name, 0, kGlobal) != 0; }

str TProfilesModule::GetUserName(int index) {
  if (index < 0 || index >= GetNumUsers()) return str();
  return mPrefs->GetStr(kName, str(), index);
}

int TProfilesModule::GetCurrentUser() { return mPrefs->GetInt(kCurUser, -1, kGlobal); }
