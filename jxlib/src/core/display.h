// The engine's view of the screen: the display singleton's base class. The
// application shell provides the implementation (and registers its factory
// before the display is created); the engine core reaches it only through
// this interface.
#pragma once

#include "core/platform.h"

namespace CV52 {

class TDisplay {
 public:
  // Creates the display through the registered factory and records it.
  static TDisplay* CreateInstance();
  static TDisplay* GetInstance() { return msInstance; }
  // Deletes the display when there is one, then clears the record.
  static void DestroyInstance();
  static void SetFactory(TDisplay* (*factory)());

  virtual ~TDisplay() = default;
  virtual bool SetDisplayMode(const TPlatform::TDisplayMode& mode) = 0;
  virtual TPlatform::TDisplayMode GetDisplayMode() = 0;
  virtual void SetWindowTitle(const str&) {}
  // Draws one frame (the game's draw routine) and presents it.
  virtual void Redraw() = 0;
  virtual void ClearAllInputEvents() {}

  // The GL context is made current around every call into the game; calls
  // nest per thread and only the outermost release clears the context.
  static void MakeGLContextCurrent();
  static void ReleaseCurrentGLContext();

 protected:
  virtual void MakeContextCurrent() {}
  virtual void ReleaseContext() {}

 private:
  static TDisplay* msInstance;
};

// Holds the GL context current for a scope.
class TGLContextScope {
 public:
  TGLContextScope() { TDisplay::MakeGLContextCurrent(); }
  ~TGLContextScope() { TDisplay::ReleaseCurrentGLContext(); }
  TGLContextScope(const TGLContextScope&) = delete;
  TGLContextScope& operator=(const TGLContextScope&) = delete;
};

}  // namespace CV52
