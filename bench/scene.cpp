// A sprite scene as a game draws it, through the engine's sprite API, against
// a hand-written OpenGL ES 1.1 program drawing the same picture as fast as
// this GL allows.
//
// The scene: an 800 x 600 frame, four 256 x 256 atlases cut into 32 x 32
// cells, N sprites at random positions with a tint and an alpha, nearest
// filtering, each drawn with TSurfaceTexture::DrawSprite and a source
// rectangle; the frame is cleared first and finished (glFinish) last.
//   S1  every sprite from one atlas
//   S2  interleaved: each sprite from the next atlas, so every sprite is its
//       own draw call in any renderer that keeps the drawing order
//   S3  the sprites of S2 grouped by atlas
// at N = 1,000, 5,000 and 20,000.
//
// The reference builds the frame's vertices in one array, streams them
// through one buffer object per frame and draws each run of sprites that
// share an atlas with one glDrawElements over a static index buffer.
// Before anything is timed both pictures are read back and compared pixel
// for pixel; a case whose pictures differ reports an error instead of a
// time.
//
//   Scene/S<k>/ours|ref/N    median ms per frame (wall time through Mesa),
//                            after warm-up frames (until the driver's memory
//                            has settled, see MeasureFrames), each case in a
//                            fresh process of this program (MeasureApart);
//                            counters: the page faults of that process
//                            (driver threads included) per frame, mean and
//                            median over those frames, and the warm-up's
//                            length
//   Faults/S<k>/ours|ref/N   the median page faults per frame of the Scene
//                            case against the reference's (S2 goal: none
//                            beyond the reference's); the mean beside it,
//                            which the rare frame in which the driver still
//                            grows its memory decides
//   Calls/S<k>/ours|ref/N    GL draw calls per frame (recorder over Mesa);
//                            ours adds redundant state calls per frame and
//                            heap allocations per sprite (both goal 0)
//   Instr/S<k>/ours|ref/N    instructions per sprite under callgrind with
//                            the recording GL table (no driver): the
//                            engine's own work against the reference's
//   Allocs/AtPoint|ProxyCells heap allocations per sprite drawn at a point
//                            and through proxy textures of atlas cells
//   DrawCost/S2/ours/N       ours' S2 frame time per draw call over its S1
//                            frame time per draw call (goal at most 1), from
//                            the Scene and Calls cases of the same run
// Both sides run with the heap set up as the engine's start-up sets it for
// the GL driver (jxKeepDriverHeap): the driver's per-draw memory is kept
// between frames instead of going back to the system.
// Counted cases report their count as the "time" (manual time, 1 ns a unit)
// so the ratio table compares counts.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/platformservices.h"
#include "core/render/effect.h"
#include "core/render/glapi.h"
#include "core/render/gles/driverheap.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/texture/proxytexture.h"
#include "core/texture/surfacetexture.h"
#include "host/headless_gl.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "an 800 x 600 scene of four atlases, 1k, 5k and 20k tinted sprites through DrawSprite against a raw GLES 1.1 "
        "program streaming through a buffer object (S1 one atlas, S2 a texture change every sprite, S3 grouped): frame "
        "times, draw calls, page faults and instructions per sprite") &&
    jxbench::WhyMissed("Faults/S2",
                       "the driver's first touches of its own memory: which of its blocks land on pages not touched "
                       "before depends on when its rasterizer threads finish");

const bool kGoals = jxbench::Goal("Scene/S1", 1.2, "median frame time") &&
                    jxbench::Goal("Scene/S2", 1.5, "median frame time") &&
                    jxbench::Goal("Scene/S3", 1.2, "median frame time") &&
                    jxbench::Goal("Calls/S2", 1.0, "draw calls") &&
                    jxbench::Goal("Instr/S1", 3.0, "instructions per sprite") &&
                    jxbench::Goal("Instr/S2", 2.0, "instructions per sprite") &&
                    jxbench::Goal("Instr/S3", 3.0, "instructions per sprite") &&
                    jxbench::Goal("Faults/S2", 1.0, "median page faults per frame") &&
                    jxbench::AtMost("DrawCost/S2", "vs S1", 1.0, "S2 frame time per draw call over S1's");

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kAtlases = 4;
constexpr int kAtlasSize = 256;
constexpr int kCell = 32;
constexpr int kCellsPerRow = kAtlasSize / kCell;

