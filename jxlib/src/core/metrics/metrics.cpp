/*
 * Holds a queue of recorded events, keeps a copy of it in a file and posts it to a server. The
 * constructor loads what an earlier run left, Record appends and marks the queue dirty, and Flush
 * writes it out, for the last time in the destructor. Post merely sets a flag; Idle does the
 * sending and has to be called repeatedly, since it starts a request in one call and looks for its
 * result in later ones. Events leave the queue only after a 2xx answer, so a failed post loses
 * none.
 */
#include "core/metrics/metrics.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/byteorder.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"
#include "host/safewrite.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

const char* const kLuaModule = "metrics";
const char* const kSdkVersion = "5, 2, 18, 0";

// "metricslimit" as an unsigned decimal; anything else (or 0, which would
// post nothing for ever) gives the default with one line naming the key.
uint32_t PostLimit() {
  const str text = TConfig::Get(TMetricsManager::kLimitKey);
  if (text.empty()) return TMetricsManager::kDefaultLimit;
  const std::string digits = text.get_utf8();
  uint64_t value = 0;
  // UINT32_MAX, 4294967295, has ten digits. Stopping at ten keeps the 64-bit sum from overflowing,
  // and the range check below then refuses values such as 9999999999.
  bool valid = !digits.empty() && digits.size() <= 10;
  for (const char c : digits) {
    if (c < '0' || c > '9') valid = false;
    if (valid) value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!valid || value == 0 || value > UINT32_MAX) {
    jxWriteDbg(str::getFormatted("TMetricsManager: setting \"%s\" = \"%s\" is no event count from 1 to %u; %u is used",
                                 TMetricsManager::kLimitKey, jxLogExcerpt(text), UINT32_MAX,
                                 TMetricsManager::kDefaultLimit));
    return TMetricsManager::kDefaultLimit;
  }
  return static_cast<uint32_t>(value);
}

// The value is escaped because CreateMessage puts it between quotes, where a bare quote would end
// the field early.
str HeaderValue(const char* key, const char* fallback) {
  return TMetricsManager::EscapeText(TConfig::Get(key, fallback));
}

}  // namespace

TMetricsManager::TMetricsManager(const str& fileName) : mFileName(fileName) {
  TEngineServices::Get().mMetricsManager.Lend(this);
  TLuaModules::Get().Register(str(kLuaModule), &TMetricsManager::BindModule);
  // mPath is set only for a real path in a writable folder. Left empty, it makes Load return at
  // once and Flush succeed without touching the disk.
  const TFileLocation location = TFile::TranslateLocation(mFileName, false);
  if (location.mKind == TFileLocation::kPath && location.mWritableRoot && !location.mPath.empty())
    mPath = location.mPath;
  else
    jxWriteDbg(str::getFormatted("TMetricsManager: queue file %s is no file of a writable folder; events are kept in "
                                 "memory only",
                                 jxLogExcerpt(mFileName)));
  Load();
}

TMetricsManager::~TMetricsManager() {
  // Flush comes first, while the manager is still registered; then the script module and the
  // service entry, which both lead to this object, are withdrawn.
  Flush();
  if (TLuaModules* modules = TLuaModules::Peek()) modules->Unregister(str(kLuaModule));
  TEngineServices::Get().mMetricsManager.Forget(this);
}

TMetricsManager* TMetricsManager::GetInstance() { return TEngineServices::Get().mMetricsManager.Get(); }

// The module can be bound while no manager exists; the script then gets none of the three
// functions.
void TMetricsManager::BindModule(TWindowScript& script) {
  if (TMetricsManager* manager = GetInstance()) manager->BindGlobals(script.GetOwnState());
}

void TMetricsManager::BindGlobals(lua_State* L) {
  if (!L) return;
  const auto alive = mLiveness.Token();
  jxLuaBind(L, "RecordMetric", this, &TMetricsManager::Record, alive);
  jxLuaBind(L, "FlushMetrics", this, &TMetricsManager::FlushFromLua, alive);
  jxLuaBind(L, "PostMetrics", this, &TMetricsManager::Post, alive);
}

