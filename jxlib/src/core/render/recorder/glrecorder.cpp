/*
 * Stands between engine code and GL: a table of replacement functions counts each call, sorts it
 * into state, bind, query or other tallies, and notes state and bind calls that would change
 * nothing. To judge that, each state function compares its arguments with a stored picture of the
 * context, updates the picture, and then, in forwarding mode, passes the call to the real API. In
 * the other mode no GL is touched and queries are answered from the picture or from fixed values.
 * The functions are plain C callbacks, so they find the current recorder through one file-wide
 * pointer. The constructor fills the picture before it installs the table, and the destructor puts
 * the earlier table and recorder back, so recorders must nest.
 */
#include "core/render/recorder/glrecorder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "base/math.h"
#include "core/render/gles/glstatecache.h"

namespace CV52 {

// Holds the tallies and logs first, then the picture of the context. The starting values of the
// picture are mostly GL's own initial state, so that a recorder without a context can already tell
// that, say, an opening FrontFace(GL_CCW) is redundant.
struct TGlRecorder::TImpl {
  EMode mMode = kForward;
  const TGlApi* mReal = nullptr;
  TCounts mCounts;
  // One slot for each function, indexed by the enum's value; kCount must therefore stay last in
  // EGlFunc.
  uint64_t mPerFunc[static_cast<int>(EGlFunc::kCount)] = {};
  std::vector<std::string> mRedundantLog;
  bool mLogCalls = false;
  std::vector<EGlFunc> mCallLog;

