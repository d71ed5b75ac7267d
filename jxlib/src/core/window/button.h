// A button: a layered window with up to four images (up, down, over and,
// for toggles and radio buttons, down-over), a label (a text window named
// "label" that the script adds after the images), three kinds of behaviour
// (push, toggle, radio), a sound on press and on roll-over, an optional
// click mask, and a command run when it is pressed. It takes input from the
// window system's mouse events and, as a touch handler of its own, directly
// from fingers; only one button at a time holds a finger.
//
// A command may destroy the button's own dialog: the press notices that the
// button left the window tree and touches it no further than resetting its
// state (the window manager deletes windows only between frames).
//
// A button whose pictures all cannot be found (each named in a line by the
// window pictures' lookup) would have no size: nothing to see, nothing to
// tap, and a screen whose only way on it is would hold the player for good.
// Such a button takes the size its description gives and, where that gives
// none, the size of its label's text, and its label is laid out in it; a
// button with no label shows its name instead. A button with pictures is
// sized by them alone, as always.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/color.h"
#include "core/touch/touchmanager.h"
#include "core/window/layered_window.h"

namespace CV52 {

class TLuaFunction;
class TSound;
class TTexture;

class TButton : public TLayeredWindow {
 public:
  enum EKind : uint32_t { kPush = 0, kToggle = 1, kRadio = 2 };
  enum EMouseState : uint32_t { kUp = 0, kDown = 1, kOver = 2, kPressed = 3 };

  // What a press runs.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void DoAction(TButton* button) = 0;
  };

  // Runs a Lua function through the window manager's script. While it runs,
  // the Lua global GetButtonName() answers the pressing button's name.
  class LuaAction : public Action {
   public:
    // Takes ownership of the function.
    explicit LuaAction(TLuaFunction* function) : mFunction(function) {}
    ~LuaAction() override;
    void DoAction(TButton* button) override;
    TLuaFunction* GetFunction() const { return mFunction; }

   private:
    TLuaFunction* mFunction;
  };

  class TButtonTouchHandler : public TTouchHandler {
   public:
    static std::unique_ptr<TButtonTouchHandler> Create(TButton* button);
    ~TButtonTouchHandler() override;
    const char* GetTypeName() const override { return "TButtonTouchHandler"; }
    bool HandleUncaptured(const TTouch& touch) override;
    bool HandleCaptured(const TTouch& touch) override;
    bool HoldsLock() const { return mHoldsLock; }

    // True while some button holds a finger (one at a time); a reset of the
    // services context frees it.
    static bool IsGlobalLockHeld();

   private:
    explicit TButtonTouchHandler(TButton* button) : mButton(button) {}
    // The touch's point in the button's client coordinates.
    TPoint ClientPoint(const TTouch& touch) const;
    void ReleaseLock();

    TButton* mButton;
    bool mHoldsLock = false;
  };

  TButton();
  ~TButton() override;

  JX_CLASS_IDENTITY(TButton, TLayeredWindow)
  bool OnNewParent() override;
  void Init(TWindowStyle& style) override;
  void PostChildrenInit(TWindowStyle& style) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  virtual bool Press();
  virtual void StateUpdate(EMouseState newState, EMouseState oldState);
  virtual void SetState(EMouseState state);

  EKind GetKind() const { return static_cast<EKind>(mState & 0xF); }
  void SetKind(EKind kind) { mState = (mState & ~0xFu) | (static_cast<uint32_t>(kind) & 0xF); }
  EMouseState GetState() const { return static_cast<EMouseState>((mState >> 4) & 0x7); }
  bool IsOn() const { return (mState & 0x80) != 0; }
  void SetOn(bool on);
  bool DoCommand();
  // Takes ownership; deletes the previous command.
  void SetCommand(Action* action);
  Action* GetCommand() const { return mCommand; }
  void SetSound(EMouseState state, const str& name);
  const std::shared_ptr<TSound>& GetSound(EMouseState state) const;
  // Copies the pixels of a texture that can be locked; otherwise nothing
  // changes.
  void SetClickMask(const std::shared_ptr<TTexture>& texture);
  bool HasClickMask() const { return !mMask.empty(); }
  void SetLabel(const str& text);
  str GetLabel();
  // True (after leaving) when the point is not on the button.
  bool ReleaseCapture(const TPoint& point);
  // The point (client coordinates) lies on the button: inside it and, with
  // a click mask, on a mask pixel brighter than 19 in some colour.
  bool IsOnButton(const TPoint& point) const;
  TButtonTouchHandler* GetTouchHandler() const { return mTouchHandler.get(); }
  // True from Init until the children are made, for a button whose pictures
  // left it without a size: its label waits for the button's size.
  bool AwaitsCaptionSize() const { return mAwaitsCaptionSize; }

 private:
  void SetMouseState(EMouseState state) { mState = (mState & ~0x70u) | ((static_cast<uint32_t>(state) & 0x7) << 4); }
  // Below the window manager's screen.
  bool IsInTree() const;
  // Plays a sound once when the button is active.
  void PlayOnce(const std::shared_ptr<TSound>& sound);
  // The size of a button without pictures, from its label's text.
  void SizeToCaption();

  uint32_t mState = 0;
  Action* mCommand = nullptr;
  std::shared_ptr<TSound> mSounds[3];
  std::vector<TColor32> mMask;
  int32_t mMaskWidth = 0;
  int32_t mMaskHeight = 0;
  std::unique_ptr<TButtonTouchHandler> mTouchHandler;
  bool mAwaitsCaptionSize = false;
};

// The radio group walk of TButton::SetOn: pass 0 finds the group start (the
// last child with flag 0x8 up to the button), pass 1 switches off the other
// buttons of the group.
class TRadioButtonSpider : public TWindowSpider {
 public:
  explicit TRadioButtonSpider(TButton* button) : mButton(button) {}
  bool Process(TWindow* window) override;
  int32_t mPass = 0;
  bool mFound = false;
  TWindow* mGroupStart = nullptr;
  TButton* mButton;
};

}  // namespace CV52
