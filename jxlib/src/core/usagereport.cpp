#include "core/usagereport.h"

#include <strings.h>

#include <climits>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/net/simplehttp.h"
#include "core/net/urldownload.h"
#include "core/config.h"
#include "core/xml.h"
#include "host/httptransport.h"
#include "host/thread.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

constexpr const char* kPostSettingsFile = "user:postsettings.xml";
constexpr const char* kMetricsFile = "user:metrics.txt";
constexpr unsigned long kMaxMetricsBytes = 65536;
constexpr uint32_t kPollMs = 50;


// C's atoi without its undefined overflow and without the locale: blanks,
// a sign, digits; the value saturates.
int32_t ParseInt(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// "https://" before a bare host; a site that names its scheme keeps it.
str ServerBase(const str& site) {
  const char* text = site.get_utf8();
  str base = (strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0) ? site : "https://" + site;
  while (!base.empty() && base.get_utf8()[base.bytes() - 1] == '/') base = str(base.get_utf8(), base.bytes() - 1);
  return base;
}

// Polls the transport until `done` holds. The transport is polled directly
// rather than the whole run loop: this runs while the platform is being torn
// down, when no frame or other perform may fire. Every request ends within
// the HTTP client's time-out.
template <typename F>
void PollUntil(F done) {
  while (!done()) {
    THttpTransport::Main().Poll();
    if (done()) break;
    // A manual clock in tests: the time only moves when told to.
    if (jxTimeSource().IsManual())
      std::this_thread::yield();
    else
      jxSleepMs(kPollMs);
  }
}

// Saves the opt-out answer, but only a successful one: an error page in its
// place would read as "not disabled" and switch the report back on.
class TOptOutDownload : public JXURLDownloadDelegate {
 public:
  void DidReceiveResponse(JXURLDownload* download, int32_t statusCode, int64_t) override {
    if (statusCode >= 200 && statusCode <= 299) return;
    jxWriteDbg(str::getFormatted("Usage report: the opt-out request was answered with status %d; the earlier opt-out "
                                 "stays in force.",
                                 statusCode));
    mDone = true;
    download->Cancel();
  }
  void DidFailWithError(JXURLDownload*, const str&) override { mDone = true; }
  void DownloadDidFinish(JXURLDownload*) override { mDone = true; }
  bool mDone = false;
};

}  // namespace

int32_t jxPostSettingsToday() {
  const std::time_t now = static_cast<std::time_t>(jxGetWallSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

bool IsPostMetricsDisabledByPostSettings() {
  if (!TFile::Exists(kPostSettingsFile)) return false;
  TXmlDocument document;
  if (!document.LoadFile(str(kPostSettingsFile))) {
    jxWriteDbg(str::getFormatted("Usage report: %s could not be read; the report is not disabled by it.",
                                 str(kPostSettingsFile)));
    return false;
  }
  const TiXmlElement* root = document.FirstChildElement();
  const TiXmlElement* disable = root ? root->FirstChildElement("disablepostmetrics") : nullptr;
  const char* until = disable ? disable->Attribute("until") : nullptr;
  if (!until) return false;
  const int32_t value = ParseInt(until);
  if (value < 0) return true;
  if (value == 0) return false;
  return jxPostSettingsToday() < value;
}

bool IsPostMetricsEnabled(bool fetch) {
  if (!TConfig::IsEnabled(TConfig::kPostMetrics) || IsPostMetricsDisabledByPostSettings()) return false;
  if (!fetch) return true;
  const str site = TConfig::Get("site");
  if (site.empty()) {
    jxWriteDbgVerbose("Usage report: no statistics server is configured (\"site\"); nothing is sent.");
    return false;
  }
  // The game name goes into the query: made safe for it.
  const str param = TConfig::Get(
      "postsettingsparam", "?game=" + TSimpleHttp::HttpSafeString(TConfig::Get(TConfig::kGameName)));
  // The request the HTTP client makes (escaped URL, its header fields and
  // time-out), with the answer's status seen before anything is saved.
  const THttpData data(ServerBase(site) + "/servlet/postSettings" + param, false, str());
  TOptOutDownload delegate;
  std::unique_ptr<JXURLDownload> download = JXURLDownload::Create(data.CreateURLRequest(), &delegate);
  if (download) {
    download->SetDestination(kPostSettingsFile, true);
    PollUntil([&] { return delegate.mDone; });
  }
  // A request that failed left the earlier file in force.
  return !IsPostMetricsDisabledByPostSettings();
}

void PostMetrics() {
  if (!TFile::Exists(kMetricsFile)) return;
  const str site = TConfig::Get("site");
  if (site.empty()) {
    jxWriteDbgVerbose("Usage report: no statistics server is configured (\"site\"); nothing is sent.");
    return;
  }
  TFile file;
  if (!file.Open(kMetricsFile, kFileRead)) {
    jxWriteDbg(str::getFormatted("Usage report: %s could not be opened.", str(kMetricsFile)));
    return;
  }
  std::vector<char> buffer(kMaxMetricsBytes + 1);
  const unsigned long got = file.Read(buffer.data(), kMaxMetricsBytes);
  buffer[got < kMaxMetricsBytes ? got : kMaxMetricsBytes] = 0;
  file.Close();

  const str game = TConfig::Get(TConfig::kJXGameHandle);
  const str version = TConfig::Get(TConfig::kGameVersion);
  const str variant = "macintosh";
  const str portal = TConfig::Get("portalname");
  const str guid = TConfig::Get("postmetricsid", TConfig::Get(TConfig::kComputerId));

  TSimpleHttp http;
  http.Init(ServerBase(site) + "/servlet/exitStats", true, str());
  http.AddArg("game", game);
  http.AddArg("game_version", version);
  http.AddArg("game_variant", variant);
  http.AddArg("portalname", portal);
  http.AddArg("guid", guid);
  http.AddArg("game_data", str(buffer.data()));
  jxWriteDbgVerbose(str::getFormatted(
             "PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = '%s', guid = '%s' }", game,
             version, variant, portal, guid));
  // The answer is not examined.
  http.DoRequest(0);
  PollUntil([&] { return http.GetStatus() != 0; });
}

}  // namespace CV52
