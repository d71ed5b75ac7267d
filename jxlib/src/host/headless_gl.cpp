/*
 * Runs OpenGL ES 1.1 through EGL with no window system, drawing into a pbuffer and copying the
 * picture back to memory. Create works on local handles and fills the members only once every step
 * has succeeded, so a set mContext means that the display and surface are there too. Present and
 * ReadPixels refuse to work unless this object's context is current, so MakeCurrent has to come
 * first. The size check and the pixel reader act on whichever context is current, not on an
 * object.
 */
#include "host/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/str.h"

namespace CV52 {

namespace {

// Asks for the surfaceless platform by name where the EGL offers it, and otherwise through the
// environment. The answer can be EGL_NO_DISPLAY, which Create checks for.
EGLDisplay OpenSurfacelessDisplay() {
  // The platform is chosen for this display only, so a window system's EGL
  // display in the same process (the desktop back end's) is not disturbed.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // An EGL without client extensions answers this query with null, so the pointer is tested before
  // the search.
  if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  // An EGL without the platform extension reads the platform from the
  // environment.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  // The variable has to be in place before this call. It was set without overwriting, so an
  // EGL_PLATFORM already in the environment wins.
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

THeadlessGL::~THeadlessGL() { Destroy(); }

bool THeadlessGL::Create(int width, int height) {
  // Whatever an earlier Create made is released first, so a failure below leaves the object empty,
  // not holding the old surface.
  Destroy();
  if (width <= 0 || height <= 0) {
    jxWriteDbg(str::getFormatted("Headless GL: refused drawable size %d x %d", width, height));
    return false;
  }
  EGLDisplay display = OpenSurfacelessDisplay();
  EGLint major = 0, minor = 0;
  // Initialising a display that is already initialised is harmless in EGL, so several objects can
  // share this one.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    jxWriteDbg(str::getFormatted("Headless GL: no surfaceless EGL display (EGL error 0x%x)", eglGetError()));
    return false;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_DEPTH_SIZE, 16, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // The call can succeed and still match nothing, hence the separate test of the count. The colour
  // and depth sizes asked for are minimums.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    jxWriteDbg("Headless GL: no RGBA8 pbuffer configuration with a 16-bit depth buffer for OpenGL ES 1.1");
    return false;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (surface == EGL_NO_SURFACE) {
    jxWriteDbg(str::getFormatted("Headless GL: pbuffer of %d x %d refused (EGL error 0x%x)", width, height,
                                 eglGetError()));
    return false;
  }
  // eglCreateContext makes a context for the API bound in the calling thread, so OpenGL ES is
  // bound first in case the thread was left on another one.
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    jxWriteDbg(str::getFormatted("Headless GL: no OpenGL ES 1.1 context (EGL error 0x%x)", eglGetError()));
    eglDestroySurface(display, surface);
    return false;
  }
  // The GL's own limits are known only with the context current; whatever
  // was current before is put back.
  const EGLDisplay previousDisplay = eglGetCurrentDisplay();
  // Read before eglMakeCurrent below replaces them; afterwards there would be nothing to restore
  // from.
  const EGLContext previousContext = eglGetCurrentContext();
  const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
  bool fits = false;
  if (eglMakeCurrent(display, surface, surface, context)) {
    fits = jxSurfaceFitsCurrentGL(width, height, "Headless GL");
    // With no earlier context to return to, the new one is simply released. Either way Create does
    // not leave its context current, so the caller still has to call MakeCurrent before drawing.
    if (previousContext != EGL_NO_CONTEXT)
      eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  } else {
    jxWriteDbg(str::getFormatted("Headless GL: eglMakeCurrent failed (EGL error 0x%x)", eglGetError()));
  }
  // Covers both a size the GL cannot draw and a failed eglMakeCurrent; each has already written
  // its log line.
  if (!fits) {
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    return false;
  }
  mDisplay = display;
  mSurface = surface;
  mContext = context;
  mWidth = width;
  mHeight = height;
  return true;
}

// Takes the smaller limit on each axis. With a largest viewport of 16384 x 16384 and a largest
// render buffer of 8192, a surface of 9000 x 600 is refused for its width. A context must be
// current.
bool jxSurfaceFitsCurrentGL(int width, int height, const char* who) {
  // Starts at zero so that a query that writes nothing ends in the "no drawable size" refusal
  // below and not in a comparison with stray values.
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  GLint limitWidth = viewport[0];
  GLint limitHeight = viewport[1];
  // The engine draws through frame-buffer objects where the GL has them:
  // their render buffers bound the size too.
  GLint renderbuffer = 0;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions && std::strstr(extensions, "GL_OES_framebuffer_object")) {
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &renderbuffer);
    // A render buffer limit of 0 counts as no answer, and the viewport limits stand alone.
    if (renderbuffer > 0) {
      limitWidth = std::min(limitWidth, renderbuffer);
      limitHeight = std::min(limitHeight, renderbuffer);
    }
  }
  if (limitWidth <= 0 || limitHeight <= 0) {
    jxWriteDbg(str::getFormatted("%s: the GL reports no drawable size (largest viewport %d x %d)", who, viewport[0],
                                 viewport[1]));
    return false;
  }
  if (width >= 1 && height >= 1 && width <= limitWidth && height <= limitHeight) return true;
  jxWriteDbg(str::getFormatted(
      "%s: a surface of %d x %d pixels is outside what this GL can draw (1 x 1 to %d x %d: largest viewport %d x %d, "
      "render buffer %d); choose a smaller JX_DEVICE_WIDTH, JX_DEVICE_HEIGHT or JX_DEVICE_SCALE",
      who, width, height, limitWidth, limitHeight, viewport[0], viewport[1], renderbuffer));
  return false;
}