enum EScene { kS1 = 1, kS2 = 2, kS3 = 3 };

struct TSprite {
  int atlas;
  int cell;
  float x, y;
  TColor tint;
  float alpha;
};

// The same pseudo-random scene on every run and on both sides.
std::vector<TSprite> MakeScene(EScene scene, int n) {
  uint32_t seed = 0x2545F491u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  static const float kTints[4] = {1.0f, 0.8f, 0.6f, 0.4f};
  static const float kAlphas[4] = {1.0f, 0.75f, 0.5f, 0.9f};
  std::vector<TSprite> sprites(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TSprite& s = sprites[static_cast<size_t>(i)];
    s.atlas = scene == kS1 ? 0 : i % kAtlases;
    s.cell = static_cast<int>(next() % (kCellsPerRow * kCellsPerRow));
    s.x = static_cast<float>(next() % kWidth);
    s.y = static_cast<float>(next() % kHeight);
    s.tint = TColor(kTints[next() % 4], kTints[next() % 4], kTints[next() % 4], 1.0f);
    s.alpha = kAlphas[next() % 4];
  }
  if (scene == kS3)
    std::stable_sort(sprites.begin(), sprites.end(), [](const TSprite& a, const TSprite& b) { return a.atlas < b.atlas; });
  return sprites;
}

// Atlas k's pixels as RGBA bytes: every cell its own colour pattern, with
// transparent and half-transparent texels so that blending shows.
std::vector<uint8_t> AtlasPixels(int k) {
  std::vector<uint8_t> px(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4);
  for (int y = 0; y < kAtlasSize; ++y) {
    for (int x = 0; x < kAtlasSize; ++x) {
      const int cell = (y / kCell) * kCellsPerRow + x / kCell;
      const int cx = x % kCell, cy = y % kCell;
      uint8_t* p = &px[(static_cast<size_t>(y) * kAtlasSize + x) * 4];
      p[0] = static_cast<uint8_t>(40 * k + 3 * cell + 5 * cx);
      p[1] = static_cast<uint8_t>(200 - 60 * k + 7 * cy);
      p[2] = static_cast<uint8_t>(cell * 4 + cx * cy);
      const int edge = std::min(std::min(cx, cy), std::min(kCell - 1 - cx, kCell - 1 - cy));
      p[3] = edge == 0 ? 0 : edge < 4 ? 128 : 255;
    }
  }
  return px;
}

inline uint8_t Byte(float f) {
  const float v = f * 255.0f;
  return v > 0.0f ? (v >= 255.0f ? 255 : static_cast<uint8_t>(v)) : 0;
}

// --- ours ----------------------------------------------------------------------

struct TOurs {
  std::shared_ptr<TSurfaceTexture> atlases[kAtlases];
  std::vector<TDrawSpec> specs;
  std::vector<TSurfaceTexture*> textures;

  bool Make(EScene scene, int n) {
    for (int k = 0; k < kAtlases; ++k) {
      atlases[k] = TSurfaceTexture::Create(kAtlasSize, kAtlasSize, true, TTexture::kTypePlain, true, false,
                                           str::getFormatted("atlas%d", k));
      if (!atlases[k]) return false;
      TColor32* pixels = nullptr;
      uint32_t pitch = 0;
      if (!atlases[k]->Lock(&pixels, &pitch, TTexture::kLockWriteOnly)) return false;
      const std::vector<uint8_t> px = AtlasPixels(k);
      for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
          const uint8_t* p = &px[(static_cast<size_t>(y) * kAtlasSize + x) * 4];
          pixels[static_cast<size_t>(y) * pitch + x] = TColor32(p[0], p[1], p[2], p[3]);
        }
      atlases[k]->Unlock();
    }
    for (const TSprite& s : MakeScene(scene, n)) {
      TDrawSpec spec(TVec2(s.x, s.y), s.alpha, 1.0f, TDrawSpec::kUseSourceRect);
      const int cx = (s.cell % kCellsPerRow) * kCell, cy = (s.cell / kCellsPerRow) * kCell;
      spec.mSourceRect = TRect(cx, cy, cx + kCell, cy + kCell);
      spec.mTint = s.tint;
      specs.push_back(spec);
      textures.push_back(atlases[s.atlas].get());
    }
    return true;
  }
};