  // The recorder's picture of the context.
  std::map<GLenum, bool> mCaps;
  GLenum mBlendSrc = GL_ONE, mBlendDst = GL_ZERO;
  std::array<GLboolean, 4> mColorMask = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLboolean mDepthMask = GL_TRUE;
  GLenum mAlphaFunc = GL_ALWAYS;
  GLfloat mAlphaRef = 0.0f;
  GLenum mFrontFace = GL_CCW;
  GLenum mShadeModel = GL_SMOOTH;
  // Kept as bytes because Color4ub is the one colour setter in the table, so comparison is exact
  // and needs no tolerance.
  std::array<GLubyte, 4> mColor = {255, 255, 255, 255};
  std::array<GLfloat, 4> mClearColor = {0, 0, 0, 0};
  std::map<GLenum, GLint> mPixelStore = {{GL_UNPACK_ALIGNMENT, 4}, {GL_PACK_ALIGNMENT, 4}};
  GLenum mMatrixMode = GL_MODELVIEW;
  // Each stack must hold at least one matrix at all times, because the matrix functions call
  // back() without a check.
  std::vector<TMat4> mStacks[3];  // model-view, projection, texture
  std::array<GLint, 4> mViewport = {0, 0, 0, 0};
  std::array<GLint, 4> mScissor = {0, 0, 0, 0};
  GLuint mTexture = 0;
  GLuint mArrayBuffer = 0;
  GLuint mElementBuffer = 0;
  GLuint mFramebuffer = 0;
  // Keyed by texture name first, since filters and wrap modes belong to the texture object and not
  // to the binding. Entries appear when a parameter is first read or set.
  std::map<GLuint, std::map<GLenum, GLint>> mTexParams;
  std::map<GLuint, GLuint> mAttachments;  // frame buffer -> colour texture
  // Keyed by (light, parameter). A pair with no entry has an unknown value, so the first call that
  // sets it is not counted as redundant.
  std::map<std::pair<GLenum, GLenum>, std::array<GLfloat, 4>> mLightParams;
  std::map<std::pair<GLenum, GLenum>, std::array<GLfloat, 4>> mMaterialParams;
  std::map<GLenum, std::array<GLfloat, 4>> mLightModel;
  // Next name to hand out when there is no driver to ask. It starts at 1 because GL keeps 0 for
  // "nothing bound".
  GLuint mNextName = 1;
};

namespace {

// The recorder that the table functions write to, null while none exists. Nothing here takes a
// lock, so GL calls and the creation or destruction of recorders must not overlap between threads.
TGlRecorder::TImpl* sRec = nullptr;

// Bounds the memory of the text log in a long run; the redundant counter goes on past it.
constexpr size_t kRedundantLogLimit = 64;

inline const TGlApi& Real() { return *sRec->mReal; }
inline bool Forward() { return sRec->mMode == TGlRecorder::kForward; }

// Every table function reaches this once, directly or through the three helpers below, so mCalls
// equals the sum of the per-function slots. Calls the recorder makes itself go straight to Real()
// and are not counted.
inline void Count(EGlFunc f) {
  ++sRec->mCounts.mCalls;
  ++sRec->mPerFunc[static_cast<int>(f)];
  if (sRec->mLogCalls) sRec->mCallLog.push_back(f);
}

// Counts first and logs second, so the number stays exact when the log is full: after 100
// redundant calls the counter reads 100 and the log holds the first 64. The two numbers are
// whatever arguments tell most about the call, printed in hex; GL_BLEND alone gives (0x0BE2,
// 0x0000).
void Redundant(EGlFunc f, unsigned a = 0, unsigned b = 0) {
  ++sRec->mCounts.mRedundant;
  if (sRec->mRedundantLog.size() >= kRedundantLogLimit) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s(0x%04X, 0x%04X)", jxGlFuncName(f), a, b);
  sRec->mRedundantLog.emplace_back(line);
}

// The caller must work out `redundant` from the picture before it stores the new value; afterwards
// old and new would be equal and every call would look redundant.
inline void StateCall(EGlFunc f, bool redundant, unsigned a = 0, unsigned b = 0) {
  Count(f);
  ++sRec->mCounts.mStateCalls;
  if (redundant) Redundant(f, a, b);
}

// Binds have their own tally and do not raise mStateCalls, though a repeated bind still adds to
// the shared redundant count.
inline void BindCall(EGlFunc f, bool redundant, unsigned a = 0, unsigned b = 0) {
  Count(f);
  ++sRec->mCounts.mBinds;
  if (redundant) Redundant(f, a, b);
}

inline void Query(EGlFunc f) {
  Count(f);
  ++sRec->mCounts.mQueries;
}

// GL's initial state for a capability or client array.
bool InitialCap(GLenum cap) { return cap == GL_DITHER || cap == GL_MULTISAMPLE; }

// Answers from the picture, and on a first sight of `cap` asks the driver, or takes GL's initial
// state without one, and remembers the result. ReadContext loads only a fixed list, so this lets a
// capability outside that list be judged from its first call.
bool CapValue(GLenum cap) {
  auto it = sRec->mCaps.find(cap);
  if (it != sRec->mCaps.end()) return it->second;
  const bool v = Forward() ? Real().IsEnabled(cap) != GL_FALSE : InitialCap(cap);
  sRec->mCaps[cap] = v;
  return v;
}

// Modes other than projection and texture share slot 0 with model-view. MatrixQuery makes the same
// choice, and the two must agree, or ResyncTop would copy one matrix into another's stack.
int StackIndex(GLenum mode) {
  switch (mode) {
    case GL_PROJECTION: return 1;
    case GL_TEXTURE: return 2;
    default: return 0;
  }
}

GLenum MatrixQuery(GLenum mode) {
  switch (mode) {
    case GL_PROJECTION: return GL_PROJECTION_MATRIX;
    case GL_TEXTURE: return GL_TEXTURE_MATRIX;
    default: return GL_MODELVIEW_MATRIX;
  }
}

// The reference is good only until the stack grows: a push may move the vector's storage, so don't
// keep a reference to an element across one.
std::vector<TMat4>& CurrentStack() { return sRec->mStacks[StackIndex(sRec->mMatrixMode)]; }

// After a matrix operation a forwarding recorder takes GL's own result, so
// its picture never drifts from the driver's arithmetic.
void ResyncTop() {
  // The recorder's mMatrixMode picks both the matrix to read and the place to store it, so it has
  // to match the driver's mode; RecMatrixMode sets the two together.
  if (!Forward()) return;
  Real().GetFloatv(MatrixQuery(sRec->mMatrixMode), &CurrentStack().back().m[0][0]);
}

// --- capabilities --------------------------------------------------------

void GL_APIENTRY RecEnable(GLenum cap) {
  // Must run before the call is forwarded: for an unknown capability CapValue asks the driver,
  // which after Enable would answer true and make a real change look redundant. The same holds for
  // the next three functions.
  const bool was = CapValue(cap);
  StateCall(EGlFunc::Enable, was, cap);
  sRec->mCaps[cap] = true;
  if (Forward()) Real().Enable(cap);
}
void GL_APIENTRY RecDisable(GLenum cap) {
  const bool was = CapValue(cap);
  StateCall(EGlFunc::Disable, !was, cap);
  sRec->mCaps[cap] = false;
  if (Forward()) Real().Disable(cap);
}
// Client arrays share the mCaps map with server capabilities. Their enum values do not collide,
// and IsEnabled accepts both kinds, so CapValue serves them alike.
void GL_APIENTRY RecEnableClientState(GLenum a) {
  const bool was = CapValue(a);
  StateCall(EGlFunc::EnableClientState, was, a);
  sRec->mCaps[a] = true;
  if (Forward()) Real().EnableClientState(a);
}
void GL_APIENTRY RecDisableClientState(GLenum a) {
  const bool was = CapValue(a);
  StateCall(EGlFunc::DisableClientState, !was, a);
  sRec->mCaps[a] = false;
  if (Forward()) Real().DisableClientState(a);
}
GLboolean GL_APIENTRY RecIsEnabled(GLenum cap) {
  Query(EGlFunc::IsEnabled);
  // The driver's answer goes to the caller without being stored, so a query never alters what
  // later calls are compared with.
  if (Forward()) return Real().IsEnabled(cap);
  return CapValue(cap) ? GL_TRUE : GL_FALSE;
}

// --- queries ---------------------------------------------------------------

void GL_APIENTRY RecGetBooleanv(GLenum pname, GLboolean* data) {
  Query(EGlFunc::GetBooleanv);
  if (Forward()) return Real().GetBooleanv(pname, data);
  switch (pname) {
    case GL_COLOR_WRITEMASK:
      // A colour mask query writes four booleans, where the other cases write one; the caller's
      // array must have room for them.
      std::memcpy(data, sRec->mColorMask.data(), 4);
      return;
    case GL_DEPTH_WRITEMASK: *data = sRec->mDepthMask; return;
    // Other names are taken for capabilities, because GL lets GetBooleanv read an enable flag.
    // CapValue then stores an entry for the name.
    default: *data = CapValue(pname) ? GL_TRUE : GL_FALSE; return;
  }
}

void GL_APIENTRY RecGetFloatv(GLenum pname, GLfloat* data) {
  Query(EGlFunc::GetFloatv);
  if (Forward()) return Real().GetFloatv(pname, data);
  switch (pname) {
    case GL_CURRENT_COLOR:
      // Converts the stored bytes back to GL's unit range: 255 gives 1.0 and 128 gives about
      // 0.502.
      for (int i = 0; i < 4; ++i) data[i] = static_cast<GLfloat>(sRec->mColor[i]) / 255.0f;
      return;
    case GL_COLOR_CLEAR_VALUE: std::memcpy(data, sRec->mClearColor.data(), sizeof(GLfloat) * 4); return;
    case GL_ALPHA_TEST_REF: *data = sRec->mAlphaRef; return;
    // Copies 64 bytes, sixteen floats, in the order LoadMatrixf received them, so a matrix that
    // was loaded reads back unchanged.
    case GL_MODELVIEW_MATRIX: std::memcpy(data, &sRec->mStacks[0].back().m[0][0], 64); return;
    case GL_PROJECTION_MATRIX: std::memcpy(data, &sRec->mStacks[1].back().m[0][0], 64); return;
    case GL_TEXTURE_MATRIX: std::memcpy(data, &sRec->mStacks[2].back().m[0][0], 64); return;
    default: *data = 0.0f; return;
  }
}

void GL_APIENTRY RecGetIntegerv(GLenum pname, GLint* data) {
  Query(EGlFunc::GetIntegerv);
  if (Forward()) return Real().GetIntegerv(pname, data);
  switch (pname) {
    case GL_VIEWPORT: std::memcpy(data, sRec->mViewport.data(), sizeof(GLint) * 4); return;
    case GL_SCISSOR_BOX: std::memcpy(data, sRec->mScissor.data(), sizeof(GLint) * 4); return;
    case GL_BLEND_SRC: *data = static_cast<GLint>(sRec->mBlendSrc); return;
    case GL_BLEND_DST: *data = static_cast<GLint>(sRec->mBlendDst); return;
    case GL_ARRAY_BUFFER_BINDING: *data = static_cast<GLint>(sRec->mArrayBuffer); return;
    case GL_ELEMENT_ARRAY_BUFFER_BINDING: *data = static_cast<GLint>(sRec->mElementBuffer); return;
    case GL_TEXTURE_BINDING_2D: *data = static_cast<GLint>(sRec->mTexture); return;
    case GL_FRAMEBUFFER_BINDING_OES: *data = static_cast<GLint>(sRec->mFramebuffer); return;
    // A fixed answer for running without a driver; code that sizes textures by this limit sees
    // 2048 there.
    case GL_MAX_TEXTURE_SIZE: *data = 2048; return;
    case GL_FRONT_FACE: *data = static_cast<GLint>(sRec->mFrontFace); return;
    case GL_SHADE_MODEL: *data = static_cast<GLint>(sRec->mShadeModel); return;
    case GL_MATRIX_MODE: *data = static_cast<GLint>(sRec->mMatrixMode); return;
    case GL_ALPHA_TEST_FUNC: *data = static_cast<GLint>(sRec->mAlphaFunc); return;
    case GL_UNPACK_ALIGNMENT:
    // Both names were put in the map at construction, so the lookup finds a value and does not
    // create a 0.
    case GL_PACK_ALIGNMENT: *data = sRec->mPixelStore[pname]; return;
    default: *data = 0; return;
  }
}

const GLubyte* GL_APIENTRY RecGetString(GLenum name) {
  Query(EGlFunc::GetString);
  if (Forward()) return Real().GetString(name);
  // Static storage is needed because the caller keeps a bare pointer. The list decides which
  // optional paths extension checks take when there is no context, so removing a name turns that
  // path off there.
  static const char kExtensions[] =
      "GL_OES_framebuffer_object GL_OES_texture_mirrored_repeat GL_EXT_texture_format_BGRA8888 "
      "GL_EXT_read_format_bgra";
  static const char kVersion[] = "OpenGL ES-CM 1.1 (recorder without context)";
  switch (name) {
    case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>(kExtensions);
    case GL_VERSION: return reinterpret_cast<const GLubyte*>(kVersion);
    default: return reinterpret_cast<const GLubyte*>("recorder");
  }
}

GLenum GL_APIENTRY RecGetError() {
  Query(EGlFunc::GetError);
  return Forward() ? Real().GetError() : static_cast<GLenum>(GL_NO_ERROR);
}

// GL's initial values for a new texture. The minifying filter starts with mipmaps, so setting it
// to GL_LINEAR on a fresh texture is a real change, while setting the magnifying filter to
// GL_LINEAR is redundant.
GLint InitialTexParam(GLenum pname) {
  switch (pname) {
    case GL_TEXTURE_MIN_FILTER: return GL_NEAREST_MIPMAP_LINEAR;
    case GL_TEXTURE_MAG_FILTER: return GL_LINEAR;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: return GL_REPEAT;
    default: return 0;
  }
}

GLint TexParamValue(GLenum pname) {
  // Looks only at the bound texture, creating its entry if needed, so the binding must be up to
  // date before this is called.
  auto& params = sRec->mTexParams[sRec->mTexture];
  auto it = params.find(pname);
  if (it != params.end()) return it->second;
  // Starts from the initial value so that `v` is defined even if the driver writes nothing. The
  // driver is asked once for each texture and parameter; after that the map answers.
  GLint v = InitialTexParam(pname);
  if (Forward()) Real().GetTexParameteriv(GL_TEXTURE_2D, pname, &v);
  params[pname] = v;
  return v;
}

void GL_APIENTRY RecGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
  Query(EGlFunc::GetTexParameteriv);
  if (Forward()) return Real().GetTexParameteriv(target, pname, params);
  *params = TexParamValue(pname);
}

// --- fixed-function state ------------------------------------------------

void GL_APIENTRY RecBlendFunc(GLenum s, GLenum d) {
  // Redundant only when both factors match: after (GL_ONE, GL_ZERO), a call with (GL_ONE, GL_ONE)
  // is a change even though the source factor stays.
  StateCall(EGlFunc::BlendFunc, s == sRec->mBlendSrc && d == sRec->mBlendDst, s, d);
  sRec->mBlendSrc = s;
  sRec->mBlendDst = d;
  if (Forward()) Real().BlendFunc(s, d);
}
void GL_APIENTRY RecColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  const std::array<GLboolean, 4> v = {r, g, b, a};
  StateCall(EGlFunc::ColorMask, v == sRec->mColorMask, r, a);
  sRec->mColorMask = v;
  if (Forward()) Real().ColorMask(r, g, b, a);
}
void GL_APIENTRY RecDepthMask(GLboolean flag) {
  StateCall(EGlFunc::DepthMask, flag == sRec->mDepthMask, flag);
  sRec->mDepthMask = flag;
  if (Forward()) Real().DepthMask(flag);
}
void GL_APIENTRY RecAlphaFunc(GLenum func, GLclampf ref) {
  StateCall(EGlFunc::AlphaFunc, func == sRec->mAlphaFunc && ref == sRec->mAlphaRef, func);
  sRec->mAlphaFunc = func;
  sRec->mAlphaRef = ref;
  if (Forward()) Real().AlphaFunc(func, ref);
}
void GL_APIENTRY RecFrontFace(GLenum mode) {
  StateCall(EGlFunc::FrontFace, mode == sRec->mFrontFace, mode);
  sRec->mFrontFace = mode;
  if (Forward()) Real().FrontFace(mode);
}
void GL_APIENTRY RecShadeModel(GLenum mode) {
  StateCall(EGlFunc::ShadeModel, mode == sRec->mShadeModel, mode);
  sRec->mShadeModel = mode;
  if (Forward()) Real().ShadeModel(mode);
}
void GL_APIENTRY RecColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  const std::array<GLubyte, 4> v = {r, g, b, a};
  // Packs four bytes into the two log numbers: colour (255, 128, 0, 64) is logged as (0xFF80,
  // 0x0040).
  StateCall(EGlFunc::Color4ub, v == sRec->mColor, (r << 8) | g, (b << 8) | a);
  sRec->mColor = v;
  if (Forward()) Real().Color4ub(r, g, b, a);
}
void GL_APIENTRY RecClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  const std::array<GLfloat, 4> v = {r, g, b, a};
  StateCall(EGlFunc::ClearColor, v == sRec->mClearColor);
  sRec->mClearColor = v;
  if (Forward()) Real().ClearColor(r, g, b, a);
}
void GL_APIENTRY RecClear(GLbitfield mask) {
  // Counted apart from state calls and never redundant, since a clear does work each time.
  Count(EGlFunc::Clear);
  ++sRec->mCounts.mClears;
  if (Forward()) Real().Clear(mask);
}
void GL_APIENTRY RecPixelStorei(GLenum pname, GLint param) {
  auto it = sRec->mPixelStore.find(pname);
  // A name not in the map counts as a change. Alignment 4 is there from the start, so a first call
  // asking for 4 unpack bytes is redundant without a context.
  StateCall(EGlFunc::PixelStorei, it != sRec->mPixelStore.end() && it->second == param, pname,
            static_cast<unsigned>(param));
  sRec->mPixelStore[pname] = param;
  if (Forward()) Real().PixelStorei(pname, param);
}

