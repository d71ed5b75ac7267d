/*
 * Keeps windows in a tree and runs geometry, hit testing, events, messages, drawing and animation
 * over it. Each window's edges are relative to its parent, and its child list runs from front
 * (index 0) to back, so hit tests walk it forwards and drawing walks it backwards. An event starts
 * at the window hit and, while unhandled, passes to siblings behind it and then to the parent,
 * ending at a modal window. That nearest modal ancestor also holds the mouse listeners, opaque
 * children and tasks, so a window must be in the tree before it can use them.
 */
#include "core/window/window.h"

#include <algorithm>
#include <atomic>

#include "base/debug.h"
#include "core/display.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_anim.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace CV52 {

// The next window's id, counting from 0. It is a plain integer, unlike the live count below, so
// windows have to be constructed on one thread.
int32_t sWindowId = 0;

namespace {
std::atomic<int> sLiveWindows{0};
}  // namespace

namespace {

// The modal window's hotkey flag, in the services context's process state.
struct SIgnoreNextChar {
  // One-shot: HandleEvent clears it when it swallows a character event.
  bool mOn = false;
};

// Picks the events whose x and y HandleEvent converts as they pass from window to window; other
// kinds travel with their fields unchanged.
bool IsMouseKind(int32_t type) {
  return type == TEvent::kMouseDownEvent || type == TEvent::kExtendedMouseEvent || type == TEvent::kMouseUpEvent ||
         type == TEvent::kMouseMoveEvent || type == TEvent::kMouseHoverEvent;
}

}  // namespace

// Reading does not need the state to exist: a missing entry counts as off.
bool jxGetIgnoreNextChar() {
  const SIgnoreNextChar* flag = TEngineServices::Get().mProcessState.Find<SIgnoreNextChar>();
  return flag && flag->mOn;
}

void jxSetIgnoreNextChar(bool ignore) { TEngineServices::Get().mProcessState.Get<SIgnoreNextChar>().mOn = ignore; }

// The cast is unchecked, so it relies on the family argument to keep `id` to classes derived from
// TWindow.
TWindow* TWindow::CreateFromId(int id) {
  return static_cast<TWindow*>(TClassRegistry::Create(id, jxClassFamily<TWindow>()));
}

int TWindow::GetLiveCount() { return sLiveWindows.load(); }

TWindow::TWindow() : mFlags(kEnabled | kVisible), mId(sWindowId++) {
  sLiveWindows.fetch_add(1);
  // The low byte of the id is kept in the top byte of the flags: id 0x1A3 sets 0xA3000000.
  mFlags |= (static_cast<uint32_t>(mId) & 0xFFu) << 24;
}

// The animation is detached first so that it cannot call into a dying window, and the modal window
// is found while the parent link still stands. This body does not itself take the window out of
// its parent's list: DeleteChildren nulls the entry and ChildrenDelete orphans the window before
// deleting.
TWindow::~TWindow() {
  sLiveWindows.fetch_sub(1);
  if (mWindowAnim) mWindowAnim->Detach();
  TWindowManager* wm = TWindowManager::GetInstance();
  if (wm) wm->InvalidateScreen();
  if (TModalWindow* modal = FindParentModal()) {
    modal->SetOpaqueChild(this, false);
    modal->RemoveMouseListener(this);
  }
  DeleteChildren();
  if (wm) wm->OnDestroyWindow(this);
  // Messages still aimed at this window outlive it, so their target is cleared rather than left
  // dangling.
  for (TMessage* message : mTargetedBy) message->mTarget = nullptr;
  mTargetedBy.clear();
}

// While this runs the list holds null entries, which is why the walks over mChildren test each
// pointer before using it.
void TWindow::DeleteChildren() {
  // Each child's entry is cleared before it is deleted; the child still sees
  // this window as its parent, so it can leave its modal window's sets.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    TWindow* child = mChildren[i];
    if (!child) continue;
    mChildren[i] = nullptr;
    delete child;
  }
  mChildren.clear();
}

// The width pads with spaces, not zeros: id 26 gives six spaces and then "1a".
str TWindow::GetID() const { return str::getFormatted("%8x", static_cast<unsigned>(mId)); }

// True when every window from this one up to the nearest modal window, that one included, is
// enabled and visible. Windows above the modal one do not count. A chain that ends without a modal
// window is inactive, and this is the one case where ChainEnabledAndVisible answers differently.
bool TWindow::IsActive() const {
  for (const TWindow* w = this; w; w = w->mParent) {
    if ((w->mFlags & (kEnabled | kVisible)) != (kEnabled | kVisible)) return false;
    if (w->IsModal()) return true;
  }
  return false;
}

