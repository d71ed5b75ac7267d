/*
 * Keeps each layer's list in step with the children the base class holds, and turns a layer choice
 * into visibility flags. Adopting and orphaning go through TWindow first, then edit the lists.
 * Selecting a layer sends a TWindowClearFlags over the direct children, then sets kVisible on the
 * chosen list.
 */
#include "core/window/layered_window.h"

#include <algorithm>

#include "base/debug.h"
#include "core/window/window_manager.h"

namespace CV52 {

TLayeredWindow::TLayeredWindow(unsigned layers) : mLayers(layers) {}

TLayeredWindow::~TLayeredWindow() = default;

const std::vector<TWindow*>& TLayeredWindow::GetLayer(int layer) const {
  // Static, so the reference returned for a bad layer outlives the call.
  static const std::vector<TWindow*> sNone;
  if (layer < 0 || static_cast<size_t>(layer) >= mLayers.size()) return sNone;
  return mLayers[static_cast<size_t>(layer)];
}

bool TLayeredWindow::SetCurrentLayer(int layer) {
  if (layer != kAllLayers && (layer < 0 || static_cast<size_t>(layer) >= mLayers.size())) {
    jxWriteDbg(str::getFormatted("ERROR TLayeredWindow::SetCurrentLayer: layer %d of %s[%s] is not -1 or below %d; "
                                 "layer unchanged",
                                 layer, GetTypeName(), jxLogExcerpt(GetName()), static_cast<int>(mLayers.size())));
    return false;
  }
  // Selecting the current layer again leaves visibility flags changed since then as they are.
  if (layer == mCurrentLayer) return true;
  mCurrentLayer = layer;
  // The mask keeps every flag but kVisible; without recursion, grandchildren keep their own flags.
  TWindowClearFlags hide(~static_cast<uint32_t>(kVisible), false);
  ForEachChild(&hide, false);
  // With no layers, -1 is still accepted and index 0 would be out of range.
  if (!mLayers.empty()) {
    const size_t shown = layer == kAllLayers ? 0 : static_cast<size_t>(layer);
    for (TWindow* window : mLayers[shown]) window->SetFlags(window->GetFlags() | kVisible);
  }
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  return true;
}

bool TLayeredWindow::AdoptChild(TWindow* child, bool notify) {
  const bool adopted = TWindow::AdoptChild(child, notify);
  if (!adopted) return false;
  for (size_t i = 0; i < mLayers.size(); ++i) {
    // With three layers, current layer 1 fills only list 1, while -1 fills all three.
    if (mCurrentLayer != kAllLayers && static_cast<size_t>(mCurrentLayer) != i) continue;
    std::vector<TWindow*>& list = mLayers[i];
    if (std::find(list.begin(), list.end(), child) == list.end()) list.insert(list.begin(), child);
  }
  return adopted;
}

bool TLayeredWindow::OrphanChild(TWindow* child) {
  bool removed = TWindow::OrphanChild(child);
  // Every list is searched, since one left out could keep a pointer to a window that is gone.
  for (std::vector<TWindow*>& list : mLayers) {
    const auto at = std::find(list.begin(), list.end(), child);
    if (at == list.end()) continue;
    list.erase(at);
    removed = true;
  }
  return removed;
}

bool TWindowClearFlags::Process(TWindow* window) {
  window->SetFlags(window->GetFlags() & mMask);
  if (mRecurse) window->ForEachChild(this, false);
  return true;
}

}  // namespace CV52
