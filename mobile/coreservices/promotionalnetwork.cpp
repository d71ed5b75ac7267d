/*
 * Keeps the promotion content up to date and makes its windows usable from Lua. Create installs
 * one network in the engine's services; its constructor builds the manifest address from the
 * configuration, registers the window types and Lua globals, and may start the download.
 * HandleUpdate then drives the downloader, while an activation event starts an idle one again and
 * builds a more-games widget that was wanted before its content existed. The rest reads and checks
 * JSON: the more-games text is cached in mMoreGamesJson, and validation stops at the first
 * failure, which is reported as a metric.
 */
#include "mobile/coreservices/promotionalnetwork.h"

#include <exception>
#include <memory>

#include "core/config.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/file/file.h"
#include "core/services.h"
#include "core/lua/lua_table.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/swipe_window.h"
#include "core/window/window_script.h"
#include "mobile/coreservices/advertisement.h"
#include "mobile/coreservices/enteremailgeneric.h"
#include "mobile/coreservices/manifestdownloader.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameslist.h"
#include "mobile/coreservices/moregameswidget.h"
#include "mobile/coreservices/moregameswidgetfreemium.h"
#include "mobile/coreservices/moregameswidgetiga.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;
using CV52::TConfig;

namespace {

// The key under which the globals are registered and, in the destructor, unregistered; both must
// use the same name.
const char* const kPromoLuaModule = "promo";

// A script without a Lua state of its own is left without these globals. Order matters if two of
// the calls set the same name, since the later one replaces the earlier.
void BindPromoGlobals(CV52::TWindowScript& script) {
  lua_State* L = script.GetOwnState();
  if (!L) return;
  TAdvertisement::BindRequestGlobals(L);
  TEnterEmailGeneric::BindRequestGlobals(L);
  TEnterEmailGeneric::BindKeyboardGlobals(L);
  TAdvertisement::BindWindowGlobals(L);
  TEnterEmailGeneric::BindWindowGlobals(L);
}

// One failure of the more-games data as a metric block.
bool ValidationError(const char* text) {
  UIUtilities::StartMetric(str(promo::kValidationErrorBlock));
  UIUtilities::SetMetricStr(str(text));
  UIUtilities::EndMetric(str(promo::kValidationErrorBlock));
  jxWriteDbg(str::getFormatted("TPromotionalNetwork: %s", text));
  // Returning false lets ValidateMoreGamesJson report and fail in a single return statement.
  return false;
}

// The object test must come first, because JsonCpp raises an error when isMember is asked of an
// array or a plain value. An empty string still counts as a string.
bool IsString(const Json::Value& object, const char* key) {
  return object.isObject() && object.isMember(key) && object[key].isString();
}

// Other members of the object are ignored, so new fields in the JSON do not fail the check. With
// at least one key, true also proves that the value is an object, which callers rely on before
// they index it.
bool AllStrings(const Json::Value& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!IsString(object, key)) return false;
  return true;
}

}  // namespace

TPromotionalNetwork* TPromotionalNetwork::Create(CV52::TPrefsBase* prefs, bool downloadAutomatically) {
  // The context holds one network: the earlier one goes first, so that its
  // leaving does not take the new one's registrations with it.
  Destroy();
  // The services take ownership through the unique_ptr; the pointer returned is not the caller's
  // to delete and must not be used after Destroy or another Create.
  return CV52::TEngineServices::Get().mGameServices.Install(
      std::make_unique<TPromotionalNetwork>(prefs, downloadAutomatically));
}

void TPromotionalNetwork::Destroy() { CV52::TEngineServices::Get().mGameServices.Remove<TPromotionalNetwork>(); }

TPromotionalNetwork* TPromotionalNetwork::GetInstance() {
  return CV52::TEngineServices::Get().mGameServices.Find<TPromotionalNetwork>();
}

