// A texture name as games write it and the files behind it, each worked out
// once: the name and its options are read when the name is set, the files
// are found when the texture is first asked for by name, and loading reads
// both without looking anything up again.
//
// A name is a base name, optionally followed by "?" and comma-separated
// options: "slow" (or "simple": kept in main memory), "norotate", "alpha",
// "noalpha", "mipmap", "noqueue" (never shared through the asset registry),
// "mask=NAME" (its alpha from another image) and a storage format word
// ("8888", "565", "5551", "4444"). Options are recognised anywhere in the
// options text, as games have always written them ("slow" inside a mask's
// name counts too).
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

class TTextureName {
 public:
  TTextureName() = default;
  // Reads `text`; a name is written as text, so the conversion is implicit.
  TTextureName(const str& text);  // NOLINT(google-explicit-constructor)
  TTextureName(const char* text) : TTextureName(str(text)) {}  // NOLINT(google-explicit-constructor)

  // The name as given, options included.
  const str& GetText() const { return mText; }
  bool IsEmpty() const { return mText.empty(); }
  // The part before the first "?".
  const str& GetBase() const { return mBase; }
  // The name with more options after its own (a flags-file entry): only the
  // added options are read; where both say something, the name's own come
  // first, as they do in the joined text.
  TTextureName WithOptions(const str& options) const;

  bool IsSlow() const { return Has(kSlowWord); }
  bool IsNoRotate() const { return Has(kNoRotateWord); }
  bool IsMipmap() const { return Has(kMipmapWord); }
  bool IsNoQueue() const { return Has(kNoQueueWord); }
  // "noalpha" wins over "alpha"; a "mask=" option gives alpha whatever
  // either says.
  bool IsNoAlpha() const { return Has(kNoAlphaWord); }
  bool IsAlpha() const { return Has(kAlphaWord) && !Has(kNoAlphaWord); }
  bool HasMaskOption() const { return Has(kMaskWord); }
  // The first "mask=" option's value (up to the next "," or "?"); may be
  // empty, which asks for no mask.
  const str& GetMask() const { return mMask; }
  // The first option that is a storage format word, else empty.
  const str& GetPixelFormat() const { return mPixelFormat; }

 private:
  enum EWord : uint32_t {
    kSlowWord = 0x1,
    kNoRotateWord = 0x2,
    kAlphaWord = 0x4,
    kNoAlphaWord = 0x8,
    kMipmapWord = 0x10,
    kNoQueueWord = 0x20,
    kMaskWord = 0x40,
  };
  bool Has(uint32_t word) const { return (mWords & word) != 0; }
  // Reads options text (without the "?" that starts it), adding to what was
  // read before.
  void ReadOptions(const char* options);

  str mText;
  str mBase;
  str mMask;
  str mPixelFormat;
  uint32_t mWords = 0;
};

// The files a named texture loads from, found once.
struct TTextureSource {
  enum EFormat : uint8_t { kNoFormat, kPvr, kPng, kJpeg, kJp2, kWebp };
  enum EMask : uint8_t {
    kNoMask,
    kMaskImage,    // a PNG or JPEG whose red becomes the alpha (for a PVR: its alpha companion)
    kMaskPacked,   // ".mask.pal" beside a JPEG
    kMaskMissing,  // asked for but not found: the load fails
  };

  // The extensions a name without one is completed with, in search order.
  static constexpr int kExtensionCount = 7;
  static constexpr const char* kExtensions[kExtensionCount] = {".pv7", ".pvz", ".pvr", ".wbp",
                                                               ".jpg", ".png", ".jp2"};

  // The file behind a name, its options kept: the name itself when it names
  // an existing file with one of the extensions, else the first existing
  // name with an extension added; empty when there is none.
  static str Find(const str& name);
  // The decoder a file needs, by its extension (options after "?" ignored).
  static EFormat FormatOf(const str& file);

  // The image of a name; false when there is none.
  bool FindImage(const TTextureName& name);
  // The mask: the file of the name's "mask=" option, else `found` (a mask
  // asked for apart from the name, which the caller has found), else (for a
  // JPEG) a ".mask.png" or ".mask.pal" beside the image.
  void FindMask(const TTextureName& name, const str& found);

  str mFile;
  EFormat mFormat = kNoFormat;
  str mMask;
  EMask mMaskKind = kNoMask;
  bool mMaskBeside = false;  // found beside a JPEG rather than asked for
};

}  // namespace CV52
