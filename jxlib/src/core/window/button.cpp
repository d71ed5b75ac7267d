#include "core/window/button.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <memory>

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "core/window/image.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "core/window/window_texture.h"

namespace CV52 {

namespace {

// GetButtonName(): the name the closure was made with. The name is a value,
// never Lua text, so every name comes back as it is.
int GetButtonNameClosure(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

bool ModalIsTop(const TWindow* window) {
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* modal = window->FindParentModal();
  return wm && modal && wm->GetTopModalWindow() == modal;
}

// True while some button holds a finger; in the services context's process
// state.
struct SButtonLock {
  bool mHeld = false;
};

SButtonLock& ButtonLock() { return TEngineServices::Get().mProcessState.Get<SButtonLock>(); }

}  // namespace

bool TButton::TButtonTouchHandler::IsGlobalLockHeld() {
  const SButtonLock* lock = TEngineServices::Get().mProcessState.Find<SButtonLock>();
  return lock && lock->mHeld;
}

// --- Commands -------------------------------------------------------------------------

TButton::LuaAction::~LuaAction() { delete mFunction; }

void TButton::LuaAction::DoAction(TButton* button) {
  if (!button) return;
  TMessage* message = new TMessage(TMessage::kCommandOnly, str("LuaAction:") + button->GetName(), nullptr);
  TWindowManager* wm = TWindowManager::GetInstance();
  if (!wm) {
    jxWriteDbg(str::getFormatted("ERROR TButton::LuaAction: no window manager for button \"%s\"; command not run",
                                 jxLogExcerpt(button->GetName())));
    delete message;
    return;
  }
  if (TWindowScript* script = wm->GetScript())
    if (lua_State* L = script->GetOwnState()) {
      const str& name = button->GetName();
      lua_pushlstring(L, name.get_utf8(), static_cast<size_t>(name.bytes()));
      lua_pushcclosure(L, GetButtonNameClosure, 1);
      lua_setfield(L, LUA_GLOBALSINDEX, "GetButtonName");
    }
  wm->OnScriptMessage(message, mFunction);
}

// --- Touches --------------------------------------------------------------------------

std::unique_ptr<TButton::TButtonTouchHandler> TButton::TButtonTouchHandler::Create(TButton* button) {
  return std::unique_ptr<TButtonTouchHandler>(new TButtonTouchHandler(button));
}

TButton::TButtonTouchHandler::~TButtonTouchHandler() { ReleaseLock(); }

void TButton::TButtonTouchHandler::ReleaseLock() {
  if (!mHoldsLock) return;
  mHoldsLock = false;
  // A handler that outlives a reset of the context finds no lock to free.
  if (SButtonLock* lock = TEngineServices::Get().mProcessState.Find<SButtonLock>()) lock->mHeld = false;
}

TPoint TButton::TButtonTouchHandler::ClientPoint(const TTouch& touch) const {
  TPoint p = (mButton->GetFlags() & kDeviceRelative) ? touch.GetDeviceLocation() : TPoint(touch.mX, touch.mY);
  mButton->ScreenToClient(&p);
  return p;
}

bool TButton::TButtonTouchHandler::HandleUncaptured(const TTouch& touch) {
  if (touch.mPhase != TTouch::kBegan) return false;
  SButtonLock& lock = ButtonLock();
  if (lock.mHeld && !mHoldsLock) return false;
  if (!mButton->IsActive() || !ModalIsTop(mButton)) return false;
  const TPoint device = touch.GetDeviceLocation();
  const TRect clip = mButton->GetClippedDeviceWindowRect();
  if (device.x < clip.left || device.x >= clip.right || device.y < clip.top || device.y >= clip.bottom) return false;
  if (!mButton->OnMouseDown(ClientPoint(touch))) return false;
  lock.mHeld = true;
  mHoldsLock = true;
  return true;
}

bool TButton::TButtonTouchHandler::HandleCaptured(const TTouch& touch) {
  const TPoint p = ClientPoint(touch);
  switch (touch.mPhase) {
    case TTouch::kMoved:
      // Dragging off releases the button, dragging back presses it again.
      mButton->OnMouseDown(p);
      mButton->OnMouseMove(p);
      break;
    case TTouch::kEnded:
      TTouchManager::GetInstance()->InvalidateTouch(touch.mId);
      mButton->OnMouseUp(p);
      mButton->OnMouseLeave();
      ReleaseLock();
      break;
    case TTouch::kCancelled:
      mButton->OnMouseLeave();
      ReleaseLock();
      break;
    default:
      break;
  }
  return true;
}

// --- The button -----------------------------------------------------------------------

TButton::TButton() : TLayeredWindow(4), mTouchHandler(TButtonTouchHandler::Create(this)) { SetCurrentLayer(0); }

TButton::~TButton() {
  OnMouseLeave();
  delete mCommand;
  mCommand = nullptr;
  // The handler unregisters itself and frees the lock it holds.
  mTouchHandler.reset();
}

bool TButton::OnNewParent() {
  SetState(kUp);
  return true;
}

void TButton::Init(TWindowStyle& style) {
  TWindow::Init(style);
  const str sound = style.GetString(str("sound"), str());
  const str rollover = style.GetString(str("rolloversound"), str());
  const str mask = style.GetString(str("mask"), str());
  // A kind outside push, toggle and radio would show no layer at all: it is
  // refused and the button is a push button.
  SetKind(static_cast<EKind>(style.GetInt(str("type"), kPush, kPush, kRadio, TWindowStyle::kRefuse)));
  const float scale = static_cast<float>(style.GetNumberIn(str("scale"), 1.0, 0.0, TWindowStyle::kMaxScale));

  uint32_t flags = 0;
  if (style.GetBool(str("sendToParent"), false)) flags |= kSendToParent;
  if (style.GetBool(str("beginGroup"), false)) flags |= kBeginGroup;
  if (style.GetBool(str("close"), false)) flags |= kCloseButton;
  if (style.GetBool(str("default"), false)) flags |= kDefaultButton;
  if (style.GetBool(str("cancel"), false)) flags |= kCancelButton;
  // A radio button styled both "on" and "beginGroup" switches its group off
  // before it carries the group mark.
  if (style.GetBool(str("on"), false)) SetOn(true);
  SetFlags(GetFlags() | flags);

  if (!sound.empty()) SetSound(kDown, sound);
  if (!rollover.empty()) SetSound(kOver, rollover);
  if (!mask.empty()) SetClickMask(jxWindowTexture(mask));

  if (std::unique_ptr<TLuaTable> graphics{style.GetTable(str("graphics"))}) {
    const int n = GetKind() == kPush ? 3 : 4;
    bool named = false, found = false;
    const bool hflip = style.GetBool(str("hflip"), false);
    const bool vflip = style.GetBool(str("vflip"), false);
    const bool rotate = style.GetBool(str("rotate"), false);
    const uint32_t drawFlags = (hflip || vflip) ? (0x10u | (hflip ? 0x1u : 0u) | (vflip ? 0x2u : 0u)) : 0u;
    for (int i = 0; i < n; ++i) {
      const str name = graphics->GetString(static_cast<double>(i + 1), str());
      TImage* image = nullptr;
      if (!name.empty()) {
        named = true;
        image = new TImage(true);
        const std::shared_ptr<TTexture> texture = jxWindowTexture(name);
        found = found || texture;
        image->SetTexture(texture, scale);
        image->SetName(str::getFormatted("image%d", i));
        image->SetDrawFlags(drawFlags);
        image->SetRotate(rotate);
        if (GetFlags() & kDeviceRelative) image->SetFlags(image->GetFlags() | kDeviceRelative);
      }
      SetCurrentLayer(i);
      if (image) AdoptChild(image, true);
    }
    FitToChildren();
    // Every picture it names is missing (a size the description gives
    // stands): the label, made next, waits for the button's size.
    mAwaitsCaptionSize = named && !found && (GetWindowWidth() == 0 || GetWindowHeight() == 0);
  }

  if (TLuaFunction* function = style.GetFunction(str("command"))) {
    if (function->IsFunction())
      SetCommand(new LuaAction(function));
    else
      delete function;
  }
  // Windows the script adds from here on (the label) belong to every layer.
  SetCurrentLayer(kAllLayers);
}

void TButton::PostChildrenInit(TWindowStyle& style) {
  // Sized before the second layout pass, which centres the button by it.
  if (mAwaitsCaptionSize) SizeToCaption();
  TWindow::PostChildrenInit(style);
  SetState(kUp);
}

void TButton::SizeToCaption() {
  mAwaitsCaptionSize = false;
  TText* label = TWindow::GetCast<TText>(GetChildWindow(str("label"), -1));
  if (!label) {
    // Nothing else says what the button is for: its name does.
    label = new TText();
    label->SetName(str("label"));
    SetCurrentLayer(kAllLayers);
    if (!AdoptChild(label, true)) return;
    label->DeferText(GetName());
  }
  unsigned width = 0, height = 0;
  if (label->GetDeferredTextSize(&width, &height)) {
    // A size the description gives stands; the text fills in what it lacks.
    const bool described = GetWindowWidth() > 0;
    if (described) width = static_cast<unsigned>(GetWindowWidth());
    if (GetWindowHeight() > 0) height = static_cast<unsigned>(GetWindowHeight());
    SetWindowSize(width, height);
    // The label fills the button, as the descriptions lay labels out; at
    // the width of its own text it stays on its lines.
    label->CreateDeferred(width, height, !described);
  }
  // A label of a size of its own gives the button that size.
  FitToChildren();
}

void TButton::SetState(EMouseState state) {
  const EMouseState previous = GetState();
  SetMouseState(state);
  StateUpdate(state, previous);
}

void TButton::PlayOnce(const std::shared_ptr<TSound>& sound) {
  if (sound && IsActive()) sound->Play(false, 0);
}

void TButton::StateUpdate(EMouseState newState, EMouseState oldState) {
  // The pressed state has no sound of its own; the press plays the down
  // sound itself.
  if (newState != oldState && newState != kDown && oldState != kPressed && newState <= kOver)
    PlayOnce(mSounds[newState]);
  int up = 0, down = 1, over = 2;
  switch (GetKind()) {
    case kPush:
      break;
    case kToggle:
    case kRadio:
      if (IsOn()) {
        up = 1;
        down = 0;
        over = 3;
      }
      break;
    default:
      return;
  }
  switch (newState) {
    case kUp:
      SetCurrentLayer(up);
      break;
    case kDown:
      SetCurrentLayer(down);
      break;
    case kOver:
      SetCurrentLayer(over);
      break;
    default:
      break;
  }
}

void TButton::SetOn(bool on) {
  if (GetKind() == kRadio && on && GetParent()) {
    TRadioButtonSpider spider(this);
    GetParent()->ForEachChild(&spider, true);
    spider.mPass = 1;
    spider.mFound = false;
    GetParent()->ForEachChild(&spider, true);
  }
  mState = on ? (mState | 0x80u) : (mState & ~0x80u);
  SetState(GetState());
  if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
}

bool TRadioButtonSpider::Process(TWindow* window) {
  if (mPass == 0) {
    if (window->GetFlags() & TWindow::kBeginGroup) mGroupStart = window;
    return window != mButton;
  }
  if (!mGroupStart) return false;
  if (!mFound) {
    if (window != mGroupStart) return true;
    mFound = true;
  } else if (window->GetFlags() & TWindow::kBeginGroup) {
    return false;  // the next group begins
  }
  if (window != mButton)
    if (TButton* button = TWindow::GetCast<TButton>(window)) button->SetOn(false);
  return true;
}

void TButton::SetCommand(Action* action) {
  if (action == mCommand) return;
  delete mCommand;
  mCommand = action;
}

void TButton::SetSound(EMouseState state, const str& name) {
  if (state > kOver) return;
  mSounds[state] = TSound::Get(name + "?inmemory", false);
}

const std::shared_ptr<TSound>& TButton::GetSound(EMouseState state) const {
  static const std::shared_ptr<TSound> sNone;
  return state <= kOver ? mSounds[state] : sNone;
}

void TButton::SetClickMask(const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch, TTexture::kLockReadOnly) || !pixels) {
    jxWriteDbg(str::getFormatted("TButton::SetClickMask: texture \"%s\" of button \"%s\" cannot be read; mask ignored",
                                 jxLogExcerpt(texture->GetName()), jxLogExcerpt(GetName())));
    return;
  }
  const uint32_t w = texture->GetWidth();
  const uint32_t h = texture->GetHeight();
  std::vector<TColor32> copy(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) copy[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y) * pitch + x];
  texture->Unlock();
  mMask.swap(copy);
  mMaskWidth = static_cast<int32_t>(w);
  mMaskHeight = static_cast<int32_t>(h);
}

