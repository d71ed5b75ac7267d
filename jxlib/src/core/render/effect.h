// Render effects: the bundle of render state a draw uses (blending, culling,
// depth, colour and alpha writes, alpha test, and in the subclasses texture
// sampling, material, lights and shading). The renderer draws every vertex
// set through the current effect: it selects the effect's texture, lets it
// Commit its state to the back end and then Draw, which hands the vertices to
// the draw cache. Effects chain through mNext; each effect of a chain draws
// the same vertices once.
//
// Fields are changed directly by their users. Whoever changes a committed
// field (blend mode, alpha test ...) to a different value sets mDirty, so the
// renderer does not batch vertices across the change.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "core/render/light.h"
#include "core/render/renderer.h"

namespace CV52 {

class TTexture;
class TRendererImpl;
class TRendererData;

class TEffect : public std::enable_shared_from_this<TEffect> {
 public:
  enum EBlendMode : int32_t {
    kBlendAlpha = 0,           // source alpha, one minus source alpha
    kBlendOff = 1,             // no blending
    kBlendAdditive = 2,        // source alpha, one
    kBlendInverseMultiply = 3, // zero, one minus source colour
    kBlendMultiply = 4,        // zero, source colour
    kBlendReplace = 5,         // one, zero
    kBlendAdd = 6,             // one, one
  };
  enum ECullMode : int32_t {
    kCullOff = 1,
    kCullCounterClockwise = 2,  // front faces counter-clockwise
    kCullClockwise = 3,         // front faces clockwise
  };

  TEffect() = default;
  TEffect(const TEffect& other) = default;
  TEffect& operator=(const TEffect&) = delete;

  // Class identity (core/classidentity.h): ids are small counters, as
  // nothing makes an effect by number.
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char*) {
    return NewClassId();
  }
  JX_ROOT_CLASS_IDENTITY(TEffect, false)
  virtual ~TEffect() = default;
  // A new effect of the same class with every field copied (the copy shares
  // the next effect and texture handles).
  virtual std::shared_ptr<TEffect> Clone() const;
  // Hands the render state to the back end; answers whether to draw.
  virtual bool Commit(TRendererImpl* impl, TRendererData* data);
  // Hands the vertices to the draw cache.
  virtual void Draw(TRendererData* data, TRenderer::EDrawType type, const TVertexSet& set,
                    const uint16_t* indices, uint32_t count);
  // When dirty: clears it and answers true; otherwise the next effect's answer.
  virtual bool CheckDirty();
  // Cull mode 3, depth test and write on.
  virtual void Set3dDefaults();
  // The texture to draw with; an empty handle here.
  virtual const std::shared_ptr<TTexture>& GetTexture();

  static std::shared_ptr<TEffect> Create();

  std::shared_ptr<TEffect> mNext;
  int32_t mBlendMode = kBlendAlpha;
  int32_t mCullMode = kCullOff;
  bool mColorWrite = true;
  bool mAlphaWrite = true;
  bool mDepthTest = false;
  bool mDepthWrite = false;
  uint8_t mAlphaTest = 0;  // 0 off, else the reference
  bool mDirty = false;

 protected:
  static int NewClassId();
};

class TBasicEffect : public TEffect {
 public:
  enum EFilteringMode : int32_t { kFilterNearest = 0, kFilterLinear = 1 };
  enum ETextureMapMode : int32_t { kMapClamp = 0, kMapWrap = 1, kMapMirror = 2 };

  TBasicEffect() = default;
  TBasicEffect(const TBasicEffect& other) = default;

  JX_CLASS_IDENTITY(TBasicEffect, TEffect)
  std::shared_ptr<TEffect> Clone() const override;
  // Filtering and addressing to the current texture's GL data, then the
  // common state.
  bool Commit(TRendererImpl* impl, TRendererData* data) override;
  // Wrap in U and V, then the common 3D defaults.
  void Set3dDefaults() override;
  const std::shared_ptr<TTexture>& GetTexture() override { return mTexture; }

  // Does not mark the effect dirty: the renderer notices texture changes.
  void SetTexture(const std::shared_ptr<TTexture>& texture) {
    if (mTexture != texture) mTexture = texture;
  }

  std::shared_ptr<TTexture> mTexture;
  int32_t mFiltering = kFilterLinear;
  int32_t mMapModeU = kMapClamp;
  int32_t mMapModeV = kMapClamp;
};

class T2dEffect : public TBasicEffect {
 public:
  T2dEffect() = default;
  T2dEffect(const T2dEffect& other) = default;

  JX_CLASS_IDENTITY(T2dEffect, TBasicEffect)
  std::shared_ptr<TEffect> Clone() const override;

  static std::shared_ptr<T2dEffect> Create();
};

class T3dEffect : public TBasicEffect {
 public:
  enum EShadeMode : int32_t { kShadeFlat = 1, kShadeSmooth = 2 };
  static constexpr int kLightCount = 4;

  // The 3D defaults; four disabled lights.
  T3dEffect();
  T3dEffect(const T3dEffect& other) = default;

  JX_CLASS_IDENTITY(T3dEffect, TBasicEffect)
  std::shared_ptr<TEffect> Clone() const override;
  // Sampling and common state, material, shading, ambient colour, then its
  // enabled lights followed by the renderer's global ones, up to four.
  bool Commit(TRendererImpl* impl, TRendererData* data) override;

  void SetShadeMode(int32_t mode) { mShadeMode = mode; }

  static std::shared_ptr<T3dEffect> Create();

  TMaterial mMaterial;
  TLight mLights[kLightCount];
  TColor mAmbientColor;
  bool mUseOwnAmbient = false;
  int32_t mShadeMode = kShadeSmooth;

  // Own enabled lights, then the renderer's global enabled lights, into GL
  // lights 0 .. limit - 1; units above are left as they were.
  static void CommitLights(TRendererImpl* impl, const TLight* own, int ownCount, int limit);
};

class TInkingEffect : public T3dEffect {
 public:
  TInkingEffect() = default;
  TInkingEffect(const TInkingEffect& other) = default;

  JX_CLASS_IDENTITY(TInkingEffect, T3dEffect)
  std::shared_ptr<TEffect> Clone() const override;
  // Material and ambient from the ink colour (dirty when they change), the
  // 3D state, then flat shading and no culling.
  bool Commit(TRendererImpl* impl, TRendererData* data) override;
  // Draws the silhouette of the mesh (TVert sets only), not the mesh.
  void Draw(TRendererData* data, TRenderer::EDrawType type, const TVertexSet& set, const uint16_t* indices,
            uint32_t count) override;

  static std::shared_ptr<TInkingEffect> Create();

  TColor mInkColor{0.0f, 0.0f, 0.0f, 1.0f};
  float mInkWidth = 3.0f;
};

class TToonShadingEffect : public TEffect {
 public:
  static constexpr int kLightCount = 3;

  // The common 3D defaults; three disabled lights.
  TToonShadingEffect();
  TToonShadingEffect(const TToonShadingEffect& other) = default;

  JX_CLASS_IDENTITY(TToonShadingEffect, TEffect)
  std::shared_ptr<TEffect> Clone() const override;
  bool Commit(TRendererImpl* impl, TRendererData* data) override;
  const std::shared_ptr<TTexture>& GetTexture() override { return mTexture; }

  static std::shared_ptr<TToonShadingEffect> Create();

  std::shared_ptr<TTexture> mTexture;
  std::shared_ptr<TTexture> mLuminanceTexture;
  TLight mLights[kLightCount];
  TMaterial mMaterial;
  bool mUseOwnAmbient = false;
  TColor mAmbientColor;
};

}  // namespace CV52
