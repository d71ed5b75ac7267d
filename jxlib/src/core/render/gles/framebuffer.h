// The off-screen frame buffer object through which a texture becomes the
// render target; one per GL state cache.
#pragma once

#include <cstdint>

namespace CV52 {

class TGLESTextureData;

class TFrameBuffer {
 public:
  // The screen is the platform services' view frame buffer on the main
  // thread, frame buffer 0 on any other.
  // Creates the GL frame buffer object in the current context.
  TFrameBuffer();
  // Deletes it; the context that made it must be current.
  ~TFrameBuffer();
  TFrameBuffer(const TFrameBuffer&) = delete;
  TFrameBuffer& operator=(const TFrameBuffer&) = delete;

  // Attaches a texture and binds the object, or with null returns to the
  // screen. A slow texture is refused (the previous binding stays). When the
  // texture cannot be attached the previous target is bound again after the
  // log line, so drawing never goes into an incomplete frame buffer.
  void SetRenderTarget(TGLESTextureData* target);

  uint32_t GetName() const { return mName; }
  bool IsBound() const { return mBound; }
  TGLESTextureData* GetTarget() const { return mTarget; }

 private:
  // Binds the screen's frame buffer; false (logged) when the view's is
  // incomplete.
  bool BindScreen();
  // Attaches and checks; false when incomplete (nothing logged).
  bool Attach(TGLESTextureData* target, uint32_t* status);

  uint32_t mName = 0;
  bool mBound = false;
  TGLESTextureData* mTarget = nullptr;
  int32_t mThreadId = 0;
};

}  // namespace CV52
