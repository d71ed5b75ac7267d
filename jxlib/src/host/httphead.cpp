/*
 * Feed strips the line ending, then sorts each line into end of head, status line or field. A
 * status line resets what the previous head left, so one object can read several heads in a row.
 * Fields are judged against the status already stored, so the status line has to be fed before
 * them. The two parsers keep no state and report unusable input by value, 0 or -1.
 */
#include "host/httphead.h"

#include <strings.h>

#include <cstring>

namespace CV52 {

bool HttpFieldNameIs(const char* a, size_t n, const char* b) {
  // The length test comes first because strncasecmp stops after n bytes: without it "loc" would
  // match "location".
  return std::strlen(b) == n && strncasecmp(a, b, n) == 0;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line for a log: printable ASCII only, at most 80 characters.
std::string Quoted(const char* line, size_t length) {
  constexpr size_t kShown = 80;
  std::string out = "\"";
  for (size_t i = 0; i < length && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // An inner quote becomes '?' too, so the closing quote stays unambiguous.
    out += (c >= 0x20 && c < 0x7F && c != '"') ? static_cast<char>(c) : '?';
  }
  if (length > kShown) out += "...";
  return out + "\"";
}

}  // namespace

int32_t THttpHead::ParseStatusLine(const char* line, size_t length) {
  if (length < 5 || std::memcmp(line, "HTTP/", 5) != 0) return 0;
  size_t i = 5;
  while (i < length && !IsBlank(line[i])) ++i;  // the version
  if (i == 5) return 0;
  while (i < length && IsBlank(line[i])) ++i;
  // The length test guards the three reads after it, also when the line ends after the version.
  if (length - i < 3 || !IsDigit(line[i]) || !IsDigit(line[i + 1]) || !IsDigit(line[i + 2])) return 0;
  if (length - i > 3 && !IsBlank(line[i + 3])) return 0;  // a fourth digit, or anything else
  const int32_t code = (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
  // Three digits below 100, such as "099", count as no code.
  return code >= 100 ? code : 0;
}

int64_t THttpHead::ParseLength(const char* value, size_t length) {
  size_t i = 0;
  while (i < length && IsBlank(value[i])) ++i;
  while (length > i && IsBlank(value[length - 1])) --length;
  if (i == length) return -1;
  int64_t n = 0;
  for (; i < length; ++i) {
    if (!IsDigit(value[i])) return -1;
    const int digit = value[i] - '0';
    // Tested before multiplying, so n never overflows: after 922337203685477580 a 7 still fits, an
    // 8 returns -1.
    if (n > (INT64_MAX - digit) / 10) return -1;
    n = n * 10 + digit;
  }
  return n;
}

THttpHead::ELine THttpHead::Feed(const char* line, size_t length) {
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
  if (length == 0) return kEnd;
  if (length >= 5 && std::memcmp(line, "HTTP/", 5) == 0) {
    mStatus = ParseStatusLine(line, length);
    mLength = -1;
    mLocation = false;
    mAuthenticate = str();
    if (mStatus == 0) {
      mRefusal = "its status line " + Quoted(line, length) + " has no valid status code";
      return kRefused;
    }
    return kStatusLine;
  }
  const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
  if (!colon) return kField;
  const size_t nameLength = static_cast<size_t>(colon - line);
  const char* value = colon + 1;
  const size_t valueLength = length - nameLength - 1;
  if (HttpFieldNameIs(line, nameLength, "location")) {
    mLocation = true;
  } else if ((mStatus == 401 && HttpFieldNameIs(line, nameLength, "www-authenticate")) ||
             (mStatus == 407 && HttpFieldNameIs(line, nameLength, "proxy-authenticate"))) {
    // The first non-blank challenge stays; later ones are ignored.
    if (mAuthenticate.empty()) {
      size_t skip = 0;
      while (skip < valueLength && IsBlank(value[skip])) ++skip;
      mAuthenticate = str(std::string(value + skip, valueLength - skip).c_str());
    }
  } else if (HttpFieldNameIs(line, nameLength, "content-length")) {
    mLength = ParseLength(value, valueLength);
  }
  return kField;
}

}  // namespace CV52
