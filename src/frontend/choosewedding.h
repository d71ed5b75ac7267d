// The level choice on a venue: the venue's ten levels as small cakes on
// plates, tinted in the venue's colour (kColorCakeVenue%d), placed by
// kPositionCake, each with three stars for the stored score ("Score%d.%d")
// against its level script's passScore and highScore, and the expert icon.
// Levels not reached are dark and cannot be tapped; tapping an open cake
// hands its level (from 1) to the venue map's OnLevelSelected.
//
// The window type "ChooseWedding", inside the dialog "LevelSelectionDialog"
// of "scripts/levelselection.lua". It works only while the venue map
// exists; without one it shows nothing. Touches that begin in the top 80 or
// the bottom 140 units are ignored.
//
// Each level script runs in an environment of its own whose lookups fall
// back to the globals, under the data files' instruction bound, so reading
// its two numbers leaves the window script's globals as they were.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <memory>

#include "base/math.h"
#include "base/str.h"
#include "frontend/customwindowtouch.h"

struct lua_State;

namespace CV52 {
class TSprite;
class TTexture;
}  // namespace CV52

class TChooseWedding : public TCustomWindowTouch {
 public:
  static constexpr const char* kWindowTypeName = "ChooseWedding";
  static constexpr int kNumLevels = 10;

  // One level's cake, plate, stars and expert icon.
  struct CakeLevel {
    CakeLevel();
    void Initialize(const std::shared_ptr<CV52::TTexture>& plate, const std::shared_ptr<CV52::TTexture>& gray,
                    const std::shared_ptr<CV52::TTexture>& color);
    void SetPosition(int x, int y);
    void SetCanvas(const std::shared_ptr<CV52::TSprite>& canvas);
    // The cake's rectangle with its far edges scaled by the draw scale.
    bool HitTest(const CV52::TPoint& point) const;
    // Lights star `index` (0 left, 1 middle, 2 right).
    void LightStar(int index);

    std::shared_ptr<CV52::TSprite> mCake;
    std::shared_ptr<CV52::TSprite> mOverlay;
    std::shared_ptr<CV52::TSprite> mPlate;
    std::array<std::shared_ptr<CV52::TSprite>, 3> mStarOn;
    std::array<std::shared_ptr<CV52::TSprite>, 3> mStarOff;
    std::shared_ptr<CV52::TSprite> mExpertIcon;
    bool mEnabled = false;
  };

  TChooseWedding();
  ~TChooseWedding() override;
  JX_CLASS_IDENTITY(TChooseWedding, TCustomWindowTouch)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const CV52::TPoint& point) override;
  bool OnMouseUp(const CV52::TPoint& point) override;

  // Runs the level script `path` in a throwaway environment over `L` and
  // reads levelSetting.passScore and levelSetting.highScore from it (1000
  // each when absent); false when the script did not run.
  static bool ReadLevelThresholds(lua_State* L, const CV52::str& path, int* passScore, int* highScore);

  std::array<CakeLevel, kNumLevels> mLevels;
  std::shared_ptr<CV52::TSprite> mCanvas;
};
