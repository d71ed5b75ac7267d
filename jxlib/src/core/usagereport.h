// The usage report: at termination the content of "user:metrics.txt" (at
// most its first 65,536 bytes) is posted with the game's identity to the
// statistics server named by configuration "site". It is off unless
// configuration "postmetrics" is enabled, and the server can switch it off,
// for good or until a date, through "user:postsettings.xml":
//
//   <postsettings><disablepostmetrics until="20300101"/></postsettings>
//
// "until" below 0 disables for good, 0 not at all, YYYYMMDD until that day
// (exclusive). "site" is a host ("stats.example.org", reached over https) or
// a base URL with its scheme; without a site nothing is sent.
//
// Main thread; each request blocks the caller until it ends (at most the
// HTTP client's 15-second limit).
//
// Configuration read: "postmetrics", "site", "gamename", "jxgamehandle",
// "version", "portalname", "postmetricsid", "computerid".
#pragma once

#include <cstdint>

namespace CV52 {

bool IsPostMetricsDisabledByPostSettings();
// Answers whether the report may be sent. With `fetch`, the opt-out is
// first refreshed from the server and read again.
bool IsPostMetricsEnabled(bool fetch);
void PostMetrics();

// Today's local date as year * 10000 + month * 100 + day, which the opt-out
// is compared with. Tests replace the source; null restores the clock.
int32_t jxPostSettingsToday();

}  // namespace CV52
