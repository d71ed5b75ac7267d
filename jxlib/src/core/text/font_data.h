// The font cache: vector fonts by name, loaded on first use through the file
// layer, with the fallback to "fonts/default.mvec" and then to the font built
// into the engine. Fonts stay loaded until the cache is destroyed. The
// platform data holds the process's cache.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "base/str.h"

namespace CV52 {

class TMvecFont;

class TFontData {
 public:
  // The font name that asks for the built-in font directly.
  static constexpr const char* kDefaultName = "__DEFAULT";
  static constexpr const char* kDefaultFile = "fonts/default.mvec";
  // Larger font files are refused: the built-in font is some 30 KiB and a
  // complete one a few hundred.
  static constexpr long kMaxFileSize = 8 << 20;

  TFontData();
  ~TFontData();
  TFontData(const TFontData&) = delete;
  TFontData& operator=(const TFontData&) = delete;

  // The cached font of a name, loading it on first use. A name whose file
  // cannot be read is answered with the default file's font or the built-in
  // one, and keeps that answer; a file that is no font gives a font without
  // glyphs under its name. Never null.
  TMvecFont* GetMvec(const str& name);

  // The bytes of the built-in ".mvec" font.
  static const unsigned char* GetBuiltinFont(size_t* size);

 private:
  std::map<str, std::unique_ptr<TMvecFont>> mFonts;
};

}  // namespace CV52
