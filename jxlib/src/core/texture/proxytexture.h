// A named rectangle of another texture (its backing texture), possibly
// stored turned by 90 degrees: a frame of an animation sheet or a sprite
// packed into a bigger image. It draws by handing the rectangle to the
// backing texture and answers the rectangle's texture-coordinate window.
#pragma once

#include <memory>
#include <utility>

#include "core/classidentity.h"
#include "core/texture/texture.h"

namespace CV52 {

class TProxyTexture : public TTexture {
 public:
  TProxyTexture() = default;

  JX_CLASS_IDENTITY(TProxyTexture, TTexture)

  // Registered under the name (and its aliases) and loaded; empty when the
  // backing is empty.
  static std::shared_ptr<TProxyTexture> Create(const str& name, const TRect& rect,
                                               const std::shared_ptr<TTexture>& backing, bool rotated);

  virtual const std::shared_ptr<TTexture>& GetBackingTexture() { return mBacking; }

  void Release() override {}
  void Restore() override {}
  using TTexture::DrawSprite;
  void DrawSprite(const TDrawSpec& spec) override;
  void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
  bool Lock(TColor32**, uint32_t*, ELockModes) override { return false; }
  void Unlock() override {}
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  str GetName() override { return mName; }
  bool IsSlow() override { return mBacking && mBacking->IsSlow(); }
  bool IsRenderTarget() override { return mBacking && mBacking->IsRenderTarget(); }
  bool HasAlpha() override { return mBacking && mBacking->HasAlpha(); }
  void Clear() override {}
  bool Save(const str&, float) override { return false; }
  void GetRenderVerts(const TDrawSpec& spec, TVec2* corners, TVec2* uv) override;
  bool IsRotated() override { return mRotated; }
  bool IsNoRotate() override { return mNoRotate; }
  bool IsProxyTexture() override { return true; }
  bool GetUV(float* uv, bool* rotated) override;
  TGLESTextureData* GetStorage(bool load) override {
    const std::shared_ptr<TTexture>& backing = GetBackingTexture();
    return backing ? backing->GetStorage(load) : nullptr;
  }
  virtual std::pair<uint32_t, uint32_t> GetInternalSize() { return {0, 0}; }
  virtual void MarkMemoryUsed() {}

  const TRect& GetRect() const { return mRect; }

 private:
  std::shared_ptr<TTexture> mBacking;
  float mUOffset = 0.0f, mVOffset = 0.0f, mUExtent = 0.0f, mVExtent = 0.0f;
  TRect mRect;
  bool mRotated = false;
  bool mNoRotate = false;
  str mName;
};

}  // namespace CV52