str TMetricsManager::EscapeText(const str& text) {
  const char* p = text.get_utf8();
  const size_t n = text.bytes();
  std::string out;
  out.reserve(n + 8);
  for (size_t i = 0; i < n; ++i) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed, fall below 0x20
    // and be escaped. As unsigned values they are copied, which keeps UTF-8 text whole.
    const unsigned char c = static_cast<unsigned char>(p[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return str(out.data(), out.size());
}

// The name is escaped, while the details go in as they are, being JSON text already. The name
// Start with details null at second 1000 gives { id:"click", time=1000, name="Start", null}.
str TMetricsManager::FormatEvent(const str& name, const str& detailsJson, int64_t seconds) {
  // The C library's %d of a 32-bit time, as the record has always read.
  const int32_t time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
  std::string out = "{ id:\"click\", time=";
  out += std::to_string(time);
  out += ", name=\"";
  const str escaped = EscapeText(name);
  out.append(escaped.get_utf8(), escaped.bytes());
  out += "\", ";
  out.append(detailsJson.get_utf8(), detailsJson.bytes());
  out += "}";
  return str(out.data(), out.size());
}

// The table is turned into text at once, so later changes to it do not alter the event. Nothing
// reaches the disk before the next Flush.
void TMetricsManager::Record(const str& name, TLuaTable* details) {
  const str json = details ? details->JsonStringify() : str("null");
  mEvents.push_back(FormatEvent(name, json, jxGetWallSeconds()));
  mDirty = true;
}

// Reads records of a four-byte length, lowest byte first, followed by that many bytes, and returns
// how many bytes the complete records took. One five-byte event and three stray bytes make 12
// bytes: the loop stops with 3 left and returns 9, which tells Load that the file is damaged. pos
// never passes size, so the unsigned subtraction cannot wrap.
size_t TMetricsManager::ParseQueue(const uint8_t* data, size_t size, std::deque<str>* events) {
  size_t pos = 0;
  while (size - pos >= 4) {
    const uint32_t count = ReadLe32(data + pos);
    // Checked against the bytes really left before anything is made.
    if (count > size - pos - 4) break;
    events->emplace_back(reinterpret_cast<const char*>(data + pos + 4), static_cast<size_t>(count));
    pos += 4 + static_cast<size_t>(count);
  }
  return pos;
}

void TMetricsManager::Load() {
  if (mPath.empty()) return;
  jxRemoveStaleTemporaries(mPath);
  const int fd = open(mPath.get_utf8(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT)
      jxWriteDbg(str::getFormatted("TMetricsManager: queue file %s cannot be read (%s); the queue starts empty", mPath,
                                   str(std::strerror(errno))));
    return;
  }
  struct stat st;
  std::string bytes;
  bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (whole) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that shrank while it was read is read as far as it went.
    bytes.resize(got);
  }
  close(fd);
  if (!whole) {
    jxWriteDbg(str::getFormatted("TMetricsManager: queue file %s is no regular file; the queue starts empty", mPath));
    return;
  }
  const size_t used = ParseQueue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &mEvents);
  // An empty file gives 0 of 0 and counts as whole, with no events.
  if (used == bytes.size()) return;
  // The complete records are kept; the damaged file is kept aside and the
  // next flush writes them afresh.
  mDirty = true;
  const TSetAside aside = jxSetAsideDamaged(mPath);
  if (aside.mResult == TSetAside::kMoved)
    jxWriteDbg(str::getFormatted("TMetricsManager: queue file %s is damaged after %zu of %zu bytes (%zu events read); "
                                 "set aside as %s",
                                 mPath, used, bytes.size(), mEvents.size(), str(aside.mAside.c_str())));
  else
    jxWriteDbg(str::getFormatted("TMetricsManager: queue file %s is damaged after %zu of %zu bytes (%zu events read) "
                                 "and cannot be set aside (%s)",
                                 mPath, used, bytes.size(), mEvents.size(), str(std::strerror(aside.mError))));
}