bool TWindow::ChainEnabledAndVisible() const {
  for (const TWindow* w = this; w; w = w->mParent) {
    if ((w->mFlags & (kEnabled | kVisible)) != (kEnabled | kVisible)) return false;
    if (w->IsModal()) return true;
  }
  return true;
}

// The search starts at the parent, so a modal window gets the modal window around it, not itself.
// Callers that want itself test IsModal first, as AdoptTask does.
TModalWindow* TWindow::FindParentModal() const {
  for (TWindow* w = mParent; w; w = w->mParent)
    if (w->IsModal()) return static_cast<TModalWindow*>(w);
  return nullptr;
}

// Depth first, this window before its children and front children before back ones, so the first
// match wins when names repeat. Depth 0 tests this window alone and 1 adds its direct children; a
// negative depth counts away from 0 and so sets no limit.
TWindow* TWindow::GetChildWindow(const str& name, int depth) {
  if (mName == name) return this;
  if (depth == 0) return nullptr;
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (TWindow* hit = mChildren[i] ? mChildren[i]->GetChildWindow(name, depth - 1) : nullptr) return hit;
  return nullptr;
}

bool TWindow::HasChild(const TWindow* child) const {
  return std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end();
}

// The visitor stops the walk by returning false. In a forward walk, a visitor that removes the
// current child makes the next one slide into its index and be passed over, so DestroyAllChildren
// loops on the front entry instead.
void TWindow::ForEachChild(TWindowSpider* spider, bool reverse) {
  if (!spider) return;
  // The list may change under the visitor: walk by index and re-check it.
  if (!reverse) {
    for (size_t i = 0; i < mChildren.size(); ++i)
      if (mChildren[i] && !spider->Process(mChildren[i])) return;
  } else {
    for (size_t i = mChildren.size(); i-- > 0;) {
      // The visitor may have shortened the list by more than one entry; count down until the index
      // is valid again.
      if (i >= mChildren.size()) continue;
      if (mChildren[i] && !spider->Process(mChildren[i])) return;
    }
  }
}

// The far edges are measured from the parent's origin, so position counts as well as size: a child
// at x 30 that is 50 wide needs 80.
bool GetLargest::Process(TWindow* window) {
  const TRect r = window->GetLocalRect();
  mWidth = std::max(mWidth, r.right);
  mHeight = std::max(mHeight, r.bottom);
  return true;
}

// Starting from the present size means the window can grow but not shrink: at 100 wide, a child
// ending at 120 makes it 120, while one ending at 80 leaves it at 100.
void TWindow::FitToChildren() {
  GetLargest largest;
  largest.mWidth = GetWindowWidth();
  largest.mHeight = GetWindowHeight();
  ForEachChild(&largest, false);
  SetWindowSize(static_cast<unsigned>(largest.mWidth), static_cast<unsigned>(largest.mHeight));
}

bool ChildrenDelete::Process(TWindow* window) {
  // Orphaned first, so the parent's list and the modal window's sets let go of the window before
  // it is destroyed.
  mOwner->OrphanChild(window);
  if (TWindowManager* wm = TWindowManager::GetInstance())
    wm->SafeDestroyWindow(window);
  else
    delete window;
  return true;
}

void TWindow::DestroyAllChildren() {
  // Orphaning shortens the list: always take the front.
  ChildrenDelete spider(this);
  while (!mChildren.empty()) {
    TWindow* child = mChildren.front();
    if (!child) {
      mChildren.erase(mChildren.begin());
      continue;
    }
    spider.Process(child);
    // Makes sure the loop advances even if the child is still listed. The pointer may already be
    // freed here, so it is compared and not followed.
    if (!mChildren.empty() && mChildren.front() == child) mChildren.erase(mChildren.begin());
  }
}

