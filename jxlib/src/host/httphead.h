// The head of an HTTP answer as the transport reads it, one line at a time
// as the HTTP library hands the lines over: the status line, the fields the
// transport acts on (Location, Content-Length, WWW-Authenticate and
// Proxy-Authenticate) and the empty line that ends the head. The lines come
// from the server, so nothing in them is trusted: a status code is exactly
// three digits from 100 to 999, and a length that does not fit 63 bits
// counts as none announced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/str.h"

namespace CV52 {

// Whether the n bytes at a name an HTTP field named b, case aside.
bool HttpFieldNameIs(const char* a, size_t n, const char* b);

class THttpHead {
 public:
  enum ELine {
    kStatusLine,  // a new head began; its fields are reset
    kField,       // a field line, or any other line of the head
    kEnd,         // the empty line: the head is complete
    kRefused,     // a status line without a valid code: the answer must go
  };

  // One line, with or without its CR LF.
  ELine Feed(const char* line, size_t length);

  // 0 until a status line was read.
  int32_t Status() const { return mStatus; }
  // The announced length; -1 when none (or none usable) was announced.
  int64_t Length() const { return mLength; }
  bool HasLocation() const { return mLocation; }
  // The first WWW-Authenticate field of a 401, or Proxy-Authenticate of a
  // 407, as sent; empty when there is none.
  const str& Authenticate() const { return mAuthenticate; }
  // After kRefused: why, with the line quoted (printable, shortened), for
  // the log.
  const std::string& Refusal() const { return mRefusal; }

  // The code of a status line ("HTTP/<version> <three digits>[ reason]"),
  // or 0 when the line has none that is valid.
  static int32_t ParseStatusLine(const char* line, size_t length);
  // A Content-Length value (blanks around it allowed): the number, or -1
  // when it is not all digits or does not fit 63 bits.
  static int64_t ParseLength(const char* value, size_t length);

 private:
  int32_t mStatus = 0;
  int64_t mLength = -1;
  bool mLocation = false;
  str mAuthenticate;
  std::string mRefusal;
};

}  // namespace CV52
