// A frame of the venue map while its strip glides during a reveal: the
// fifteen slots placed, the visible ones drawn with their cakes, banners and
// titles, the heroine with her blink showing, and the reveal's fade and its
// effects (the flash, the star and the spark of a venue just revealed). One
// frame is the map's tick (TMetaMap::OnTaskAnimate) and its drawing
// (TMetaMap::Draw, one 2D batch between the renderer's BeginDraw and
// EndDraw).
//
//   MetaMapFrameInstructions/ours  instructions per frame under callgrind,
//                                  the renderer over the recording GL table
//                                  (no driver): the tick and the drawing
//   MetaMapFrameInstructions/ref   a plain loop submitting the same visible
//                                  quads (cakes, banners, the heroine, the
//                                  blink, the effects, each with its draw
//                                  state already worked out) and the same
//                                  title textures to the same renderer
//                                  through the textures' own quad calls, in
//                                  the same batch (goal: within 1.5x)
//
// Counters of the "ours" run, over frames after the first: heap allocations
// per frame (the counting operator new), texture uploads (glTexImage2D,
// glTexSubImage2D, glCompressedTexImage2D and glGenTextures the recording
// table saw) and the titles' rasterisations into their cache textures (the
// text back end's own count), each bound to exactly 0; and the frame's make-up.
// The engine counts no text layout on its own: a title is laid out only when
// its graphic is made or its text set, which would also allocate.
//
// The map is opened in the level harness of the tests (the sample content,
// a headless GL context for the set-up, the manual clock) with five venues
// released, so that it reveals the other ten, and played until the strip
// glides towards the last venue with a revealed venue's effects showing; the
// heroine's blink, which comes at random times, is started there, and one
// whole frame on the headless context renders the titles in view into their
// caches. The measured frames draw into the recording table alone, after one
// frame of each side. Every measured frame is the same frame: the clock
// stands still, so the tick runs its gliding path without moving anything.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_alloc.h"
#include "bench_main.h"
#include "core/display.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/text/cached_text_graphic.h"
#include "core/texture/texture.h"
#include "game/frontend/metamap_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/fx/spriteeffect.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "shell/handheldplatform.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "the venue map's frame while the strip glides during a reveal (fifteen slots, the visible ones with their "
        "titles, the heroine blinking, a revealed venue's effects): instructions of its tick and drawing on the "
        "renderer's recording table against a plain loop submitting the same quads and title textures, and its "
        "allocations, texture uploads and title rasterisations per frame after the first") &&
    jxbench::Sides("MetaMapFrameInstructions",
                   "the map's tick (the glide, the reveal, the blink check, the effects' update) and its Draw through "
                   "the slots, sprites, text back end and effects",
                   "the visible quads with their draw states already worked out and the titles' cache textures, "
                   "submitted to the renderer in the same order; no tick") &&
    jxbench::WhyMissed("MetaMapFrameInstructions",
                       "the slots are drawn through the sprite layer (each sprite's draw state placed under its "
                       "parent's, the texture's corners worked out) and the tick runs the glide, the reveal and the "
                       "effects, where the reference submits finished quads and has no tick");

const bool kGoals =
    jxbench::Goal("MetaMapFrameInstructions", 1.5, "the map's tick and drawing against the same quads, callgrind") &&
    jxbench::AtMost("MetaMapFrameInstructions", "allocations/frame", 0, "no heap allocation per frame after the first") &&
    jxbench::AtMost("MetaMapFrameInstructions", "texture uploads", 0, "no texture made or filled after the first frame") &&
    jxbench::AtMost("MetaMapFrameInstructions", "title rasterisations", 0,
                    "no title rendered into its cache after the first frame");

constexpr int kProbeFrames = 200;
constexpr int kCountedFrames = 100;
constexpr int kMaxTicks = 1000;

// The reach into an effect's drawing factors, the same its own draw reads.
struct SMapEffectAccess : TSpecialEffect {
  static constexpr auto kFactors = &SMapEffectAccess::DrawFactors;
  static constexpr auto kPoint = &SMapEffectAccess::DrawPoint;
};

// One quad of the frame as the reference submits it: a draw state already
// worked out, or a title's cache texture at its point (the text back end's
// own call).
struct SMapQuad {
  std::shared_ptr<TTexture> texture;
  TDrawSpec spec;
  bool title = false;
  float x = 0.0f, y = 0.0f;
};

struct SMapFrame {
  std::vector<SMapQuad> quads;
  int visibleSlots = 0, fadingSlots = 0, titles = 0, effects = 0, blink = 0;
};

// The draw state TSprite::DrawDevice gives a sprite drawn under the neutral
// state.
TDrawSpec DeviceSpec(const TSprite& sprite) {
  TDisplay* display = TDisplay::GetInstance();
  TDrawSpec spec = sprite.mDrawSpec.GetRelative(TCakeVenue::NeutralSpec());
  spec.mMatrix.Scale(display ? display->GetSpriteDrawScale() : 1.0f);
  return spec;
}