// GetManifestUrl runs inside the initialiser list, before the object is complete, so it must not
// depend on members. The address is built once here: the configuration has to be loaded before
// Create, and later changes to it do not reach this downloader.
TPromotionalNetwork::TPromotionalNetwork(CV52::TPrefsBase* prefs, bool downloadAutomatically)
    : mDesignWidth(Utilities::ScaleCoordinate(960)),
      mDesignHeight(Utilities::ScaleCoordinate(640)),
      mDownloadAutomatically(downloadAutomatically),
      mDownloader(std::make_unique<TManifestDownloader>(GetManifestUrl(), str(promo::kRoot))),
      mPrefs(prefs) {
  // Promotion files of earlier versions were kept in the user folder.
  CV52::TFile::DeleteFolder(str("user:promo"));
  CV52::TSwipeWindow::Register();
  // The window types, in their order.
  TAdvertisement::Register();
  TMoreGames::Register();
  TMoreGamesList::Register();
  TMoreGamesWidget::Register();
  TMoreGamesWidgetFreemium::Register();
  TEnterEmailGeneric::Register();
  TMoreGamesWidgetIGA::Register();
  // The Lua globals, bound on every window script (the one of the moment at
  // once) in their order.
  CV52::TLuaModules::Get().Register(str(kPromoLuaModule), &BindPromoGlobals);
  // Started last, when the window types and Lua globals are in place. With automatic downloading
  // off, neither this nor DoManifestDownloading starts anything.
  if (mDownloadAutomatically) mDownloader->Start();
}

TPromotionalNetwork::~TPromotionalNetwork() {
  // Peek may give null, and then there is no registration left to remove.
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kPromoLuaModule));
}

// Puts the handle in the first "%s" and the version in the second: "a/%s/%s" with "game" and "1.2"
// gives "a/game/1.2". A third "%s" and any other percent sequence are copied as they stand, so a
// configured pattern is never used as a printf format. Only the pattern is scanned, so a "%s"
// inside the handle is not filled in turn.
str TPromotionalNetwork::FillManifestTemplate(const str& pattern, const str& handle, const str& version) {
  const std::string text = pattern.get_utf8();
  std::string out;
  const str values[] = {handle, version};
  size_t filled = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (filled < 2 && text.compare(at, 2, "%s") == 0) {
      out += values[filled++].get_utf8();
      at += 2;
    } else {
      out += text[at++];
    }
  }
  return str(out.data(), static_cast<unsigned long>(out.size()));
}

// The promotion keys win over the general "jxgamehandle" and "version" settings, which serve as
// their defaults; the pattern falls back to the built-in template.
str TPromotionalNetwork::GetManifestUrl() {
  const str handle = TConfig::Get(str(kGameHandleKey), TConfig::Get(str("jxgamehandle")));
  const str version = TConfig::Get(str(kGameVersionKey), TConfig::Get(str("version")));
  const str pattern = TConfig::Get(str(kManifestUrlKey), str(kDefaultManifestTemplate));
  return FillManifestTemplate(pattern, handle, version);
}

void TPromotionalNetwork::HandleUpdate() {
  if (mDownloader) mDownloader->Update();
}

void TPromotionalNetwork::HandleEvent(const CV52::TEvent& event) {
  if (event.type != CV52::TEvent::kActivateEvent || event.code != 1) return;
  // Runs on every such activation, before the early return below, so downloads do not depend on a
  // widget being pending.
  DoManifestDownloading();
  // A more-games widget opened before its content existed is made again
  // now that the content folder is there.
  if (mPendingLateWidget == -1 || !CheckIfFolderExist(str("assets/") + str(promo::kCommonFolder))) return;
  // Kind 1 is the freemium widget and kind 2 the IGA one; -1 means none is waiting. While the
  // folder is absent the request stays pending for a later activation. Once the folder exists the
  // request is cleared in any case, even if reopening is not allowed or the build finds no window.
  if ((mPendingLateWidget == 1 || mPendingLateWidget == 2) && mWidgetsMayReopen) BuildLateWidget(mPendingLateWidget);
  mPendingLateWidget = -1;
}

void TPromotionalNetwork::BuildLateWidget(int32_t kind) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  CV52::TWindowScript* script = wm ? wm->GetScript() : nullptr;
  lua_State* L = script ? script->GetOwnState() : nullptr;
  // Checked before anything is allocated, so no widget is created without a window to adopt it.
  if (!top || !L) {
    jxWriteDbg(str("TPromotionalNetwork: no top modal window or window script for the late more-games widget"));
    return;
  }
  // The style is backed by an empty table, as this widget is made from C++ and no script supplies
  // settings for it.
  lua_newtable(L);
  CV52::TLuaTable table(L);
  CV52::TWindowStyle style(&table);
  CV52::TWindow* widget = nullptr;
  if (kind == 2) {
    widget = new TMoreGamesWidgetIGA();
  } else {
    widget = new TMoreGamesWidgetFreemium();
  }
  widget->PostChildrenInit(style);
  // Only the freemium widget looks for a holder, whose earlier children are destroyed so that the
  // new widget replaces them. Without a holder, and for the IGA widget, the top modal window
  // adopts it and it is moved to the top depth.
  CV52::TWindow* holder = kind == 1 ? top->GetChildWindow(str("MoreGamesWidgetFreemiumHolder"), -1) : nullptr;
  if (holder) {
    holder->DestroyAllChildren();
    holder->AdoptChild(widget, false);
  } else {
    top->AdoptChild(widget, false);
    widget->SetWindowDepth(CV52::TWindow::kTop);
  }
}