// --- matrices --------------------------------------------------------------

void GL_APIENTRY RecMatrixMode(GLenum mode) {
  StateCall(EGlFunc::MatrixMode, mode == sRec->mMatrixMode, mode);
  sRec->mMatrixMode = mode;
  if (Forward()) Real().MatrixMode(mode);
}
void GL_APIENTRY RecLoadMatrixf(const GLfloat* m) {
  TMat4 v;
  std::memcpy(&v.m[0][0], m, 64);
  // Compares with the top of the current stack only; equal matrices deeper down do not matter. The
  // mode is logged so that the reader can tell which stack the load was for.
  StateCall(EGlFunc::LoadMatrixf, v == CurrentStack().back(), sRec->mMatrixMode);
  CurrentStack().back() = v;
  if (Forward()) {
    Real().LoadMatrixf(m);
    ResyncTop();
  }
}
void GL_APIENTRY RecLoadIdentity() {
  StateCall(EGlFunc::LoadIdentity, CurrentStack().back() == TMat4::IDENTITY, sRec->mMatrixMode);
  CurrentStack().back() = TMat4::IDENTITY;
  if (Forward()) {
    Real().LoadIdentity();
    ResyncTop();
  }
}
void GL_APIENTRY RecPushMatrix() {
  // Pushes and pops are reported as not redundant, because they change the stack depth even when
  // the top matrix stays the same.
  StateCall(EGlFunc::PushMatrix, false);
  std::vector<TMat4>& s = CurrentStack();
  // std::vector allows pushing a copy of its own element, even when it has to grow. No resync
  // follows, as the new top equals the old one in GL too.
  s.push_back(s.back());
  if (Forward()) Real().PushMatrix();
}
void GL_APIENTRY RecPopMatrix() {
  StateCall(EGlFunc::PopMatrix, false);
  std::vector<TMat4>& s = CurrentStack();
  // Keeps the last matrix, so that back() stays valid on an unbalanced pop. In forwarding mode the
  // picture may begin with one matrix while GL's stack is deeper; ResyncTop then fetches the
  // matrix that GL uncovered, which the recorder has never seen.
  if (s.size() > 1) s.pop_back();
  if (Forward()) {
    Real().PopMatrix();
    ResyncTop();
  }
}
void GL_APIENTRY RecOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) {
  StateCall(EGlFunc::Orthof, false);
  TMat4& top = CurrentStack().back();
  // GL writes this product with the new matrix on the right, for column vectors. TMat4 holds the
  // same sixteen floats read as rows, so here the new matrix goes on the left; swapping the
  // factors gives a different result unless they commute.
  top = TGlStateCache::OrthoMatrix(l, r, b, t, n, f) * top;
  if (Forward()) {
    Real().Orthof(l, r, b, t, n, f);
    ResyncTop();
  }
}
void GL_APIENTRY RecViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  const std::array<GLint, 4> v = {x, y, w, h};
  // The comparison uses all four numbers, but the log shows only the size.
  StateCall(EGlFunc::Viewport, v == sRec->mViewport, static_cast<unsigned>(w), static_cast<unsigned>(h));
  sRec->mViewport = v;
  if (Forward()) Real().Viewport(x, y, w, h);
}
void GL_APIENTRY RecScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  const std::array<GLint, 4> v = {x, y, w, h};
  StateCall(EGlFunc::Scissor, v == sRec->mScissor, static_cast<unsigned>(w), static_cast<unsigned>(h));
  sRec->mScissor = v;
  if (Forward()) Real().Scissor(x, y, w, h);
}

