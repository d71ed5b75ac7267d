// A window that shows one of several sets of its children at a time. Each
// layer lists the children that belong to it (a child may belong to
// several; the layers do not own their windows). Selecting a layer hides
// every direct child and shows the windows of that layer; layer -1 means
// "all layers": windows adopted while it is current join every layer, and
// showing it shows layer 0.
//
// Main thread only. Configuration read: none.
#pragma once

#include <vector>

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {

class TLayeredWindow : public TWindow {
 public:
  static constexpr int kAllLayers = -1;

  explicit TLayeredWindow(unsigned layers);
  ~TLayeredWindow() override;

  // Not a factory: scripts do not make plain layered windows.
  JX_UNMADE_CLASS_IDENTITY(TLayeredWindow, TWindow)
  bool AdoptChild(TWindow* child, bool notify) override;
  bool OrphanChild(TWindow* child) override;

  // -1 or below the layer count; any other layer is refused with one line
  // (false).
  bool SetCurrentLayer(int layer);
  int GetCurrentLayer() const { return mCurrentLayer; }
  unsigned GetLayerCount() const { return static_cast<unsigned>(mLayers.size()); }
  // The windows of a layer, newest first; empty for a layer out of range.
  const std::vector<TWindow*>& GetLayer(int layer) const;

 private:
  int32_t mCurrentLayer = 0;
  std::vector<std::vector<TWindow*>> mLayers;
};

// Clears the flags outside `mask` on each window it visits; with recursion
// also on their descendants.
class TWindowClearFlags : public TWindowSpider {
 public:
  TWindowClearFlags(uint32_t mask, bool recurse) : mMask(mask), mRecurse(recurse) {}
  bool Process(TWindow* window) override;
  uint32_t mMask;
  bool mRecurse;
};

}  // namespace CV52