// Moves the window among its siblings by reordering the parent's list, where index 0 is the front.
// Without a parent, or when already at the end it is asked to step towards, nothing changes and
// the screen is not invalidated.
void TWindow::_SetWindowDepth(EDepth depth, TWindow* other) {
  TWindow* parent = mParent;
  if (!parent) return;
  std::vector<TWindow*>& list = parent->mChildren;
  const auto self = std::find(list.begin(), list.end(), this);
  if (self == list.end()) return;
  const size_t index = static_cast<size_t>(self - list.begin());
  TWindowManager* wm = TWindowManager::GetInstance();
  switch (depth) {
    case kBottom:
      list.erase(self);
      list.push_back(this);
      break;
    case kTop:
      list.erase(self);
      list.insert(list.begin(), this);
      break;
    case kForward:
      // One step towards the front: swapped with the sibling above it.
      if (index == 0) return;
      std::swap(list[index], list[index - 1]);
      break;
    case kBackward:
      // One step towards the back: swapped with the sibling below it.
      if (index + 1 >= list.size()) return;
      std::swap(list[index], list[index + 1]);
      break;
    case kAbove:
    default: {
      list.erase(self);
      // `other` is looked up after the erase, which invalidates earlier iterators. Inserting at
      // its position puts this window directly in front of it: in [A, B, C], moving C above B
      // gives [A, C, B]. If `other` is null, this window itself or no sibling, the window goes to
      // the back.
      const auto at = other && other != this ? std::find(list.begin(), list.end(), other) : list.end();
      if (at == list.end())
        list.push_back(this);
      else
        list.insert(at, this);
      break;
    }
  }
  if (wm) wm->InvalidateScreen();
}

// Takes ownership of the task in either case: without a modal window it is deleted at once, so the
// caller must not rely on the pointer afterwards.
void TWindow::AdoptTask(TTask* task) {
  TModalWindow* modal = IsModal() ? static_cast<TModalWindow*>(this) : FindParentModal();
  if (!modal) {
    jxWriteDbg(str::getFormatted("TWindow[%p:%s]::AdoptTask: the window is in no modal window; the task is dropped",
                                 static_cast<const void*>(this), jxLogExcerpt(mName)));
    delete task;
    return;
  }
  modal->AdoptTask(task);
}

// Puts a new child at the front; one already here keeps its place. False has two meanings for
// ownership: a null or self argument is left alone, while a child whose OnNewParent refuses has
// been handed over for destruction and must not be used again.
bool TWindow::AdoptChild(TWindow* child, bool notify) {
  if (!child || child == this) return false;
  if (!HasChild(child)) {
    // A window has one parent: leaving the old one first keeps both lists true.
    if (child->mParent) child->mParent->OrphanChild(child);
    mChildren.insert(mChildren.begin(), child);
    child->mParent = this;
  }
  // Setting the size it already has leaves the edges alone, but invalidates the screen and works
  // out the opaque registration again, which depends on the new parent chain.
  child->SetWindowSize(static_cast<unsigned>(child->GetWindowWidth()), static_cast<unsigned>(child->GetWindowHeight()));
  if (notify && !child->OnNewParent()) {
    child->mParent = nullptr;
    const auto at = std::find(mChildren.begin(), mChildren.end(), child);
    if (at != mChildren.end()) mChildren.erase(at);
    if (TWindowManager* wm = TWindowManager::GetInstance())
      wm->SafeDestroyWindow(child);
    else
      delete child;
    return false;
  }
  return true;
}

// Detaches without deleting, so the caller becomes responsible for the child. The modal window is
// reached through the child's parent link, so its sets must be cleaned before that link is
// cleared.
bool TWindow::OrphanChild(TWindow* child) {
  const auto at = std::find(mChildren.begin(), mChildren.end(), child);
  if (!child || at == mChildren.end()) return false;
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  if (TModalWindow* modal = child->FindParentModal()) {
    modal->RemoveMouseListener(child);
    modal->SetOpaqueChild(child, false);
  }
  child->mParent = nullptr;
  // Looked up again because `at` would be invalid had the calls above changed the list.
  mChildren.erase(std::find(mChildren.begin(), mChildren.end(), child));
  return true;
}

// Does nothing outside a modal window, so call it once the window has been adopted. OrphanChild
// drops the registration, so it has to be made again after a change of parent.
void TWindow::SetMouseListen(bool listen) {
  TModalWindow* modal = FindParentModal();
  if (!modal) return;
  if (listen)
    modal->AddMouseListener(this);
  else
    modal->RemoveMouseListener(this);
}

bool TWindow::OnMouseHover(const TPoint& point) {
  TWindowManager* wm = TWindowManager::GetInstance();
  return wm && wm->OnMouseHover(this, point);
}

// --- Geometry ---------------------------------------------------------------

void TWindow::SetWindowPos(int x, int y) {
  // The size is read before any edge moves, since the new right and bottom are built from it.
  const int w = GetWindowWidth();
  const int h = GetWindowHeight();
  mLeft = x;
  mTop = y;
  mRight = x + w;
  mBottom = y + h;
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
}

