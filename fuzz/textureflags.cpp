// "textureflags.xml" gives texture names extra options ("name" and "flags"
// of each element under the root); the options text is then read as part
// of every such name. Whatever the document holds, the entries must read,
// join a name and give the same answers as the joined text written out.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/texture/texture.h"
#include "core/texture/texturename.h"
#include "core/xml.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTexture::msTextureFlags.clear();
  TXmlDocument doc;
  if (!doc.LoadBytes(reinterpret_cast<const char*>(data), size, str("textureflags.xml"))) return 0;
  TTexture::ReadTextureFlags(doc);

  for (const auto& [base, options] : TTexture::msTextureFlags) {
    // As a texture asked for by its base name, and by a name with options
    // of its own, is given them.
    for (const str& asked : {base, base + "?565,mask=m.png"}) {
      const TTextureName name(asked);
      const TTextureName joined = name.WithOptions(options);
      // Read from the text it stands for, the name answers the same.
      const TTextureName written(asked + (std::strchr(asked.get_utf8(), '?') ? "," : "?") + options);
      if (joined.IsSlow() != written.IsSlow() || joined.IsNoRotate() != written.IsNoRotate() ||
          joined.IsMipmap() != written.IsMipmap() || joined.IsNoQueue() != written.IsNoQueue() ||
          joined.IsNoAlpha() != written.IsNoAlpha() || joined.IsAlpha() != written.IsAlpha() ||
          joined.HasMaskOption() != written.HasMaskOption() || !(joined.GetMask() == written.GetMask()) ||
          !(joined.GetPixelFormat() == written.GetPixelFormat()) || !(joined.GetBase() == name.GetBase()))
        __builtin_trap();
      // The files behind it: no content folder, so only the name is read.
      TTextureSource source;
      if (source.FindImage(joined)) source.FindMask(joined, str());
    }
  }
  return 0;
}
