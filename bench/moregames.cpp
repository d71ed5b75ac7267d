// One frame of the open more-games dialog with 50 rows: the window manager's
// update and DrawStack over the dialog (the plain widget as header, the list
// in its frame) against the same sprites drawn through the sprite graph
// directly, each at its window's device place, in one 2D pass with no
// windows. Both run on the recording GL table (no driver).
//
//   Instructions/ours|ref  instructions per frame under callgrind (goal:
//                          within 1.2x)
// The counted cases report their count as the "time" (manual time, 1 ns per
// unit), so the ratio table compares counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bench_main.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/draw_state.h"
#include "core/texture/surfacetexture.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/coreservices/announcement.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameslist.h"
#include "mobile/coreservices/moregamesrow.h"
#include "mobile/coreservices/moregameswidget.h"
#include "mobile/coreservices/promotionalnetwork.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the open more-games dialog (50 rows) on a 320 x 480 display: the window manager's update and draw against the "
    "same sprite graphs drawn directly in one 2D pass (recording GL table)");

// The goal's name is the part before the slash in Instructions/ours and Instructions/ref,
// registered at the end. With the limit of 1.2, a reference of 1,000,000 instructions leaves the
// dialog 1,200,000.
const bool kGoals =
    jxbench::Goal("Instructions", 1.2, "instructions per frame, the dialog against its sprites drawn directly");

constexpr int kWidth = 320;
constexpr int kHeight = 480;
// Data writes this many rows and TEnv refuses a list of any other length, so both sides draw the
// same rows.
constexpr int kRows = 50;

// Makes a texture filled with one colour, or returns null when it can't be created or locked.
std::shared_ptr<TSurfaceTexture> Picture(const char* name, uint32_t w, uint32_t h, TColor32 colour) {
  auto texture = TSurfaceTexture::Create(w, h, true, TTexture::kTypePlain, true, false, str(name));
  if (!texture) return nullptr;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch, TTexture::kLockWriteOnly)) return nullptr;
  // The pitch counts pixels, not bytes, because it indexes a TColor32 pointer. With a pitch of 64,
  // the pixel at x = 5, y = 2 is element 133.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * pitch + x] = colour;
  texture->Unlock();
  return texture;
}