// --- streams and draws -----------------------------------------------------

void GL_APIENTRY RecVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  // Pointer calls have their own tally and no redundancy check; the same address may hold new
  // data, and the meaning of `p` depends on the bound array buffer.
  Count(EGlFunc::VertexPointer);
  ++sRec->mCounts.mPointerCalls;
  if (Forward()) Real().VertexPointer(size, type, stride, p);
}
void GL_APIENTRY RecTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  Count(EGlFunc::TexCoordPointer);
  ++sRec->mCounts.mPointerCalls;
  if (Forward()) Real().TexCoordPointer(size, type, stride, p);
}
void GL_APIENTRY RecColorPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  Count(EGlFunc::ColorPointer);
  ++sRec->mCounts.mPointerCalls;
  if (Forward()) Real().ColorPointer(size, type, stride, p);
}
void GL_APIENTRY RecNormalPointer(GLenum type, GLsizei stride, const void* p) {
  Count(EGlFunc::NormalPointer);
  ++sRec->mCounts.mPointerCalls;
  if (Forward()) Real().NormalPointer(type, stride, p);
}
void GL_APIENTRY RecDrawArrays(GLenum mode, GLint first, GLsizei count) {
  Count(EGlFunc::DrawArrays);
  ++sRec->mCounts.mDrawCalls;
  // A negative count is an error in GL and adds 0 here; cast unchecked, it would become a huge
  // unsigned number.
  sRec->mCounts.mVertices += static_cast<uint64_t>(count > 0 ? count : 0);
  if (Forward()) Real().DrawArrays(mode, first, count);
}
void GL_APIENTRY RecDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  Count(EGlFunc::DrawElements);
  ++sRec->mCounts.mDrawCalls;
  // Counts indices and not distinct vertices: a quad drawn as two triangles adds 6, though it has
  // four corners.
  sRec->mCounts.mVertices += static_cast<uint64_t>(count > 0 ? count : 0);
  if (Forward()) Real().DrawElements(mode, count, type, indices);
}