void TWindow::SetWindowSize(unsigned width, unsigned height) {
  mRight = mLeft + static_cast<int32_t>(width);
  mBottom = mTop + static_cast<int32_t>(height);
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  UpdateOpaqueRegistration();
}

// Climbs to the root, adding each parent's left and top: a left of 10 in a parent at 100 gives
// 110. Nothing is clipped to the parents here; GetClippedRect does that.
void TWindow::GetWindowRect(TRect* rect) const {
  if (!rect) return;
  TRect r(mLeft, mTop, mRight, mBottom);
  if (mParent) {
    TRect p;
    mParent->GetWindowRect(&p);
    r = TRect(r.left + p.left, r.top + p.top, r.right + p.left, r.bottom + p.top);
  }
  *rect = r;
}

void TWindow::GetClientRect(TRect* rect) const {
  if (rect) *rect = TRect(0, 0, GetWindowWidth(), GetWindowHeight());
}

// A device-relative root covers the whole device whatever its own edges say; any other root uses
// its own edges. Windows below are placed by DeviceRectIn, one level at a time.
TRect TWindow::GetDeviceWindowRect() const {
  if (!mParent) {
    if (mFlags & kDeviceRelative)
      if (TDisplay* display = TDisplay::GetInstance()) {
        const TDisplayMode mode = display->GetDisplayMode();
        return TRect(0, 0, static_cast<int32_t>(mode.deviceWidth), static_cast<int32_t>(mode.deviceHeight));
      }
    return GetLocalRect();
  }
  return DeviceRectIn(mParent->GetDeviceWindowRect(), (mParent->mFlags & kDeviceRelative) != 0);
}

TRect TWindow::DeviceRectIn(TRect base, bool parentDeviceRelative) const {
  // A window in the display mode's pixels inside a device-relative parent
  // lies in the area the mode occupies, centred in the device.
  if (parentDeviceRelative && !(mFlags & kDeviceRelative))
    if (TDisplay* display = TDisplay::GetInstance()) {
      const TDisplayMode mode = display->GetDisplayMode();
      // Half of what the mode leaves free on each side. With a 1920 x 1080 device and a 1440 x
      // 1080 mode, ex is 240 and ey is 0, the area runs from 240 to 1680, and a window with left
      // 10 lands at 250.
      const double ex = (static_cast<double>(mode.deviceWidth) - mode.width) * 0.5;
      const double ey = (static_cast<double>(mode.deviceHeight) - mode.height) * 0.5;
      const TRect area(static_cast<int32_t>(ex), static_cast<int32_t>(ey), static_cast<int32_t>(mode.deviceWidth - ex),
                       static_cast<int32_t>(mode.deviceHeight - ey));
      base.Intersect(base, area);
    }
  return TRect(mLeft + base.left, mTop + base.top, mRight + base.left, mBottom + base.top);
}

// Narrows the rectangle by each ancestor up to a modal window. A modal or parentless window is cut
// by the screen window instead, so a modal window may reach outside its parent. The test against
// `this` ends the recursion at the screen.
TRect TWindow::GetClippedRect() const {
  TRect r;
  GetWindowRect(&r);
  const TWindow* screen = nullptr;
  if (TWindowManager* wm = TWindowManager::GetInstance()) screen = wm->GetScreen();
  if (mParent && !IsModal())
    r.Intersect(r, mParent->GetClippedRect());
  else if (screen && screen != this)
    r.Intersect(r, screen->GetClippedRect());
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  return r;
}

// The same chain as GetClippedRect, measured in device pixels.
TRect TWindow::GetClippedDeviceWindowRect() const {
  TRect r = GetDeviceWindowRect();
  const TWindow* screen = nullptr;
  if (TWindowManager* wm = TWindowManager::GetInstance()) screen = wm->GetScreen();
  if (mParent && !IsModal())
    r.Intersect(r, mParent->GetClippedDeviceWindowRect());
  else if (screen && screen != this)
    r.Intersect(r, screen->GetClippedDeviceWindowRect());
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  return r;
}

int TWindow::GetDeviceWindowWidth() const {
  const TRect r = GetDeviceWindowRect();
  return r.right - r.left;
}

int TWindow::GetDeviceWindowHeight() const {
  const TRect r = GetDeviceWindowRect();
  return r.bottom - r.top;
}