TRenderer* SetUpRenderer() {
  TRenderer* r = TRenderer::GetInstance();
  r->SetOption(str("initcache"), str("1"));
  r->SetOption(str("width"), str::getFormatted("%d", kWidth));
  r->SetOption(str("height"), str::getFormatted("%d", kHeight));
  r->SetViewport(TRect(0, 0, kWidth, kHeight));
  r->PushClippingRectangle(TURect(0, 0, kWidth, kHeight));
  return r;
}

void OursFrame(TRenderer* r, const TOurs& o) {
  jxGl().Clear(GL_COLOR_BUFFER_BIT);
  r->BeginDraw();
  r->Begin2d();
  T2dEffect& fx = *r->GetDefault2dEffect();
  if (fx.mFiltering != TBasicEffect::kFilterNearest) {
    fx.mFiltering = TBasicEffect::kFilterNearest;
    fx.mDirty = true;
  }
  const size_t n = o.specs.size();
  for (size_t i = 0; i < n; ++i) o.textures[i]->DrawSprite(o.specs[i]);
  r->End2d();
  r->EndDraw(true);
}

// --- the reference ---------------------------------------------------------------

struct TRawVertex {
  float x, y;
  uint8_t rgba[4];
  float u, v;
};

struct TRef {
  GLuint textures[kAtlases] = {};
  GLuint vbo = 0, ibo = 0;
  std::vector<TSprite> sprites;
  std::vector<TRawVertex> vertices;
  // Runs of sprites that share an atlas: (atlas, first sprite, count).
  struct TRun {
    int atlas, first, count;
  };
  std::vector<TRun> runs;

  void Make(EScene scene, int n) {
    const TGlApi& gl = jxGl();
    gl.GenTextures(kAtlases, textures);
    for (int k = 0; k < kAtlases; ++k) {
      gl.BindTexture(GL_TEXTURE_2D, textures[k]);
      const std::vector<uint8_t> px = AtlasPixels(k);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    sprites = MakeScene(scene, n);
    vertices.resize(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (j < n && sprites[static_cast<size_t>(j)].atlas == sprites[static_cast<size_t>(i)].atlas) ++j;
      runs.push_back(TRun{sprites[static_cast<size_t>(i)].atlas, i, j - i});
      i = j;
    }
    // Quads 0 1 2, 0 2 3 of four vertices each; 16-bit indices reach 16,384
    // quads, so longer runs are drawn in pieces of that many.
    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerCall) * 6);
    for (int q = 0; q < kQuadsPerCall; ++q) {
      const uint16_t b = static_cast<uint16_t>(q * 4);
      const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
      std::memcpy(&indices[static_cast<size_t>(q) * 6], quad, sizeof quad);
    }
    gl.GenBuffers(1, &vbo);
    gl.GenBuffers(1, &ibo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                  indices.data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(TRawVertex)), nullptr,
                  GL_DYNAMIC_DRAW);

    gl.Enable(GL_TEXTURE_2D);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Orthof(0, kWidth, kHeight, 0, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
  }

  void Release() {
    const TGlApi& gl = jxGl();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.DeleteBuffers(1, &vbo);
    gl.DeleteBuffers(1, &ibo);
    gl.DeleteTextures(kAtlases, textures);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
  }

  static constexpr int kQuadsPerCall = 16384;
};