// --- buffers -----------------------------------------------------------------

void GL_APIENTRY RecBindBuffer(GLenum target, GLuint buffer) {
  // Picks the field by reference so that comparison and update use the same one. Any target but
  // the element array is taken as the array buffer.
  GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER ? sRec->mElementBuffer : sRec->mArrayBuffer;
  BindCall(EGlFunc::BindBuffer, bound == buffer, target, buffer);
  bound = buffer;
  if (Forward()) Real().BindBuffer(target, buffer);
}
void GenNames(GLsizei n, GLuint* names) {
  // Buffers, textures and frame buffers draw from one counter and names are not reused: two
  // textures get 1 and 2, and a buffer made next gets 3. A zero or negative `n` writes nothing.
  for (GLsizei i = 0; i < n; ++i) names[i] = sRec->mNextName++;
}
void GL_APIENTRY RecGenBuffers(GLsizei n, GLuint* buffers) {
  Count(EGlFunc::GenBuffers);
  if (Forward())
    Real().GenBuffers(n, buffers);
  else
    GenNames(n, buffers);
}
void GL_APIENTRY RecDeleteBuffers(GLsizei n, const GLuint* buffers) {
  Count(EGlFunc::DeleteBuffers);
  for (GLsizei i = 0; i < n; ++i) {
    // GL unbinds a buffer that is deleted while bound. Without this, binding 0 afterwards would be
    // taken for a change, and a new buffer given the old name would seem to be bound already.
    if (buffers[i] == sRec->mArrayBuffer) sRec->mArrayBuffer = 0;
    if (buffers[i] == sRec->mElementBuffer) sRec->mElementBuffer = 0;
  }
  if (Forward()) Real().DeleteBuffers(n, buffers);
}
void GL_APIENTRY RecBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  Count(EGlFunc::BufferData);
  if (Forward()) Real().BufferData(target, size, data, usage);
}
void GL_APIENTRY RecBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  Count(EGlFunc::BufferSubData);
  if (Forward()) Real().BufferSubData(target, offset, size, data);
}

// --- textures ------------------------------------------------------------

