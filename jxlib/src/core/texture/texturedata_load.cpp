#include <algorithm>
#include <string>

#include "core/image/pvr.h"
#include "core/debug.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/texture/pvrtexture.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/texturedata.h"

namespace CV52 {

TTextureDecoders& TTextureDecoders::Get() {
  static TTextureDecoders sDecoders;
  return sDecoders;
}

namespace {

// One decoded picture; its pixels belong to the decoders' one owner type.
struct TImage {
  TImagePixels mOwner;
  TColor32* mPixels = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  bool mHasAlpha = false;

  bool Decode(TTextureDecoders::TLoad load, const std::string& path) {
    if (!load || !load(path.c_str(), mOwner)) return false;
    return Adopt();
  }
  bool Adopt() {
    // Decoders answer sizes from the file: refuse what cannot be an image,
    // and padded storage, which these rows are not read as.
    if (mOwner.Empty() || mOwner.mWidth == 0 || mOwner.mHeight == 0 || mOwner.mStorageWidth != mOwner.mWidth ||
        mOwner.mBytesPerPixel != 4)
      return false;
    mPixels = mOwner.Words();
    mWidth = static_cast<int>(mOwner.mWidth);
    mHeight = static_cast<int>(mOwner.mHeight);
    mHasAlpha = mOwner.mHasAlpha;
    return true;
  }
};

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

}  // namespace

bool TTextureData::LoadFile(const char* nameText, const char* maskText) {
  const std::string name = nameText ? nameText : "";
  std::string mask = maskText ? maskText : "";
  bool hasMask = !mask.empty();
  bool noAlpha = false;
  std::string base = name;
  const size_t q = name.find('?');
  if (q != std::string::npos) {
    std::string options = name.substr(q);
    if (Contains(options, "slow") || Contains(options, "simple")) Set(kSlow, true);
    if (Contains(options, "norotate")) Set(kNoRotate, true);
    if (Contains(options, "noalpha")) {
      noAlpha = true;
      Set(kAlpha, false);
      Set(kAlphaFromFile, false);
    } else if (Contains(options, "alpha")) {
      Set(kAlpha, true);
      Set(kAlphaFromFile, false);
    }
    if (Contains(options, "mipmap")) Set(kMipmap, true);
    const size_t m = options.find("mask=");
    if (m != std::string::npos) {
      Set(kAlpha, true);
      Set(kAlphaFromFile, false);
      size_t end = options.find_first_of(",?", m + 5);
      mask = options.substr(m + 5, end == std::string::npos ? std::string::npos : end - (m + 5));
      hasMask = !mask.empty();
    }
    base = name.substr(0, q);
  }
  const std::string file = TSurfaceTexture::Find(str(base.c_str())).get_utf8();
  if (file.empty()) return false;
  if (hasMask) {
    mask = TSurfaceTexture::Find(str(mask.c_str())).get_utf8();
    if (mask.empty()) return false;
  }

  TTextureDecoders& decoders = TTextureDecoders::Get();
  TImage image;
  bool packedMask = false;
  if (Contains(file, ".pv7") || Contains(file, ".pvz") || Contains(file, ".pvr")) {
    // The mask is the PVR's alpha companion, merged by the PVR reader.
    mLoadName = str(name.c_str());
    mMaskName = str(mask.c_str());
    return PvrLoadImage(str(file.c_str()), str(mask.c_str()));
  } else if (Contains(file, ".png")) {
    if (!image.Decode(decoders.mPng, file)) return false;
    if (Has(kAlphaFromFile)) Set(kAlpha, image.mHasAlpha);
  } else if (Contains(file, ".wbp")) {
    return WebpLoadImage(str(file.c_str()));
  } else if (Contains(file, ".jpg")) {
    const std::string stem = file.substr(0, file.rfind(".jpg"));
    if (!hasMask && TFile::Exists(str((stem + ".mask.png").c_str()))) {
      mask = stem + ".mask.png";
      hasMask = true;
      Set(kAlpha, !noAlpha);
    }
    if (!hasMask && TFile::Exists(str((stem + ".mask.pal").c_str()))) {
      mask = stem + ".mask.pal";
      hasMask = packedMask = true;
      Set(kAlpha, !noAlpha);
    }
    if (!image.Decode(decoders.mJpeg, file)) return false;
  } else if (Contains(file, ".jp2")) {
    if (!image.Decode(decoders.mJp2, file)) return false;
    if (Has(kAlphaFromFile)) Set(kAlpha, image.mHasAlpha);
    Set(kNoReload, true);
  } else {
    return false;
  }

  if (hasMask) {
    if (packedMask) {
      if (!decoders.mMergePackedMask ||
          !decoders.mMergePackedMask(str(mask.c_str()), image.mPixels, static_cast<uint32_t>(image.mWidth),
                                     static_cast<uint32_t>(image.mHeight))) {
        jxWriteDbg(str::getFormatted("ERROR: Failed to merge %s mask file into %s texture.", str(mask.c_str()),
                                     str(file.c_str())));
        return false;
      }
    } else {
      TImage maskImage;
      bool ok = false;
      if (Contains(mask, ".png"))
        ok = maskImage.Decode(decoders.mPng, mask);
      else if (Contains(mask, ".jpg"))
        ok = maskImage.Decode(decoders.mJpeg, mask);
      if (!ok) return false;
      if (maskImage.mWidth != image.mWidth || maskImage.mHeight != image.mHeight)
        jxWriteDbg(str::getFormatted("ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]",
                                     str(name.c_str()), str(maskText ? maskText : "")));
      const int w = std::min(maskImage.mWidth, image.mWidth), h = std::min(maskImage.mHeight, image.mHeight);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          image.mPixels[static_cast<size_t>(y) * image.mWidth + x].SetAlpha(
              maskImage.mPixels[static_cast<size_t>(y) * maskImage.mWidth + x].Red());
    }
  }

  const int32_t limit = TTexture::GetMaxTextureSize();
  if ((image.mWidth > limit || image.mHeight > limit) && !Has(kSlow)) {
    if (!TPlatform::IsEnabled(str("autoslow"))) return false;
    Set(kSlow, true);
  }
  mLoadName = str(name.c_str());
  mMaskName = str(mask.c_str());
  if (!CreateTexture(static_cast<uint32_t>(image.mWidth), static_cast<uint32_t>(image.mHeight), false)) return false;
  mWidth = static_cast<uint32_t>(image.mWidth);
  mHeight = static_cast<uint32_t>(image.mHeight);
  return FillSurface(mWidth, mHeight, image.mPixels);
}

// ---- loaders of the base, without a GL back end

bool TTextureData::PvrLoadImage(const str& file, const str& alphaFile) {
  jxWriteDbg(str::getFormatted("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                               file, alphaFile));
  return false;
}

bool TTextureData::WebpLoadImage(const str& file) {
  jxWriteDbg(str::getFormatted("Webp textures can not be loaded on devices other than iPhone. Image Name = %s\t", file));
  return false;
}

}  // namespace CV52