// The idle test keeps repeated activations from restarting a download already under way.
void TPromotionalNetwork::DoManifestDownloading() {
  if (mDownloader && mDownloadAutomatically && mDownloader->GetState() == TManifestDownloader::kIdle)
    mDownloader->Start();
}

void TPromotionalNetwork::SafeToCommitFiles() {
  // Raised before the commit, so code reached from CommitFiles already sees the new count.
  ++mSafeToCommitCount;
  if (mDownloader) mDownloader->CommitFiles();
}

// Accepts the folder either at the path given or below the promotion root. The two strings are
// joined without a separator, so any slash needed must come from one of them.
bool TPromotionalNetwork::CheckIfFolderExist(const str& folder) {
  return CV52::TFile::DirectoryExists(folder) || CV52::TFile::DirectoryExists(str(promo::kRoot) + folder);
}

// On failure the text is left empty; an empty file is a success with empty text, so callers must
// test the result and not the length.
bool TPromotionalNetwork::ReadFile(const str& name, std::string* text) {
  text->clear();
  CV52::TFile file;
  if (!file.Open(name, CV52::kFileRead)) return false;
  const int64_t size = file.Size();
  // The cap is applied before the buffer is allocated, and a file of exactly kMaxJsonBytes is
  // still read. The negative test comes first because the cast would turn such a size into a huge
  // number.
  if (size < 0 || static_cast<uint64_t>(size) > promo::kMaxJsonBytes) {
    jxWriteDbg(str::getFormatted("ERROR TPromotionalNetwork: %s of %ld bytes is larger than %ld and is not read", name,
                                 static_cast<long>(size), static_cast<long>(promo::kMaxJsonBytes)));
    return false;
  }
  text->resize(static_cast<size_t>(size));
  if (size > 0 && file.Read(text->data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
    jxWriteDbg(str::getFormatted("ERROR TPromotionalNetwork: %s could not be read whole", name));
    text->clear();
    return false;
  }
  return true;
}

// JsonCpp throws when nesting exceeds stackLimit, and the catch turns that into an ordinary false.
// The root must not be used after a false, as parsing may have stopped partway. A true does not
// promise an object, so callers check the type.
bool TPromotionalNetwork::ParseJson(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  builder["stackLimit"] = promo::kMaxJsonDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

// Returns the first campaign that applies now, so array order is priority. One date window in
// range is enough. Given an expired campaign, then one without conditions, then one in range, the
// second is returned. The result is a null value when none applies.
Json::Value TPromotionalNetwork::CheckDateCondition(const Json::Value& campaigns) {
  if (!campaigns.isArray()) return Json::Value();
  for (const Json::Value& campaign : campaigns) {
    const Json::Value& conditions = campaign.isObject() ? campaign["conditions"] : Json::Value::nullSingleton();
    // No conditions array means no restriction, whereas an empty array, or one without any date
    // object, never matches and the campaign is passed over.
    if (!conditions.isArray()) return campaign;
    for (const Json::Value& condition : conditions) {
      if (!condition.isObject()) continue;
      const Json::Value& date = condition["date"];
      if (!date.isObject()) continue;
      const Json::Value& start = date["startdate"];
      const Json::Value& end = date["enddate"];
      // A missing or non-string bound is handed to IsTimeInRange as an empty string.
      const str startText = start.isString() ? str(start.asCString()) : str();
      const str endText = end.isString() ? str(end.asCString()) : str();
      if (UIUtilities::IsTimeInRange(startText, endText)) return campaign;
    }
  }
  return Json::Value();
}

// The file is read only while nothing is cached, so a newer file is not seen until
// DeleteMoreGamesJsonBuffer is called. A failed read caches nothing, and the next call tries
// again.
bool TPromotionalNetwork::ReadAndStoreMoreGamesJsonDataString() {
  if (mMoreGamesJson) return true;
  auto text = std::make_unique<std::string>();
  if (!ReadFile(str(promo::kMoreGamesJson), text.get())) return false;
  mMoreGamesJson = std::move(text);
  return true;
}

bool TPromotionalNetwork::ValidateMoreGamesJson() {
  if (!ReadAndStoreMoreGamesJsonDataString()) return ValidationError("Missing moregames.json");
  Json::Value root;
  if (!ParseJson(*mMoreGamesJson, &root)) return ValidationError("Error moregames json formatting error");
  // The spelling "annoucement" is the key looked up in the file and must match the data. A root
  // that is not an object becomes a null value here and fails the array test.
  const Json::Value& announcements = root.isObject() ? root["annoucement"] : Json::Value::nullSingleton();
  if (!announcements.isArray()) return ValidationError("Missing annoucement array");
  if (!ValidateAnnoucementData(announcements)) return ValidationError("Error moregames.json wrong announcement data");
  // Indexing root directly is fine at this point, because finding the announcements array proved
  // it is an object.
  const Json::Value& moreGames = root["moregames"];
  if (!moreGames.isArray()) return ValidationError("Missing moregames array");
  if (!ValidateMoregamesData(moreGames)) return ValidationError("Error moregames.json wrong moregames data");
  return true;
}

// An empty array passes. In each entry all seven strings are required, while conditions may be
// absent but must be well formed if present.
bool TPromotionalNetwork::ValidateAnnoucementData(const Json::Value& announcements) {
  if (!announcements.isArray()) return false;
  for (const Json::Value& a : announcements) {
    if (!AllStrings(a, {"headline", "subline", "campaign", "gamename", "image", "link", "type"})) return false;
    if (a.isMember("conditions") && !ValidateConditionArray(a["conditions"])) return false;
  }
  return true;
}

// Only the campaign is required; conditions and row are checked when present. The IsString test
// also proves the entry is an object before isMember is called.
bool TPromotionalNetwork::ValidateMoregamesData(const Json::Value& moreGames) {
  if (!moreGames.isArray()) return false;
  for (const Json::Value& g : moreGames) {
    if (!IsString(g, "campaign")) return false;
    if (g.isMember("conditions") && !ValidateConditionArray(g["conditions"])) return false;
    if (g.isMember("row") && !ValidateMoregamesRowDataArray(g["row"])) return false;
  }
  return true;
}

// Looks at the first condition only, and an empty array passes. CheckDateCondition does its own
// type tests on every condition it visits.
bool TPromotionalNetwork::ValidateConditionArray(const Json::Value& conditions) {
  if (!conditions.isArray()) return false;
  if (conditions.empty()) return true;
  const Json::Value& first = conditions[0u];
  return first.isObject() && first["date"].isObject() && AllStrings(first["date"], {"startdate", "enddate"});
}

// The icon is held to the same four strings as a button. The buttons array must exist but may be
// empty.
bool TPromotionalNetwork::ValidateMoregamesRowDataArray(const Json::Value& rows) {
  if (!rows.isArray()) return false;
  for (const Json::Value& row : rows) {
    if (!AllStrings(row, {"headline", "gamename", "subline"})) return false;
    if (!row["icon"].isObject() || !ValidateMoregamesRowButtonDataObject(row["icon"])) return false;
    if (!row["buttons"].isArray()) return false;
    for (const Json::Value& button : row["buttons"])
      if (!ValidateMoregamesRowButtonDataObject(button)) return false;
  }
  return true;
}

bool TPromotionalNetwork::ValidateMoregamesRowButtonDataObject(const Json::Value& button) {
  return AllStrings(button, {"up", "down", "link", "type"});
}

// Unlike the more-games arrays, this one must not be empty; only its first entry is examined.
bool TPromotionalNetwork::ValidateEnterEmailJsonFile(const Json::Value& entries) {
  if (!entries.isArray() || entries.empty()) return false;
  return AllStrings(entries[0u], {"headline", "subline"});
}

// Frees the cached text; the next ReadAndStoreMoreGamesJsonDataString reads the file again.
void TPromotionalNetwork::DeleteMoreGamesJsonBuffer() { mMoreGamesJson.reset(); }