// Builds the dialog's JSON: one announcement and kRows game rows. The comma goes before each row
// except the first, so the array has no trailing comma. The icon and button names must be among
// the pictures TEnv registers.
std::string Data() {
  std::string rows;
  for (int i = 0; i < kRows; ++i)
    rows += std::string(i ? "," : "") + R"({"headline": "Game )" + std::to_string(i) +
            R"(", "subline": "More fun", "gamename": "g", "icon": {"up": "promo/common/icon_up",
            "down": "promo/common/icon_down", "link": "https://example.test/", "type": "icon"},
            "buttons": [{"up": "promo/common/get_up", "down": "promo/common/get_down",
            "link": "https://example.test/", "type": "store"}]})";
  return R"({"annoucement": [{"headline": "New", "subline": "Now", "image": "promo/common/icon_up",
    "link": "https://example.test/", "campaign": "c", "gamename": "g", "type": "t"}],
    "moregames": [{"campaign": "c", "row": [)" +
         rows + "]}]}";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // An ofstream creates no directories, so the parent path has to exist first. The temporary
  // stream closes at the end of its statement, so the file is complete on return.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A sprite and where its window draws it.
struct SItem {
  // Borrowed from the widget or the list, so it is usable only while the dialog lives.
  TSprite* sprite = nullptr;
  TVec2 at;
};

struct TEnv {
  // Declared first, so it is constructed before the set-up in the constructor's body and destroyed
  // after the other members.
  TGlRecorder recorder{TGlRecorder::kNoContext, kWidth, kHeight};
  TAssetManager assets;
  std::vector<std::shared_ptr<TSurfaceTexture>> pictures;
  std::string root;
  std::string oldCwd;
  TRenderer* renderer = nullptr;
  TWindowManager* wm = nullptr;
  std::vector<SItem> items;
  // Stays false when the constructor returns early. Callers must check it before drawing a frame,
  // since wm, renderer and items may then be unset.
  bool ok = false;

  TEnv() {
    TEngineServices::Reset();
    char pattern[] = "/tmp/jxmoregames-XXXXXX";
    // mkdtemp replaces the X's in place, which is why the pattern is a writable array. On failure
    // root stays empty and the destructor removes nothing.
    if (!mkdtemp(pattern)) return;
    root = pattern;
    oldCwd = std::filesystem::current_path().string();
    if (chdir(root.c_str()) != 0) return;
    // The paths are relative, so these files land in the temporary directory only after the chdir
    // above. They are written before the resource scan so that they exist when it runs.
    WriteFile("assets/promo/moregames/moregames.json", Data());
    WriteFile("assets/promo/common/readme.txt", "promotion pictures");
    TFile::ScanForResources();
    TEngineServices::Get().mDisplay.Own(std::make_unique<jxtest::TModeDisplay>(kWidth, kHeight));
    TConfig::Set(str("scaling_disabled"), str("1"));
    TConfig::Set(str("portraitorientation"), str("1"));
    TAssetManager::SetInstance(&assets);
    renderer = TRenderer::GetInstance();
    TRenderer::OnDisplayChange(kWidth, kHeight, kWidth, kHeight);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    struct {
      const char* name;
      uint32_t w, h;
    } const sizes[] = {{"promo/common/xsellbg_iphone_vt", 320, 120},  {"promo/common/inner_row_bg_iphone_vt", 320, 100},
                       {"promo/common/button_announce_up", 200, 60},  {"promo/common/button_announce_down", 200, 60},
                       {"promo/common/jxlogo_a", 40, 20},             {"promo/common/slider_arrow_closed", 20, 10},
                       {"promo/common/icon_up", 80, 80},              {"promo/common/icon_down", 80, 80},
                       {"promo/common/get_up", 60, 30},               {"promo/common/get_down", 60, 30}};
    for (const auto& s : sizes) {
      auto picture = Picture(s.name, s.w, s.h, TColor32(40, 160, 90, 255));
      if (!picture) return;
      // The picture is handed to the asset manager before it is moved into pictures; the other way
      // round would register a null pointer.
      assets.AddAsset(str(s.name), picture, false);
      pictures.push_back(std::move(picture));
    }
    wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    wm->AttachWindowScript(new TWindowScript());
    auto* screen = new TScreen();
    wm->SetScreen(screen);
    screen->SetWindowSize(kWidth, kHeight);
    TPromotionalNetwork* network = TPromotionalNetwork::Create(nullptr, false);
    if (!network->ValidateMoreGamesJson()) return;
    TMoreGamesWidget::ShowMoreGamesWindow();
    TModalWindow* top = wm->GetTopModalWindow();
    if (!top) return;
    auto* list = TWindow::GetCast<TMoreGamesList>(top->GetChildWindow(str("moregameslist"), -1));
    auto* widget = TWindow::GetCast<TMoreGamesWidget>(top->GetChildWindow(str("moregameswidget"), -1));
    TWindow* frame = list ? list->GetParent() : nullptr;
    auto* dialog = TWindow::GetCast<TMoreGames>(frame ? frame->GetParent() : nullptr);
    // A missing window or a wrong row count ends the set-up with ok still false, so no partly
    // built dialog is measured.
    if (!list || !widget || !dialog || list->mRows.size() != kRows) return;
    // The slide's end, with its animation stopped: the frames measure the
    // open dialog, not the slide.
    dialog->StopWindowAnimation();
    // The position must be final before the rectangles below are read. They are copied into items
    // once, and a later move would leave the reference drawing at the old place.
    dialog->SetWindowPos(0, dialog->mRaisedPosition);
    const TRect w = widget->GetDeviceWindowRect();
    // The header's two sprites share the widget's top left corner, and the rows share the list's.
    // With 50 rows, items holds 52 entries, drawn in this order.
    items.push_back({widget->mRoot.get(), TVec2(static_cast<float>(w.left), static_cast<float>(w.top))});
    items.push_back({widget->mAnnouncement.get(), TVec2(static_cast<float>(w.left), static_cast<float>(w.top))});
    const TRect l = list->GetDeviceWindowRect();
    for (const auto& row : list->mRows)
      items.push_back({row.get(), TVec2(static_cast<float>(l.left), static_cast<float>(l.top))});
    ok = true;
  }
  ~TEnv() {
    // The services go while the asset manager and recorder members still exist. The asset
    // manager's instance is then cleared, because it points to a member about to be destroyed.
    TEngineServices::Reset();
    TAssetManager::SetInstance(nullptr);
    TGlStateCache::DestroyCurrent();
    TFile::ShutDownFileSystem();
    // Leaves the temporary directory before it is deleted. The error code overload below keeps a
    // failed removal from throwing out of the destructor.
    if (!oldCwd.empty()) (void)chdir(oldCwd.c_str());
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }

  void OursFrame() {
    // The step is a fixed 16 ms, not read from a clock, so the machine's speed doesn't change the
    // work.
    wm->Update(0.016f);
    wm->InvalidateScreen();
    wm->DrawStack();
  }

  // The same sprite graphs in one 2D pass, after the screen's clear.
  void RefFrame() {
    // A refused BeginDraw skips the whole frame, including EndDraw.
    if (!renderer->BeginDraw()) return;
    renderer->ClearZBuffer(1.0f);
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    renderer->Begin2d();
    for (const SItem& item : items) item.sprite->Draw(TDrawSpec(item.at, 1.0f, 1.0f, 0), -1);
    renderer->End2d();
    renderer->EndDraw(true);
  }
};

void Report(benchmark::State& state, double value) {
  // SetIterationTime takes seconds, so a count of 2,500,000 is reported as 0.0025 s.
  for (auto _ : state) state.SetIterationTime(value * 1e-9);
}

// Probe runs this many measured frames and InstructionsPerFrame divides by the same number.
constexpr int kProbeFrames = 4;

}  // namespace

// Entry points callgrind collects in (whole call trees, by name).
JXBENCH_PROBED void jxbench_moregames_ours(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->OursFrame();
}

// InstructionsPerFrame passes this function's name as a string, so a rename must change both.
JXBENCH_PROBED void jxbench_moregames_ref(TEnv* env, int frames) {
  for (int f = 0; f < frames; ++f) env->RefFrame();
}

namespace {

// Does nothing unless the environment variable is set. The value "ours" selects the dialog, and
// any other value the reference.
void Probe(benchmark::State& state) {
  const char* probe = std::getenv("JX_MOREGAMES_PROBE");
  const bool ours = probe && std::strcmp(probe, "ours") == 0;
  for (auto _ : state) {
    if (!probe) continue;
    TEnv env;
    if (!env.ok) return state.SkipWithError("the dialog could not be built");
    // Two warm-up frames are called directly, not through the probed functions, so first-frame
    // costs stay out of the count, as does building TEnv.
    for (int f = 0; f < 2; ++f) ours ? env.OursFrame() : env.RefFrame();
    ours ? jxbench_moregames_ours(&env, kProbeFrames) : jxbench_moregames_ref(&env, kProbeFrames);
  }
}

double InstructionsPerFrame(bool ours) {
  const double total = jxbench::CallgrindInstructions("JX_MOREGAMES_PROBE=" + std::string(ours ? "ours" : "ref"),
                                                      ours ? "jxbench_moregames_ours" : "jxbench_moregames_ref");
  // A negative total means failure and is passed on as -1. Otherwise a total of 8,000,000 over 4
  // frames gives 2,000,000.
  return total < 0 ? -1 : total / kProbeFrames;
}

void Instructions(benchmark::State& state, bool ours) {
  {
    // Trial build in this process, so a dialog that can't be built gets its own message. The scope
    // ends before the probe starts, by which time the destructor has restored the working
    // directory and services.
    TEnv env;
    if (!env.ok) return state.SkipWithError("the dialog could not be built");
  }
  const double v = InstructionsPerFrame(ours);
  if (v < 0) return state.SkipWithError("the callgrind probe failed");
  Report(state, v);
  state.counters["instr/frame"] = v;
}

void InstructionsOurs(benchmark::State& state) { Instructions(state, true); }
void InstructionsRef(benchmark::State& state) { Instructions(state, false); }

// The initialiser runs before main, which registers the benchmarks in time. Probe must keep one
// iteration: a second would add four more measured frames to the total, while the divisor stays at
// four.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Instructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Instructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return true;
}();

}  // namespace
