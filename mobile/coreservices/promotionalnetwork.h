// The cross-promotion features tied together: one network per game (a slot
// of the services context's game services) owns the promotion downloader
// (manifestdownloader.h) with the root "cache:promo/", registers the
// promotion window types and Lua globals, forwards the frame update and the
// return to the foreground to the downloader, keeps the shared promotion
// settings (design size, advertisement pacing) and checks the more-games
// data before the more-games windows use it.
//
// The game creates it at start, calls HandleUpdate every frame and
// HandleEvent for every event, and calls SafeToCommitFiles when a screen is
// built on which no promotion window can be showing.
//
// Configuration read: "promo_game_handle" (default: "jxgamehandle"),
// "promo_game_version" (default: "version"), "promo_manifest_url" (a
// template whose first two "%s" take the handle and the version; default
// "/%s/mobile/%s/promo/manifest.json", which names no server, so a game that
// configures none downloads nothing).
//
// Lua globals (the module "promo", bound on every window script while the
// network lives), in this order: "GetAdvertisement",
// "GetAdvertisementString", "GetAdvertisementOKString", "GetEnterEmail",
// "GetEnterEmailString", "GetEnterEmailOKString", "RGACloseKeyboard", then
// those the promotion windows' scripts call: "AdvertisementButton_appstore",
// "AdvertisementSetFocus", "AdvertisementQPNOK", "EnterEmailSetFocus",
// "EnterEmailQPNOK".
//
// Main thread only.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/str.h"

namespace CV52 {
class TEvent;
class TPrefsBase;
}  // namespace CV52

class TManifestDownloader;

// The promotion content's shared names.
namespace promo {
inline constexpr const char* kMoreGamesJson = "promo/moregames/moregames.json";
inline constexpr const char* kCommonFolder = "promo/common/";
inline constexpr const char* kRoot = "cache:promo/";
inline constexpr const char* kFont = "promo/common/fonts/rockwell.mvec";
inline constexpr const char* kButtonAnnounceDown = "promo/common/button_announce_down";
inline constexpr const char* kButtonAnnounceUp = "promo/common/button_announce_up";
inline constexpr const char* kXsellBgIphoneVt = "promo/common/xsellbg_iphone_vt";
inline constexpr const char* kXsellBgIphoneHz = "promo/common/xsellbg_iphone_hz";
inline constexpr const char* kXsellBgIpadVt = "promo/common/xsellbg_ipad_vt";
inline constexpr const char* kXsellBgIpadHz = "promo/common/xsellbg_ipad_hz";
inline constexpr const char* kLogoC = "promo/common/jxlogo_c";
inline constexpr const char* kLogoA = "promo/common/jxlogo_a";
inline constexpr const char* kLogoA2 = "promo/common/jxlogo_a";
inline constexpr const char* kSliderArrowClosed = "promo/common/slider_arrow_closed";
inline constexpr const char* kSliderArrowOpen = "promo/common/slider_arrow_open";
inline constexpr const char* kInnerRowBgIphoneVt = "promo/common/inner_row_bg_iphone_vt";
inline constexpr const char* kInnerRowBgIphoneHz = "promo/common/inner_row_bg_iphone_hz";
inline constexpr const char* kInnerRowBgIpadVt = "promo/common/inner_row_bg_ipad_vt";
inline constexpr const char* kInnerRowBgIpadHz = "promo/common/inner_row_bg_ipad_hz";
inline constexpr const char* kMoreGamesTitle = "More Games";
// The most a promotion JSON file may hold, and how deep it may nest.
inline constexpr size_t kMaxJsonBytes = 1u << 20;
inline constexpr int kMaxJsonDepth = 32;
// The metric block of a more-games validation failure.
inline constexpr const char* kValidationErrorBlock = "More_Games_Validation_Error";
}  // namespace promo

class TPromotionalNetwork {
 public:
  static constexpr const char* kGameHandleKey = "promo_game_handle";
  static constexpr const char* kGameVersionKey = "promo_game_version";
  static constexpr const char* kManifestUrlKey = "promo_manifest_url";
  static constexpr const char* kDefaultManifestTemplate = "/%s/mobile/%s/promo/manifest.json";