// The reference's frame: the vertices written, uploaded once, one draw per
// run of an atlas.
void RefFrame(TRef& s) {
  const TGlApi& gl = jxGl();
  gl.Clear(GL_COLOR_BUFFER_BIT);
  constexpr float kInv = 1.0f / kAtlasSize;
  TRawVertex* out = s.vertices.data();
  for (const TSprite& sp : s.sprites) {
    const float l = sp.x - kCell / 2, t = sp.y - kCell / 2, r = l + kCell, b = t + kCell;
    const float u0 = static_cast<float>((sp.cell % kCellsPerRow) * kCell) * kInv;
    const float v0 = static_cast<float>((sp.cell / kCellsPerRow) * kCell) * kInv;
    const float u1 = u0 + kCell * kInv, v1 = v0 + kCell * kInv;
    const uint8_t c[4] = {Byte(sp.tint.red), Byte(sp.tint.green), Byte(sp.tint.blue), Byte(sp.alpha)};
    out[0] = TRawVertex{l, t, {c[0], c[1], c[2], c[3]}, u0, v0};
    out[1] = TRawVertex{r, t, {c[0], c[1], c[2], c[3]}, u1, v0};
    out[2] = TRawVertex{r, b, {c[0], c[1], c[2], c[3]}, u1, v1};
    out[3] = TRawVertex{l, b, {c[0], c[1], c[2], c[3]}, u0, v1};
    out += 4;
  }
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(s.vertices.size() * sizeof(TRawVertex));
  gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);  // a fresh store: no wait on the last frame
  gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, s.vertices.data());
  GLuint bound = 0;
  for (const TRef::TRun& run : s.runs) {
    if (s.textures[run.atlas] != bound) gl.BindTexture(GL_TEXTURE_2D, bound = s.textures[run.atlas]);
    for (int done = 0; done < run.count;) {
      const int quads = std::min(run.count - done, TRef::kQuadsPerCall);
      const size_t first = static_cast<size_t>(run.first + done) * 4 * sizeof(TRawVertex);
      const auto* base = reinterpret_cast<const uint8_t*>(first);
      gl.VertexPointer(2, GL_FLOAT, sizeof(TRawVertex), base);
      gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TRawVertex), base + offsetof(TRawVertex, rgba));
      gl.TexCoordPointer(2, GL_FLOAT, sizeof(TRawVertex), base + offsetof(TRawVertex, u));
      gl.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
      done += quads;
    }
  }
}

// --- environment -------------------------------------------------------------------

struct TSurfaceServices : TPlatformServices {
  explicit TSurfaceServices(THeadlessGL* surface) : mSurface(surface) {}
  void* GetGlProcAddress(const char* name) override { return mSurface->GetProcAddress(name); }
  THeadlessGL* mSurface;
};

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

