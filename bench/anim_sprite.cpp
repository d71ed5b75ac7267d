// 1,000 animated sprites updated and drawn every frame, all playing looping
// timelines of one description (eight 32 x 32 frames of one image, 50 ms
// each, then a jump back to the first), against a plain loop that advances
// a frame index per sprite and draws the same proxy textures with
// DrawSprite at the frames' registration points. Frames are 16 ms of a
// manual clock, drawn through Mesa into an 800 x 600 headless surface and
// finished (glFinish) last.
//
//   AnimSprite/ours|ref         wall time per frame
//   allocs_per_sprite_frame     heap allocations per sprite per frame after
//                               warm-up (goal 0)
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "bench_scratch.h"
#include "core/anim/animated_texture.h"
#include "core/asset.h"
#include "core/file/file.h"
#include "core/platformservices.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/renderer.h"
#include "core/sprite/animated_sprite.h"
#include "host/headless_gl.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About("1,000 animated sprites updated and drawn a frame, against a plain loop doing the same");

// The reporter pairs the two cases by the name before "/ours" and "/ref", so this key must stay
// equal to that part of the names registered below. The ratio is ours over the reference.
const bool kGoals = jxbench::Goal("AnimSprite", 1.5, "1,000 sprites updated and drawn per frame");

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSprites = 1000;
// Must be even, because the image lays the frames out in two rows of kFrames / 2. The timeline's
// frametime and the frames' w and h are written as literals in the XML, so a change to
// kFrameTimeMs or kFrameSize has to be made there too.
constexpr int kFrames = 8;
constexpr int kFrameSize = 32;
constexpr int kFrameTimeMs = 50;
constexpr int kTickMs = 16;

// Sends GL function look-ups to the headless surface. The pointer is not owned, so the surface has
// to outlive this object.
struct TSurfaceServices : TPlatformServices {
  explicit TSurfaceServices(THeadlessGL* surface) : mSurface(surface) {}
  void* GetGlProcAddress(const char* name) override { return mSurface->GetProcAddress(name); }
  THeadlessGL* mSurface;
};

// A GL context, the description and its image in a scratch folder, an asset
// manager and a manual clock, for one benchmark run.
struct TEnv {
  // Member order matters: services takes the address of surface, and since members are destroyed
  // in reverse, the surface goes last.
  THeadlessGL surface;
  TSurfaceServices services{&surface};
  // Held by pointer so that it can begin after the context is current and end at a chosen point in
  // the destructor.
  std::unique_ptr<TPlatformServicesScope> scope;
  TManualTimeScope clock{0};
  TAssetManager manager;
  std::string root;
  std::shared_ptr<TAnimatedTexture> texture;
  bool ok = false;

  // Each early return leaves ok false, and the benchmark then skips. The object still counts as
  // constructed, so the destructor runs in full.
  TEnv() {
    if (!surface.Create(kWidth, kHeight) || !surface.MakeCurrent()) return;
    scope = std::make_unique<TPlatformServicesScope>(services);
    jxResolveGlExtensions();
    TRenderer* r = TRenderer::GetInstance();
    r->SetOption(str("initcache"), str("1"));
    r->SetOption(str("width"), str::getFormatted("%d", kWidth));
    r->SetOption(str("height"), str::getFormatted("%d", kHeight));
    r->SetViewport(TRect(0, 0, kWidth, kHeight));
    r->PushClippingRectangle(TURect(0, 0, kWidth, kHeight));

    root = jxbench::EnterScratchFolder("jxanimsprite");
    mkdir("assets", 0700);
    // Four columns by two rows: 128 x 64 pixels.
    const int w = kFrames / 2 * kFrameSize, h = 2 * kFrameSize;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        // The largest values are 127 * 2 = 254 and 63 * 4 = 252, so neither gradient wraps within
        // a byte.
        p[0] = static_cast<unsigned char>(x * 2);
        p[1] = static_cast<unsigned char>(y * 4);
        p[2] = 0x80;
        p[3] = 0xFF;
      }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    // The stride of w * 4 means rows are packed without padding. The call answers 0 on failure.
    if (!png_image_write_to_file(&image, "assets/walk.png", 0, px.data(), w * 4, nullptr)) return;
    std::string xml = "<seq name=\"walk\"><img name=\"walk.png\"/><framelist>";
    // Frame 5 sits at x = 32, y = 32. The registration x equals the index, so it differs from
    // frame to frame and the reference has to change its centre as well.
    for (int i = 0; i < kFrames; ++i)
      xml += "<frame x=\"" + std::to_string((i % (kFrames / 2)) * kFrameSize) + "\" y=\"" +
             std::to_string((i / (kFrames / 2)) * kFrameSize) + "\" w=\"32\" h=\"32\" regx=\"" + std::to_string(i) +
             "\" regy=\"16\"/>";
    xml += "</framelist><timeline name=\"walk\" frametime=\"50\">";
    // Keyframes number the frames from 1, while the jump below names its target from 0.
    for (int i = 0; i < kFrames; ++i) xml += "<keyframe frame=\"" + std::to_string(i + 1) + "\"/>";
    xml += "<keyframe jumpto=\"0\"/></timeline></seq>";
    jxbench::WriteFile("assets/walk.xml", xml);
    // Both files are on disk before the scan, and the manager is installed before Get asks for the
    // animation.
    TFile::ScanForResources();
    TAssetManager::SetInstance(&manager);
    texture = TAnimatedTexture::Get(str("walk"), true);
    // AnimSpriteRef indexes the frame textures up to kFrames - 1 with no check of its own, so
    // their count is verified here.
    ok = texture && texture->GetNumFrames() == kFrames &&
         texture->GetData().mFrameTextures.size() == static_cast<size_t>(kFrames);
  }
  // Tears down from the top: the texture is released while the manager and the renderer still
  // exist. The surface is a member, so it outlives this whole body.
  ~TEnv() {
    texture.reset();
    TAssetManager::SetInstance(nullptr);
    TFile::ShutDownFileSystem();
    TRenderer::ShutDown();
    TGlStateCache::DestroyCurrent();
    scope.reset();
    jxResolveGlExtensions();
    if (!root.empty()) jxbench::RemoveTree(root);
  }
};

