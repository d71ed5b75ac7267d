// The renderer drawing N sprites of one texture page per frame, against a
// hand-written loop of raw GL calls.
//
//   Sprites/ours|ref/N          wall time per frame through Mesa (ref: raw
//                               GL, batched 199 quads per call as ours)
//   DrawCalls/ours|ref/N        GL draw calls per frame, counted by the
//                               recorder over Mesa (goal: equal to the
//                               batched raw loop)
//   DrawCallsVsPerSprite/...    the same against one raw call per sprite
//   Instructions/ours|ref/N     instructions per sprite under callgrind with
//                               the recording table (no GL driver): the
//                               renderer's own work against the raw loop
//                               filling the same vertices (goal: within 3x)
// The counted cases report their count as the "time" (manual time, 1 ns per
// unit) so the ratio table compares counts. Their counters add heap
// allocations per sprite and redundant state calls per frame (both goal 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/platformservices.h"
#include "core/render/drawcache.h"
#include "core/render/effect.h"
#include "core/render/glapi.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/renderer.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/silhouette.h"
#include "core/render/gles/glestexturedata.h"
#include "core/texture/surfacetexture.h"
#include "core/render/vertexset.h"
#include "host/headless_gl.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "100, 1,000 and 10,000 sprites of one texture page a frame through the renderer against a hand-written batched "
        "loop of raw GL calls: wall time, draw calls and instructions per sprite") &&
    jxbench::WhyMissed("Instructions",
                       "each sprite goes through the renderer's effect, state check and vertex conversion, where the "
                       "raw loop writes six vertices");

const bool kGoals = jxbench::Goal("DrawCalls", 1.0, "draw calls equal to a batched raw loop") &&
                    jxbench::Goal("Instructions", 3.0, "renderer's own instructions per sprite");

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kBatchQuads = 199;  // what one 28 KiB batch of 24-byte vertices holds

// A texture page of the benchmark's own: one GL texture behind the GL
// texture storage's interface.
class TPageData : public TGLESTextureData {
 public:
  TPageData() {
    const TGlApi& gl = jxGl();
    gl.GenTextures(1, &mName);
    TGlStateCache* cache = TGlStateCache::Get();
    cache->WantTexture(this);
    cache->SynchronizeCvAndGlStates();
    std::vector<uint8_t> px(64 * 64 * 4, 255);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    cache->WantTexture(nullptr);
    cache->SynchronizeCvAndGlStates();
    for (int i = 0; i < 4; ++i) mWanted[i] = mApplied[i] = kUnset;
  }
  ~TPageData() override {
    if (TGlStateCache* cache = TGlStateCache::Peek()) cache->ForgetTexture(this);
    jxGl().DeleteTextures(1, &mName);
  }
  void BindTexture() override { jxGl().BindTexture(GL_TEXTURE_2D, mName); }
  void UnbindTexture() override { jxGl().BindTexture(GL_TEXTURE_2D, 0); }
  void UpdateTextureSettings() override {
    static const GLenum kNames[4] = {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S,
                                     GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i)
      if (mWanted[i] != mApplied[i]) jxGl().TexParameteri(GL_TEXTURE_2D, kNames[i], mApplied[i] = mWanted[i]);
  }
  void SetFilteringMode(int32_t mode) override {
    if (mode == 0 || mode == 1) mWanted[0] = mWanted[1] = mode ? GL_LINEAR : GL_NEAREST;
  }
  void SetTextureMapMode(int32_t s, int32_t t) override {
    GLint v;
    if (GL::TextureWrapParameter(s, &v)) mWanted[2] = v;
    if (GL::TextureWrapParameter(t, &v)) mWanted[3] = v;
  }
  void FillRect(int, int, int, int, const TColor&) override {}
  uint32_t GetGlTexture() const override { return mName; }
  bool IsSlow() const override { return false; }
  str GetLoadName() const override { return str("page"); }
  GLuint Name() const { return mName; }

 private:
  static constexpr GLint kUnset = static_cast<GLint>(0xEEEEEEEEu);
  GLuint mName = 0;
  GLint mWanted[4];
  GLint mApplied[4];
};