void AddSprite(SMapFrame& f, const TSprite& sprite) {
  if (sprite.mVisible && sprite.mTexture) f.quads.push_back({sprite.mTexture, DeviceSpec(sprite)});
}

// The sprite effects the map's manager shows now, in its drawing order.
int AddEffects(SMapFrame& f, TMetaMap& map, bool add) {
  int shown = 0;
  const int32_t last = TSpecialEffectsManager::GetID();
  for (int32_t id = 0; id <= last; ++id) {
    auto* effect = dynamic_cast<TSpriteSpecialEffect*>(map.mEffects.GetSpecialEffect(id));
    if (!effect || !effect->mTexture) continue;
    float alpha = 0.0f, remaining = 0.0f;
    if (!(effect->*SMapEffectAccess::kFactors)(false, &alpha, &remaining)) continue;
    ++shown;
    if (!add) continue;
    const float s = effect->mPulseInterval > 0.0f
                        ? effect->mStartScale + (effect->mEndScale - effect->mStartScale) * 0.5f *
                                                    std::sin(effect->mPulseTime / effect->mPulseInterval)
                        : effect->mEndScale - (effect->mEndScale - effect->mStartScale) * remaining;
    const float scale = s * THandheldPlatform::GetDrawScale();
    const TVec2 at = (effect->*SMapEffectAccess::kPoint)(nullptr);
    TDrawSpec spec(at, alpha, 1.0f, 0);
    spec.mMatrix.Scale(scale, scale);
    spec.mMatrix.m[2][0] = at.x;
    spec.mMatrix.m[2][1] = at.y;
    spec.mMatrix.Rotate(effect->mRotation * 0.0174533f);
    f.quads.push_back({effect->mTexture, spec});
  }
  return shown;
}

SMapFrame DescribeFrame(TMetaMap& map) {
  SMapFrame f;
  for (TCakeVenue& slot : map.mVenues) {
    slot.SetX(slot.mInitX + map.mScroll);
    if (!slot.HitTest(map.mVisibleRect)) continue;
    ++f.visibleSlots;
    if (slot.GetAlpha() < 1.0f) ++f.fadingSlots;
    AddSprite(f, *slot.mCakeSprite);
    AddSprite(f, *slot.mBannerSprite);
    auto* title = dynamic_cast<TCachedTextGraphic*>(slot.mTitleText.get());
    if (title && title->GetCache()) {
      SMapQuad q;
      q.texture = title->GetCache();
      q.title = true;
      q.x = slot.mX + static_cast<float>(TUnit(-200));
      q.y = slot.mInitY + static_cast<float>(TUnit(170));
      f.quads.push_back(q);
      ++f.titles;
    }
  }
  AddSprite(f, *map.mHeroineSprite);
  if (map.mBlinkAnim->mVisible) {
    AddSprite(f, *map.mBlinkAnim);
    f.blink = 1;
  }
  f.effects = AddEffects(f, map, true);
  return f;
}

// The titles' rasterisations into their caches so far.
uint32_t TitleRenders(TMetaMap& map) {
  uint32_t n = 0;
  for (TCakeVenue& slot : map.mVenues)
    if (auto* title = dynamic_cast<TCachedTextGraphic*>(slot.mTitleText.get())) n += title->GetRenderCount();
  return n;
}

uint64_t TextureUploads(const TGlRecorder& recorder) {
  return recorder.Calls(EGlFunc::TexImage2D) + recorder.Calls(EGlFunc::TexSubImage2D) +
         recorder.Calls(EGlFunc::CompressedTexImage2D) + recorder.Calls(EGlFunc::GenTextures);
}

JXBENCH_PROBED void jxbench_metamap_frames_ours(TMetaMap* map, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    map->OnTaskAnimate();
    r->BeginDraw();
    map->Draw();
    r->EndDraw(false);
  }
}

void SubmitFrame(const SMapFrame& frame) {
  TBegin2d pass;
  for (const SMapQuad& q : frame.quads) {
    if (q.title)
      q.texture->DrawSprite(q.x, q.y, 1.0f, 1.0f, 0.0f, TDrawSpec::kUseCenter);
    else
      q.texture->DrawSprite(q.spec);
  }
  pass.Done();
}

JXBENCH_PROBED void jxbench_metamap_frames_ref(const SMapFrame* frame, int frames) {
  TRenderer* r = TRenderer::GetInstance();
  for (int i = 0; i < frames; ++i) {
    r->BeginDraw();
    SubmitFrame(*frame);
    r->EndDraw(false);
  }
}

// One frame of each side, outside the probed functions (callgrind counts
// every entry of those).
void WarmUp(TMetaMap* map, const SMapFrame& frame) {
  TRenderer* r = TRenderer::GetInstance();
  map->OnTaskAnimate();
  r->BeginDraw();
  map->Draw();
  r->EndDraw(false);
  r->BeginDraw();
  SubmitFrame(frame);
  r->EndDraw(false);
}

