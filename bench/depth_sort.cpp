// The level's depth reset of one play tick: 100 depth-managed figures that
// each move a step of at most two pixels a tick, so the list is nearly in
// order, sorted by the level's depth comparison with its insertion sort
// (SDepthSorter::Sort, as TGameLevel::ResetAllDepth does) against
// std::stable_sort with a strict y-then-x comparison over the same depth
// points.
//
// "DepthSort/moving": the figures move every tick. "DepthSort/still": they
// stand. The counter "layer_writes" is the mean number of layers the reset
// writes a tick (every figure's when the order changed, else none); on the
// still floor it must be 0.
//
// "LevelFrame": the draw calls of one level frame (TGameLevel::Draw) on a
// floor laid out from the sample content's pictures (the background, four
// tables of four chairs, sixteen guests of the four types, half seated and
// half in the waiting line), counted by the recording GL table without a
// context. The reference draws the same sprites' own pictures, with the
// same draw states, straight through the renderer in one pass sorted by
// texture, so the renderer batches every texture's sprites together. Both
// counts are printed as counters ("draw_calls", and on ours also
// "batched_draw_calls" beside it, with "sprites" and "textures"); the ratio
// line compares them, with no goal. "vertices" on both shows the two frames
// draw the same amount.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "core/display.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/texture/texture.h"
#include "gameplay/depthsorter.h"
#include "gameplay/gamelevel.h"
#include "gameplay/loadingbox.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "level_bench_world.h"
#include "shell/handheldplatform.h"

using CV52::TPoint;
using CV52::TSprite;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the depth reset of a play tick (100 depth-managed figures moving a little, and standing still): the level's "
    "insertion sort against std::stable_sort over the same depth points; and the draw calls of a level floor in depth "
    "order");

const bool kGoals =
    jxbench::Goal("DepthSort", 1.5, "insertion sort of a nearly sorted list against std::stable_sort") &&
    jxbench::AtMost("DepthSort/still", "layer_writes", 0.0, "no layer is written while nobody moves");

constexpr int kFigures = 100;

struct SFloor {
  SFloor() {
    CV52::TEngineServices::Reset();
    uint32_t seed = 12345;
    for (int i = 0; i < kFigures; ++i) {
      auto figure = TWeddingStateAnim::Create(0);
      seed = seed * 1103515245u + 12345u;
      const float x = static_cast<float>(seed % 1100);
      seed = seed * 1103515245u + 12345u;
      const float y = static_cast<float>(seed % 600);
      figure->mPos = CV52::TVec2(x, y);
      list.push_back(figure.get());
      held.push_back(std::move(figure));
    }
    sorter.Sort(list);
  }
  // Every figure takes a small step, the same steps on every run.
  void Move() {
    for (auto& figure : held) {
      rng = rng * 1103515245u + 12345u;
      figure->mPos.x += static_cast<float>(static_cast<int>(rng >> 16) % 5 - 2);
      rng = rng * 1103515245u + 12345u;
      figure->mPos.y += static_cast<float>(static_cast<int>(rng >> 16) % 5 - 2);
    }
  }
  std::vector<std::shared_ptr<TWeddingStateAnim>> held;
  std::vector<TSprite*> list;
  SDepthSorter sorter;
  uint32_t rng = 777;
};

void Ours(benchmark::State& state, bool moving) {
  SFloor floor;
  std::vector<TSprite*> sorted;
  sorted.reserve(kFigures);
  double writes = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    if (moving) floor.Move();
    sorted.assign(floor.list.begin(), floor.list.end());
    floor.sorter.Sort(sorted);
    if (sorted != floor.list) writes += kFigures;
    floor.list.swap(sorted);
    ++ticks;
    benchmark::DoNotOptimize(floor.list.data());
  }
  state.counters["layer_writes"] = ticks ? writes / static_cast<double>(ticks) : 0.0;
}

void Ref(benchmark::State& state, bool moving) {
  SFloor floor;
  std::vector<std::pair<TPoint, TSprite*>> keyed;
  keyed.reserve(kFigures);
  std::vector<TSprite*> sorted(kFigures);
  double writes = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    if (moving) floor.Move();
    keyed.clear();
    for (TSprite* sprite : floor.list) keyed.emplace_back(floor.sorter.DepthPoint(sprite), sprite);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = keyed[i].second;
    if (sorted != floor.list) writes += kFigures;
    floor.list.swap(sorted);
    ++ticks;
    benchmark::DoNotOptimize(floor.list.data());
  }
  state.counters["layer_writes"] = ticks ? writes / static_cast<double>(ticks) : 0.0;
}