std::vector<uint8_t> ReadFrame() {
  std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
  jxGl().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

// Both sides' pictures of a scene, each in a context of its own; the number
// of pixels that differ (-1 when a side could not be set up).
long ComparePictures(EScene scene, int n) {
  std::vector<uint8_t> ours, ref;
  {
    TGlEnv env;
    if (!env.ok) return -1;
    TRenderer* r = SetUpRenderer();
    TOurs o;
    if (!o.Make(scene, n)) return -1;
    OursFrame(r, o);
    ours = ReadFrame();
  }
  {
    TGlEnv env;
    if (!env.ok) return -1;
    TRef s;
    s.Make(scene, n);
    RefFrame(s);
    ref = ReadFrame();
    s.Release();
  }
  long differ = 0;
  for (size_t i = 0; i < ours.size(); i += 4)
    differ += std::memcmp(&ours[i], &ref[i], 4) != 0;
  return differ;
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

struct TFrameStats {
  double medianMs = 0;
  double faultsMean = 0;    // page faults per frame
  double faultsMedian = 0;
  int warmUpFrames = 0;
};

template <class T>
T Median(std::vector<T> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Warm-up frames first, until the GL driver's memory has settled: its first
// frames of a scene take memory (the C library's heap, grown a scene's worth
// at a time) and, as its blocks move about in that heap from frame to frame,
// touch pages of it for the first time, each a fault once (at 20k sprites
// with a texture change every sprite the driver holds about a gigabyte, and
// both sides take a few faults a frame for tens to hundreds of frames; ours
// may not settle within the limit). Warm means five frames running with no
// page fault and no growth of the heap, and at least a second in all; at
// most 300 frames or 60 s, so a frame loop that faults every frame never
// gets warm and its faults show in the frames measured next. Then frames
// until about half a second has passed (at least 15, at most 400): the
// median frame time, and the page faults of each frame, counted outside the
// timed part.
template <class F>
TFrameStats MeasureFrames(F frame) {
  TFrameStats stats;
  {
    const auto start = std::chrono::steady_clock::now();
    size_t heap = mallinfo2().arena;
    int settled = 0;
    int warm = 0;
    while (warm < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      const long before = MinorFaults();
      frame();
      glFinish();
      ++warm;
      const size_t now = mallinfo2().arena;
      settled = now > heap || MinorFaults() != before ? 0 : settled + 1;
      heap = std::max(heap, now);
      if (settled >= 5 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) break;
    }
    stats.warmUpFrames = warm;
  }
  std::vector<double> times;
  std::vector<long> faults;
  double total = 0;
  while (times.size() < 15 || (total < 0.5 && times.size() < 400)) {
    const long before = MinorFaults();
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    glFinish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    faults.push_back(MinorFaults() - before);
    times.push_back(s * 1e3);
    total += s;
  }
  stats.medianMs = Median(times);
  stats.faultsMedian = static_cast<double>(Median(faults));
  for (long f : faults) stats.faultsMean += static_cast<double>(f);
  stats.faultsMean /= static_cast<double>(faults.size());
  return stats;
}

// What the Scene and Calls cases measured, for the cases that compare them
// later in the same run: by "S<k>/ours|ref/N".
std::map<std::string, double>& Measured() {
  static std::map<std::string, double> measured;
  return measured;
}

std::string Key(EScene scene, bool ours, int n) {
  return "S" + std::to_string(scene) + (ours ? "/ours/" : "/ref/") + std::to_string(n);
}

// A case as a child process of this program is told it: "ours|ref:scene:n".
struct TCase {
  bool ours = false;
  EScene scene = kS1;
  int n = 0;
};

std::string CaseText(bool ours, EScene scene, int n) {
  return std::string(ours ? "ours:" : "ref:") + std::to_string(scene) + ":" + std::to_string(n);
}

TCase ParseCase(const char* text) {
  TCase c;
  c.ours = std::strncmp(text, "ours:", 5) == 0;
  const char* p = std::strchr(text, ':') + 1;
  c.scene = static_cast<EScene>(std::atoi(p));
  c.n = std::atoi(std::strchr(p, ':') + 1);
  return c;
}

void Report(benchmark::State& state, double value) {
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

void ReportFrames(benchmark::State& state, const TFrameStats& stats, EScene scene, bool ours, int n) {
  state.counters["faults/frame"] = stats.faultsMean;
  state.counters["faults median"] = stats.faultsMedian;
  state.counters["warm-up frames"] = stats.warmUpFrames;
  state.counters["ms"] = stats.medianMs;
  Measured()["ms " + Key(scene, ours, n)] = stats.medianMs;
  Measured()["faults " + Key(scene, ours, n)] = stats.faultsMedian;
  Measured()["faults mean " + Key(scene, ours, n)] = stats.faultsMean;
  Report(state, stats.medianMs * 1e6);
}

// Checked once per scene and size, before the first timing of either side.
bool PicturesMatch(benchmark::State& state, EScene scene, int n) {
  const long differ = ComparePictures(scene, n);
  if (differ == 0) return true;
  state.SkipWithError(differ < 0 ? "no headless GL context"
                                 : ("pictures differ in " + std::to_string(differ) + " pixels").c_str());
  return false;
}

// One side's frames, measured in this process; false when it cannot be set up.
bool MeasureHere(bool ours, EScene scene, int n, TFrameStats* stats) {
  TGlEnv env;
  if (!env.ok) return false;
  if (ours) {
    TRenderer* r = SetUpRenderer();
    TOurs o;
    if (!o.Make(scene, n)) return false;
    *stats = MeasureFrames([&] { OursFrame(r, o); });
  } else {
    TRef s;
    s.Make(scene, n);
    *stats = MeasureFrames([&] { RefFrame(s); });
    s.Release();
  }
  return true;
}

constexpr char kFramesLine[] = "jxscene-frames";

// The child's side of MeasureApart: measures and prints one line.
void FramesChild(benchmark::State& state) {
  const TCase c = ParseCase(std::getenv("JX_SCENE_FRAMES"));
  TFrameStats stats;
  const bool ok = MeasureHere(c.ours, c.scene, c.n, &stats);
  for (auto _ : state) {
  }
  if (ok)
    std::printf("%s %.17g %.17g %.17g %d\n", kFramesLine, stats.medianMs, stats.faultsMedian, stats.faultsMean,
                stats.warmUpFrames);
  std::fflush(stdout);
}

// One side's frames, measured in a fresh process of this program. Measured in
// one process one after the other, the second side started in a heap the
// first had already grown and touched: at 20,000 interleaved sprites the
// driver keeps about a gigabyte of per-draw memory, and whichever side ran
// second took none of the page faults of touching it for the first time.
bool MeasureApart(bool ours, EScene scene, int n, TFrameStats* stats) {
  const std::string self = jxbench::SelfPath();
  if (self.empty()) return false;
  const std::string cmd =
      "JX_SCENE_FRAMES=" + CaseText(ours, scene, n) + " '" + self + "' --benchmark_filter=Frames 2>/dev/null";
  FILE* child = popen(cmd.c_str(), "r");
  if (!child) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, child)) {
    if (std::strncmp(line, kFramesLine, sizeof kFramesLine - 1) != 0) continue;
    found = std::sscanf(line + sizeof kFramesLine - 1, "%lf %lf %lf %d", &stats->medianMs, &stats->faultsMedian,
                        &stats->faultsMean, &stats->warmUpFrames) == 4;
  }
  return pclose(child) == 0 && found;
}

void Scene(benchmark::State& state, EScene scene, bool ours) {
  const int n = static_cast<int>(state.range(0));
  if (ours && !PicturesMatch(state, scene, n)) return;
  TFrameStats stats;
  if (!MeasureApart(ours, scene, n, &stats))
    return state.SkipWithError("the frames could not be measured in a process of their own");
  ReportFrames(state, stats, scene, ours, n);
}

constexpr int kCountedFrames = 3;

void CallsOurs(benchmark::State& state, EScene scene) {
  const int n = static_cast<int>(state.range(0));
  double calls = 0, redundant = 0, allocations = 0;
  {
    TGlEnv env;
    if (!env.ok) return state.SkipWithError("no headless GL context");
    TGlRecorder rec(TGlRecorder::kForward);
    TRenderer* r = SetUpRenderer();
    TOurs o;
    if (!o.Make(scene, n)) return state.SkipWithError("atlases could not be made");
    OursFrame(r, o);  // first use: texture settings
    OursFrame(r, o);
    rec.Reset();
    for (int f = 0; f < kCountedFrames; ++f) OursFrame(r, o);
    calls = static_cast<double>(rec.Counts().mDrawCalls) / kCountedFrames;
    redundant = static_cast<double>(rec.Counts().mRedundant) / kCountedFrames;
    // Allocations through Mesa: the GL driver's own are not counted (it
    // allocates with malloc), the engine's are.
    jxbench::StartCountingAllocations();
    for (int f = 0; f < kCountedFrames; ++f) OursFrame(r, o);
    allocations = static_cast<double>(jxbench::StopCountingAllocations()) / (kCountedFrames * static_cast<double>(n));
    TRenderer::ShutDown();
  }
  Measured()["calls " + Key(scene, true, n)] = calls;
  Report(state, calls);
  state.counters["calls/frame"] = calls;
  state.counters["redundant/frame"] = redundant;
  state.counters["allocs/sprite"] = allocations;
}

void CallsRef(benchmark::State& state, EScene scene) {
  const int n = static_cast<int>(state.range(0));
  TGlEnv env;
  if (!env.ok) return state.SkipWithError("no headless GL context");
  TGlRecorder rec(TGlRecorder::kForward);
  TRef s;
  s.Make(scene, n);
  RefFrame(s);
  rec.Reset();
  for (int f = 0; f < kCountedFrames; ++f) RefFrame(s);
  const double calls = static_cast<double>(rec.Counts().mDrawCalls) / kCountedFrames;
  Measured()["calls " + Key(scene, false, n)] = calls;
  Report(state, calls);
  state.counters["calls/frame"] = calls;
  s.Release();
}

// Heap allocations per sprite on the other ways a sprite is drawn: at a
// point (TTexture::DrawSprite(x, y, ...)) and through atlas cells made
// proxy textures, from interleaved atlases (so every draw also flushes).
void Allocs(benchmark::State& state, int path) {
  const int n = 1000;
  TGlRecorder rec(TGlRecorder::kNoContext, kWidth, kHeight);
  double perSprite = -1;
  {
    TRenderer* r = SetUpRenderer();
    TOurs o;
    if (o.Make(kS2, n)) {
      std::vector<std::shared_ptr<TProxyTexture>> cells;
      for (int k = 0; k < kAtlases; ++k)
        for (int c = 0; c < 4; ++c)
          cells.push_back(TProxyTexture::Create(str::getFormatted("cell%d_%d", k, c),
                                                TRect(c * kCell, 0, (c + 1) * kCell, kCell), o.atlases[k], false));
      auto frame = [&] {
        r->BeginDraw();
        r->Begin2d();
        for (int i = 0; i < n; ++i) {
          const TDrawSpec& spec = o.specs[static_cast<size_t>(i)];
          if (path == 0) {
            o.textures[static_cast<size_t>(i)]->DrawSprite(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], spec.mAlpha,
                                                           1.0f, 0.0f, 0);
          } else {
            TDrawSpec plain(TVec2(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1]), spec.mAlpha, 1.0f, 0);
            cells[static_cast<size_t>(i) % cells.size()]->DrawSprite(plain);
          }
        }
        r->End2d();
        r->EndDraw(true);
      };
      frame();
      jxbench::StartCountingAllocations();
      for (int f = 0; f < kCountedFrames; ++f) frame();
      perSprite = static_cast<double>(jxbench::StopCountingAllocations()) / (kCountedFrames * n);
    }
    o = TOurs();
    TRenderer::ShutDown();
  }
  TGlStateCache::DestroyCurrent();
  if (perSprite < 0) return state.SkipWithError("atlases could not be made");
  Report(state, perSprite);
  state.counters["allocs/sprite"] = perSprite;
}

