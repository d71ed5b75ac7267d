/*
 * Fills the e-mail dialog's Lua template from a placement's entry and its layout, and serves the
 * text, focus, keyboard and prompt calls made from scripts. GetScript works only with data that
 * UsableData accepts, while the text lookups read the files directly and need no preference store.
 * The work is done in static functions that keep nothing between calls; a dialog that cannot be
 * made is an empty script, and a text that is not found is a single space.
 */
#include "mobile/coreservices/enteremailgeneric.h"

#include <string>

#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "mobile/coreservices/advertisement.h"
#include "mobile/coreservices/promoscript.h"
#include "mobile/coreservices/promostr.h"
#include "mobile/coreservices/promotemplates.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;
using promo::Str;

namespace {

// The data file when it may be used: a store, the folder, a valid list.
Json::Value UsableData() {
  // Whichever check fails, the answer is a null value, the one refusal GetScript tests for. The
  // store and the folder are checked first, so the data file is not read when either is missing.
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!network || !network->GetPrefs()) return Json::Value();
  if (!TPromotionalNetwork::CheckIfFolderExist(str(TEnterEmailGeneric::kFolder))) return Json::Value();
  const Json::Value data = promoscript::ReadJsonFile(str(TEnterEmailGeneric::kDataFile));
  // The order matters: jsoncpp treats looking up a name in an array or a string as an error, so
  // the object test has to come before the lookup, and the array test before the list is
  // validated.
  if (!data.isObject() || !data["enteremail"].isArray() ||
      !TPromotionalNetwork::ValidateEnterEmailJsonFile(data["enteremail"]))
    return Json::Value();
  return data;
}

}  // namespace

TEnterEmailGeneric::TEnterEmailGeneric() = default;
TEnterEmailGeneric::~TEnterEmailGeneric() = default;

bool TEnterEmailGeneric::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("EnterEmail"), ClassId());
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->AddWindowType(str("EnterEmail"), ClassId());
  return true;
}

void TEnterEmailGeneric::BindRequestGlobals(lua_State* L) {
  CV52::jxLuaBind(L, "GetEnterEmail", &TEnterEmailGeneric::GetScript);
  CV52::jxLuaBind(L, "GetEnterEmailString", &TEnterEmailGeneric::GetEnterEmailString);
  CV52::jxLuaBind(L, "GetEnterEmailOKString", &TEnterEmailGeneric::GetEnterEmailOKString);
}

void TEnterEmailGeneric::BindKeyboardGlobals(lua_State* L) {
  CV52::jxLuaBind(L, "RGACloseKeyboard", &TEnterEmailGeneric::RGACloseKeyboard);
}

void TEnterEmailGeneric::BindWindowGlobals(lua_State* L) {
  // Focus is shared with the advertisements: the name is looked up within the top modal window,
  // not within a particular dialog type.
  CV52::jxLuaBind(L, "EnterEmailSetFocus", &TAdvertisement::FocusNamed);
  CV52::jxLuaBind(L, "EnterEmailQPNOK", &TEnterEmailGeneric::EnterEmailShowOkPrompt);
}

str TEnterEmailGeneric::GetScript(const str& placement, const str&) {
  const Json::Value data = UsableData();
  if (data.isNull()) return str();
  // The advertisements pass true here; entries of this file have no date window, so false is
  // passed.
  const Json::Value entry = promoscript::SelectEntry(data, "enteremail", placement, false);
  const Json::Value layout =
      promoscript::SelectLayout(promoscript::ReadJsonFile(Str(promoscript::GetString(entry, "template"))));
  if (!layout.isObject()) return str();
  std::string script = gkEnterEmail;
  // Sections the entry does not name are taken out before the macros are filled, so the check for
  // leftover macros sees only what remains of the script.
  for (const char* section : {"closebox", "close"})
    promoscript::RemoveUnnecessaryButton(&script, entry.isMember(section), section);
  promoscript::TMacros macros;
  promoscript::CollectMacros(entry, "", &macros);
  promoscript::CollectMacros(layout, "", &macros);
  // Assigned after the entry and the layout are collected, so the requested placement replaces an
  // "ad_id" from either of them.
  macros["ad_id"] = promoscript::LuaString(placement.get_utf8());
  script = promoscript::FillMacros(script, macros);
  if (promoscript::ContainsMacros(script)) {
    jxWriteDbg(str::getFormatted("TEnterEmailGeneric: the dialog for %s leaves a macro unfilled; none is shown",
                                 jxLogExcerpt(placement)));
    return str();
  }
  return Str(script);
}

str TEnterEmailGeneric::GetEnterEmailString(const str& placement, const str& key) {
  const Json::Value data = promoscript::ReadJsonFile(str(kDataFile));
  const Json::Value entry = promoscript::SelectEntry(data, "enteremail", placement, false);
  std::string text = key.get_utf8();
  // The entry's own text wins; its layout file is read only when the entry lacks the key.
  if (promoscript::GetStringFromJson(&text, entry)) return Str(text);
  const Json::Value layout =
      promoscript::SelectLayout(promoscript::ReadJsonFile(Str(promoscript::GetString(entry, "template"))));
  if (promoscript::GetStringFromJson(&text, layout)) return Str(text);
  return str(" ");
}

str TEnterEmailGeneric::GetEnterEmailOKString(const str& key) {
  std::string text = key.get_utf8();
  if (promoscript::GetStringFromJson(&text, promoscript::ReadJsonFile(str(kPopupFile)))) return Str(text);
  return str(" ");
}

void TEnterEmailGeneric::RGACloseKeyboard() {
  CV52::TEngineServices::Get().GetPlatformServices().KeyboardRequest(CV52::TPlatformServices::kKeyboardHide, str(), 0);
}

str TEnterEmailGeneric::EnterEmailShowOkPrompt(const str& key) {
  const Json::Value popup = promoscript::ReadJsonFile(str(kPopupFile));
  if (!popup.isObject()) return str();
  promoscript::TMacros macros;
  macros["popuptext"] = promoscript::LuaString(std::string("message.") + key.get_utf8());
  promoscript::CollectMacros(popup, "", &macros);
  const std::string script = promoscript::FillMacros(gkEnterEmailQPNOk, macros);
  // A prompt with an unfilled macro is withheld, and the caller receives the same empty text as
  // for an unreadable popup file.
  return promoscript::ContainsMacros(script) ? str() : Str(script);
}