void GL_APIENTRY RecBindTexture(GLenum target, GLuint texture) {
  BindCall(EGlFunc::BindTexture, texture == sRec->mTexture, target, texture);
  sRec->mTexture = texture;
  if (Forward()) Real().BindTexture(target, texture);
}
void GL_APIENTRY RecGenTextures(GLsizei n, GLuint* textures) {
  Count(EGlFunc::GenTextures);
  if (Forward())
    Real().GenTextures(n, textures);
  else
    GenNames(n, textures);
}
void GL_APIENTRY RecDeleteTextures(GLsizei n, const GLuint* textures) {
  Count(EGlFunc::DeleteTextures);
  for (GLsizei i = 0; i < n; ++i) {
    // The driver may give the name to a new texture, which starts with initial parameters; stale
    // entries would make its first real settings look redundant.
    sRec->mTexParams.erase(textures[i]);
    if (textures[i] == sRec->mTexture) sRec->mTexture = 0;
  }
  if (Forward()) Real().DeleteTextures(n, textures);
}
void GL_APIENTRY RecTexParameteri(GLenum target, GLenum pname, GLint param) {
  // Read before the call is forwarded, as it may ask the driver for the old value.
  const GLint was = TexParamValue(pname);
  StateCall(EGlFunc::TexParameteri, was == param, pname, static_cast<unsigned>(param));
  sRec->mTexParams[sRec->mTexture][pname] = param;
  if (Forward()) Real().TexParameteri(target, pname, param);
}
void GL_APIENTRY RecTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei w, GLsizei h, GLint border,
                               GLenum format, GLenum type, const void* pixels) {
  Count(EGlFunc::TexImage2D);
  if (Forward()) Real().TexImage2D(target, level, internalformat, w, h, border, format, type, pixels);
}
void GL_APIENTRY RecCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei w, GLsizei h,
                                         GLint border, GLsizei size, const void* data) {
  Count(EGlFunc::CompressedTexImage2D);
  if (Forward()) Real().CompressedTexImage2D(target, level, internalformat, w, h, border, size, data);
}
void GL_APIENTRY RecTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                  GLenum type, const void* pixels) {
  Count(EGlFunc::TexSubImage2D);
  if (Forward()) Real().TexSubImage2D(target, level, x, y, w, h, format, type, pixels);
}
void GL_APIENTRY RecReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels) {
  Count(EGlFunc::ReadPixels);
  // Without a driver the pixels read as zeros, so callers get defined bytes. Four bytes are
  // written for each pixel, so 16 by 8 needs room for 512. The sides are widened to size_t before
  // they are multiplied, so the product is not formed in int.
  if (Forward()) return Real().ReadPixels(x, y, w, h, format, type, pixels);
  if (w > 0 && h > 0 && pixels) std::memset(pixels, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

// --- lighting --------------------------------------------------------------

template <class Map, class Key>
bool SetParams(Map& map, const Key& key, const GLfloat* v, int n) {
  // Pads to four floats with zeros so that parameters of any length share one value type and
  // compare whole. `n` must be at most 4, and `v` must hold that many floats.
  std::array<GLfloat, 4> value = {0, 0, 0, 0};
  std::memcpy(value.data(), v, sizeof(GLfloat) * static_cast<size_t>(n));
  auto it = map.find(key);
  // Settled before the map is written, since map[key] creates the entry. A missing key gives
  // false, and so does a value with a NaN, which is unequal to itself.
  const bool same = it != map.end() && it->second == value;
  map[key] = value;
  return same;
}

// Says how many floats may be read from the caller's array. It serves lights, materials and the
// light model alike; names not listed, such as attenuation or shininess, are scalars, and reading
// four floats for them could run past the caller's variable.
int LightParamCount(GLenum pname) {
  switch (pname) {
    case GL_SPOT_DIRECTION: return 3;
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT: return 4;
    default: return 1;
  }
}

void GL_APIENTRY RecLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  const bool same = SetParams(sRec->mLightParams, std::make_pair(light, pname), params, LightParamCount(pname));
  StateCall(EGlFunc::Lightfv, same, light, pname);
  if (Forward()) Real().Lightfv(light, pname, params);
}
void GL_APIENTRY RecLightf(GLenum light, GLenum pname, GLfloat param) {
  // A single value is stored as (param, 0, 0, 0), the same form Lightfv gives a scalar parameter,
  // so the two calls can recognise each other's values.
  const bool same = SetParams(sRec->mLightParams, std::make_pair(light, pname), &param, 1);
  StateCall(EGlFunc::Lightf, same, light, pname);
  if (Forward()) Real().Lightf(light, pname, param);
}
void GL_APIENTRY RecMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  const bool same =
      SetParams(sRec->mMaterialParams, std::make_pair(face, pname), params, LightParamCount(pname));
  StateCall(EGlFunc::Materialfv, same, face, pname);
  if (Forward()) Real().Materialfv(face, pname, params);
}
void GL_APIENTRY RecMaterialf(GLenum face, GLenum pname, GLfloat param) {
  const bool same = SetParams(sRec->mMaterialParams, std::make_pair(face, pname), &param, 1);
  StateCall(EGlFunc::Materialf, same, face, pname);
  if (Forward()) Real().Materialf(face, pname, param);
}
void GL_APIENTRY RecLightModelfv(GLenum pname, const GLfloat* params) {
  const bool same = SetParams(sRec->mLightModel, pname, params, LightParamCount(pname));
  StateCall(EGlFunc::LightModelfv, same, pname);
  if (Forward()) Real().LightModelfv(pname, params);
}

// --- frame buffer objects ------------------------------------------------