// The page faults per frame a Scene case measured earlier in this run.
void Faults(benchmark::State& state, EScene scene, bool ours) {
  const std::string key = Key(scene, ours, static_cast<int>(state.range(0)));
  const auto found = Measured().find("faults " + key);
  if (found == Measured().end()) return state.SkipWithError("its Scene case did not run (or failed)");
  Report(state, found->second);
  state.counters["median"] = found->second;
  state.counters["mean"] = Measured()["faults mean " + key];
}

// Ours' S2 frame time per draw call against its S1 frame time per draw call,
// from the Scene and Calls cases earlier in this run.
void DrawCost(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double v[4] = {};
  const std::string keys[4] = {"ms " + Key(kS2, true, n), "calls " + Key(kS2, true, n), "ms " + Key(kS1, true, n),
                               "calls " + Key(kS1, true, n)};
  for (int i = 0; i < 4; ++i) {
    const auto found = Measured().find(keys[i]);
    if (found == Measured().end() || found->second <= 0)
      return state.SkipWithError("the S1 and S2 Scene and Calls cases did not all run");
    v[i] = found->second;
  }
  const double s2 = v[0] / v[1], s1 = v[2] / v[3];
  Report(state, s2 / s1);
  state.counters["S2 ms/draw"] = s2;
  state.counters["S1 ms/draw"] = s1;
  state.counters["vs S1"] = s2 / s1;
}