// True means nothing is left to write, which includes a queue kept in memory alone. mDirty is
// cleared only on success, so after a failure the next call tries again.
bool TMetricsManager::Flush() {
  if (!mDirty) return true;
  if (mPath.empty()) {
    mDirty = false;
    return true;
  }
  if (mEvents.empty()) {
    // An empty queue is stored as no file at all. Were the old file left, its events would be
    // loaded and posted again at the next start; one already gone is no error.
    if (unlink(mPath.get_utf8()) != 0 && errno != ENOENT) {
      jxWriteDbg(str::getFormatted("TMetricsManager: empty queue file %s cannot be removed (%s)", mPath,
                                   str(std::strerror(errno))));
      return false;
    }
    mDirty = false;
    return true;
  }
  std::string bytes;
  size_t total = 0;
  for (const str& e : mEvents) total += 4 + e.bytes();
  bytes.reserve(total);
  for (const str& e : mEvents) {
    // Must match what ParseQueue reads: a length of 300 is written as 2C 01 00 00 in hex.
    const uint32_t n = static_cast<uint32_t>(e.bytes());
    const char count[4] = {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                           static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
    bytes.append(count, 4);
    bytes.append(e.get_utf8(), e.bytes());
  }
  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TMetricsManager: queue file %s not written", mPath);
  if (!jxSafeWriteFile(mPath, bytes.data(), bytes.size(), options)) return false;
  mDirty = false;
  return true;
}

// Several calls before the next Idle make one post, and a call during a running post is kept until
// that one has ended.
void TMetricsManager::Post() { mPostRequested = true; }

// Takes events from the front, oldest first, up to the limit, and leaves them in the queue. The
// number taken goes back through count, so that Idle knows how many to remove once they are
// delivered.
str TMetricsManager::CreateMessage(uint32_t* count) const {
  const uint32_t limit = PostLimit();
  std::string events;
  uint32_t taken = 0;
  for (const str& e : mEvents) {
    if (taken == limit) break;
    if (taken) events += ", ";
    events.append(e.get_utf8(), e.bytes());
    ++taken;
  }
  if (count) *count = taken;
  str metricsId = TConfig::Get("metricsid");
  if (metricsId.empty()) metricsId = TConfig::Get("computerid");
  std::string body = "{ header:{model:\"";
  // next closes the quote of the value just added and opens the following field, so the order of
  // these calls is the order of the header's fields.
  auto add = [&body](const str& value, const char* next) {
    body.append(value.get_utf8(), value.bytes());
    body += next;
  };
  add(HeaderValue("device.model", "unknown"), "\", systemName:\"");
  add(HeaderValue("device.systemName", "unknown"), "\", systemVersion:\"");
  add(HeaderValue("device.systemVersion", "unknown"), "\", name:\"");
  add(HeaderValue("device.name", "unknown"), "\", gameVersion:\"");
  add(HeaderValue("version", ""), "\", sdkVersion:\"");
  add(str(kSdkVersion), "\", metricsId:\"");
  add(EscapeText(metricsId), "\", user_id:\"");
  add(HeaderValue("user_id", ""), "\" },events:[");
  body += events;
  body += "]}";
  return str(body.data(), body.size());
}

void TMetricsManager::Idle() {
  if (mPosting) {
    const int32_t status = mRequest.GetStatus();
    // Status 0 leaves everything as it is, so the result is looked at again in the next call and
    // no second request starts meanwhile.
    if (status == 0) return;
    if (status == 1) {
      const char* reply = mRequest.GetContents();
      const int32_t code = mRequest.GetHttpStatusCode();
      jxWriteDbg(str::getFormatted(
          "TMetricsManager::Idle(reply=\"%s\")",
          str(jxLogExcerpt(reply ? reply : "", reply ? static_cast<size_t>(mRequest.GetBytesReceived()) : 0).c_str())));
      if (code >= 200 && code <= 299) {
        // Record appends at the back, so the first mInFlight events are still the ones that were
        // posted: with three sent and two recorded since, five become two. The queue is then
        // dirty, and the next Flush drops the sent ones from the file.
        for (uint32_t i = 0; i < mInFlight && !mEvents.empty(); ++i) {
          mEvents.pop_front();
          mDirty = true;
        }
      } else {
        jxWriteDbg(str::getFormatted("TMetricsManager: the server answered HTTP %d; the %u events stay queued", code,
                                     mInFlight));
      }
    } else {
      jxWriteDbg(str::getFormatted("TMetricsManager: the post failed; the %u events stay queued", mInFlight));
    }
    // Success and failure both end here and go on below, so a post asked for in the meantime
    // starts in this same call. A failed one is not repeated until Post is called again.
    mInFlight = 0;
    mPosting = false;
  }
  if (!mPostRequested) return;
  // The request is used up even when the queue is empty, so an event recorded later is not sent
  // without a new Post.
  mPostRequested = false;
  if (mEvents.empty()) return;
  const str body = CreateMessage(&mInFlight);
  mPosting = true;
  const str url = TConfig::Get(kUrlKey, kDefaultUrl);
  jxWriteDbgVerbose(str::getFormatted("TMetricsManager::Idle(url=\"%s\", msg=\"%s\")", jxLogExcerpt(url), jxLogExcerpt(body)));
  mRequest.Post(url.get_utf8(), nullptr, body.get_utf8(), body.bytes());
}

}  // namespace CV52
