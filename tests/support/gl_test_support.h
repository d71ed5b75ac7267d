// Shared by the renderer tests: a headless GL surface per test, textures of
// the tests' own behind the GL texture storage's interface, and small helpers
// to draw sprites and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/anim/animated_texture.h"
#include "core/render/drawcache.h"
#include "core/render/effect.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/renderer.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/silhouette.h"
#include "core/render/gles/glestexturedata.h"
#include "core/texture/proxytexture.h"
#include "core/texture/surfacetexture.h"
#include "core/render/vertexset.h"
#include "host/headless_gl.h"
#include "support/pixel_colours.h"
#include "support/test_platform_services.h"

namespace jxtest {

using namespace CV52;

constexpr uint32_t kScreenW = 320;
constexpr uint32_t kScreenH = 480;

// A plain RGBA GL texture filled with one colour.
class TTestTextureData : public TGLESTextureData {
 public:
  TTestTextureData(uint32_t w, uint32_t h, uint32_t rgba, const char* name, bool allocate = true)
      : mName(name), mWidth(w), mHeight(h) {
    const TGlApi& gl = jxGl();
    gl.GenTextures(1, &mGl);
    for (int i = 0; i < 4; ++i) mWanted[i] = mApplied[i] = kUnset;
    if (!allocate) return;  // a texture name without an image: never complete as a target
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = static_cast<uint8_t>(rgba >> 24);
      px[i + 1] = static_cast<uint8_t>(rgba >> 16);
      px[i + 2] = static_cast<uint8_t>(rgba >> 8);
      px[i + 3] = static_cast<uint8_t>(rgba);
    }
    WithBound([&] {
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, px.data());
    });
  }
  ~TTestTextureData() override {
    if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetTexture(this);
    jxGl().DeleteTextures(1, &mGl);
  }

  void BindTexture() override { jxGl().BindTexture(GL_TEXTURE_2D, mGl); }
  void UnbindTexture() override { jxGl().BindTexture(GL_TEXTURE_2D, 0); }
  void UpdateTextureSettings() override {
    static const GLenum kNames[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                     GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) {
      if (mWanted[i] == mApplied[i]) continue;
      mApplied[i] = mWanted[i];
      jxGl().TexParameteri(GL_TEXTURE_2D, kNames[i], mWanted[i]);
    }
  }
  void SetFilteringMode(int32_t mode) override {
    if (mode != 0 && mode != 1) return;
    mWanted[0] = mWanted[1] = mode == 1 ? GL_LINEAR : GL_NEAREST;
  }
  void SetTextureMapMode(int32_t s, int32_t t) override {
    GLint v;
    if (GL::TextureWrapParameter(s, &v)) mWanted[2] = v;
    if (GL::TextureWrapParameter(t, &v)) mWanted[3] = v;
  }
  void FillRect(int left, int top, int right, int bottom, const TColor& c) override {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, static_cast<int>(mWidth));
    bottom = std::min(bottom, static_cast<int>(mHeight));
    if (left >= right || top >= bottom) return;
    const TColor32 v(c);
    std::vector<uint8_t> px(static_cast<size_t>(right - left) * (bottom - top) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = v.Red();
      px[i + 1] = v.Green();
      px[i + 2] = v.Blue();
      px[i + 3] = v.Alpha();
    }
    WithBound([&] {
      jxGl().TexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                           px.data());
    });
  }
  uint32_t GetGlTexture() const override { return mGl; }
  bool IsSlow() const override { return mSlow; }
  str GetLoadName() const override { return str(mName); }

  // Binds through the state cache, runs f, and gives the cache its wanted
  // texture back.
  template <class F>
  void WithBound(F f) {
    TGlStateCache* cache = TGlStateCache::Get();
    TGLESTextureData* saved = cache->WantedTexture();
    cache->WantTexture(this);
    cache->SynchronizeCvAndGlStates();
    f();
    cache->WantTexture(saved);
  }

  static constexpr GLint kUnset = static_cast<GLint>(0xEEEEEEEEu);
  const char* mName;
  uint32_t mWidth, mHeight;
  GLuint mGl = 0;
  bool mSlow = false;
  GLint mWanted[4];
  GLint mApplied[4];
};

class TTestTexture : public TSurfaceTexture {
 public:
  static std::shared_ptr<TTestTexture> Make(uint32_t w, uint32_t h, uint32_t rgba, const char* name = "test",
                                            bool renderTarget = false, bool allocate = true) {
    auto t = std::make_shared<TTestTexture>();
    t->mData = std::make_unique<TTestTextureData>(w, h, rgba, name, allocate);
    t->mWidth = w;
    t->mHeight = h;
    t->mName = name;
    t->mRenderTarget = renderTarget;
    t->SetLoadState(TAsset::kLoaded);
    return t;
  }

  uint32_t GetWidth() override { return mWidth; }
  uint32_t GetHeight() override { return mHeight; }
  str GetName() override { return str(mName); }
  bool IsSlow() override { return mSlow; }
  bool IsRenderTarget() override { return mRenderTarget; }
  bool GetUV(float* uv, bool* rotated) override {
    if (!mUVWindow) return false;
    if (uv)
      for (int i = 0; i < 4; ++i) uv[i] = mWindow[i];
    if (rotated) *rotated = false;
    return true;
  }
  TGLESTextureData* GetTextureData() override { return mData.get(); }
  TTestTextureData* Data() { return mData.get(); }

