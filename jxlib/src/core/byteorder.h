// Integers read from the little-endian bytes the engine's file formats store
// them in, whatever the machine's own order and alignment.
#pragma once

#include <cstdint>

namespace CV52 {

inline uint32_t ReadLe16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint32_t ReadLe16(const char* p) { return ReadLe16(reinterpret_cast<const uint8_t*>(p)); }
inline uint32_t ReadLe32(const char* p) { return ReadLe32(reinterpret_cast<const uint8_t*>(p)); }

}  // namespace CV52