bool TButton::IsOnButton(const TPoint& p) const {
  const int w = GetWindowWidth();
  const int h = GetWindowHeight();
  if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return false;
  if (mMask.empty()) return true;
  // A button of no size holds no point (the mask's cell size would divide
  // by zero); a cell index that is not a finite number is off the mask.
  if (w <= 0 || h <= 0 || mMaskWidth <= 0 || mMaskHeight <= 0) return false;
  const double column = std::floor(p.x / (static_cast<double>(w) / mMaskWidth));
  const double row = std::floor(p.y / (static_cast<double>(h) / mMaskHeight));
  if (!(column >= 0 && column < mMaskWidth && row >= 0 && row < mMaskHeight)) return false;
  const TColor32 pixel = mMask[static_cast<size_t>(row) * static_cast<size_t>(mMaskWidth) + static_cast<size_t>(column)];
  return pixel.Red() > 19 || pixel.Green() > 19 || pixel.Blue() > 19;
}

bool TButton::ReleaseCapture(const TPoint& point) {
  if (IsOnButton(point)) return false;
  OnMouseLeave();
  return true;
}

bool TButton::OnMouseDown(const TPoint& point) {
  if (GetState() == kUp) SetMouseListen(true);
  SetState(kDown);
  return !ReleaseCapture(point);
}

