// Software PVRTC 1 for GLs without the compressed formats. Each 64-bit block
// holds 32 bits of modulation and two colours; a pixel's colours are the
// bilinear blend of the four blocks whose centres surround it, and its
// modulation weight mixes the two.
#include <algorithm>
#include <vector>

#include "core/byteorder.h"
#include "core/image/pvr.h"

namespace CV52 {
namespace {

struct TCol {
  int r, g, b, a;  // 5-bit colour, 4-bit alpha
};

TCol ColourA(uint32_t c) {
  if (c & 0x8000)
    return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31),
            static_cast<int>((c & 0x1E) | ((c & 0x1E) >> 4)), 15};
  return {static_cast<int>(((c >> 7) & 0x1E) | ((c >> 11) & 1)), static_cast<int>(((c >> 3) & 0x1E) | ((c >> 7) & 1)),
          static_cast<int>(((c & 0xE) << 1) | ((c & 0xE) >> 2)), static_cast<int>((c >> 11) & 0xE)};
}

TCol ColourB(uint32_t c) {
  if (c & 0x80000000u)
    return {static_cast<int>((c >> 26) & 31), static_cast<int>((c >> 21) & 31), static_cast<int>((c >> 16) & 31), 15};
  return {static_cast<int>(((c >> 23) & 0x1E) | ((c >> 27) & 1)),
          static_cast<int>(((c >> 19) & 0x1E) | ((c >> 23) & 1)),
          static_cast<int>(((c >> 15) & 0x1E) | ((c >> 19) & 1)), static_cast<int>((c >> 27) & 0xE)};
}

// Morton order of blocks: y bits below x bits while both dimensions last,
// the rest of the longer one above.
uint32_t Twiddle(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  const uint32_t minDim = w < h ? w : h;
  uint32_t out = 0, bit = 1, shift = 0;
  for (uint32_t src = 1; src < minDim; src <<= 1, bit <<= 2, ++shift) {
    if (y & src) out |= bit;
    if (x & src) out |= bit << 1;
  }
  const uint32_t rest = (w < h ? y : x) >> shift;
  return out | rest << (2 * shift);
}

}  // namespace