// Removes the offsets of the whole parent chain, whereas ParentToClient and ClientToParent cross a
// single level.
void TWindow::ScreenToClient(TPoint* point) const {
  if (!point) return;
  TRect r;
  GetWindowRect(&r);
  point->x -= r.left;
  point->y -= r.top;
}

void TWindow::ParentToClient(TPoint* point) const {
  if (!point) return;
  point->x -= mLeft;
  point->y -= mTop;
}

void TWindow::ClientToParent(TPoint* point) const {
  if (!point) return;
  point->x += mLeft;
  point->y += mTop;
}

// --- Hit testing --------------------------------------------------------------

bool TWindow::QualifiesAt(const TPoint& point) const {
  return ChainEnabledAndVisible() && GetLocalRect().Contains(point);
}

// Returns the frontmost qualifying child at or after `index`, with the point in this window's
// coordinates. Returning this window itself means that no child qualified. HandleEvent passes an
// index to look only behind a given child.
TWindow* TWindow::NextChildWindowFromPoint(const TPoint& point, int index) {
  for (size_t i = static_cast<size_t>(std::max(index, 0)); i < mChildren.size(); ++i)
    if (mChildren[i] && mChildren[i]->QualifiesAt(point)) return mChildren[i];
  return this;
}

TWindow* TWindow::InternalChildWindowFromPoint(const TPoint& point) { return NextChildWindowFromPoint(point, 0); }

TWindow* TWindow::ChildWindowFromPoint(const TPoint& point, int depth) {
  if (mFlags & kInitPending) {
    jxWriteDbg(str::getFormatted(
        "ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. Are you forgetting to "
        "call the base class?",
        GetTypeName(), mName, static_cast<const void*>(this)));
    // Clearing the flag limits the report to one per window instead of one per hit test.
    mFlags &= ~static_cast<uint32_t>(kInitPending);
  }
  if (mFlags & kPostInitPending) {
    jxWriteDbg(str::getFormatted(
        "ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the base class. Are you "
        "forgetting to call the base class?",
        GetTypeName(), mName, static_cast<const void*>(this)));
    mFlags &= ~static_cast<uint32_t>(kPostInitPending);
  }
  // A depth that starts negative does not reach 0 on the way down, so -1 searches to the deepest
  // window.
  if (depth == 0) return GetLocalRect().Contains(point) ? this : nullptr;
  TWindow* child = InternalChildWindowFromPoint(point);
  if (child == this) return this;
  // The point is moved into the child's coordinates before descending: (50, 40) over a child at
  // (30, 10) becomes (20, 30).
  return child->ChildWindowFromPoint(TPoint(point.x - child->mLeft, point.y - child->mTop), depth - 1);
}

// --- Flags --------------------------------------------------------------------

void TWindow::SetFlags(uint32_t flags) {
  // Taken before the flags change, because the leave notices below are sent only on the step from
  // active to inactive.
  const bool wasActive = IsActive();
  const uint32_t fixedMask = ~kChangeableFlags;
  const uint32_t differing = (flags ^ mFlags) & fixedMask;
  if (differing)
    jxWriteDbg(str::getFormatted(
        "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
        static_cast<const void*>(this), mName, differing));
  const uint32_t before = mFlags;
  // Bits outside kChangeableFlags keep their current value whatever the caller passes; a
  // difference there is logged above and otherwise ignored.
  mFlags = (mFlags & fixedMask) | (flags & kChangeableFlags);
  if (mFlags != before) {
    OnFlagsChanged();
    if ((mFlags ^ before) & kVisible)
      if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  }
  UpdateOpaqueRegistration();
  if (wasActive && !IsActive()) {
    TModalWindow* modal = FindParentModal();
    // A window that was active without a modal ancestor is itself modal, so the listeners are
    // looked up in the top modal window.
    if (!modal)
      if (TWindowManager* wm = TWindowManager::GetInstance()) modal = wm->GetTopModalWindow();
    if (modal) {
      TLeaveSpider spider(modal);
      // Descendants are told before this window, and only those registered as mouse listeners.
      ForEachChild(&spider, false);
      if (modal->IsMouseListener(this)) OnMouseLeave();
    }
  }
}