void GL_APIENTRY RecGenFramebuffers(GLsizei n, GLuint* framebuffers) {
  Count(EGlFunc::GenFramebuffersOES);
  if (Forward()) {
    Real().GenFramebuffersOES(n, framebuffers);
  } else {
    GenNames(n, framebuffers);
    // An entry of 0 marks a frame buffer made here with nothing attached yet, which the status
    // check reports as incomplete. A forwarding recorder needs no such mark, as the driver answers
    // that check.
    for (GLsizei i = 0; i < n; ++i) sRec->mAttachments[framebuffers[i]] = 0;
  }
}
void GL_APIENTRY RecDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  Count(EGlFunc::DeleteFramebuffersOES);
  for (GLsizei i = 0; i < n; ++i) {
    sRec->mAttachments.erase(framebuffers[i]);
    // Deleting the bound frame buffer brings back binding 0, as in GL.
    if (framebuffers[i] == sRec->mFramebuffer) sRec->mFramebuffer = 0;
  }
  if (Forward()) Real().DeleteFramebuffersOES(n, framebuffers);
}
void GL_APIENTRY RecBindFramebuffer(GLenum target, GLuint framebuffer) {
  BindCall(EGlFunc::BindFramebufferOES, framebuffer == sRec->mFramebuffer, target, framebuffer);
  sRec->mFramebuffer = framebuffer;
  if (Forward()) Real().BindFramebufferOES(target, framebuffer);
}
void GL_APIENTRY RecFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                         GLint level) {
  // The attachment belongs to the frame buffer bound now, so the bind has to come first.
  auto it = sRec->mAttachments.find(sRec->mFramebuffer);
  StateCall(EGlFunc::FramebufferTexture2DOES, it != sRec->mAttachments.end() && it->second == texture, texture);
  sRec->mAttachments[sRec->mFramebuffer] = texture;
  if (Forward()) Real().FramebufferTexture2DOES(target, attachment, textarget, texture, level);
}
GLenum GL_APIENTRY RecCheckFramebufferStatus(GLenum target) {
  Query(EGlFunc::CheckFramebufferStatusOES);
  if (Forward()) return Real().CheckFramebufferStatusOES(target);
  // Frame buffers made elsewhere (the window system's, a view's) count as
  // complete; one of ours is complete while a texture is attached.
  auto it = sRec->mAttachments.find(sRec->mFramebuffer);
  return it == sRec->mAttachments.end() || it->second != 0 ? GL_FRAMEBUFFER_COMPLETE_OES
                                                           : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES;
}

// One constant table serves all recorders, because the functions reach their data through sRec. A
// function added to TGlApi needs an entry here as well, or its calls are not recorded.
const TGlApi kRecorderTable = {
    .Enable = RecEnable,
    .Disable = RecDisable,
    .EnableClientState = RecEnableClientState,
    .DisableClientState = RecDisableClientState,
    .IsEnabled = RecIsEnabled,
    .GetBooleanv = RecGetBooleanv,
    .GetFloatv = RecGetFloatv,
    .GetIntegerv = RecGetIntegerv,
    .GetString = RecGetString,
    .GetError = RecGetError,
    .GetTexParameteriv = RecGetTexParameteriv,
    .BlendFunc = RecBlendFunc,
    .ColorMask = RecColorMask,
    .DepthMask = RecDepthMask,
    .AlphaFunc = RecAlphaFunc,
    .FrontFace = RecFrontFace,
    .ShadeModel = RecShadeModel,
    .Color4ub = RecColor4ub,
    .ClearColor = RecClearColor,
    .Clear = RecClear,
    .PixelStorei = RecPixelStorei,
    .MatrixMode = RecMatrixMode,
    .LoadMatrixf = RecLoadMatrixf,
    .LoadIdentity = RecLoadIdentity,
    .PushMatrix = RecPushMatrix,
    .PopMatrix = RecPopMatrix,
    .Orthof = RecOrthof,
    .Viewport = RecViewport,
    .Scissor = RecScissor,
    .VertexPointer = RecVertexPointer,
    .TexCoordPointer = RecTexCoordPointer,
    .ColorPointer = RecColorPointer,
    .NormalPointer = RecNormalPointer,
    .DrawArrays = RecDrawArrays,
    .DrawElements = RecDrawElements,
    .BindBuffer = RecBindBuffer,
    .GenBuffers = RecGenBuffers,
    .DeleteBuffers = RecDeleteBuffers,
    .BufferData = RecBufferData,
    .BufferSubData = RecBufferSubData,
    .BindTexture = RecBindTexture,
    .GenTextures = RecGenTextures,
    .DeleteTextures = RecDeleteTextures,
    .TexParameteri = RecTexParameteri,
    .TexImage2D = RecTexImage2D,
    .CompressedTexImage2D = RecCompressedTexImage2D,
    .TexSubImage2D = RecTexSubImage2D,
    .ReadPixels = RecReadPixels,
    .Lightfv = RecLightfv,
    .Lightf = RecLightf,
    .Materialfv = RecMaterialfv,
    .Materialf = RecMaterialf,
    .LightModelfv = RecLightModelfv,
    .GenFramebuffersOES = RecGenFramebuffers,
    .DeleteFramebuffersOES = RecDeleteFramebuffers,
    .BindFramebufferOES = RecBindFramebuffer,
    .FramebufferTexture2DOES = RecFramebufferTexture2D,
    .CheckFramebufferStatusOES = RecCheckFramebufferStatus,
};