// Can be called repeatedly: without a context there is nothing to release, and the handles are
// cleared at the end.
void THeadlessGL::Destroy() {
  if (!mContext) return;
  // EGL puts off destroying a context or surface that is still current, so they are released from
  // this thread first.
  if (IsCurrent()) ClearCurrent();
  eglDestroyContext(mDisplay, mContext);
  eglDestroySurface(mDisplay, mSurface);
  // The display stays initialised: it is shared by every surfaceless user in
  // the process, and terminating it would pull their contexts away.
  mContext = mSurface = nullptr;
  mDisplay = nullptr;
  mWidth = mHeight = 0;
}

bool THeadlessGL::MakeCurrent() {
  if (!mContext) return false;
  if (!eglMakeCurrent(mDisplay, mSurface, mSurface, mContext)) {
    jxWriteDbg(str::getFormatted("Headless GL: eglMakeCurrent failed (EGL error 0x%x)", eglGetError()));
    return false;
  }
  return true;
}

// Releases whichever context the thread has current, not just this object's, which is why Destroy
// asks IsCurrent before calling it.
void THeadlessGL::ClearCurrent() {
  if (mDisplay) eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The test of mContext matters: EGL_NO_CONTEXT is null, so without it an object with no context
// would count as current whenever nothing is.
bool THeadlessGL::IsCurrent() const { return mContext && eglGetCurrentContext() == mContext; }

bool THeadlessGL::IsAnyCurrent() const { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

bool THeadlessGL::Present() {
  if (!IsCurrent()) return false;
  // Waits until the GL has carried out all queued drawing, so the picture is complete when Present
  // returns.
  glFinish();
  return true;
}

bool THeadlessGL::ReadPixels(std::vector<uint8_t>* rgba) {
  if (!IsCurrent()) return false;
  return jxReadCurrentPixels(mWidth, mHeight, rgba);
}

// EGL may return a non-null pointer even for a function the GL does not support, so callers should
// check the extension list as well.
void* THeadlessGL::GetProcAddress(const char* name) const {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool jxReadCurrentPixels(int width, int height, std::vector<uint8_t>* rgba) {
  if (!rgba || width <= 0 || height <= 0) return false;
  // Widened before multiplying, so the byte count is not worked out in int. A surface of 1136 x
  // 640 has rows of 4544 bytes, 2908160 in all.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
  // Errors left by earlier calls are not this read's.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // Packs the rows with no padding, as the buffer size assumes; an alignment of 8 left by other
  // code would stretch a 3-pixel row from 12 bytes to 16 and overrun the buffer. The setting stays
  // in the context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    jxWriteDbg(str::getFormatted("Reading back %d x %d pixels failed (GL error 0x%x)", width, height, error));
    return false;
  }
  // The caller's vector is first touched here, so a failed read leaves its contents alone. In the
  // copy below, for a height of 3, image row 0 comes from GL row 2 and row 2 from GL row 0.
  rgba->resize(bottomUp.size());
  // GL's rows run bottom-up; images run top-down.
  for (int y = 0; y < height; ++y)
    std::memcpy(rgba->data() + row * static_cast<size_t>(y), bottomUp.data() + row * static_cast<size_t>(height - 1 - y), row);
  return true;
}

}  // namespace CV52