// --- a level frame's draw calls ----------------------------------------------

constexpr int kTables = 4;
constexpr int kSeats = 4;
constexpr int kGuests = 16;
constexpr int kGuestTypes = 4;

// A sprite's own picture as the level's frame draws it: the sprite and the
// draw state its DrawSprite is handed.
struct SOwnPicture {
  TSprite* sprite;
  CV52::TDrawSpec spec;
};

class TFrameWorld : public jxbench::TLevelBenchWorld {
 public:
  TFrameWorld()
      : TLevelBenchWorld("jxbench-levelframe", {"characters/guests", "tables/table_red.png", "tables/table_blue.png",
                                                "tables/chair.png", "images/background.png"}) {
    Build();
  }
  ~TFrameWorld() {
    mLevel.reset();
    mGuests.clear();
    mTables.clear();
  }

  bool Ok() const { return mOk; }
  CV52::TGlRecorder& Gl() { return Recorder(); }

  // One frame as the game draws the level.
  void LevelFrame() {
    CV52::TRenderer* r = CV52::TRenderer::GetInstance();
    r->BeginDraw();
    mLevel->Draw();
    r->EndDraw(true);
  }

  // The same sprites' own pictures, grouped by texture, in one 2D pass.
  void BatchedFrame() {
    CV52::TRenderer* r = CV52::TRenderer::GetInstance();
    r->BeginDraw();
    {
      CV52::TBegin2d pass;
      for (const SOwnPicture& own : mBatched) own.sprite->DrawSprite(own.spec);
      pass.Done();
    }
    r->EndDraw(true);
  }

  size_t Sprites() const { return mBatched.size(); }
  size_t Textures() const {
    size_t n = 0;
    const CV52::TTexture* last = nullptr;
    for (const SOwnPicture& own : mBatched)
      if (own.sprite->mTexture.get() != last) {
        last = own.sprite->mTexture.get();
        ++n;
      }
    return n;
  }

 private:
  void Build() {
    using CV52::str;
    mLevel = std::make_unique<TGameLevel>();
    TGameLevel& level = *mLevel;
    level.mGameMode = TGameLevel::GM_PLAY;
    auto background = TSprite::Create(0, CV52::TTexture::Get(str("images/background")));
    if (!background->mTexture) return;
    level.mRootSprite->AddChild(background);
    for (int i = 0; i < kTables; ++i) {
      auto table = TWeddingTable::Create(TGameLevel::kFirstDepthLayer);
      const int x = 200 + (i % 2) * 380;
      const int y = 180 + (i / 2) * 220;
      if (!table->LoadTable(str(i % 2 ? "tables/table_blue" : "tables/table_red"), kSeats, x, y,
                            str("tables/chair")))
        return;
      Adopt(level, table);
      level.mTables.push_back(table);
      mTables.push_back(table);
    }
    const int seated = kGuests / 2;
    for (int i = 0; i < kGuests; ++i) {
      auto guest = TWeddingGuest::Create(TGameLevel::kFirstDepthLayer);
      guest->mLevel = &level;
      const int type = i % kGuestTypes;
      str files[9];
      for (auto& f : files) f = str::getFormatted("characters/guests/type%d", type);
      guest->LoadImage(files, type);
      guest->mPatienceFrozen = true;
      Adopt(level, guest);
      level.mGuests.push_back(guest.get());
      if (i < seated) {
        guest->SetCurrentTable(mTables[static_cast<size_t>(i / 2 % kTables)].get(), i % 2 * 2);
        guest->PlayStateInfinite(TWeddingGuest::kStateIdle);
      } else {
        guest->PlayStateInfinite(TWeddingGuest::kStateStand);
        guest->mCurrentNeed = TWeddingGuest::kNeedSeat;
        level.PutGuestInFirstValidSlot(guest.get());
      }
      mGuests.push_back(guest);
    }
    level.ResetAllDepth(true);
    // As the level's loading ends: the floor shown, the loading box hidden.
    level.mRootSprite->SetVisible(true);
    if (level.mLoadingBox) level.mLoadingBox->SetVisible(false);
    // The level's first frame starts the guests' animations; the pictures
    // collected after it are those every later frame draws.
    LevelFrame();
    const auto device = CV52::THandheldPlatform::GetMaxDeviceDimensions(true);
    const CV52::TDrawSpec screen(
        CV52::TVec2(static_cast<float>(static_cast<int32_t>(device.first) / 2),
                    static_cast<float>(static_cast<int32_t>(device.second) / 2)),
        1.0f, 1.0f, 0);
    CV52::TDisplay* display = CV52::TDisplay::GetInstance();
    Collect(*level.mRootSprite, screen, display ? display->GetSpriteDrawScale() : 1.0f);
    std::stable_sort(mBatched.begin(), mBatched.end(), [](const SOwnPicture& a, const SOwnPicture& b) {
      return std::less<const CV52::TTexture*>()(a.sprite->mTexture.get(), b.sprite->mTexture.get());
    });
    mOk = !mBatched.empty();
  }

