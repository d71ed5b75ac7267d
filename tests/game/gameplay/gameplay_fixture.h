// The game's sprite classes and effect scripts on the engine as a game runs
// it: a headless GL surface (pixels read back from Mesa), the services
// assembled over a sandboxed content folder holding the effect-script
// fixtures (tests/fixtures/gameplay) and what a test writes, a manual clock,
// and the display's device and draw scales set for the test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "base/random.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "host/timesource.h"
#include "shell/iphonedisplay.h"
#include "support/app_sandbox.h"
#include "support/gl_test_support.h"
#include "support/mvec_writer.h"
#include "support/scratch.h"
#include "support/source_tree.h"

namespace gameplaytest {

using namespace CV52;

// One row of a string table as the game's spreadsheet files hold it.
inline std::string StringRow(const std::string& id, const std::string& text) {
  return "<Row><Cell><Data>" + id + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
}

// A clock that moves 30 ms every time it is read.
class TTickingSource : public CV52::TTimeSource {
 public:
  int64_t NowNs() const override { return mNow.fetch_add(30'000'000) + 30'000'000; }
  int64_t WallNs() const override { return NowNs(); }
  bool IsManual() const override { return true; }

 private:
  mutable std::atomic<int64_t> mNow{0};
};

inline std::filesystem::path FixtureDir() { return jxTestFixtureDir("gameplay"); }

// The display's scales for one test: the fixed-display technique, whose
// scales the display keeps for the process, and both put back at the end.
class TScaleScope {
 public:
  TScaleScope(float deviceScale, float drawScale) {
    TConfig::Set(str(TPlatform::kGameDisplayTechnique), str("iPhone5"));
    TIPhoneDisplay::mDeviceScale = deviceScale;
    TIPhoneDisplay::mDrawScale = drawScale;
  }
  ~TScaleScope() {
    TIPhoneDisplay::mDeviceScale = 1.0f;
    TIPhoneDisplay::mDrawScale = 1.0f;
    TConfig::Set(str(TPlatform::kGameDisplayTechnique), str(""));
  }
};

class GameplayTest : public jxtest::GlTest {
 protected:
  void SetUp() override {
    jxtest::GlTest::SetUp();
    if (HasFatalFailure()) return;
    mSandbox.emplace("jxgameplay", TAppSandbox::InfoPlist("org.test.gameplay"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    const std::filesystem::path fixtures = FixtureDir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtures)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = std::filesystem::relative(entry.path(), fixtures).string();
      std::ifstream in(entry.path(), std::ios::binary);
      jxTestWriteFile(mSandbox->Content("assets/" + relative),
                      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // A box font: every glyph a filled square, so text shows as blocks.
    std::vector<jxtest::TMvecGlyph> glyphs;
    for (uint32_t c = 'A'; c <= 'z'; ++c) glyphs.push_back(jxtest::SquareGlyph(c, 20));
    Put("fonts/default.mvec", jxtest::AsString(jxtest::MvecFile(glyphs)));
    WriteFiles();
    mBoot.AssembleServices();
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
    mScales.emplace(1.0f, 1.0f);
    Seed(1234);
  }
  void TearDown() override {
    mScales.reset();
    mBoot.DestroyServices();
    mSandbox.reset();
    jxtest::GlTest::TearDown();
  }

  // Files the test's content holds besides the fixtures, written before the
  // engine scans its content.
  virtual void WriteFiles() {}
  void Put(const std::string& name, const std::string& bytes) {
    jxTestWriteFile(mSandbox->Content("assets/" + name), bytes);
  }
  void SetScales(float deviceScale, float drawScale) {
    mScales.reset();
    mScales.emplace(deviceScale, drawScale);
  }
  // The platform's random generator, which every draw of the game uses.
  static void Seed(unsigned seed) { TEngineServices::Get().GetSharedRandom()->Seed(seed); }

  // A w x h texture of one colour (0xRRGGBBAA), made through the renderer.
  std::shared_ptr<TTexture> Solid(uint32_t w, uint32_t h, uint32_t rgba) {
    Renderer();
    auto texture = TSurfaceTexture::Create(w, h, true, TTexture::kTypePlain, true, true, str());
    // TColor32 words are 0xAARRGGBB.
    const std::vector<TColor32> pixels(size_t{w} * h, TColor32((rgba << 24) | (rgba >> 8)));
    texture->GetTextureData()->FillSurface(w, h, pixels.data());
    mTextures.push_back(texture);
    return texture;
  }

  // Runs `draw` inside a 2D pass over a black screen with nearest filtering.
  template <class F>
  void Draw(F draw) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    draw();
    r->End2d();
    r->EndDraw(false);
  }

  TManualTimeScope mClock{10000};
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  std::optional<TScaleScope> mScales;
};

// The red channel of a 0xRRGGBBAA pixel.
inline int Red(uint32_t pixel) { return static_cast<int>(pixel >> 24); }
inline int Green(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
inline int Blue(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

}  // namespace gameplaytest
