#include "core/texture/pvrtexture.h"

#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/image/pvr.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/texture/texture.h"

namespace CV52 {

namespace {

bool GlHasPvrtc(const TGlApi& gl) {
  const auto* ext = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
  return ext && std::strstr(ext, "GL_IMG_texture_compression_pvrtc") != nullptr;
}

// A PVRTC level as red, green, blue, alpha bytes for an 8-bit RGBA upload.
bool DecodePvrtcLevel(const TPvrImage& image, size_t level, std::vector<uint8_t>& out) {
  TImagePixels words;
  if (!jxDecodePvrLevel(image, level, words)) return false;
  const size_t count = size_t{words.mWidth} * words.mHeight;
  out.resize(count * 4);
  const TColor32* in = words.Words();
  for (size_t i = 0; i < count; ++i) {
    out[4 * i] = static_cast<uint8_t>(in[i].Red());
    out[4 * i + 1] = static_cast<uint8_t>(in[i].Green());
    out[4 * i + 2] = static_cast<uint8_t>(in[i].Blue());
    out[4 * i + 3] = static_cast<uint8_t>(in[i].Alpha());
  }
  return true;
}

}  // namespace

std::unique_ptr<TPVRTexture> TPVRTexture::LoadFromFile(const str& file, const str& alphaFile, bool slow) {
  TPvrImage image;
  const int32_t limit = TTexture::GetMaxTextureSize();
  if (!jxLoadPvrImage(file, alphaFile, slow, static_cast<uint32_t>(limit > 0 ? limit : 0), image)) return nullptr;

  auto out = std::make_unique<TPVRTexture>();
  out->mWidth = image.mWidth;
  out->mHeight = image.mHeight;
  out->mStorageWidth = image.mStorageWidth;
  out->mStorageHeight = image.mStorageHeight;
  out->mAlphaMask = image.mAlphaMask;
  out->mHasAlpha = image.mHasAlpha;

  if (!image.mSlowPixels.Empty()) {
    // Main memory holds words whatever the file's format, so locks and
    // copies read a slow PVR like any other slow texture.
    const size_t count = size_t{image.mStorageWidth} * image.mStorageHeight;
    out->mData.reset(new (std::nothrow) TColor32[count]);
    if (!out->mData) {
      jxWriteDbg(str::getFormatted("Slow texture %s: out of memory", file));
      return nullptr;
    }
    std::memcpy(out->mData.get(), image.mSlowPixels.Words(), count * sizeof(TColor32));
    out->mGlFormat = GL_RGBA;
    out->mGlType = GL_UNSIGNED_BYTE;
    return out;
  }

  const TGlApi& gl = jxGl();
  TGlStateCache* cache = TGlStateCache::Get();
  cache->WantTexture(nullptr);
  cache->SynchronizeCvAndGlStates();
  GLuint name = 0;
  gl.GenTextures(1, &name);
  gl.BindTexture(GL_TEXTURE_2D, name);
  GLenum error = gl.GetError();
  if (error != GL_NO_ERROR)
    jxWriteDbg(str::getFormatted("OpenGL ES error occurred after glBindTexture - glError: 0x%04X", error));

  const bool softwarePvrtc = image.mCompressed && !GlHasPvrtc(gl);
  out->mGlFormat = softwarePvrtc ? GL_RGBA : image.mGLFormat;
  out->mGlType = softwarePvrtc ? GL_UNSIGNED_BYTE : image.mGLType;
  // Small levels of 8- and 16-bit formats have rows shorter than 4 bytes.
  TGlTightUnpack unpack;
  std::vector<uint8_t> decoded;
  for (size_t level = 0; level < image.mLevels.size(); ++level) {
    const TPvrLevel& l = image.mLevels[level];
    const GLint index = static_cast<GLint>(level);
    const auto w = static_cast<GLsizei>(l.mWidth), h = static_cast<GLsizei>(l.mHeight);
    if (softwarePvrtc) {
      if (!DecodePvrtcLevel(image, level, decoded)) {
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.DeleteTextures(1, &name);
        return nullptr;
      }
      gl.TexImage2D(GL_TEXTURE_2D, index, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
    } else if (image.mCompressed) {
      gl.CompressedTexImage2D(GL_TEXTURE_2D, index, image.mGLFormat, w, h, 0, static_cast<GLsizei>(l.mSize),
                              image.LevelData(level));
    } else {
      gl.TexImage2D(GL_TEXTURE_2D, index, static_cast<GLint>(image.mGLFormat), w, h, 0, image.mGLFormat,
                    image.mGLType, image.LevelData(level));
    }
    error = gl.GetError();
    if (error != GL_NO_ERROR) {
      jxWriteDbg(
          str::getFormatted("OpenGL ES error occured loading texture level: %d. glError: 0x%04X", index, error));
      jxWriteDbg(str::getFormatted("Texture that error occurred for: %s Alpha texture: %s", file, alphaFile));
      gl.BindTexture(GL_TEXTURE_2D, 0);
      // The name would otherwise never be freed.
      gl.DeleteTextures(1, &name);
      return nullptr;
    }
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  out->mGlTexture = name;
  return out;
}

}  // namespace CV52