bool TButton::OnMouseMove(const TPoint& point) {
  if (ReleaseCapture(point)) return false;
  if (GetState() == kUp) {
    SetState(kOver);
    SetMouseListen(true);
  }
  return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
  if (GetState() == kUp) return false;
  if (ReleaseCapture(point)) return false;
  if (GetState() == kDown && !Press()) return false;
  if (IsActive()) {
    SetState(kUp);
    return true;
  }
  OnMouseLeave();
  return false;
}

bool TButton::OnMouseLeave() {
  if (GetState() != kUp) SetMouseListen(false);
  SetState(kUp);
  return true;
}

bool TButton::IsInTree() const {
  TWindowManager* wm = TWindowManager::GetInstance();
  const TWindow* screen = wm ? wm->GetScreen() : nullptr;
  if (!screen) return false;
  for (const TWindow* w = this; w; w = w->GetParent())
    if (w == screen) return true;
  return false;
}

bool TButton::Press() {
  StateUpdate(kPressed, kDown);
  PlayOnce(mSounds[kDown]);
  if (!DoCommand()) {
    // The command saw the state before the press.
    if (GetKind() == kToggle) {
      mState ^= 0x80u;
      SetState(GetState());
    } else if (GetKind() == kRadio) {
      SetOn(true);
    }
    if (ModalIsTop(this)) return true;
  }
  // The command took the button out of the tree, or another modal window
  // is on top now.
  OnMouseLeave();
  return false;
}

