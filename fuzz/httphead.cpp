// Answer heads come from any server the game talks to (or anyone between).
// Fed line by line as the HTTP library hands them over, the reader must
// never misbehave: a status is 0 or a three-digit code from 100 to 999, a
// length is -1 or what the line says, and a refused status line says why.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/httphead.h"

using namespace CV52;

namespace {

// The length the value announces, by a second, plain reading.
int64_t PlainLength(const std::string& value) {
  const size_t from = value.find_first_not_of(" \t");
  if (from == std::string::npos) return -1;
  const size_t to = value.find_last_not_of(" \t") + 1;
  unsigned __int128 n = 0;
  for (size_t i = from; i < to; ++i) {
    if (value[i] < '0' || value[i] > '9') return -1;
    n = n * 10 + static_cast<unsigned>(value[i] - '0');
    if (n > static_cast<unsigned __int128>(INT64_MAX)) return -1;
  }
  return static_cast<int64_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  THttpHead head;
  size_t at = 0;
  while (at < size) {
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    const size_t length = end ? static_cast<size_t>(end - (text + at)) + 1 : size - at;
    const std::string line(text + at, length);
    at += length;

    const int32_t status = THttpHead::ParseStatusLine(line.data(), line.size());
    if (status != 0 && (status < 100 || status > 999)) __builtin_trap();
    switch (head.Feed(line.data(), line.size())) {
      case THttpHead::kRefused:
        if (head.Status() != 0 || head.Refusal().empty()) __builtin_trap();
        break;
      case THttpHead::kStatusLine:
        if (head.Status() < 100 || head.Status() > 999 || head.Length() != -1 || head.HasLocation()) __builtin_trap();
        break;
      case THttpHead::kEnd:
        if (line.find_first_not_of("\r\n") != std::string::npos) __builtin_trap();
        break;
      case THttpHead::kField: {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (name != "content-length") break;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        if (head.Length() != PlainLength(value)) __builtin_trap();
        break;
      }
    }
    if (head.Length() < -1) __builtin_trap();
  }
  return 0;
}
