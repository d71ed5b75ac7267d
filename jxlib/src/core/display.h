// The engine's view of the screen: the display singleton's base class. The
// application shell provides the implementation (its platform services make
// it); the engine core reaches it only through this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math.h"
#include "core/services.h"
#include "base/str.h"

namespace CV52 {

class TTexture;

// A display mode: the game's size in pixels and the device area it is laid
// into. Modes compare without their device size.
struct TDisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  bool windowed = false;
  bool second = false;
  uint32_t deviceWidth = 0;
  uint32_t deviceHeight = 0;
  bool operator==(const TDisplayMode& o) const {
    return width == o.width && height == o.height && depth == o.depth && windowed == o.windowed && second == o.second;
  }
  bool operator!=(const TDisplayMode& o) const { return !(*this == o); }
};

// The letterbox margin: where the mode's area starts inside the device area
// when centred, on each axis half the difference of the sizes, truncated
// toward zero. Sizes are read as the signed numbers the game sees (-1 is a
// size not set); a device size of 0 or less is not known, and that axis has
// no margin.
TPoint jxLetterboxMargin(const TDisplayMode& mode);

// A view that frames are drawn into. The core only compares views, so it
// holds the platform view as an opaque identity.
class TRenderView {
 public:
  explicit TRenderView(void* view = nullptr) : mView(view) {}
  void* GetView() const { return mView; }

 private:
  void* mView;
};

// A display mode with how the logical area is laid onto the device and the
// orientation it is laid out for.
struct THandheldDisplayMode : TDisplayMode {
  // Scale modes: the mode as it is, fill the device (device size from the
  // device dimensions), stretch to the screen, fit uniformly, double the
  // pixels on a tablet.
  enum : int32_t { kScaleNone = 0, kScaleFillDevice = 1, kScaleStretch = 2, kScaleFit = 3, kScaleDouble = 4 };
  // Orientations; "any" applies no transform.
  enum : int32_t { kPortrait = 0, kLandscape = 1, kAnyOrientation = 2 };

  int32_t scaleMode = kScaleNone;
  int32_t orientation = kAnyOrientation;

  bool operator==(const THandheldDisplayMode& o) const {
    return TDisplayMode::operator==(o) && scaleMode == o.scaleMode && orientation == o.orientation;
  }
  bool operator!=(const THandheldDisplayMode& o) const { return !(*this == o); }
};

class TDisplay {
 public:
  // Makes the display through the installed platform services when there is
  // none; the services context owns it.
  static TDisplay* CreateInstance();
  static TDisplay* GetInstance() { return TEngineServices::Get().mDisplay.Get(); }
  // Deletes the display when there is one.
  static void DestroyInstance();

  virtual ~TDisplay() = default;
  virtual bool SetDisplayMode(const TDisplayMode& mode) = 0;
  virtual TDisplayMode GetDisplayMode() = 0;
  virtual void SetWindowTitle(const str&) {}
  // Draws one frame (the game's draw routine) and presents it.
  virtual void Redraw() = 0;
  virtual void ClearAllInputEvents() {}

  // What a desktop display offers and a handheld one answers with "no" or
  // ignores.
  virtual bool IsWindowedOK() { return false; }
  virtual void BringDisplayToFront() {}
  virtual void SetCursor(std::shared_ptr<TTexture>, const TPoint&) {}
  virtual void ShowMouseCursor(bool) {}
  virtual bool IsShowingMouseCursor() { return false; }
  virtual void SetMousePosition(const TPoint&) {}
  // The stack of views frames are drawn into.
  virtual void PushRenderView(TRenderView&) {}
  virtual TRenderView PopRenderView() { return TRenderView(); }
  // A new list of the modes the display offers, owned by the caller.
  virtual std::unique_ptr<std::vector<TDisplayMode>> GetDisplayModes() {
    return std::make_unique<std::vector<TDisplayMode>>();
  }
  virtual bool IsRadeonX1600() { return false; }
  virtual bool IsIntelGma950() { return false; }
  virtual bool IsNVidia7300() { return false; }
  virtual THandheldDisplayMode GetHandheldDisplayMode() { return THandheldDisplayMode(); }
  virtual bool SetHandheldDisplayMode(const THandheldDisplayMode&) { return false; }
  virtual void ForceSendMouseAndKeyEventsToCorvane(bool) {}
  // The scale at which sprites are drawn in device pixels (2 on a doubled
  // high-resolution screen); TSprite::DrawDevice reads it.
  virtual float GetSpriteDrawScale() { return 1.0f; }

  // The GL context is made current around every call into the game; calls
  // nest per thread and only the outermost release clears the context.
  static void MakeGLContextCurrent();
  static void ReleaseCurrentGLContext();

 protected:
  virtual void MakeContextCurrent() {}
  virtual void ReleaseContext() {}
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
