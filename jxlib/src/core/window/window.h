// The base of every screen, dialog and widget: a tree of windows. A window
// knows its rectangle in its parent's client coordinates and a word of
// flags, takes input through a fixed set of virtual operations (what it does
// not take falls through to the window drawn below it and then to its
// parents, never past a modal window), draws itself and then its children,
// passes messages up its parent chain, and can run a per-frame animation on
// its modal window's clock.
//
// Children are kept front first: the front child is the topmost, hit-tested
// first and drawn last. Drawing and hit testing walk the children by index
// and allocate nothing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <vector>

#include "core/classidentity.h"
#include "core/classregistry.h"
#include "core/event.h"
#include "base/math.h"
#include "base/str.h"
#include "core/task.h"

namespace CV52 {

class TMessage;
class TModalWindow;
class TRenderer;
class TWindow;
class TWindowAnim;
class TWindowStyle;

// The process-wide id counter: every window constructor takes the next one.
extern int32_t sWindowId;
// Set by a modal window that took a key as a hotkey: the character event
// that follows the key is swallowed once. Kept in the services context's
// process state, so a reset clears it.
bool jxGetIgnoreNextChar();
void jxSetIgnoreNextChar(bool ignore);

// The visitor of TWindow::ForEachChild.
class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  // True to go on to the next child.
  virtual bool Process(TWindow* window) = 0;
};

class TWindow {
 public:
  enum EFlags : uint32_t {
    kModal = 0x1,
    kFocusable = 0x2,
    kBeginGroup = 0x8,
    kEnabled = 0x100,
    kVisible = 0x200,
    kOpaque = 0x1000,
    kInitPending = 0x2000,
    kPostInitPending = 0x4000,
    kDeviceRelative = 0x8000,
    kSendToParent = 0x10000,
    kCloseButton = 0x20000,
    kDefaultButton = 0x40000,
    kCancelButton = 0x80000,
  };
  // The bits SetFlags may change; the others keep what the constructors wrote.
  static const uint32_t kChangeableFlags = 0x00FFFF08u;

  // 0 bottom-most, 1 topmost, 2 one step towards the front, 3 one step
  // towards the back, 4 directly above another sibling.
  enum EDepth : int { kBottom = 0, kTop = 1, kForward = 2, kBackward = 3, kAbove = 4 };
  // The drawing pass the window manager chose; passed on unchanged.
  enum EDrawMode : int { kNormalDraw = 0, kDrawMode1 = 1, kTopOnlyDraw = 2 };

  TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // Class identity: ids from the shared class registry (core/classidentity.h).
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char* name) {
    if constexpr (kMadeByNumber)
      return RegisterClass<T>(name);
    else
      return TClassRegistry::Register(name, jxClassFamily<TWindow>(), nullptr);
  }
  static TWindow* CreateFromId(int id);
  // Windows constructed and not yet destroyed, in the whole process.
  static int GetLiveCount();
  // Registers a window class that can be made by number under `name`.
  template <class T>
  static int RegisterClass(const char* name) {
    return TClassRegistry::Register(name, jxClassFamily<TWindow>(), &MakeWindow<T>);
  }
  template <class T>
  T* GetCast() {
    return IsKindOf(T::ClassId()) ? static_cast<T*>(this) : nullptr;
  }
  template <class T>
  static T* GetCast(TWindow* window) {
    return window ? window->GetCast<T>() : nullptr;
  }

  // The virtual operations, in their fixed order.
  JX_ROOT_CLASS_IDENTITY(TWindow, true)
  virtual ~TWindow();
  // False refuses an adoption made with notification.
  virtual bool OnNewParent() { return true; }
  virtual void Init(TWindowStyle& style);
  virtual void PostChildrenInit(TWindowStyle& style);
  virtual void Draw() {}
  virtual void PostDraw() {}
  virtual bool AdoptChild(TWindow* child, bool notify);
  virtual bool OrphanChild(TWindow* child);
  virtual void OnParentModalPopped() {}
  virtual void SetScroll(float x, float y) {
    (void)x;
    (void)y;
  }
  virtual bool OnMessage(TMessage* message) {
    (void)message;
    return false;
  }
  // False ends the window animation.
  virtual bool OnTaskAnimate() { return false; }
  virtual void SetMouseListen(bool listen);
  virtual bool OnMouseDown(const TPoint& point) {
    (void)point;
    return false;
  }
  virtual bool OnExtendedMouseEvent(const TPoint& point, int event) {
    (void)point;
    (void)event;
    return false;
  }
  virtual bool OnMouseUp(const TPoint& point) {
    (void)point;
    return false;
  }
  virtual bool OnMouseMove(const TPoint& point) {
    (void)point;
    return false;
  }
  virtual bool OnMouseLeave() { return false; }
  virtual bool CanAcceptFocus() { return false; }
  virtual bool OnChar(const str& text) {
    (void)text;
    return false;
  }
  virtual bool OnKeyDown(signed char key, unsigned modifiers) {
    (void)key;
    (void)modifiers;
    return false;
  }
  virtual bool OnKeyUp(signed char key) {
    (void)key;
    return false;
  }
  virtual bool OnMouseHover(const TPoint& point);
  virtual void OnSetFocus(TWindow* previous) { (void)previous; }
  virtual void OnLoseFocus(TWindow* next) { (void)next; }
  virtual void OnFlagsChanged() {}
  // The game's windows are told of a changed area; nothing here.
  virtual void OnDirtyRect(TRect* rect) { (void)rect; }

  // Tree and lookup.
  TWindow* GetParent() const { return mParent; }
  const str& GetName() const { return mName; }
  void SetName(const str& name) { mName = name; }
  uint32_t GetFlags() const { return mFlags; }
  int32_t GetIdNumber() const { return mId; }
  // The id as "%8x".
  str GetID() const;
  bool IsModal() const { return (mFlags & kModal) != 0; }
  bool IsVisible() const { return (mFlags & kVisible) != 0; }
  bool IsEnabled() const { return (mFlags & kEnabled) != 0; }
  // Enabled and visible up to and including a modal window.
  bool IsActive() const;
  TModalWindow* FindParentModal() const;
  TWindow* GetChildWindow(const str& name, int depth);
  // Children front (topmost) first.
  int GetChildCount() const { return static_cast<int>(mChildren.size()); }
  TWindow* GetChild(int index) const { return mChildren[static_cast<size_t>(index)]; }
  bool HasChild(const TWindow* child) const;
  // Front to back, or back to front when `reverse`.
  void ForEachChild(TWindowSpider* spider, bool reverse);
  // Grows the window over its children; never shrinks it.
  void FitToChildren();
  // Orphans every child and hands it to the window manager's safe
  // destruction.
  void DestroyAllChildren();
  void SetWindowDepth(EDepth depth) { _SetWindowDepth(depth, nullptr); }
  void SetWindowDepth(TWindow* other) { _SetWindowDepth(kAbove, other); }
  void _SetWindowDepth(EDepth depth, TWindow* other);
  // Hands a task to the task list of the window's modal window: its own when
  // it is modal, else its parent modal's. Without one the task is deleted
  // and one line logged.
  void AdoptTask(TTask* task);

  // Geometry.
  void SetWindowPos(int x, int y);
  void SetWindowSize(unsigned width, unsigned height);
  int GetWindowWidth() const { return mRight - mLeft; }
  int GetWindowHeight() const { return mBottom - mTop; }
  // The rectangle in the parent's client coordinates.
  TRect GetLocalRect() const { return TRect(mLeft, mTop, mRight, mBottom); }
  void GetWindowRect(TRect* rect) const;
  void GetClientRect(TRect* rect) const;
  virtual TRect GetClippedRect() const;
  TRect GetDeviceWindowRect() const;
  virtual TRect GetClippedDeviceWindowRect() const;
  int GetDeviceWindowWidth() const;
  int GetDeviceWindowHeight() const;
  void ScreenToClient(TPoint* point) const;
  void ParentToClient(TPoint* point) const;
  void ClientToParent(TPoint* point) const;

  // Hit testing, in the window's client coordinates.
  TWindow* ChildWindowFromPoint(const TPoint& point, int depth);
  TWindow* InternalChildWindowFromPoint(const TPoint& point);
  // From the child at `index` towards the back; the window itself when none
  // qualifies.
  TWindow* NextChildWindowFromPoint(const TPoint& point, int index);

  // Flags, events, messages, drawing.
  void SetFlags(uint32_t flags);
  bool HandleEvent(const TEvent* event, bool skipFocus);
  // Offers the message up the parent chain; takes ownership.
  void SendWindowMessage(TMessage* message);
  bool DoDraw(EDrawMode mode);

  // The window animation.
  TWindowAnim* GetWindowAnim();
  void StartWindowAnimation(int delayMs, TAnimTask::ERepeatType type);
  void StopWindowAnimation();

  // Layout from a style (window_layout.cpp).
  using TExtentFn = int (TWindow::*)() const;
  void SizeAndPositionFromStyle(TWindowStyle& style, bool secondPass);
  void SizeAndPositionFromStyle_X(TWindowStyle& style, bool secondPass);
  void SizeAndPositionFromStyle_Y(TWindowStyle& style, bool secondPass);
  void FixSize(int* pos, int* size, TExtentFn extent, bool center, bool far);
  static void _AdjustMaxPos(int* pos, int* size, int extent);

 protected:
  // Flags set directly by the constructors of the modal window and the
  // screen, bypassing the changeable mask.
  void SetConstructionFlags(uint32_t set) { mFlags |= set; }
  // Deletes every child now (not through the deferred path). A modal
  // window calls it before its own members go, so that the children can
  // still leave its listener and opaque sets.
  void DeleteChildren();

 private:
  friend class TWindowAnim;
  friend class TMessage;
  template <class T>
  static void* MakeWindow() {
    return static_cast<TWindow*>(new T());
  }
  void UpdateOpaqueRegistration();
  bool QualifiesAt(const TPoint& point) const;
  bool ChainEnabledAndVisible() const;
  // The device rectangle of this window when its parent's is `base`.
  TRect DeviceRectIn(TRect base, bool parentDeviceRelative) const;
  // DoDraw's walk below a window whose device rectangle and clipping
  // rectangle (not empty) are known.
  void DrawAt(TRenderer* renderer, EDrawMode mode, const TRect& device, const TURect& clip);
  // Where DoDraw's walk goes on when `drawn`, taken from `index` with
  // `next` the child to be drawn after it, changed the children list while
  // it drew: the walk goes on with the index before the one returned.
  size_t ResumeAfter(const TWindow* drawn, const TWindow* next, size_t index) const;
  void SetWindowAnimPointer(TWindowAnim* anim) { mWindowAnim = anim; }

  TWindow* mParent = nullptr;
  std::vector<TWindow*> mChildren;  // front (topmost) first
  int32_t mLeft = 0;
  int32_t mTop = 0;
  int32_t mRight = 0;
  int32_t mBottom = 0;
  str mName;
  uint32_t mFlags;
  int32_t mId;
  TWindowAnim* mWindowAnim = nullptr;
  // Messages whose target this window is: their targets are cleared when
  // the window goes, wherever they are.
  std::vector<TMessage*> mTargetedBy;
};

// Visitors of this unit.
class GetLargest : public TWindowSpider {
 public:
  bool Process(TWindow* window) override;
  int mWidth = 0;
  int mHeight = 0;
};

class ChildrenDelete : public TWindowSpider {
 public:
  explicit ChildrenDelete(TWindow* owner) : mOwner(owner) {}
  bool Process(TWindow* window) override;
  TWindow* mOwner;
};

// Gives OnMouseLeave to every window of a subtree that listens to the
// modal window's mouse events, depth first.
class TLeaveSpider : public TWindowSpider {
 public:
  explicit TLeaveSpider(TModalWindow* modal) : mModal(modal) {}
  bool Process(TWindow* window) override;
  TModalWindow* mModal;
};

}  // namespace CV52