// The map opened in the level harness and played to a gliding frame of its
// reveal.
class TMetaMapBench : public frontendtest::MapHarness {
 public:
  TMetaMapBench() { setenv("JX_TEST_DATA", JX_SOURCE_DIR "/tests/data", 0); }
  void TestBody() override {}

  TMetaMap* Open(std::string* why) {
    SetUp();
    if (HasFatalFailure()) {
      *why = "the harness did not set up (a headless OpenGL ES context, the sample content, the main menu)";
      return nullptr;
    }
    TMetaMap* map = OpenMap(5, 1);
    if (!map) {
      *why = "scripts/metamap.lua made no venue map";
      return nullptr;
    }
    if (!map->mRevealing) {
      *why = "the map does not reveal venues with five released";
      return nullptr;
    }
    // A venue's whole reveal effect (its flash, star and spark) in view.
    SMapFrame none;
    if (!TickUntil([&] { return map->mAutoState == 2 && map->mRevealing && AddEffects(none, *map, false) >= 3; },
                   kMaxTicks)) {
      *why = "the strip never glided with a venue's reveal effect showing";
      return nullptr;
    }
    // The blink comes at random times, seldom during a reveal: it starts
    // here the way the map starts it, and stays while the clock stands.
    if (!map->mBlinkAnim->mVisible) {
      map->mBlinkAnim->SetVisible(true);
      map->mBlinkAnim->PlayState(0, 1);
    }
    map->OnTaskAnimate();
    if (!map->mBlinkAnim->mVisible) {
      *why = "the heroine's blink ended at once";
      return nullptr;
    }
    // One whole frame on the headless context, as the game's would be: the
    // titles that came into view render into their caches.
    Draw();
    return map;
  }
  void Close() { TearDown(); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
};

// Runs inside the child that callgrind watches.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_METAMAP_PROBE");
  for (auto _ : state) {
    if (!probe) continue;
    TMetaMapBench bench;
    std::string why;
    TMetaMap* map = bench.Open(&why);
    if (map) {
      const SMapFrame frame = DescribeFrame(*map);
      TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
      WarmUp(map, frame);
      if (std::strcmp(probe, "ours") == 0)
        jxbench_metamap_frames_ours(map, kProbeFrames);
      else
        jxbench_metamap_frames_ref(&frame, kProbeFrames);
    }
    bench.Close();
  }
}

void Instructions(benchmark::State& state, bool ours) {
  // The frame's make-up and what its frames after the first do, counted in
  // this process.
  SMapFrame frame;
  double draws = -1, allocations = -1, uploads = -1, rasterisations = -1;
  {
    TMetaMapBench bench;
    std::string why;
    TMetaMap* map = bench.Open(&why);
    if (!map) {
      bench.Close();
      return state.SkipWithError(why.c_str());
    }
    frame = DescribeFrame(*map);
    TGlRecorder recorder(TGlRecorder::kNoContext, bench.Width(), bench.Height());
    WarmUp(map, frame);
    recorder.Reset();
    if (ours) {
      const uint32_t rendersBefore = TitleRenders(*map);
      jxbench::StartCountingAllocations();
      jxbench_metamap_frames_ours(map, kCountedFrames);
      allocations = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedFrames;
      rasterisations = TitleRenders(*map) - rendersBefore;
    } else {
      jxbench_metamap_frames_ref(&frame, kCountedFrames);
    }
    uploads = static_cast<double>(TextureUploads(recorder));
    draws = static_cast<double>(recorder.Counts().mDrawCalls) / kCountedFrames;
    frame.quads.clear();
    bench.Close();
  }
  const double total =
      jxbench::CallgrindInstructions("JX_METAMAP_PROBE=" + std::string(ours ? "ours" : "ref"),
                                     ours ? "jxbench_metamap_frames_ours" : "jxbench_metamap_frames_ref");
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perFrame = total / kProbeFrames;
  for (auto _ : state) state.SetIterationTime(perFrame * 1e-9);
  state.counters["instr/frame"] = perFrame;
  state.counters["draw calls/frame"] = draws;
  state.counters["texture uploads"] = uploads;
  if (ours) {
    state.counters["allocations/frame"] = allocations;
    state.counters["title rasterisations"] = rasterisations;
    state.counters["visible slots"] = frame.visibleSlots;
    state.counters["fading slots"] = frame.fadingSlots;
    state.counters["titles"] = frame.titles;
    state.counters["effects"] = frame.effects;
    state.counters["blink"] = frame.blink;
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("MetaMapFrameInstructions/ours", [](benchmark::State& s) { Instructions(s, true); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("MetaMapFrameInstructions/ref", [](benchmark::State& s) { Instructions(s, false); })
      ->Iterations(1)
      ->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
