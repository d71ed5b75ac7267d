#include "core/render/texture_iface.h"

namespace CV52 {

namespace {

class TNullTextureTracker : public TTextureTracker {
 public:
  void StartFrame() override {}
  void StartDrawing(const std::shared_ptr<TTexture>&) override {}
  int32_t GetFrameThrash() override { return 0; }
  void Release() override {}
};

// Proxies of proxies are legal but never deep; the limit only keeps a cycle
// (a proxy backed by itself) from recursing without end.
constexpr int kMaxProxyDepth = 16;

TSurfaceTexture* Resolve(TTexture* texture, int depth) {
  if (!texture || depth > kMaxProxyDepth) return nullptr;
  if (texture->IsSurfaceTexture()) return static_cast<TSurfaceTexture*>(texture);
  if (texture->IsProxyTexture())
    return Resolve(static_cast<TProxyTexture*>(texture)->GetBackingTexture().get(), depth + 1);
  return nullptr;
}

}  // namespace

TSurfaceTexture* TSurfaceTexture::FromTexture(TTexture* texture) { return Resolve(texture, 0); }

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromTexture(const std::shared_ptr<TTexture>& texture) {
  TSurfaceTexture* surface = Resolve(texture.get(), 0);
  if (!surface) return nullptr;
  if (surface == texture.get()) return std::static_pointer_cast<TSurfaceTexture>(texture);
  return std::static_pointer_cast<TSurfaceTexture>(surface->GetRef());
}

TTextureTracker* TTextureTracker::GetInstance() {
  static TNullTextureTracker sTracker;
  return &sTracker;
}

}  // namespace CV52
