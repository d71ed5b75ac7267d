/*
 * Switches drawing between a texture and the screen through one frame buffer object.
 * SetRenderTarget does the switching: Attach binds the object and checks it with the texture in
 * place, BindScreen goes back to the screen's frame buffer, and mBound and mTarget record the
 * outcome. Callers can compare GetTarget with what they asked for, since a refused or failed
 * request leaves a different target.
 */
#include "core/render/gles/framebuffer.h"

#include "base/debug.h"
#include "core/platformservices.h"
#include "core/render/glapi.h"
#include "core/render/gles/glestexturedata.h"
#include "core/services.h"
#include "base/str.h"
#include "host/thread.h"

namespace CV52 {

namespace {

str NameOf(const TGLESTextureData* target) {
  const str name = target->GetLoadName();
  return name.empty() ? str("<unnamed>") : name;
}

}  // namespace

// The creating thread's id is kept because BindScreen later chooses the screen's frame buffer by
// it, whichever thread calls.
TFrameBuffer::TFrameBuffer() : mThreadId(jxThreadId()) { jxGl().GenFramebuffersOES(1, &mName); }

TFrameBuffer::~TFrameBuffer() {
  if (mName != 0) jxGl().DeleteFramebuffersOES(1, &mName);
}

// The object stays bound even on failure, so the caller must attach something else or bind the
// screen.
bool TFrameBuffer::Attach(TGLESTextureData* target, uint32_t* status) {
  const TGlApi& gl = jxGl();
  gl.BindFramebufferOES(GL_FRAMEBUFFER_OES, mName);
  gl.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, target->GetGlTexture(), 0);
  *status = gl.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
  return *status == GL_FRAMEBUFFER_COMPLETE_OES;
}

bool TFrameBuffer::BindScreen() {
  const TGlApi& gl = jxGl();
  // Only the main thread draws to the view; other threads' contexts render
  // to their own window-system frame buffer.
  const uint32_t view = mThreadId == 0 ? TEngineServices::Get().GetPlatformServices().GetViewFramebuffer() : 0;
  gl.BindFramebufferOES(GL_FRAMEBUFFER_OES, view);
  // Frame buffer 0 belongs to the window system, so its completeness is not checked here.
  if (view == 0) return true;
  const GLenum status = gl.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
  if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
    jxWriteDbg(str::getFormatted("Failed to connect display framebuffer: 0x%08x", static_cast<uint32_t>(status)));
    return false;
  }
  return true;
}

void TFrameBuffer::SetRenderTarget(TGLESTextureData* target) {
  const TGlApi& gl = jxGl();
  if (target) {
    if (target->IsSlow()) {
      jxWriteDbg(str::getFormatted(
          "ERROR: Attempt to set slow texture (%s) as render target.  Only HW textures can be render targets.  "
          "Ignoring request.",
          target->GetLoadName()));
      return;
    }
    // Taken before mTarget is overwritten, since it is the fallback if the new texture cannot be
    // attached.
    TGLESTextureData* previous = mBound ? mTarget : nullptr;
    mTarget = target;
    uint32_t status = 0;
    if (Attach(target, &status)) {
      mBound = true;
      return;
    }
    jxWriteDbg(str::getFormatted("Failed to connect texture (%s) to frame buffer", NameOf(target)));
    // Drawing must not vanish into an incomplete frame buffer: go back to
    // whatever was the target before.
    if (previous && previous != target && Attach(previous, &status)) {
      mTarget = previous;
      mBound = true;
      return;
    }
    // Attach left the object bound, so this removes the failed texture from it before the screen
    // is bound.
    gl.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    mTarget = nullptr;
    mBound = false;
    BindScreen();
    return;
  }

  mTarget = nullptr;
  // With no texture bound there is nothing to undo, so repeated requests for the screen cost no GL
  // calls. The detach comes before BindScreen because it acts on whichever frame buffer is bound.
  if (mBound) {
    gl.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    if (!BindScreen()) return;
  }
  mBound = false;
}

}  // namespace CV52
