// The GL context and drawable the host gives the application's GL view: an
// OpenGL ES 1.1 context with RGBA8 colour and a 16-bit depth buffer, current
// on one thread at a time. The desktop back end's is its window's; the
// headless one's an off-screen EGL pbuffer.
#pragma once

#include <cstdint>
#include <vector>

namespace CV52 {

class THostGLContext {
 public:
  virtual ~THostGLContext() = default;

  // The drawable's size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Makes this context (and its drawable) current on the calling thread;
  // false, with a log line, when that fails.
  virtual bool MakeCurrent() = 0;
  // Leaves the calling thread with no current context.
  virtual void ClearCurrent() = 0;
  // This context is current on the calling thread.
  virtual bool IsCurrent() const = 0;
  // Some context (this one or another owner's) is current on the thread.
  virtual bool IsAnyCurrent() const = 0;

  // Shows what was drawn since the last present. The context must be current.
  virtual bool Present() = 0;
  // The drawable's pixels as RGBA bytes, rows top-down; the context must be
  // current. False when they cannot be read.
  virtual bool ReadPixels(std::vector<uint8_t>* rgba) = 0;

  // An extension entry point of the context's GL library, or null.
  virtual void* GetProcAddress(const char* name) const = 0;
};

}  // namespace CV52
