// The OpenGL ES 1.1 entry points the engine calls, gathered in one table of
// function pointers: the GL back end (gles/: its state cache, frame buffer,
// texture storage), vertex buffers, and the shell's GL view and launch
// image. Every GL call outside the host goes through jxGl(), so a recorder
// (recorder/glrecorder.h) can stand between the engine and GL to count
// calls, or answer them without any GL context at all. This header and the
// GL back end's own are the only engine headers that include GL.
//
// The frame-buffer-object entry points are extensions: they are not exported
// by the GL library and must be looked up through the platform's context
// layer (the platform services' GL lookup, jxResolveGlExtensions). Until they
// are found they are stand-ins that do nothing (no names, status
// "unsupported").
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace CV52 {

// X(return type, name without the "gl" prefix, parameter list, argument list)
#define JX_GL_CORE_FUNCTIONS(X)                                                                      \
  X(void, Enable, (GLenum cap), (cap))                                                               \
  X(void, Disable, (GLenum cap), (cap))                                                              \
  X(void, EnableClientState, (GLenum array), (array))                                                \
  X(void, DisableClientState, (GLenum array), (array))                                               \
  X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                       \
  X(void, GetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                              \
  X(void, GetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                  \
  X(void, GetIntegerv, (GLenum pname, GLint * data), (pname, data))                                  \
  X(const GLubyte*, GetString, (GLenum name), (name))                                                \
  X(GLenum, GetError, (), ())                                                                        \
  X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params)) \
  X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                           \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))             \
  X(void, DepthMask, (GLboolean flag), (flag))                                                       \
  X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                       \
  X(void, FrontFace, (GLenum mode), (mode))                                                          \
  X(void, ShadeModel, (GLenum mode), (mode))                                                         \
  X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                      \
  X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                \
  X(void, Clear, (GLbitfield mask), (mask))                                                          \
  X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                  \
  X(void, MatrixMode, (GLenum mode), (mode))                                                         \
  X(void, LoadMatrixf, (const GLfloat* m), (m))                                                      \
  X(void, LoadIdentity, (), ())                                                                      \
  X(void, PushMatrix, (), ())                                                                        \
  X(void, PopMatrix, (), ())                                                                         \
  X(void, Orthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f)) \
  X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                          \
  X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                           \
  X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
  X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
  X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
  X(void, NormalPointer, (GLenum type, GLsizei stride, const void* p), (type, stride, p))            \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))               \
  X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),              \
    (mode, count, type, indices))                                                                    \
  X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                              \
  X(void, GenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                   \
  X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                           \
  X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),              \
    (target, size, data, usage))                                                                     \
  X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),        \
    (target, offset, size, data))                                                                    \
  X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                           \
  X(void, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                                \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                        \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))         \
  X(void, TexImage2D,                                                                                \
    (GLenum target, GLint level, GLint internalformat, GLsizei w, GLsizei h, GLint border,           \
     GLenum format, GLenum type, const void* pixels),                                                \
    (target, level, internalformat, w, h, border, format, type, pixels))                             \
  X(void, CompressedTexImage2D,                                                                      \
    (GLenum target, GLint level, GLenum internalformat, GLsizei w, GLsizei h, GLint border,          \
     GLsizei size, const void* data),                                                                \
    (target, level, internalformat, w, h, border, size, data))                                       \
  X(void, TexSubImage2D,                                                                             \
    (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, \
     const void* pixels),                                                                            \
    (target, level, x, y, w, h, format, type, pixels))                                               \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels), \
    (x, y, w, h, format, type, pixels))                                                              \
  X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))      \
  X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                \
  X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))     \
  X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))               \
  X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params))

#define JX_GL_OES_FUNCTIONS(X)                                                                       \
  X(void, GenFramebuffersOES, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                 \
  X(void, DeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))         \
  X(void, BindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer))            \
  X(void, FramebufferTexture2DOES,                                                                   \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),               \
    (target, attachment, textarget, texture, level))                                                 \
  X(GLenum, CheckFramebufferStatusOES, (GLenum target), (target))

#define JX_GL_ALL_FUNCTIONS(X) JX_GL_CORE_FUNCTIONS(X) JX_GL_OES_FUNCTIONS(X)

struct TGlApi {
#define JX_GL_MEMBER(ret, name, params, args) ret(GL_APIENTRY* name) params;
  JX_GL_ALL_FUNCTIONS(JX_GL_MEMBER)
#undef JX_GL_MEMBER
};

// One identifier per entry of the table, in table order (recorders count per
// function with it).
enum class EGlFunc : int {
#define JX_GL_ENUM(ret, name, params, args) name,
  JX_GL_ALL_FUNCTIONS(JX_GL_ENUM)
#undef JX_GL_ENUM
  kCount
};
// "glEnable" for EGlFunc::Enable.
const char* jxGlFuncName(EGlFunc f);

class TGl {
 public:
  // The table GL calls go through right now.
  static const TGlApi* sCurrent;

  // The table of the real GL library (extensions as looked up so far).
  static const TGlApi& Real();
  // Makes `table` the one in use (null: the real one). Answers the previous
  // table. Not for use while another thread draws.
  static const TGlApi* Install(const TGlApi* table);
};

inline const TGlApi& jxGl() { return *TGl::sCurrent; }

// Pixel rows read tightly packed while it lives (rows of 1- to 3-byte pixels
// need not fill 4 bytes); the alignment that was set comes back after.
class TGlTightUnpack {
 public:
  TGlTightUnpack() {
    mGl.GetIntegerv(GL_UNPACK_ALIGNMENT, &mPrevious);
    if (mPrevious != 1) mGl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~TGlTightUnpack() {
    if (mPrevious != 1 && mPrevious > 0) mGl.PixelStorei(GL_UNPACK_ALIGNMENT, mPrevious);
  }
  TGlTightUnpack(const TGlTightUnpack&) = delete;
  TGlTightUnpack& operator=(const TGlTightUnpack&) = delete;

 private:
  const TGlApi& mGl = jxGl();
  GLint mPrevious = 4;
};

// Resolves the frame-buffer-object entry points of the real table through
// the installed platform services' GL lookup (TPlatformServices::
// GetGlProcAddress); when it does not know all of them, they all become
// stand-ins. Whoever makes the GL context the lookup answers from calls it
// (the shell's GL view, a test's or a benchmark's headless surface).
void jxResolveGlExtensions();
// True when the frame-buffer-object entry points were found.
bool jxGlHasFramebufferObjects();

}  // namespace CV52