bool TButton::DoCommand() {
  TWindowManager* wm = TWindowManager::GetInstance();
  TModalWindow* modal = FindParentModal();
  if ((GetFlags() & kCloseButton) && modal) {
    if (wm) {
      wm->PostWindowMessage(new TMessage(TMessage::kCloseWindow, modal->GetID(), nullptr));
      if (TWindowScript* script = wm->GetScript()) script->SetGlobalString(str("gReturnValue"), GetName());
    }
  }
  TWindow* target = GetParent();
  if (GetFlags() & kSendToParent) {
    TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
    target = top ? top->GetParent() : nullptr;
  }
  auto message = std::make_unique<TMessage>(TMessage::kButtonPress, GetName(), target);
  const auto post = [&] {
    if (wm)
      wm->PostWindowMessage(message.release());
    else
      message.reset();
  };
  if (!mCommand) {
    post();
    return false;
  }
  const bool sendToParent = (GetFlags() & kSendToParent) != 0;
  mCommand->DoAction(this);
  if (IsInTree()) {
    post();
    return false;
  }
  if (sendToParent) post();
  return true;
}

void TButton::SetLabel(const str& text) {
  if (TText* label = TWindow::GetCast<TText>(GetChildWindow(str("label"), -1))) label->SetText(text);
}

str TButton::GetLabel() {
  TText* label = TWindow::GetCast<TText>(GetChildWindow(str("label"), -1));
  return label ? label->GetText() : str();
}

}  // namespace CV52