// A window counts as covering only if it is opaque and its clipped rectangle contains the modal
// window's whole rectangle: over a modal window 800 wide, one cut off at 799 does not. It depends
// on size, flags and parents, so SetWindowSize and SetFlags both call it.
void TWindow::UpdateOpaqueRegistration() {
  TModalWindow* modal = FindParentModal();
  if (!modal) return;
  bool covers = false;
  if (mFlags & kOpaque) {
    const TRect clipped = GetClippedRect();
    TRect m;
    modal->GetWindowRect(&m);
    covers = clipped.left <= m.left && clipped.right >= m.right && clipped.top <= m.top && clipped.bottom >= m.bottom;
  }
  // Only a change is passed on: the set and the modal's flag stay as they are
  // for a window that was and stays transparent.
  if (covers != modal->IsOpaqueChild(this)) modal->SetOpaqueChild(this, covers);
}

// Passes itself down to visit the whole subtree; a window that does not listen is skipped, but its
// children are still searched.
bool TLeaveSpider::Process(TWindow* window) {
  if (mModal->IsMouseListener(window)) window->OnMouseLeave();
  window->ForEachChild(this, false);
  return true;
}

// --- Events ---------------------------------------------------------------------

bool TWindow::HandleEvent(const TEvent* event, bool skipFocus) {
  if (!event) return false;
  const TPoint point(event->x, event->y);
  bool handled = false;
  switch (event->type) {
    case TEvent::kMouseDownEvent:
      handled = OnMouseDown(point);
      break;
    case TEvent::kExtendedMouseEvent:
      handled = OnExtendedMouseEvent(point, event->code);
      break;
    case TEvent::kMouseUpEvent:
      handled = OnMouseUp(point);
      break;
    case TEvent::kMouseMoveEvent:
      handled = OnMouseMove(point);
      break;
    case TEvent::kMouseHoverEvent:
      handled = OnMouseHover(point);
      break;
    case TEvent::kKeyDownEvent:
      handled = OnKeyDown(static_cast<signed char>(event->code), event->modifiers);
      break;
    case TEvent::kKeyUpEvent:
      handled = OnKeyUp(static_cast<signed char>(event->code));
      break;
    case TEvent::kCharEvent:
      // The character is swallowed and reported as handled, and the flag is reset so that the next
      // one gets through.
      if (jxGetIgnoreNextChar()) {
        jxSetIgnoreNextChar(false);
        return true;
      }
      handled = OnChar(str(static_cast<int>(event->code)));
      break;
    default:
      break;
  }
  if (event->type == TEvent::kMouseDownEvent && !skipFocus) {
    // Runs even when the press was handled. The nearest focusable, active window from here up is
    // the only candidate: if it takes the focus the event ends here, and if it already has it or
    // refuses, the event goes on.
    for (TWindow* w = this; w; w = w->mParent) {
      if ((w->mFlags & kFocusable) && w->IsActive()) {
        TWindowManager* wm = TWindowManager::GetInstance();
        if (wm && wm->GetFocus() != w && wm->SetFocus(w)) return true;
        break;
      }
    }
  }
  if (handled) return true;
  // Nothing unhandled leaves a modal window, neither to siblings nor to its parent.
  if (IsModal()) return false;
  // The caller's event is const, and the coordinates must follow the receiver, so a copy is
  // shifted into the parent's space: (5, 5) in a window at (40, 20) becomes (45, 25).
  TEvent copy = *event;
  if (IsMouseKind(copy.type)) {
    copy.x += mLeft;
    copy.y += mTop;
  }
  TWindow* parent = mParent;
  if (!parent) return false;
  const TPoint inParent(copy.x, copy.y);
  const auto self = std::find(parent->mChildren.begin(), parent->mChildren.end(), this);
  // Siblings after this one lie behind it. If a handler took this window out of the parent's list,
  // `next` is the list's size, so no sibling is tried and the parent is next.
  const int next = self == parent->mChildren.end() ? static_cast<int>(parent->mChildren.size())
                                                    : static_cast<int>(self - parent->mChildren.begin()) + 1;
  TWindow* sibling = parent->NextChildWindowFromPoint(inParent, next);
  if (sibling != parent) {
    TRect parentRect;
    parent->GetWindowRect(&parentRect);
    const TPoint absolute(inParent.x + parentRect.left, inParent.y + parentRect.top);
    TRect siblingRect;
    sibling->GetWindowRect(&siblingRect);
    // The deepest window under the point gets the event, not the sibling itself. With the parent
    // at (100, 50), (45, 25) is (145, 75) absolute, and a target at (140, 70) receives (5, 5).
    TWindow* target =
        sibling->ChildWindowFromPoint(TPoint(absolute.x - siblingRect.left, absolute.y - siblingRect.top), -1);
    if (!target) target = sibling;
    if (IsMouseKind(copy.type)) {
      TRect targetRect;
      target->GetWindowRect(&targetRect);
      copy.x = absolute.x - targetRect.left;
      copy.y = absolute.y - targetRect.top;
    }
    // The target carries on with the siblings behind it and its own parents, so the walk is not
    // resumed here when it returns false.
    return target->HandleEvent(&copy, skipFocus);
  }
  return parent->HandleEvent(&copy, skipFocus);
}