class TPage : public TSurfaceTexture {
 public:
  TPage() { SetLoadState(kLoaded); }
  uint32_t GetWidth() override { return 64; }
  uint32_t GetHeight() override { return 64; }
  str GetName() override { return str("page"); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool GetUV(float*, bool*) override { return false; }
  TGLESTextureData* GetTextureData() override { return &mData; }
  GLuint Name() const { return mData.Name(); }

 private:
  TPageData mData;
};

// Sprite i of a frame: an 8 x 8 quad on a grid over the screen.
inline void SpriteRect(int i, float* x, float* y) {
  *x = static_cast<float>((i * 11) % (kWidth - 8));
  *y = static_cast<float>((i * 7) % (kHeight - 8));
}

const TVec2 kUV[2] = {TVec2(0, 0), TVec2(1, 1)};
const TColor kTint(1.0f, 1.0f, 1.0f, 1.0f);

// One frame through the renderer, as sprites draw themselves.
void OursFrame(TRenderer* r, const std::shared_ptr<TTexture>& page, int n) {
  r->BeginDraw();
  r->Begin2d();
  T2dEffect* fx = r->GetDefault2dEffect().get();
  for (int i = 0; i < n; ++i) {
    float x, y;
    SpriteRect(i, &x, &y);
    const TVec2 corners[4] = {TVec2(x, y), TVec2(x + 8, y), TVec2(x + 8, y + 8), TVec2(x, y + 8)};
    TTransformedLitVert v[4];
    CreateVertsFromRect(v, corners, kUV, 1.0f, kTint);
    fx->SetTexture(page);
    r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
  }
  r->End2d();
  r->EndDraw(true);
}

// The raw loop's vertex: position, RGBA bytes, texture coordinate.
struct TRawVertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

struct TRawState {
  std::vector<TRawVertex> batch = std::vector<TRawVertex>(kBatchQuads * 6);
  GLuint texture = 0;
};

// The state the raw loop draws with, set once: what the renderer's 2D pass
// establishes.
void RawSetUp(TRawState& s, GLuint texture) {
  const TGlApi& gl = jxGl();
  s.texture = texture;
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.Enable(GL_TEXTURE_2D);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  gl.Viewport(0, 0, kWidth, kHeight);
  gl.MatrixMode(GL_PROJECTION);
  TMat4 ortho;
  ortho.Orthogonal(0, kWidth, kHeight, 0, 0, 1);
  gl.LoadMatrixf(&ortho.m[0][0]);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
}

inline void RawFlush(TRawState& s, int quads) {
  const TGlApi& gl = jxGl();
  const uint8_t* base = reinterpret_cast<const uint8_t*>(s.batch.data());
  gl.VertexPointer(3, GL_FLOAT, sizeof(TRawVertex), base);
  gl.TexCoordPointer(2, GL_FLOAT, sizeof(TRawVertex), base + offsetof(TRawVertex, u));
  gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TRawVertex), base + offsetof(TRawVertex, rgba));
  gl.DrawArrays(GL_TRIANGLES, 0, quads * 6);
}

inline uint8_t Byte(float f) {
  const float v = f * 255.0f;
  return v > 0.0f ? (v >= 255.0f ? 255 : static_cast<uint8_t>(v)) : 0;
}

// One frame of the raw loop: the same quads, batched `perCall` at a time.
void RawFrame(TRawState& s, int n, int perCall) {
  jxGl().Clear(GL_DEPTH_BUFFER_BIT);
  int quads = 0;
  const uint8_t rgba[4] = {Byte(kTint.red), Byte(kTint.green), Byte(kTint.blue), Byte(1.0f)};
  for (int i = 0; i < n; ++i) {
    float x, y;
    SpriteRect(i, &x, &y);
    const float px[4] = {x, x + 8, x + 8, x};
    const float py[4] = {y, y, y + 8, y + 8};
    const float pu[4] = {kUV[0].x, kUV[1].x, kUV[1].x, kUV[0].x};
    const float pv[4] = {kUV[0].y, kUV[0].y, kUV[1].y, kUV[1].y};
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    TRawVertex* out = &s.batch[static_cast<size_t>(quads) * 6];
    for (int k = 0; k < 6; ++k) {
      const int c = kOrder[k];
      out[k] = TRawVertex{px[c], py[c], 0.1f, {rgba[0], rgba[1], rgba[2], rgba[3]}, pu[c], pv[c]};
    }
    if (++quads == perCall) {
      RawFlush(s, quads);
      quads = 0;
    }
  }
  if (quads) RawFlush(s, quads);
}

// --- environments ------------------------------------------------------------

// Platform services whose GL extension lookup is the headless surface's.
struct TSurfaceServices : TPlatformServices {
  explicit TSurfaceServices(THeadlessGL* surface) : mSurface(surface) {}
  void* GetGlProcAddress(const char* name) override { return mSurface->GetProcAddress(name); }
  THeadlessGL* mSurface;
};