bool jxDecodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBpp, TColor32* out) {
  const auto pow2 = [](uint32_t v) { return v && !(v & (v - 1)); };
  if (!data || !out || !pow2(width) || !pow2(height)) return false;
  const int ww = twoBpp ? 8 : 4, wh = 4;
  const uint32_t bw = std::max<uint32_t>(width / ww, 2), bh = std::max<uint32_t>(height / wh, 2);
  if (uint64_t{bw} * bh * 8 > size) return false;
  // The working area (whole blocks, at least two each way) holds two bytes a
  // pixel; a thin picture's area is larger than the picture.
  if (uint64_t{bw} * ww * bh * wh > kMaxImagePixels) return false;
  const int W = static_cast<int>(bw) * ww, H = static_cast<int>(bh) * wh;  // the decoded area, >= the picture

  auto block = [&](int bx, int by) {
    bx = ((bx % static_cast<int>(bw)) + bw) % bw;
    by = ((by % static_cast<int>(bh)) + bh) % bh;
    return data + size_t{Twiddle(bx, by, bw, bh)} * 8;
  };

  // Raw 2-bit modulation values and each pixel's mode: 0 direct, 1 4bpp
  // punch-through set, 2..4 the 2bpp interpolated kinds (both, horizontal,
  // vertical) for the pixels not stored.
  std::vector<uint8_t> value(size_t(W) * H), mode(size_t(W) * H);
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      const uint8_t* b = block(bx, by);
      uint32_t mod = ReadLe32(b);
      const bool flag = ReadLe32(b + 4) & 1;
      const size_t base = size_t(by) * wh * W + size_t(bx) * ww;
      if (!twoBpp) {
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x, mod >>= 2) {
            value[base + size_t(y) * W + x] = mod & 3;
            mode[base + size_t(y) * W + x] = flag ? 1 : 0;
          }
      } else if (!flag) {
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x, mod >>= 1) {
            value[base + size_t(y) * W + x] = (mod & 1) ? 3 : 0;
            mode[base + size_t(y) * W + x] = 0;
          }
      } else {
        uint8_t kind = 2;  // both neighbours' averages
        if (mod & 1) {
          kind = (mod & (1u << 20)) ? 4 : 3;
          mod = (mod & (1u << 21)) ? (mod | (1u << 20)) : (mod & ~(1u << 20));
        }
        mod = (mod & 2) ? (mod | 1) : (mod & ~1u);
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x) {
            const size_t i = base + size_t(y) * W + x;
            mode[i] = kind;
            if (((x ^ y) & 1) == 0) {
              value[i] = mod & 3;
              mod >>= 2;
            } else {
              value[i] = 0;
            }
          }
      }
    }

  static constexpr int kWeights[4] = {0, 3, 5, 8};
  auto stored = [&](int x, int y) {
    x = ((x % W) + W) % W;
    y = ((y % H) + H) % H;
    return kWeights[value[size_t(y) * W + x]];
  };

  for (uint32_t py = 0; py < height; ++py)
    for (uint32_t px = 0; px < width; ++px) {
      const int u = ((static_cast<int>(px) - ww / 2) % W + W) % W;
      const int v = ((static_cast<int>(py) - wh / 2) % H + H) % H;
      const int bx = u / ww, fx = u % ww, by = v / wh, fy = v % wh;
      const uint32_t cp = ReadLe32(block(bx, by) + 4), cq = ReadLe32(block(bx + 1, by) + 4);
      const uint32_t cr = ReadLe32(block(bx, by + 1) + 4), cs = ReadLe32(block(bx + 1, by + 1) + 4);
      auto blend = [&](TCol p, TCol q, TCol r, TCol s) {
        auto ch = [&](int TCol::*m) {
          return (p.*m * (ww - fx) + q.*m * fx) * (wh - fy) + (r.*m * (ww - fx) + s.*m * fx) * fy;
        };
        // Scaled by ww x wh (16 or 32): back to 8 bits, replicating the top bits.
        int r8 = ch(&TCol::r), g8 = ch(&TCol::g), b8 = ch(&TCol::b), a8 = ch(&TCol::a);
        const int cShift = twoBpp ? 2 : 1, aShift = twoBpp ? 1 : 0;
        r8 >>= cShift, g8 >>= cShift, b8 >>= cShift, a8 >>= aShift;
        return TCol{r8 + (r8 >> 5), g8 + (g8 >> 5), b8 + (b8 >> 5), a8 + (a8 >> 4)};
      };
      const TCol a = blend(ColourA(cp), ColourA(cq), ColourA(cr), ColourA(cs));
      const TCol b = blend(ColourB(cp), ColourB(cq), ColourB(cr), ColourB(cs));

      const size_t i = size_t(py) * W + px;
      int weight;
      bool punch = false;
      switch (mode[i]) {
        case 0: weight = kWeights[value[i]]; break;
        case 1:
          weight = value[i] == 0 ? 0 : (value[i] == 3 ? 8 : 4);
          punch = value[i] == 2;
          break;
        default:
          if (((px ^ py) & 1) == 0)
            weight = kWeights[value[i]];
          else if (mode[i] == 2)
            weight = (stored(px - 1, py) + stored(px + 1, py) + stored(px, py - 1) + stored(px, py + 1) + 2) / 4;
          else if (mode[i] == 3)
            weight = (stored(px - 1, py) + stored(px + 1, py) + 1) / 2;
          else
            weight = (stored(px, py - 1) + stored(px, py + 1) + 1) / 2;
          break;
      }
      auto mix = [&](int ca, int cb) { return static_cast<uint8_t>((ca * (8 - weight) + cb * weight) / 8); };
      out[size_t(py) * width + px] =
          TColor32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), punch ? 0 : mix(a.a, b.a));
    }
  return true;
}

}  // namespace CV52
