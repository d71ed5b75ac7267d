// The metrics queue: Lua scripts record named events with a table of
// details ("RecordMetric"); the events are kept in order in memory and in
// the queue file, and on request ("PostMetrics") are posted in batches to
// the metrics collection server. "FlushMetrics" writes the queue file.
//
// Queue file: one record per event, oldest first, each a little-endian
// uint32 byte count and that many bytes of UTF-8 text; no file for an empty
// queue. It is written with the host's crash-safe write. A file whose tail
// is damaged (a count that runs past the end) gives the complete records
// before it; the file itself is set aside and written afresh at the next
// flush.
//
// A post is delivered only when the server answers 2xx; then the events it
// carried leave the front of the queue. Any other answer, a failed or
// stalled transfer keeps them all, until Lua asks for a post again.
//
// Configuration read: "metricsfile" (by the service assembly), "metricsurl"
// (no built-in host: by default the path alone, so an unconfigured game
// posts nowhere and keeps its events), "metricslimit" (events per post,
// default 1024), and for the post's header "device.model",
// "device.systemName", "device.systemVersion", "device.name", "version",
// "metricsid" (else "computerid"), "user_id".
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/lua/binding.h"
#include "core/net/simplehttp.h"
#include "base/str.h"

namespace CV52 {

class TLuaTable;
class TWindowScript;

class TMetricsManager {
 public:
  static constexpr const char* kUrlKey = "metricsurl";
  static constexpr const char* kDefaultUrl = "/services/record_metric.php";
  static constexpr const char* kLimitKey = "metricslimit";
  static constexpr uint32_t kDefaultLimit = 1024;

  // Registers "RecordMetric", "FlushMetrics" and "PostMetrics" for the
  // window scripts (the Lua module "metrics"), then loads the queue file
  // `fileName`, a name under "user:", "cache:", "common:" or "desktop:";
  // with any other name the queue is kept in memory only (one log line).
  explicit TMetricsManager(const str& fileName);
  // Flushes the queue file.
  ~TMetricsManager();
  TMetricsManager(const TMetricsManager&) = delete;
  TMetricsManager& operator=(const TMetricsManager&) = delete;
  static TMetricsManager* GetInstance();

  // Appends the event { id:"click", time=<seconds>, name="<name>", <details
  // as JSON>}; the name is escaped so that it stays inside its quotes. A
  // null table (a non-table argument) reads as null.
  void Record(const str& name, TLuaTable* details);
  // Writes the queue file when the queue changed since the last write; an
  // empty queue removes it. False, logged, when the file cannot be written
  // (it then stays as it was, and the next flush tries again).
  bool Flush();
  // Asks for a post; it starts at the next Idle.
  void Post();
  // Called once per frame by the platform's frame update: polls the post in
  // flight, then starts one when asked.
  void Idle();

  // The post body of the first events (at most "metricslimit"), and in
  // `count` how many it carries.
  str CreateMessage(uint32_t* count) const;

  // The event text for a name, its details' JSON text and a time.
  static str FormatEvent(const str& name, const str& detailsJson, int64_t seconds);
  // Backslash, double quote and control characters as JSON escapes.
  static str EscapeText(const str& text);
  // Reads queue records from `size` bytes into `events`; answers the bytes
  // the complete records took (less than `size` when the tail is damaged).
  static size_t ParseQueue(const uint8_t* data, size_t size, std::deque<str>* events);

  const str& GetFileName() const { return mFileName; }
  const std::deque<str>& GetEvents() const { return mEvents; }
  bool IsPosting() const { return mPosting; }
  bool IsDirty() const { return mDirty; }
  // The request every post reuses.
  TSimpleHttp& GetRequest() { return mRequest; }

 private:
  void Load();
  // "FlushMetrics" returns nothing.
  void FlushFromLua() { Flush(); }
  void BindGlobals(lua_State* L);
  static void BindModule(TWindowScript& script);

  std::deque<str> mEvents;
  TSimpleHttp mRequest;
  str mFileName;
  // The real path of the queue file; empty when it has none.
  str mPath;
  bool mDirty = false;
  bool mPostRequested = false;
  bool mPosting = false;
  uint32_t mInFlight = 0;
  TLiveness mLiveness;
};

}  // namespace CV52
