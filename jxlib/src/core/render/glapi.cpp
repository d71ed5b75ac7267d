#include "core/render/glapi.h"

#include "core/platformservices.h"
#include "core/services.h"

namespace CV52 {

namespace {

// Stand-ins for the frame-buffer-object extension until the context layer's
// lookup finds it: no names, nothing bound, never complete, so
// every render-target request fails with its own log line.
void GL_APIENTRY NoGenFramebuffers(GLsizei n, GLuint* framebuffers) {
  // A zero name also tells TFrameBuffer's destructor that there is no object to delete.
  for (GLsizei i = 0; i < n; ++i) framebuffers[i] = 0;
}
void GL_APIENTRY NoDeleteFramebuffers(GLsizei, const GLuint*) {}
void GL_APIENTRY NoBindFramebuffer(GLenum, GLuint) {}
void GL_APIENTRY NoFramebufferTexture2D(GLenum, GLenum, GLenum, GLuint, GLint) {}
GLenum GL_APIENTRY NoCheckFramebufferStatus(GLenum) { return GL_FRAMEBUFFER_UNSUPPORTED_OES; }

TGlApi MakeRealTable() {
  TGlApi t{};
#define JX_GL_REAL(ret, name, params, args) t.name = &gl##name;
  JX_GL_CORE_FUNCTIONS(JX_GL_REAL)
#undef JX_GL_REAL
  t.GenFramebuffersOES = &NoGenFramebuffers;
  t.DeleteFramebuffersOES = &NoDeleteFramebuffers;
  t.BindFramebufferOES = &NoBindFramebuffer;
  t.FramebufferTexture2DOES = &NoFramebufferTexture2D;
  t.CheckFramebufferStatusOES = &NoCheckFramebufferStatus;
  return t;
}

TGlApi& RealTable() {
  // Built on first use, so it is ready when sCurrent takes its address during static
  // initialisation, and when the resolver later changes it.
  static TGlApi sTable = MakeRealTable();
  return sTable;
}

bool sHasFramebufferObjects = false;

// Indexed by EGlFunc, so it must expand the same list in the same order as that enum.
const char* const kNames[] = {
#define JX_GL_NAME(ret, name, params, args) "gl" #name,
    JX_GL_ALL_FUNCTIONS(JX_GL_NAME)
#undef JX_GL_NAME
};

}  // namespace

const TGlApi* TGl::sCurrent = &RealTable();

const TGlApi& TGl::Real() { return RealTable(); }

const TGlApi* TGl::Install(const TGlApi* table) {
  const TGlApi* previous = sCurrent;
  // Handing the returned pointer back to Install undoes the change, so replacements can be nested.
  sCurrent = table ? table : &RealTable();
  return previous;
}

const char* jxGlFuncName(EGlFunc f) {
  const int i = static_cast<int>(f);
  // kCount is not a function and has no name, so it gets "gl?" like any value out of range.
  return i >= 0 && i < static_cast<int>(EGlFunc::kCount) ? kNames[i] : "gl?";
}

void jxResolveGlExtensions() {
  TPlatformServices& services = TEngineServices::Get().GetPlatformServices();
  TGlApi& t = RealTable();
  const TGlApi fresh = MakeRealTable();
  t.GenFramebuffersOES = fresh.GenFramebuffersOES;
  t.DeleteFramebuffersOES = fresh.DeleteFramebuffersOES;
  t.BindFramebufferOES = fresh.BindFramebufferOES;
  t.FramebufferTexture2DOES = fresh.FramebufferTexture2DOES;
  t.CheckFramebufferStatusOES = fresh.CheckFramebufferStatusOES;
  sHasFramebufferObjects = false;
  // All five or none: a table mixing real entry points with stand-ins would
  // bind objects it can never complete.
  TGlApi found = t;
  bool all = true;
#define JX_GL_LOOKUP(ret, name, params, args)                        \
  if (void* p = services.GetGlProcAddress("gl" #name))               \
    found.name = reinterpret_cast<ret(GL_APIENTRY*) params>(p);      \
  else                                                               \
    all = false;
  JX_GL_OES_FUNCTIONS(JX_GL_LOOKUP)
#undef JX_GL_LOOKUP
  if (!all) return;
  t = found;
  sHasFramebufferObjects = true;
}

bool jxGlHasFramebufferObjects() { return sHasFramebufferObjects; }

}  // namespace CV52
