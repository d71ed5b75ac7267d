// The metrics queue file lives in the user folder, where anything may have
// become of it. The reader takes only whole records: what it read, written
// back as records, is exactly the bytes it says it used, and what it left
// is no whole record.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "core/metrics/metrics.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::deque<str> events;
  const size_t used = TMetricsManager::ParseQueue(data, size, &events);
  if (used > size) __builtin_trap();
  std::string again;
  for (const str& e : events) {
    const uint32_t n = static_cast<uint32_t>(e.bytes());
    again += static_cast<char>(n & 0xFF);
    again += static_cast<char>(n >> 8 & 0xFF);
    again += static_cast<char>(n >> 16 & 0xFF);
    again += static_cast<char>(n >> 24 & 0xFF);
    again.append(e.get_utf8(), e.bytes());
  }
  if (again.size() != used || again.compare(0, used, reinterpret_cast<const char*>(data), used) != 0) __builtin_trap();
  const size_t left = size - used;
  if (left >= 4) {
    const uint8_t* p = data + used;
    const uint32_t count = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    if (count <= left - 4) __builtin_trap();
  }
  return 0;
}