// Reads the context's state into the recorder's picture.
void ReadContext(TGlRecorder::TImpl& r) {
  // Uses the recorder passed in and not Real(), since sRec is not yet set to it when the
  // constructor calls this.
  const TGlApi& gl = *r.mReal;
  static const GLenum kCaps[] = {
      GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_BLEND, GL_SCISSOR_TEST,
      GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE, GL_LIGHTING, GL_TEXTURE_2D, GL_DITHER, GL_MULTISAMPLE,
      GL_STENCIL_TEST, GL_FOG, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_RESCALE_NORMAL, GL_POLYGON_OFFSET_FILL,
      GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
  for (GLenum cap : kCaps) r.mCaps[cap] = gl.IsEnabled(cap) != GL_FALSE;
  GLint v = 0;
  gl.GetIntegerv(GL_BLEND_SRC, &v);
  r.mBlendSrc = static_cast<GLenum>(v);
  gl.GetIntegerv(GL_BLEND_DST, &v);
  r.mBlendDst = static_cast<GLenum>(v);
  gl.GetBooleanv(GL_COLOR_WRITEMASK, r.mColorMask.data());
  gl.GetBooleanv(GL_DEPTH_WRITEMASK, &r.mDepthMask);
  gl.GetIntegerv(GL_ALPHA_TEST_FUNC, &v);
  r.mAlphaFunc = static_cast<GLenum>(v);
  gl.GetFloatv(GL_ALPHA_TEST_REF, &r.mAlphaRef);
  gl.GetIntegerv(GL_FRONT_FACE, &v);
  r.mFrontFace = static_cast<GLenum>(v);
  gl.GetIntegerv(GL_SHADE_MODEL, &v);
  r.mShadeModel = static_cast<GLenum>(v);
  // Without a current context GL writes nothing: the defaults stand, and a
  // value out of range is held to it.
  GLfloat c[4] = {1, 1, 1, 1};
  gl.GetFloatv(GL_CURRENT_COLOR, c);
  for (int i = 0; i < 4; ++i) {
    const float unit = c[i] >= 0.0f ? (c[i] <= 1.0f ? c[i] : 1.0f) : 0.0f;  // NaN reads as 0
    // Adding 0.5 rounds to the nearest byte where the cast alone would cut down: 0.5 becomes
    // 127.5, then 128. A byte colour therefore survives the trip through GL's floats.
    r.mColor[i] = static_cast<GLubyte>(unit * 255.0f + 0.5f);
  }
  gl.GetFloatv(GL_COLOR_CLEAR_VALUE, r.mClearColor.data());
  gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &r.mPixelStore[GL_UNPACK_ALIGNMENT]);
  gl.GetIntegerv(GL_PACK_ALIGNMENT, &r.mPixelStore[GL_PACK_ALIGNMENT]);
  gl.GetIntegerv(GL_MATRIX_MODE, &v);
  r.mMatrixMode = static_cast<GLenum>(v);
  for (int i = 0; i < 3; ++i) {
    // Only the top matrix of each stack can be read from GL, so the picture starts one deep
    // whatever the real depth is.
    r.mStacks[i].assign(1, TMat4());
    gl.GetFloatv(i == 0 ? GL_MODELVIEW_MATRIX : i == 1 ? GL_PROJECTION_MATRIX : GL_TEXTURE_MATRIX,
                 &r.mStacks[i].back().m[0][0]);
  }
  gl.GetIntegerv(GL_VIEWPORT, r.mViewport.data());
  gl.GetIntegerv(GL_SCISSOR_BOX, r.mScissor.data());
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &v);
  r.mTexture = static_cast<GLuint>(v);
  gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
  r.mArrayBuffer = static_cast<GLuint>(v);
  gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &v);
  r.mElementBuffer = static_cast<GLuint>(v);
  // Clears the element buffer's name left in `v`; without frame buffer support the next query is
  // skipped, and that name would be stored as the bound frame buffer.
  v = 0;
  if (jxGlHasFramebufferObjects()) gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &v);
  r.mFramebuffer = static_cast<GLuint>(v);
}

}  // namespace

TGlRecorder::TGlRecorder(EMode mode, int width, int height) : mMode(mode), mImpl(new TImpl) {
  mImpl->mMode = mode;
  // Set before ReadContext, which calls through it. The real API is used even when another
  // recorder is active, so a nested one does not forward to the table it replaces.
  mImpl->mReal = &TGl::Real();
  if (mode == kForward) {
    ReadContext(*mImpl);
  } else {
    for (auto& stack : mImpl->mStacks) stack.assign(1, TMat4());
    // The size given to the constructor matters only here; a forwarding recorder reads viewport
    // and scissor from the context.
    mImpl->mViewport = {0, 0, width, height};
    mImpl->mScissor = {0, 0, width, height};
  }
  mPreviousImpl = sRec;
  // Comes before Install, so that no table function can run while sRec is null or still names the
  // outer recorder.
  sRec = mImpl.get();
  mPrevious = TGl::Install(&kRecorderTable);
}

// Undoes the constructor in reverse: the table goes first, so that this recorder's functions are
// no longer called once sRec has changed. Destroying an outer recorder before an inner one would
// leave the inner one's saved pointer dangling.
TGlRecorder::~TGlRecorder() {
  TGl::Install(mPrevious);
  sRec = mPreviousImpl;
}

// A live view and not a copy: the numbers go on rising with later calls, and the reference ends
// with the recorder.
const TGlRecorder::TCounts& TGlRecorder::Counts() const { return mImpl->mCounts; }

uint64_t TGlRecorder::Calls(EGlFunc f) const {
  const int i = static_cast<int>(f);
  // A value outside the enum, kCount included, gives 0 and does not read past the array.
  return i >= 0 && i < static_cast<int>(EGlFunc::kCount) ? mImpl->mPerFunc[i] : 0;
}

// Clears the tallies and logs but keeps the picture of the context, the next free name and the
// call log switch. A call after Reset that repeats earlier state is therefore still redundant,
// which lets a single frame be measured.
void TGlRecorder::Reset() {
  mImpl->mCounts = TCounts{};
  std::memset(mImpl->mPerFunc, 0, sizeof mImpl->mPerFunc);
  mImpl->mRedundantLog.clear();
  mImpl->mCallLog.clear();
}

// Affects later calls only; turning the log off keeps what it holds until Reset. While on, it
// grows by one entry for each call without a limit.
void TGlRecorder::SetCallLog(bool on) { mImpl->mLogCalls = on; }

// Returns a copy, so the caller can make more GL calls while walking through it.
std::vector<EGlFunc> TGlRecorder::CallLog() const { return mImpl->mCallLog; }

std::vector<std::string> TGlRecorder::RedundantLog() const { return mImpl->mRedundantLog; }

}  // namespace CV52