// --- Messages -------------------------------------------------------------------

void TWindow::SendWindowMessage(TMessage* message) {
  if (!message) return;
  for (TWindow* w = this; w; w = w->mParent) {
    if (w->OnMessage(message)) {
      delete message;
      return;
    }
    if (w->IsModal()) {
      TModalWindow* modal = static_cast<TModalWindow*>(w);
      if (TWindow* focus = modal->GetDefaultFocus()) {
        // The default focus sees the message inside a script wrapper, if there is one. Whichever
        // was offered, it is `message` that gets deleted or passed on.
        TMessage* offered = message;
        if (TLuaMessageWrapper* wrapper = TMessage::GetCast<TLuaMessageWrapper>(message))
          if (TMessage* inner = wrapper->Unwrap()) offered = inner;
        if (focus->OnMessage(offered)) {
          delete message;
          return;
        }
      }
      if (TWindowManager* wm = TWindowManager::GetInstance())
        wm->OnScriptMessage(message, nullptr);
      else
        delete message;
      return;
    }
  }
  delete message;
}

// --- Drawing --------------------------------------------------------------------

namespace {

// Without overlap the result has crossed edges, which IsEmpty detects: 0 to 100 against 120 to 200
// gives left 120 and right 100.
TURect ClipTo(const TURect& outer, const TRect& device) {
  return TURect(std::max(outer.left, device.left), std::max(outer.top, device.top),
                std::min(outer.right, device.right), std::min(outer.bottom, device.bottom));
}

bool IsEmpty(const TURect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Gives a window its viewport and clipping rectangle before it draws. The
// walk replaces them in place rather than pushing and popping them around
// every window: siblings follow one another without the parent's state
// being put back between them, and a state already in place (a window
// drawing again after children that drew nothing) costs no flush and no new
// projection. Compared with the renderer's own, not with what the walk set
// last, so a Draw that changed them is put right.
void ApplyDrawState(TRenderer* renderer, const TRect& device, const TURect& clip) {
  if (device != renderer->GetViewport()) renderer->SetViewport(device);
  if (clip != renderer->GetClippingRectangle()) renderer->SetClippingRectangle(clip);
}

}  // namespace

bool TWindow::DoDraw(EDrawMode mode) {
  if (!IsVisible()) return false;
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer) return false;
  const TRect device = GetDeviceWindowRect();
  const TURect clip = ClipTo(renderer->GetClippingRectangle(), device);
  // True although nothing is drawn: false is kept for a hidden window or a missing renderer.
  if (IsEmpty(clip)) return true;
  // The caller's viewport and clipping rectangle are kept under the ones the
  // walk replaces, and come back when the subtree is drawn.
  renderer->PushViewport(device);
  // Pushed once for the whole subtree and popped below, so a Draw that pushes state of its own
  // must pop it again.
  renderer->PushClippingRectangle(clip);
  DrawAt(renderer, mode, device, clip);
  renderer->PopViewport();
  renderer->PopClippingRectangle();
  return true;
}

// Draws this window, then its children from back to front, then PostDraw over them. Modal children
// are left out of the walk. A child with an empty clip is skipped with its whole subtree, since
// its descendants' clips lie within its own.
void TWindow::DrawAt(TRenderer* renderer, EDrawMode mode, const TRect& device, const TURect& clip) {
  ApplyDrawState(renderer, device, clip);
  Draw();
  // Each child's device rectangle follows from this one, so the walk does
  // not climb the parent chain again for every window.
  const bool deviceRelative = (mFlags & kDeviceRelative) != 0;
  // A child may add, remove or move windows while it draws (itself, a
  // sibling, or a modal child that it pops): the walk goes on from where
  // that child is now, so no window is drawn twice and none is skipped.
  for (size_t i = mChildren.size(); i-- > 0;) {
    TWindow* child = mChildren[i];
    if (!child || child->IsModal()) continue;
    // Noted before drawing, because the child may rearrange the list; ResumeAfter uses it to find
    // the way back.
    TWindow* const next = i > 0 ? mChildren[i - 1] : nullptr;
    if (child->IsVisible()) {
      const TRect childDevice = child->DeviceRectIn(device, deviceRelative);
      const TURect childClip = ClipTo(clip, childDevice);
      if (!IsEmpty(childClip)) child->DrawAt(renderer, mode, childDevice, childClip);
    }
    if (i >= mChildren.size() || mChildren[i] != child) i = ResumeAfter(child, next, i);
  }
  // The children have replaced the viewport and clip, so this window's own are put back for
  // PostDraw.
  ApplyDrawState(renderer, device, clip);
  PostDraw();
}

