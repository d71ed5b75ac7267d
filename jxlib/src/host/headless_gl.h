// An off-screen OpenGL ES 1.1 context for the headless host and for tests: an
// EGL pbuffer (RGBA8 with a 16-bit depth buffer) on Mesa's surfaceless
// platform, so no display or window system is needed.
#pragma once

#include <vector>

#include "host/hostgl.h"

namespace CV52 {

class THeadlessGL : public THostGLContext {
 public:
  THeadlessGL() = default;
  ~THeadlessGL() override;
  THeadlessGL(const THeadlessGL&) = delete;
  THeadlessGL& operator=(const THeadlessGL&) = delete;

  // Opens the surfaceless display and makes the pbuffer and the context;
  // false, with one log line naming the step that failed, when that cannot
  // be done or the GL cannot draw a surface of that size (and everything
  // made so far is released).
  bool Create(int width, int height);
  bool IsCreated() const { return mContext != nullptr; }

  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  bool MakeCurrent() override;
  void ClearCurrent() override;
  bool IsCurrent() const override;
  bool IsAnyCurrent() const override;
  // A pbuffer has one buffer: drawing is already where it is read from, so
  // presenting only finishes the queued drawing.
  bool Present() override;
  bool ReadPixels(std::vector<uint8_t>* rgba) override;
  void* GetProcAddress(const char* name) const override;

 private:
  void Destroy();

  void* mDisplay = nullptr;
  void* mSurface = nullptr;
  void* mContext = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

// Whether the GL of the current context can draw a surface of that many
// pixels (its largest viewport and, with frame-buffer objects, its largest
// render buffer); false with one log line, begun with `who`, when not.
bool jxSurfaceFitsCurrentGL(int width, int height, const char* who);

// Reads the current context's colour buffer (the bound frame buffer) as RGBA
// rows top-down; shared by the back ends.
bool jxReadCurrentPixels(int width, int height, std::vector<uint8_t>* rgba);

}  // namespace CV52