  // Walks the tree as TSprite::Draw(scale, ...) does: the invisible prune
  // their subtree, a child is placed by its parent's unscaled state, the
  // own picture is scaled about its position.
  void Collect(TSprite& sprite, const CV52::TDrawSpec& parent, float scale) {
    if (!sprite.mVisible) return;
    const CV52::TDrawSpec spec = sprite.mDrawSpec.GetRelative(parent);
    if (sprite.mTexture) {
      CV52::TDrawSpec own = spec;
      own.mMatrix.Scale(scale);
      mBatched.push_back({&sprite, own});
    }
    for (const auto& child : sprite.mChildren) Collect(*child, spec, scale);
  }

  std::unique_ptr<TGameLevel> mLevel;
  std::vector<std::shared_ptr<TWeddingTable>> mTables;
  std::vector<std::shared_ptr<TWeddingGuest>> mGuests;
  std::vector<SOwnPicture> mBatched;
  bool mOk = false;
};

constexpr int kCountedFrames = 3;

struct SFrameGl {
  double drawCalls = 0, vertices = 0;
};

// Draw calls and vertices a frame of `frame`, after one frame not counted.
template <class TFrame>
SFrameGl CountDrawCalls(TFrameWorld& w, TFrame frame) {
  frame();
  w.Gl().Reset();
  for (int f = 0; f < kCountedFrames; ++f) frame();
  return {static_cast<double>(w.Gl().Counts().mDrawCalls) / kCountedFrames,
          static_cast<double>(w.Gl().Counts().mVertices) / kCountedFrames};
}

// Both counts come from one world, so both runs make it once.
struct SFrameCounts {
  bool ok = false;
  SFrameGl level, batched;
  double sprites = 0, textures = 0;
};

const SFrameCounts& FrameCounts() {
  static const SFrameCounts sCounts = [] {
    SFrameCounts c;
    TFrameWorld w;
    if (!w.Ok()) return c;
    c.level = CountDrawCalls(w, [&] { w.LevelFrame(); });
    c.batched = CountDrawCalls(w, [&] { w.BatchedFrame(); });
    c.sprites = static_cast<double>(w.Sprites());
    c.textures = static_cast<double>(w.Textures());
    c.ok = true;
    return c;
  }();
  return sCounts;
}

// The count is reported as the "time" (manual time, 1 ns a unit), so the
// ratio line compares the two counts.
void FrameOurs(benchmark::State& state) {
  const SFrameCounts& c = FrameCounts();
  if (!c.ok) return state.SkipWithError("the level's floor could not be laid out from the sample content");
  for (auto _ : state) state.SetIterationTime(c.level.drawCalls * 1e-9);
  state.counters["draw_calls"] = c.level.drawCalls;
  state.counters["batched_draw_calls"] = c.batched.drawCalls;
  state.counters["vertices"] = c.level.vertices;
  state.counters["sprites"] = c.sprites;
  state.counters["textures"] = c.textures;
}

void FrameRef(benchmark::State& state) {
  const SFrameCounts& c = FrameCounts();
  if (!c.ok) return state.SkipWithError("the level's floor could not be laid out from the sample content");
  for (auto _ : state) state.SetIterationTime(c.batched.drawCalls * 1e-9);
  state.counters["draw_calls"] = c.batched.drawCalls;
  state.counters["vertices"] = c.batched.vertices;
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("LevelFrame/ours", FrameOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("LevelFrame/ref", FrameRef)->Iterations(1)->UseManualTime();
  for (const bool moving : {true, false}) {
    const std::string name = moving ? "DepthSort/moving" : "DepthSort/still";
    benchmark::RegisterBenchmark((name + "/ours").c_str(), Ours, moving);
    benchmark::RegisterBenchmark((name + "/ref").c_str(), Ref, moving);
  }
  return true;
}();

}  // namespace