// Returns one more than the index to draw next, since the loop decrements first; 0 ends it. If C
// removes itself from [A, B, C] while adding N at the front, the list is [N, A, B]: B is found at
// 2, 3 is returned and B is drawn next. Both pointers may be stale and are only compared.
size_t TWindow::ResumeAfter(const TWindow* drawn, const TWindow* next, size_t index) const {
  // The window drawn is still here: go on with the child in front of it.
  // Gone: go on with the window that was to come next, wherever it is now;
  // nothing was to come when it was the front child.
  auto at = std::find(mChildren.begin(), mChildren.end(), drawn);
  if (at != mChildren.end()) return static_cast<size_t>(at - mChildren.begin());
  if (!next) return 0;
  at = std::find(mChildren.begin(), mChildren.end(), next);
  if (at != mChildren.end()) return static_cast<size_t>(at - mChildren.begin()) + 1;
  // Neither window is left: go on from the old position, cut to the list's size.
  return std::min(index, mChildren.size());
}

// --- Animation ------------------------------------------------------------------

TWindowAnim* TWindow::GetWindowAnim() {
  if (mWindowAnim) return mWindowAnim;
  TModalWindow* modal = IsModal() ? static_cast<TModalWindow*>(this) : FindParentModal();
  if (!modal) {
    jxWriteDbg(str::getFormatted("TWindow[%p:%s]::GetWindowAnim: the window is in no modal window; no animation",
                                 static_cast<const void*>(this), jxLogExcerpt(mName)));
    return nullptr;
  }
  TWindowAnim* anim = new TWindowAnim(this);
  mWindowAnim = anim;
  modal->AdoptTask(anim);
  anim->SetClock(modal->GetClock());
  return anim;
}

void TWindow::StartWindowAnimation(int delayMs, TAnimTask::ERepeatType type) {
  // Negative delays become 0 before the cast, which would otherwise turn them into huge unsigned
  // values.
  if (TWindowAnim* anim = GetWindowAnim()) anim->SetDelay(static_cast<unsigned>(std::max(delayMs, 0)), type);
}

// Cuts the links in both directions without deleting the task; a later GetWindowAnim makes a new
// one.
void TWindow::StopWindowAnimation() {
  if (mWindowAnim) mWindowAnim->Detach();
}

TWindowAnim::TWindowAnim(TWindow* window) : TAnimTask(nullptr), mWindow(window) {}

TWindowAnim::~TWindowAnim() {
  // The comparison keeps this animation from clearing a link that belongs to another one.
  if (mWindow && mWindow->mWindowAnim == this) mWindow->mWindowAnim = nullptr;
}

// Once detached, it answers false without touching the window.
bool TWindowAnim::Animate() { return mWindow ? mWindow->OnTaskAnimate() : false; }

void TWindowAnim::Detach() {
  if (mWindow && mWindow->mWindowAnim == this) mWindow->mWindowAnim = nullptr;
  mWindow = nullptr;
}

// --- Construction from a style ----------------------------------------------------

void TWindow::Init(TWindowStyle& style) {
  mFlags &= ~static_cast<uint32_t>(kInitPending);
  mName = style.GetString("name", mName);
  SizeAndPositionFromStyle(style, false);
}

void TWindow::PostChildrenInit(TWindowStyle& style) {
  if (!(mFlags & kPostInitPending))
    jxWriteDbg(str::getFormatted("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<const void*>(this),
                                 GetTypeName(), jxLogExcerpt(mName)));
  mFlags &= ~static_cast<uint32_t>(kPostInitPending);
  // Fitting comes first, so that the second reading of size and position starts from the fitted
  // size.
  if (style.GetBool("fit", false)) FitToChildren();
  SizeAndPositionFromStyle(style, true);
}

}  // namespace CV52
