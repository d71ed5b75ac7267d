// A window for the drawing tests: it fills its client rectangle with the
// colour its style names ("color"), so what the window system drew can be
// read back pixel by pixel. "opaque" in the style marks it opaque. It counts
// its draws and can run a step of the test's own while it draws.
//
// BuildColorWindows makes a tree of them from a Lua description the way the
// window script does: a window is adopted by its parent, placed by Init,
// its children ("children", an array of descriptions) are made, then
// PostChildrenInit places it again.
#pragma once

#include <functional>
#include <memory>

#include "core/lua/lua_table.h"
#include "core/render/renderer.h"
#include "core/window/window.h"
#include "core/window/window_style.h"

namespace jxtest {

class TColorWindow : public CV52::TWindow {
 public:
  static int ClassId() {
    static const int sId = TWindow::RegisterClass<TColorWindow>("TColorWindow");
    return sId;
  }
  const char* GetTypeName() const override { return "TColorWindow"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }

  void Init(CV52::TWindowStyle& style) override {
    TWindow::Init(style);
    mColor = style.GetColor(CV52::str("color"), mColor);
    if (style.GetBool(CV52::str("opaque"), false)) SetFlags(GetFlags() | kOpaque);
  }

  void Draw() override {
    ++mDraws;
    if (mOnDraw) mOnDraw(this);
    // The fill's edges are inclusive: the client area ends one pixel before
    // the width and the height.
    if (CV52::TRenderer* renderer = CV52::TRenderer::Peek())
      renderer->FillRect(CV52::TURect(0, 0, GetWindowWidth() - 1, GetWindowHeight() - 1), mColor, nullptr);
  }

  CV52::TColor mColor = CV52::TColor(0, 0, 0, 1);
  int mDraws = 0;
  std::function<void(TColorWindow*)> mOnDraw;
};

// Makes the window `description` describes, and its children, inside
// `parent`; returns it.
inline TColorWindow* BuildColorWindows(CV52::TWindow* parent, CV52::TLuaTable* description) {
  TColorWindow* window = new TColorWindow();
  window->SetFlags(window->GetFlags() | CV52::TWindow::kInitPending | CV52::TWindow::kPostInitPending);
  parent->AdoptChild(window, true);
  CV52::TWindowStyle style(description);
  window->Init(style);
  if (std::unique_ptr<CV52::TLuaTable> children{description->GetTable("children")}) {
    for (int i = 1;; ++i) {
      std::unique_ptr<CV52::TLuaTable> child{children->GetTable(static_cast<double>(i))};
      if (!child) break;
      BuildColorWindows(window, child.get());
    }
  }
  window->PostChildrenInit(style);
  return window;
}

}  // namespace jxtest