  std::unique_ptr<TTestTextureData> mData;
  uint32_t mWidth = 0, mHeight = 0;
  const char* mName = "";
  bool mRenderTarget = false;
  bool mSlow = false;
  bool mUVWindow = false;
  float mWindow[4] = {0, 0, 1, 1};
};

class TTestProxy : public TProxyTexture {
 public:
  // The window of the backing storage: u offset, v offset, u extent, v extent.
  TTestProxy(std::shared_ptr<TTexture> backing, float u, float v, float du, float dv)
      : mBacking(std::move(backing)), mWindow{u, v, du, dv} {
    SetLoadState(TAsset::kLoaded);
  }
  uint32_t GetWidth() override { return 16; }
  uint32_t GetHeight() override { return 16; }
  str GetName() override { return str("proxy"); }
  bool IsSlow() override { return mBacking->IsSlow(); }
  bool IsRenderTarget() override { return mBacking->IsRenderTarget(); }
  bool GetUV(float* uv, bool* rotated) override {
    if (uv)
      for (int i = 0; i < 4; ++i) uv[i] = mWindow[i];
    if (rotated) *rotated = false;
    return true;
  }
  const std::shared_ptr<TTexture>& GetBackingTexture() override { return mBacking; }

  std::shared_ptr<TTexture> mBacking;
  float mWindow[4];
};

class TTestAnimated : public TAnimatedTexture {
 public:
  TTestAnimated() { SetLoadState(TAsset::kLoaded); }
  uint32_t GetWidth() override { return 16; }
  uint32_t GetHeight() override { return 16; }
  str GetName() override { return str("animated"); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool GetUV(float*, bool*) override { return false; }
  std::shared_ptr<TTexture> GetCurrentFrameTexture() override { return mFrame; }
  std::shared_ptr<TTexture> mFrame;
};

// One headless 320 x 480 surface per test; the renderer, the thread's state
// cache and the silhouettes' buffers go with it.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A state cache an earlier test left on this thread (one that started the
    // engine without a GL context makes one) mirrors a context that is gone:
    // it goes before the new context is current, so its deletes reach none.
    TGlStateCache::DestroyCurrent();
    mSurface = std::make_unique<THeadlessGL>();
    ASSERT_TRUE(mSurface->Create(kScreenW, kScreenH)) << "no headless OpenGL ES 1.1 context";
    ASSERT_TRUE(mSurface->MakeCurrent());
    // The host's headless context answers the GL code's extension lookup.
    mServices.glProc = [this](const char* name) { return mSurface ? mSurface->GetProcAddress(name) : nullptr; };
    jxResolveGlExtensions();
    ASSERT_TRUE(jxGlHasFramebufferObjects());
  }
  void TearDown() override {
    TRenderer::ShutDown();
    TSilhouette::ReleaseStaticBuffers();
    mTextures.clear();
    TGlStateCache::DestroyCurrent();
    mSurface.reset();
  }

  // The renderer as the platform leaves it after a display change: buffers,
  // render size, full-screen viewport and clipping rectangle.
  TRenderer* Renderer(bool initCache = true) {
    TRenderer* r = TRenderer::GetInstance();
    if (initCache) r->SetOption(str("initcache"), str("1"));
    r->SetOption(str("width"), str("320"));
    r->SetOption(str("height"), str("480"));
    r->SetViewport(TRect(0, 0, kScreenW, kScreenH));
    r->PushClippingRectangle(TURect(0, 0, kScreenW, kScreenH));
    return r;
  }

  std::shared_ptr<TTestTexture> Texture(uint32_t rgba, uint32_t size = 16, const char* name = "test") {
    auto t = TTestTexture::Make(size, size, rgba, name);
    mTextures.push_back(t);
    return t;
  }

  // Clears the screen to a colour outside the renderer (its state cache
  // never sees it: clear colour is not cached).
  void ClearScreen(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
  }

  // The pixel (x, y) of the bound frame buffer, counted from the top, as
  // 0xRRGGBBAA.
  uint32_t Pixel(uint32_t x, uint32_t y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(kScreenH - 1 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
  }

  TTestPlatformServices mServices;
  std::unique_ptr<THeadlessGL> mSurface;
  std::vector<std::shared_ptr<TTexture>> mTextures;
};

// The quad (x, y) .. (x + w, y + h) in viewport pixels, whole texture, white.
inline void Quad(TTransformedLitVert* v, float x, float y, float w, float h, float alpha = 1.0f,
                 const TColor& tint = TColor(1, 1, 1, 1)) {
  const TVec2 corners[4] = {TVec2(x, y), TVec2(x + w, y), TVec2(x + w, y + h), TVec2(x, y + h)};
  const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
  CreateVertsFromRect(v, corners, uv, alpha, tint);
}

// Draws one sprite of `texture` as a four-vertex fan through the default 2D
// effect, as textures draw themselves.
inline void Sprite(TRenderer* r, const std::shared_ptr<TTexture>& texture, float x, float y, float w, float h) {
  r->GetDefault2dEffect()->SetTexture(texture);
  TTransformedLitVert v[4];
  Quad(v, x, y, w, h);
  r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
}

}  // namespace jxtest
