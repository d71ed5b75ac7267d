// Pixels in memory behind the texture interface: what the text rasteriser
// locks and writes into when text is cached in a texture, with no GL. Used by
// tests, fuzz targets and benchmarks alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/str.h"
#include "core/texture/texture.h"

class TMemoryTexture : public CV52::TTexture {
 public:
  TMemoryTexture(uint32_t w, uint32_t h, CV52::str name = CV52::str())
      : mWidth(w), mHeight(h), mName(std::move(name)), mPixels(static_cast<size_t>(w) * h) {}
  const char* GetTypeName() const override { return "TMemoryTexture"; }
  bool IsKindOf(int) const override { return false; }
  bool _IsKindOf(int) const override { return false; }
  using TTexture::DrawSprite;
  void DrawSprite(const CV52::TDrawSpec&) override {}
  void CopyPixels(int, int, const CV52::TRect*, const std::shared_ptr<TTexture>&) override {}
  bool Lock(CV52::TColor32** pixels, uint32_t* pitch, ELockModes) override {
    *pixels = mPixels.data();
    *pitch = mWidth;
    return true;
  }
  void Unlock() override {}
  uint32_t GetWidth() override { return mWidth; }
  uint32_t GetHeight() override { return mHeight; }
  CV52::str GetName() override { return mName; }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool HasAlpha() override { return true; }
  void Clear() override {}
  bool Save(const CV52::str&, float) override { return false; }
  bool GetUV(float*, bool*) override { return false; }

  // The sum of every pixel's alpha: how much was drawn.
  uint64_t Ink() const {
    uint64_t sum = 0;
    for (const CV52::TColor32& p : mPixels) sum += p.Alpha();
    return sum;
  }
  void Wipe() { std::fill(mPixels.begin(), mPixels.end(), CV52::TColor32(0u)); }

  uint32_t mWidth, mHeight;
  CV52::str mName;
  std::vector<CV52::TColor32> mPixels;
};