  // Builds the network in the game services, replacing (destroying) an
  // earlier one. The
  // store is not owned and may be null (then the e-mail capture stays off).
  static TPromotionalNetwork* Create(CV52::TPrefsBase* prefs, bool downloadAutomatically);
  static void Destroy();
  static TPromotionalNetwork* GetInstance();

  TPromotionalNetwork(CV52::TPrefsBase* prefs, bool downloadAutomatically);
  virtual ~TPromotionalNetwork();
  TPromotionalNetwork(const TPromotionalNetwork&) = delete;
  TPromotionalNetwork& operator=(const TPromotionalNetwork&) = delete;

  // The manifest's address from the configuration.
  static CV52::str GetManifestUrl();
  // The template with its first two "%s" replaced by the handle and the
  // version, literally; nothing else in it is a directive.
  static CV52::str FillManifestTemplate(const CV52::str& pattern, const CV52::str& handle, const CV52::str& version);

  void HandleUpdate();
  // Back in the foreground (the activation event with code 1): the
  // download starts again, and a more-games widget that gave up for want of
  // "assets/promo/common/" is built now that it is there (a freemium one
  // into the top modal's "MoreGamesWidgetFreemiumHolder", replacing its
  // children, when there is one), unless a plain widget forbade it.
  void HandleEvent(const CV52::TEvent& event);
  void DoManifestDownloading();
  void SafeToCommitFiles();
  // How many times a screen said so, since the network was made.
  int GetSafeToCommitCount() const { return mSafeToCommitCount; }

  // The folder as given or under the promotion root exists.
  static bool CheckIfFolderExist(const CV52::str& folder);
  // A whole file through the file system, at most promo::kMaxJsonBytes;
  // false (one line) when it cannot be opened or is larger.
  static bool ReadFile(const CV52::str& name, std::string* text);
  // Parses promotion JSON (comments allowed, depth limited); false on any
  // error.
  static bool ParseJson(const std::string& text, Json::Value* root);

  // The first campaign that applies now: one without a "conditions" array
  // at once, else one whose first condition with a "date" object holds the
  // local time; a null value when none does.
  static Json::Value CheckDateCondition(const Json::Value& campaigns);

  // The more-games data is present and valid; each failure records a
  // metric block and answers false. The data stays held until
  // DeleteMoreGamesJsonBuffer.
  bool ValidateMoreGamesJson();
  bool ReadAndStoreMoreGamesJsonDataString();
  static bool ValidateAnnoucementData(const Json::Value& announcements);
  static bool ValidateMoregamesData(const Json::Value& moreGames);
  // An empty array is accepted: an entry with no conditions never applies.
  static bool ValidateConditionArray(const Json::Value& conditions);
  static bool ValidateMoregamesRowDataArray(const Json::Value& rows);
  static bool ValidateMoregamesRowButtonDataObject(const Json::Value& button);
  // The first element has "headline" and "subline" strings.
  static bool ValidateEnterEmailJsonFile(const Json::Value& entries);
  void DeleteMoreGamesJsonBuffer();
  // The text held since the last validation, or null.
  const std::string* GetMoreGamesJson() const { return mMoreGamesJson.get(); }

  TManifestDownloader* GetDownloader() const { return mDownloader.get(); }
  CV52::TPrefsBase* GetPrefs() const { return mPrefs; }

  int32_t mDesignWidth;
  int32_t mDesignHeight;
  int32_t mMoreGamesWidgetHeight = 0;
  // -1 none; 0, 1, 2: a plain, freemium or IGA more-games widget opened
  // before its content existed.
  int32_t mPendingLateWidget = -1;
  bool mWidgetsMayReopen = true;
  int32_t mMinimumAdIntervalSeconds = 300;
  // Epoch seconds of the last advertisement request that passed the
  // interval check; 0 for none (or since an advertisement was shown).
  int64_t mLastAdTime = 0;
  bool mDownloadAutomatically;

 private:
  // 1 freemium, 2 IGA, into the top modal window.
  void BuildLateWidget(int32_t kind);

  std::unique_ptr<TManifestDownloader> mDownloader;
  int mSafeToCommitCount = 0;
  CV52::TPrefsBase* mPrefs;
  std::unique_ptr<std::string> mMoreGamesJson;
};