// The same pseudo-random positions on both sides.
std::vector<TVec2> Positions() {
  // A xorshift generator needs a nonzero seed, since zero would stay zero for ever.
  uint32_t seed = 0x2545F491u;
  std::vector<TVec2> out;
  for (int i = 0; i < kSprites; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // y uses the bits from 12 upwards, so it does not simply repeat the low bits that x depends
    // on.
    out.emplace_back(static_cast<float>(seed % kWidth), static_cast<float>((seed >> 12) % kHeight));
  }
  return out;
}

// Runs draw between Begin2d and End2d. The callable is taken by its own type, so no wrapper can
// add an allocation to the counted loop.
template <class F>
void DrawFrame(F draw) {
  TRenderer* r = TRenderer::GetInstance();
  jxGl().Clear(GL_COLOR_BUFFER_BIT);
  r->BeginDraw();
  r->Begin2d();
  draw();
  r->End2d();
  r->EndDraw(true);
  // Waits for the queued GL work; without it an iteration could end before its drawing had been
  // done.
  glFinish();
}

void AnimSpriteOurs(benchmark::State& state) {
  TEnv env;
  if (!env.ok) return state.SkipWithError("no headless GL context or no animation");
  // Declared after env, so the sprites are destroyed before the environment they draw with.
  std::vector<std::shared_ptr<TAnimatedSprite>> sprites;
  const std::vector<TVec2> positions = Positions();
  for (int i = 0; i < kSprites; ++i) {
    // Started 7 ms apart, so the sprites show different frames.
    env.clock.AdvanceMs(7);
    auto s = TAnimatedSprite::Create(0);
    s->SetTexture(env.texture);
    s->mDrawSpec = TDrawSpec(positions[static_cast<size_t>(i)], 1, 1, 0);
    s->Play(str("walk"));
    sprites.push_back(std::move(s));
  }
  const TDrawSpec root;
  auto frame = [&] {
    // The clock moves once, before any sprite is drawn, so all sprites of a frame see the same
    // time.
    env.clock.AdvanceMs(kTickMs);
    DrawFrame([&] {
      for (const auto& s : sprites) s->Draw(root, -1);
    });
  };
  // 30 frames of 16 ms make 480 ms, more than the 400 ms of one loop.
  for (int i = 0; i < 30; ++i) frame();  // warm-up: every keyframe and the loop
  uint64_t frames = 0;
  jxbench::StartCountingAllocations();
  for (auto _ : state) {
    frame();
    ++frames;
  }
  // Counting stops before the counters are filled, as adding an entry there may itself allocate.
  const uint64_t allocations = jxbench::StopCountingAllocations();
  state.counters["allocs_per_sprite_frame"] =
      frames ? static_cast<double>(allocations) / static_cast<double>(frames * kSprites) : 0.0;
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void AnimSpriteRef(benchmark::State& state) {
  TEnv env;
  if (!env.ok) return state.SkipWithError("no headless GL context or no animation");
  // Between frames, frame stays in 0..7 and msLeft in 1..50.
  struct TPlain {
    int frame;
    int msLeft;
    TDrawSpec spec;
  };
  const auto& data = env.texture->GetData();
  // Plain pointers into the texture that env keeps alive for the whole run.
  std::vector<TTexture*> proxies;
  std::vector<TVec2> centres;
  for (int f = 0; f < kFrames; ++f) {
    proxies.push_back(data.mFrameTextures[static_cast<size_t>(f)].get());
    centres.emplace_back(static_cast<float>(data.mFrames[static_cast<size_t>(f)].mRegX),
                         static_cast<float>(data.mFrames[static_cast<size_t>(f)].mRegY));
  }
  const std::vector<TVec2> positions = Positions();
  std::vector<TPlain> sprites;
  for (int i = 0; i < kSprites; ++i) {
    const int started = 7 * (kSprites - i);  // the same stagger as ours
    // Started 70 ms ago gives frame 1 with 30 ms left.
    TPlain p{(started / kFrameTimeMs) % kFrames, kFrameTimeMs - started % kFrameTimeMs,
             TDrawSpec(positions[static_cast<size_t>(i)], 1, 1, TDrawSpec::kUseCenter)};
    sprites.push_back(p);
  }
  auto frame = [&] {
    DrawFrame([&] {
      for (TPlain& p : sprites) {
        p.msLeft -= kTickMs;
        // With 10 ms left, a tick gives -6: the frame advances and 44 ms remain. Exactly 0
        // advances too. The loop form would also cover ticks longer than a frame.
        while (p.msLeft <= 0) {
          p.frame = (p.frame + 1) % kFrames;
          p.msLeft += kFrameTimeMs;
        }
        p.spec.mCenter = centres[static_cast<size_t>(p.frame)];
        proxies[static_cast<size_t>(p.frame)]->DrawSprite(p.spec);
      }
    });
  };
  for (int i = 0; i < 30; ++i) frame();
  for (auto _ : state) frame();
  state.SetItemsProcessed(state.iterations() * kSprites);
}

// Registration happens during static initialisation, before main runs the selected benchmarks.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("AnimSprite/ours", AnimSpriteOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("AnimSprite/ref", AnimSpriteRef)->Unit(benchmark::kMillisecond)->UseRealTime();
  return kGoals;
}();

}  // namespace
