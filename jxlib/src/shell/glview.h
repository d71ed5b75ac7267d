// The GL view: owns the OpenGL ES 1.1 context the game draws with, the frame
// buffer it draws into, presents each frame (with the spinning activity
// indicator over it while one spins), lays itself out for the handheld
// display mode, and holds the hidden text field that stands for the
// on-screen keyboard.
//
// On this platform the drawable behind the view is the host's surface (the
// desktop window or the headless pbuffer), whose frame buffer is the window
// system's own: GL name 0, with its RGBA8 colour buffer and 16-bit depth
// buffer made by the host. So "creating" the frame buffer binds that one and
// reads its size, and the names reported are 0; which buffers the view
// counts as present follows the same rules as if it had made them.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "base/str.h"
#include "shell/geometry.h"

namespace CV52 {

class THostGLContext;

class TKeyboardController;

// The hidden text field behind the on-screen keyboard.
struct TKeyboardField {
  CV52::TRectF frame{1000, 1000, 100, 100};  // off the visible screen
  bool hidden = true;
  bool firstResponder = false;
  TKeyboardController* delegate = nullptr;
  int keyboardType = 1;            // ASCII
  int returnKeyType = 9;           // done
  int autocorrectionType = 1;      // off
  int autocapitalizationType = 0;  // none
  CV52::str text;
};

class TGLView {
 public:
  TGLView();
  // Releases the context (dealloc).
  ~TGLView();
  TGLView(const TGLView&) = delete;
  TGLView& operator=(const TGLView&) = delete;

  static int version() { return 1; }
  static TGLView* getInstance();

  // Makes the context and the drawable; false (the caller drops the view)
  // when no context can be made.
  bool initWithFrame(const CV52::TRectF& frame);
  void awakeFromNib();
  void layoutSubviews();
  void updateTransform();
  void drawView();
  bool createFramebuffer();
  void destroyFramebuffer();
  bool dimensionsHaveChanged(GLuint renderbuffer);
  bool shouldCreateDepthBuffer();
  CV52::THostGLContext* eaglContext() const { return mContext; }
  // Contexts made to share this one's objects are made from it.
  CV52::THostGLContext* eaglShareGroup() const { return mShareGroup; }
  GLuint getViewFramebuffer() const { return viewFramebuffer; }
  GLuint getViewRenderbuffer() const { return viewRenderbuffer; }
  GLuint getDepthRenderbuffer() const { return depthRenderbuffer; }
  CV52::TAffineTransform transform() const { return mTransform; }
  void setFrame(const CV52::TRectF& frame);

  // Layout on demand, as the platform does it.
  void setNeedsLayout() { mNeedsLayout = true; }
  void layoutIfNeeded();

  // The on-screen keyboard.
  void exposeKeyboard();
  void hideKeyboard();
  void setKeyboardText(const CV52::str& text);
  void setKeyboardType(int type);
  void setKeyboardAutoCapitalization(int type);
  TKeyboardField& keyboardField() { return mKeyboard; }

  // A point of the window (in points) in this view's own coordinates.
  CV52::TPointF locationInView(float windowX, float windowY) const;

  CV52::TRectF frame() const;
  CV52::TRectF bounds() const { return mBounds; }
  CV52::TPointF center() const { return mCenter; }
  float contentScaleFactor() const { return mContentScaleFactor; }
  int backingWidth() const { return mPrevBackingWidth; }
  int backingHeight() const { return mPrevBackingHeight; }
  bool hasFramebuffer() const { return mHasFramebuffer; }
  bool hasDepthBuffer() const { return mHasDepthBuffer; }
  // How often the frame buffer was made (layout tests watch it).
  int framebufferCreations() const { return mFramebufferCreations; }

  bool opaque = false;
  bool multipleTouchEnabled = false;

 private:
  void bindFramebuffer(GLuint name);
  void drawActivityIndicator();

  TKeyboardField mKeyboard;
  TKeyboardController* mKeyboardController = nullptr;
  CV52::THostGLContext* mContext = nullptr;
  CV52::THostGLContext* mShareGroup = nullptr;
  GLuint viewRenderbuffer = 0;
  GLuint viewFramebuffer = 0;
  GLuint depthRenderbuffer = 0;
  bool mHasFramebuffer = false;
  bool mHasColourbuffer = false;
  bool mHasDepthBuffer = false;
  float mPrevContentScaleFactor = -1.0f;
  int32_t mPrevBackingWidth = 0;
  int32_t mPrevBackingHeight = 0;
  CV52::TAffineTransform mTransform;
  CV52::TRectF mBounds;
  CV52::TPointF mCenter;
  float mContentScaleFactor = 1.0f;
  bool mNeedsLayout = true;
  int mFramebufferCreations = 0;
};

}  // namespace CV52
