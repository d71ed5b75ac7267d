// The display on a handheld: where the game's logical area lies on the
// device's screen, at what scale and in which orientation, the stack of
// views frames go to, and the GL context nesting around every call into the
// game. The only display of this system; the application shell registers it
// as the display factory at launch.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "core/display.h"
#include "host/thread.h"

namespace CV52 {

class TIPhoneDisplay : public TDisplay {
 public:
  // The display mode's "not set" width and height (-1).
  static constexpr uint32_t kUnset = 0xFFFFFFFFu;
  // The device size of a mode that was never applied (-2147483648).
  static constexpr uint32_t kNoDeviceSize = 0x80000000u;

  TIPhoneDisplay();
  ~TIPhoneDisplay() override;
  // The factory TDisplay::CreateInstance calls.
  static TDisplay* Create();

  bool SetDisplayMode(const TDisplayMode& mode) override;
  TDisplayMode GetDisplayMode() override;
  bool IsWindowedOK() override { return false; }
  // The host's window, where there is one, shows the title.
  void SetWindowTitle(const str& title) override;
  void BringDisplayToFront() override {}
  void SetCursor(std::shared_ptr<TTexture>, const TPoint&) override {}
  void ShowMouseCursor(bool) override {}
  bool IsShowingMouseCursor() override { return false; }
  void SetMousePosition(const TPoint&) override {}
  void PushRenderView(TRenderView& view) override;
  TRenderView PopRenderView() override;
  void Redraw() override;
  std::unique_ptr<std::vector<TDisplayMode>> GetDisplayModes() override;
  void ClearAllInputEvents() override;
  bool IsRadeonX1600() override { return false; }
  bool IsIntelGma950() override { return false; }
  bool IsNVidia7300() override { return false; }
  THandheldDisplayMode GetHandheldDisplayMode() override { return mHandheldMode; }
  bool SetHandheldDisplayMode(const THandheldDisplayMode& mode) override;
  void ForceSendMouseAndKeyEventsToCorvane(bool) override {}
  float GetSpriteDrawScale() override { return mDrawScale; }

  // The letter-box margins in pixels.
  int32_t GetDevicePaddingX() const;
  int32_t GetDevicePaddingY() const;
  size_t GetRenderViewCount() const { return mRenderViews.size(); }

  static float GetDeviceScale();
  static float GetContentScaleFactor();
  static float GetDrawScale();
  // (long, short) in landscape, (short, long) in portrait.
  static std::pair<uint32_t, uint32_t> GetDeviceDimensionsInUiKitPoints(bool landscape);
  static std::pair<uint32_t, uint32_t> GetDeviceDimensions(bool landscape);
  static int GetDeviceResolutionType();
  // Fixes the screen for the "iPhone5" display technique, once at launch.
  static void SetFixedDisplay(uint32_t pixelHeight, uint32_t pixelWidth, uint32_t logicalWidth, uint32_t logicalHeight,
                              uint32_t assetWidth, uint32_t assetHeight, uint32_t scale);

  // Nesting per thread: only the outermost release clears the context, and
  // a context that another owner made current is never cleared.
  static void MakeGLContextCurrent();
  static void ReleaseCurrentGLContext();
  // The calling thread's nesting depth.
  static int GetContextDepth();

  // Process-wide screen facts.
  static float mDeviceScale;
  static float mDrawScale;
  static float mScaleFactor;
  static float mGameWidth;
  static float mGameHeight;
  // The long and the short side in pixels (0 and 0 until a fixed display).
  static uint32_t mDeviceDimensions[2];

 protected:
  void MakeContextCurrent() override { MakeGLContextCurrent(); }
  void ReleaseContext() override { ReleaseCurrentGLContext(); }

 private:
  static TJxTLS& SetContextCount();

  std::deque<TRenderView> mRenderViews;
  THandheldDisplayMode mHandheldMode;
};

// True when the configured display technique is "iPhone5".
bool jxUsesIPhone5Technique();

}  // namespace CV52
