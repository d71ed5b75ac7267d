// The sample content's pictures as a test reads them, to tell what a person
// sees in them: a picture file decoded by the engine's own loader, the
// frames of an animation cut from its strip where its description lays
// them, and when two pixels look different. Paths are the content's own
// ("food/food_steak.png"), read through the file layer of a running engine
// (the level harness's).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/str.h"
#include "core/anim/animation_readers.h"
#include "core/image/image.h"

namespace leveltest {

// A picture's pixels, rows top to bottom, unpadded.
struct SContentPicture {
  int mWidth = 0;
  int mHeight = 0;
  std::vector<CV52::TColor32> mPixels;

  // Clear (all zero) outside the picture.
  CV52::TColor32 At(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return CV52::TColor32();
    return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
  }
};

// The picture file at `path`; false (and `out` empty) when it does not load.
inline bool LoadContentPicture(const std::string& path, SContentPicture* out) {
  *out = SContentPicture();
  CV52::TImagePixels pixels;
  if (!CV52::EzPngLoadImage(path.c_str(), pixels) || pixels.mBytesPerPixel != 4) return false;
  out->mWidth = static_cast<int>(pixels.mWidth);
  out->mHeight = static_cast<int>(pixels.mHeight);
  out->mPixels.reserve(size_t{pixels.mWidth} * pixels.mHeight);
  for (uint32_t y = 0; y < pixels.mHeight; ++y)
    for (uint32_t x = 0; x < pixels.mWidth; ++x) out->mPixels.push_back(pixels.Words()[y * pixels.mStorageWidth + x]);
  return true;
}

// The frames of the animation `name` ("<name>.xml" and the strip it names
// in the same folder), in their order; empty when either does not load or
// a frame lies outside the strip.
inline std::vector<SContentPicture> LoadContentFrames(const std::string& name) {
  std::vector<uint8_t> text;
  if (!CV52::jxReadWholeFile(CV52::str((name + ".xml").c_str()), CV52::kAnimationFileMaxBytes, text, "animation"))
    return {};
  CV52::TAnimationDescription description;
  CV52::TAnimationReadOptions options;
  options.mName = CV52::str(name.c_str());
  if (!CV52::jxParseAnimationXml(reinterpret_cast<const char*>(text.data()), text.size(), description, options))
    return {};
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  SContentPicture strip;
  if (!LoadContentPicture(folder + description.mImage.get_utf8(), &strip)) return {};
  std::vector<SContentPicture> frames;
  for (const CV52::TAnimationFrame& f : description.mFrames) {
    if (f.mX < 0 || f.mY < 0 || f.mWidth <= 0 || f.mHeight <= 0 || f.mX + f.mWidth > strip.mWidth ||
        f.mY + f.mHeight > strip.mHeight)
      return {};
    SContentPicture frame;
    frame.mWidth = f.mWidth;
    frame.mHeight = f.mHeight;
    for (int y = 0; y < f.mHeight; ++y)
      for (int x = 0; x < f.mWidth; ++x) frame.mPixels.push_back(strip.At(f.mX + x, f.mY + y));
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Two pixels a person tells apart: one shows where the other is clear (or
// nearly), or both show and their colours lie more than a clear step apart
// (the sum of the red, green and blue differences over 64, a quarter of one
// channel's range).
inline bool ContentColoursDiffer(CV52::TColor32 a, CV52::TColor32 b) {
  if (std::abs(a.Alpha() - b.Alpha()) > 64) return true;
  if (a.Alpha() < 128 || b.Alpha() < 128) return false;
  return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) > 64;
}

}  // namespace leveltest