constexpr int kProbeFrames = 3;

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_scene_ours(TRenderer* r, const TOurs* o, int frames) {
  for (int f = 0; f < frames; ++f) OursFrame(r, *o);
}

JXBENCH_PROBED void jxbench_scene_ref(TRef* s, int frames) {
  for (int f = 0; f < frames; ++f) RefFrame(*s);
}

namespace {

// Runs inside the child that callgrind watches: no GL context, the recording
// table answers everything. JX_SCENE_PROBE is "ours|ref:scene:n".
void Probe(benchmark::State& state) {
  const TCase c = ParseCase(std::getenv("JX_SCENE_PROBE"));
  for (auto _ : state) {
    TGlRecorder rec(TGlRecorder::kNoContext, kWidth, kHeight);
    if (c.ours) {
      TRenderer* r = SetUpRenderer();
      TOurs o;
      if (o.Make(c.scene, c.n)) {
        OursFrame(r, o);
        jxbench_scene_ours(r, &o, kProbeFrames);
      }
      o = TOurs();
      TRenderer::ShutDown();
    } else {
      TRef s;
      s.Make(c.scene, c.n);
      RefFrame(s);
      jxbench_scene_ref(&s, kProbeFrames);
      s.Release();
    }
    TGlStateCache::DestroyCurrent();
  }
}

// Instructions per sprite of one side, measured by running this program
// again under callgrind; -1 when that cannot be done.
double InstructionsPerSprite(bool ours, EScene scene, int n) {
  const double total = jxbench::CallgrindInstructions(
      "JX_SCENE_PROBE=" + CaseText(ours, scene, n),
      ours ? "jxbench_scene_ours" : "jxbench_scene_ref");
  return total < 0 ? -1 : total / (static_cast<double>(n) * kProbeFrames);
}

void Instr(benchmark::State& state, bool ours, EScene scene) {
  const double v = InstructionsPerSprite(ours, scene, static_cast<int>(state.range(0)));
  if (v < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, v);
  state.counters["instr/sprite"] = v;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 5000, 20000}) b->Arg(n);
}