// The host's headless surface, current, answering the GL code's extension
// lookup.
struct TGlEnv {
  THeadlessGL surface;
  TSurfaceServices services{&surface};
  std::unique_ptr<TPlatformServicesScope> scope;
  bool ok = false;

  TGlEnv() {
    if (!surface.Create(kWidth, kHeight) || !surface.MakeCurrent()) return;
    scope = std::make_unique<TPlatformServicesScope>(services);
    jxResolveGlExtensions();
    ok = true;
  }
  ~TGlEnv() {
    TRenderer::ShutDown();
    TGlStateCache::DestroyCurrent();
    scope.reset();
    jxResolveGlExtensions();
  }
};

TRenderer* SetUpRenderer() {
  TRenderer* r = TRenderer::GetInstance();
  r->SetOption(str("initcache"), str("1"));
  r->SetOption(str("width"), str("320"));
  r->SetOption(str("height"), str("480"));
  r->SetViewport(TRect(0, 0, kWidth, kHeight));
  r->PushClippingRectangle(TURect(0, 0, kWidth, kHeight));
  return r;
}

// --- wall time through Mesa ------------------------------------------------

void SpritesOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGlEnv env;
  if (!env.ok) return state.SkipWithError("no headless GL context");
  {
    TRenderer* r = SetUpRenderer();
    std::shared_ptr<TTexture> page = std::make_shared<TPage>();
    for (auto _ : state) {
      OursFrame(r, page, n);
      glFinish();
    }
    TRenderer::ShutDown();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void SpritesRef(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGlEnv env;
  if (!env.ok) return state.SkipWithError("no headless GL context");
  {
    TPage page;
    TRawState raw;
    RawSetUp(raw, page.Name());
    for (auto _ : state) {
      RawFrame(raw, n, kBatchQuads);
      glFinish();
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// --- counts through the recorder over Mesa -------------------------------------

struct TFrameCounts {
  double drawCalls = 0;
  double redundant = 0;
  double stateCalls = 0;
  double allocationsPerSprite = 0;
};

constexpr int kCountedFrames = 5;

TFrameCounts CountOurs(int n) {
  TFrameCounts out;
  TGlEnv env;
  if (!env.ok) return out;
  TGlRecorder rec(TGlRecorder::kForward);
  {
    TRenderer* r = SetUpRenderer();
    std::shared_ptr<TTexture> page = std::make_shared<TPage>();
    OursFrame(r, page, n);  // first use: texture settings, buffers
    OursFrame(r, page, n);
    rec.Reset();
    for (int f = 0; f < kCountedFrames; ++f) OursFrame(r, page, n);
    out.drawCalls = static_cast<double>(rec.Counts().mDrawCalls) / kCountedFrames;
    out.redundant = static_cast<double>(rec.Counts().mRedundant) / kCountedFrames;
    out.stateCalls = static_cast<double>(rec.Counts().mStateCalls + rec.Counts().mBinds) / kCountedFrames;
    TRenderer::ShutDown();
  }
  TGlStateCache::DestroyCurrent();
  // Heap allocations are the renderer's alone with the recording table: the
  // GL driver allocates for its own reasons.
  {
    TGlRecorder quiet(TGlRecorder::kNoContext, kWidth, kHeight);
    TRenderer* r = SetUpRenderer();
    std::shared_ptr<TTexture> page = std::make_shared<TPage>();
    OursFrame(r, page, n);
    OursFrame(r, page, n);
    jxbench::StartCountingAllocations();
    for (int f = 0; f < kCountedFrames; ++f) OursFrame(r, page, n);
    out.allocationsPerSprite =
        static_cast<double>(jxbench::StopCountingAllocations()) / (kCountedFrames * static_cast<double>(n));
    TRenderer::ShutDown();
  }
  return out;
}

TFrameCounts CountRaw(int n, int perCall) {
  TFrameCounts out;
  TGlEnv env;
  if (!env.ok) return out;
  TGlRecorder rec(TGlRecorder::kForward);
  {
    TPage page;
    TRawState raw;
    RawSetUp(raw, page.Name());
    RawFrame(raw, n, perCall);
    rec.Reset();
    for (int f = 0; f < kCountedFrames; ++f) RawFrame(raw, n, perCall);
    out.drawCalls = static_cast<double>(rec.Counts().mDrawCalls) / kCountedFrames;
    out.redundant = static_cast<double>(rec.Counts().mRedundant) / kCountedFrames;
    out.stateCalls = static_cast<double>(rec.Counts().mStateCalls + rec.Counts().mBinds) / kCountedFrames;
  }
  return out;
}

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

void DrawCallsOurs(benchmark::State& state) {
  const TFrameCounts c = CountOurs(static_cast<int>(state.range(0)));
  Report(state, c.drawCalls);
  state.counters["calls/frame"] = c.drawCalls;
  state.counters["state/frame"] = c.stateCalls;
  state.counters["redundant/frame"] = c.redundant;
  state.counters["allocs/sprite"] = c.allocationsPerSprite;
}

void DrawCallsRef(benchmark::State& state) {
  const TFrameCounts c = CountRaw(static_cast<int>(state.range(0)), kBatchQuads);
  Report(state, c.drawCalls);
  state.counters["calls/frame"] = c.drawCalls;
  state.counters["redundant/frame"] = c.redundant;
}

void PerSpriteOurs(benchmark::State& state) { Report(state, CountOurs(static_cast<int>(state.range(0))).drawCalls); }

void PerSpriteRef(benchmark::State& state) {
  const TFrameCounts c = CountRaw(static_cast<int>(state.range(0)), 1);
  Report(state, c.drawCalls);
  state.counters["calls/frame"] = c.drawCalls;
}

// --- instructions under callgrind ----------------------------------------------

constexpr int kProbeFrames = 4;

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_render_ours(TRenderer* r, const std::shared_ptr<TTexture>* page,
                                                             int n, int frames) {
  for (int f = 0; f < frames; ++f) OursFrame(r, *page, n);
}

JXBENCH_PROBED void jxbench_render_ref(TRawState* s, int n, int frames) {
  for (int f = 0; f < frames; ++f) RawFrame(*s, n, kBatchQuads);
}

namespace {

// Runs inside the child that callgrind watches: no GL context, the recording
// table answers everything.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_RENDER_PROBE");
  const bool ours = probe && std::strncmp(probe, "ours:", 5) == 0;
  const int n = probe ? std::atoi(std::strchr(probe, ':') + 1) : 0;
  for (auto _ : state) {
    TGlRecorder rec(TGlRecorder::kNoContext, kWidth, kHeight);
    if (ours) {
      TRenderer* r = SetUpRenderer();
      std::shared_ptr<TTexture> page = std::make_shared<TPage>();
      OursFrame(r, page, n);
      OursFrame(r, page, n);
      jxbench_render_ours(r, &page, n, kProbeFrames);
      TRenderer::ShutDown();
    } else {
      TPage page;
      TRawState raw;
      RawSetUp(raw, page.Name());
      RawFrame(raw, n, kBatchQuads);
      jxbench_render_ref(&raw, n, kProbeFrames);
    }
    TGlStateCache::DestroyCurrent();
  }
}

// Instructions per sprite of one side, measured by running this program
// again under callgrind (valgrind on the path); -1 when that cannot be done.
double InstructionsPerSprite(bool ours, int n) {
  const double total = jxbench::CallgrindInstructions(
      "JX_RENDER_PROBE=" + std::string(ours ? "ours:" : "ref:") + std::to_string(n),
      ours ? "jxbench_render_ours" : "jxbench_render_ref");
  return total < 0 ? -1 : total / (static_cast<double>(n) * kProbeFrames);
}

void InstructionsOurs(benchmark::State& state) {
  const double v = InstructionsPerSprite(true, static_cast<int>(state.range(0)));
  if (v < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, v);
  state.counters["instr/sprite"] = v;
}

void InstructionsRef(benchmark::State& state) {
  const double v = InstructionsPerSprite(false, static_cast<int>(state.range(0)));
  if (v < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, v);
  state.counters["instr/sprite"] = v;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {100, 1000, 10000}) b->Arg(n);
}

const bool kProbeOnly = std::getenv("JX_RENDER_PROBE") != nullptr;

const bool kRegistered = [] {
  if (kProbeOnly) {
    benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
    return true;
  }
  benchmark::RegisterBenchmark("Sprites/ours", SpritesOurs)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Sprites/ref", SpritesRef)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DrawCalls/ours", DrawCallsOurs)->Apply(Sizes)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("DrawCalls/ref", DrawCallsRef)->Apply(Sizes)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("DrawCallsVsPerSprite/ours", PerSpriteOurs)
      ->Apply(Sizes)
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("DrawCallsVsPerSprite/ref", PerSpriteRef)->Apply(Sizes)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ours", InstructionsOurs)->Apply(Sizes)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ref", InstructionsRef)->Apply(Sizes)->Iterations(1)->UseManualTime();
  return true;
}();

}  // namespace
