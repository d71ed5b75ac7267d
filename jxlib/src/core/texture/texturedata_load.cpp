// Loading a named texture's files into storage: the decoder is the one of
// the file's extension, the mask's red becomes the alpha, and the storage is
// created at the picture's size and filled.
#include <algorithm>
#include <memory>

#include "base/debug.h"
#include "core/image/image.h"
#include "core/config.h"
#include "core/services.h"
#include "core/texture/texturedata.h"

namespace CV52 {

TTextureDecoders& TTextureDecoders::Get() {
  TServiceSlot<TTextureDecoders>& slot = TEngineServices::Get().mTextureDecoders;
  if (TTextureDecoders* decoders = slot.Get()) return *decoders;
  return *slot.Own(std::make_unique<TTextureDecoders>());
}

namespace {

TTextureDecoders::TLoad DecoderOf(TTextureSource::EFormat format) {
  const TTextureDecoders& decoders = TTextureDecoders::Get();
  switch (format) {
    case TTextureSource::kPng:
      return decoders.mPng;
    case TTextureSource::kJpeg:
      return decoders.mJpeg;
    case TTextureSource::kJp2:
      return decoders.mJp2;
    default:
      return nullptr;
  }
}

// Decodes `file` into words the storage takes: decoders answer sizes from
// the file, so what cannot be an image is refused, and so is padded storage,
// which these rows are not read as.
bool DecodeWords(TTextureSource::EFormat format, const str& file, TImagePixels& out) {
  const TTextureDecoders::TLoad load = DecoderOf(format);
  if (!load || !load(file.get_utf8(), out)) return false;
  return !out.Empty() && out.mWidth != 0 && out.mHeight != 0 && out.mStorageWidth == out.mWidth &&
         out.mBytesPerPixel == 4;
}

}  // namespace

bool TTextureData::LoadFile() {
  const TTextureName& name = mLoadName;
  if (name.IsSlow()) Set(kSlow, true);
  if (name.IsNoRotate()) Set(kNoRotate, true);
  const bool noAlpha = name.IsNoAlpha();
  if (noAlpha) {
    Set(kAlpha, false);
    Set(kAlphaFromFile, false);
  } else if (name.IsAlpha()) {
    Set(kAlpha, true);
    Set(kAlphaFromFile, false);
  }
  if (name.IsMipmap()) Set(kMipmap, true);
  if (name.HasMaskOption()) {
    Set(kAlpha, true);
    Set(kAlphaFromFile, false);
  }
  const TTextureSource& source = mSource;
  if (source.mFile.empty() || source.mMaskKind == TTextureSource::kMaskMissing) return false;

  TImagePixels image;
  switch (source.mFormat) {
    case TTextureSource::kPvr:
      // The mask is the PVR's alpha companion, merged by the PVR reader.
      mMaskName = source.mMask;
      return PvrLoadImage(source.mFile, source.mMask);
    case TTextureSource::kWebp:
      return WebpLoadImage(source.mFile);
    case TTextureSource::kPng:
      if (!DecodeWords(source.mFormat, source.mFile, image)) return false;
      if (Has(kAlphaFromFile)) Set(kAlpha, image.mHasAlpha);
      break;
    case TTextureSource::kJpeg:
      if (source.mMaskBeside) Set(kAlpha, !noAlpha);
      if (!DecodeWords(source.mFormat, source.mFile, image)) return false;
      break;
    case TTextureSource::kJp2:
      if (!DecodeWords(source.mFormat, source.mFile, image)) return false;
      if (Has(kAlphaFromFile)) Set(kAlpha, image.mHasAlpha);
      Set(kNoReload, true);
      break;
    default:
      return false;
  }

  if (source.mMaskKind == TTextureSource::kMaskPacked) {
    const TTextureDecoders::TMergePackedMask merge = TTextureDecoders::Get().mMergePackedMask;
    if (!merge || !merge(source.mMask, image.Words(), image.mWidth, image.mHeight)) {
      jxWriteDbg(str::getFormatted("ERROR: Failed to merge %s mask file into %s texture.", jxLogExcerpt(source.mMask),
                                   jxLogExcerpt(source.mFile)));
      return false;
    }
  } else if (source.mMaskKind == TTextureSource::kMaskImage) {
    TImagePixels mask;
    const TTextureSource::EFormat format = TTextureSource::FormatOf(source.mMask);
    if (format != TTextureSource::kPng && format != TTextureSource::kJpeg) return false;
    if (!DecodeWords(format, source.mMask, mask)) return false;
    if (mask.mWidth != image.mWidth || mask.mHeight != image.mHeight)
      jxWriteDbg(str::getFormatted(
          "ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]", name.GetText(),
          source.mMask));
    const uint32_t w = std::min(mask.mWidth, image.mWidth), h = std::min(mask.mHeight, image.mHeight);
    TColor32* pixels = image.Words();
    const TColor32* alpha = mask.Words();
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        pixels[size_t{y} * image.mWidth + x].SetAlpha(alpha[size_t{y} * mask.mWidth + x].Red());
  }

  const int64_t limit = TTexture::GetMaxTextureSize();
  if ((image.mWidth > limit || image.mHeight > limit) && !Has(kSlow)) {
    if (!TConfig::IsEnabled(str("autoslow"))) {
      // The same line as a PVR over the limit: the content must say "slow".
      jxWriteDbg(str::getFormatted(
          "Textures (%s) larger than TTexture::GetMaxTextureSize() (%d) must be declared as 'slow'", source.mFile,
          static_cast<int32_t>(limit)));
      return false;
    }
    Set(kSlow, true);
  }
  mMaskName = source.mMask;
  if (!CreateTexture(image.mWidth, image.mHeight, false)) return false;
  mWidth = image.mWidth;
  mHeight = image.mHeight;
  return FillSurface(mWidth, mHeight, image.Words());
}

// ---- loaders of the base, without a GL back end

bool TTextureData::PvrLoadImage(const str& file, const str& alphaFile) {
  jxWriteDbg(str::getFormatted("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                               file, alphaFile));
  return false;
}

bool TTextureData::WebpLoadImage(const str& file) {
  jxWriteDbg(str::getFormatted("Webp textures can not be loaded on devices other than iPhone. Image Name = %s\t",
                               jxLogExcerpt(file)));
  return false;
}

}  // namespace CV52
