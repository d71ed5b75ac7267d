#include "core/text/font_data.h"

#include <cstdint>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/services.h"
#include "core/text/mvec_font.h"

namespace CV52 {

// Written by tools/mvecconvert when the engine is built.
extern const unsigned char kBuiltinMvecFont[];
extern const size_t kBuiltinMvecFontSize;

namespace {

// The whole file of a name, or false when it does not open, is too large or
// cannot be read whole (one log line for the last two).
bool ReadFontFile(const str& name, std::vector<uint8_t>* out) {
  TFile* file = jx_open(name, kFileRead);
  if (!file) return false;
  jx_seek(file, 0, kSeekEnd);
  const long size = jx_tell(file);
  jx_seek(file, 0, kSeekStart);
  bool ok = false;
  if (size < 0 || size > TFontData::kMaxFileSize) {
    jxWriteDbg(str::getFormatted("ERROR TFontData: font %s is %d bytes, more than the %d a font may have",
                                 jxLogExcerpt(name),
                                 static_cast<int>(size), static_cast<int>(TFontData::kMaxFileSize)));
  } else {
    out->resize(static_cast<size_t>(size));
    ok = size == 0 || jx_read(file, out->data(), static_cast<unsigned long>(size)) == static_cast<unsigned long>(size);
    if (!ok) jxWriteDbg(str::getFormatted("ERROR TFontData: font %s could not be read whole", jxLogExcerpt(name)));
  }
  jx_close(file);
  return ok;
}

std::vector<uint8_t> BuiltinCopy() {
  size_t size = 0;
  const unsigned char* bytes = TFontData::GetBuiltinFont(&size);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

TFontData::TFontData() = default;
TFontData::~TFontData() = default;

const unsigned char* TFontData::GetBuiltinFont(size_t* size) {
  *size = kBuiltinMvecFontSize;
  return kBuiltinMvecFont;
}

TMvecFont* TFontData::GetMvec(const str& name) {
  const auto found = mFonts.find(name);
  if (found != mFonts.end()) return found->second.get();
  std::vector<uint8_t> bytes;
  str source = name;
  if (name == kDefaultName) {
    bytes = BuiltinCopy();
    source = str("the built-in font");
  } else if (!ReadFontFile(name, &bytes)) {
    jxWriteDbg(str::getFormatted("Font %s not found.  Using default.mvec.", jxLogExcerpt(name)));
    source = str(kDefaultFile);
    if (!ReadFontFile(source, &bytes)) {
      jxWriteDbg("Font default.mvec not found.  Using Corvane internal font.");
      bytes = BuiltinCopy();
      source = str("the built-in font");
    }
  }
  auto font = std::make_unique<TMvecFont>(std::move(bytes), source);
  // Bytes that are no font (the reader said why) give a font without glyphs
  // under the name, kept like any other: every look-up answers -1, so the
  // layout draws each character with "fonts/default.mvec" where that has
  // it, and the file is not read again.
  if (font->GetGlyphCount() == 0) jxWriteDbg(str::getFormatted("Font not found: %s", jxLogExcerpt(name)));
  TMvecFont* result = font.get();
  mFonts[name] = std::move(font);
  return result;
}

// The context's one font cache, made on first use with or without a
// platform; the start-up unit destroys it with the services.
TFontData& TEngineServices::GetFontData() {
  if (TFontData* fonts = mTextFonts.Get()) return *fonts;
  return *mTextFonts.Own(std::make_unique<TFontData>());
}

}  // namespace CV52