const bool kRegistered = [] {
  // The engine's start-up (jxCVInit) sets the heap up for the GL driver;
  // this program starts no engine, so it takes that step itself, for both
  // sides alike.
  jxKeepDriverHeap();
  if (std::getenv("JX_SCENE_PROBE")) {
    benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
    return true;
  }
  if (std::getenv("JX_SCENE_FRAMES")) {
    benchmark::RegisterBenchmark("Frames", FramesChild)->Iterations(1);
    return true;
  }
  for (EScene scene : {kS1, kS2, kS3}) {
    const std::string s = "S" + std::to_string(scene);
    benchmark::RegisterBenchmark(("Scene/" + s + "/ours").c_str(), Scene, scene, true)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark(("Scene/" + s + "/ref").c_str(), Scene, scene, false)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
  }
  for (EScene scene : {kS1, kS2, kS3}) {
    const std::string s = "S" + std::to_string(scene);
    benchmark::RegisterBenchmark(("Faults/" + s + "/ours").c_str(), Faults, scene, true)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark(("Faults/" + s + "/ref").c_str(), Faults, scene, false)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
  }
  for (EScene scene : {kS1, kS2, kS3}) {
    const std::string s = "S" + std::to_string(scene);
    benchmark::RegisterBenchmark(("Calls/" + s + "/ours").c_str(), CallsOurs, scene)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark(("Calls/" + s + "/ref").c_str(), CallsRef, scene)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
  }
  benchmark::RegisterBenchmark("DrawCost/S2/ours", DrawCost)->Apply(Sizes)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Allocs/AtPoint", Allocs, 0)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Allocs/ProxyCells", Allocs, 1)->Iterations(1)->UseManualTime();
  for (EScene scene : {kS1, kS2, kS3}) {
    const std::string s = "S" + std::to_string(scene);
    benchmark::RegisterBenchmark(("Instr/" + s + "/ours").c_str(), Instr, true, scene)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark(("Instr/" + s + "/ref").c_str(), Instr, false, scene)
        ->Apply(Sizes)->Iterations(1)->UseManualTime();
  }
  return kGoals;
}();

}  // namespace
