// One row of the more-games list: a background sprite scaled to the display
// width, a headline and a subline, the game's icon and its further buttons,
// each an "up" picture and a hidden "down" picture shown while pressed. The
// list calls its mouse operations; a release over a button records
// "Click_Game" and opens the button's link.
//
// Main thread only. Configuration read: "ipad", "portraitorientation".
#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/sprite/sprite.h"
#include "base/str.h"

namespace CV52 {
class TTextSprite;
class TWindow;
}  // namespace CV52

struct TButtonData {
  CV52::str mLink;
  CV52::str mType;
};

class TMoreGamesRow : public CV52::TSprite {
 public:
  explicit TMoreGamesRow(int layer = 0);
  ~TMoreGamesRow() override;
  static std::shared_ptr<TMoreGamesRow> Create(int layer);

  JX_CLASS_IDENTITY(TMoreGamesRow, CV52::TSprite)

  // Fills the row from a row object of the data; false (one line) when the
  // row background picture is missing, as nothing can be laid out without
  // its size.
  bool CreateChildren(unsigned index, const Json::Value& row, CV52::TWindow* owner);
  // Adds one button (the icon first).
  void ProcessButtonData(const Json::Value& button);
  void AdjustLayout(const CV52::TPoint& position);
  float GetScaledRowHeight() const;

  // Points in the list's coordinates less index x row height.
  bool OnMouseDown(const CV52::TPoint& point);
  bool OnMouseMove(const CV52::TPoint& point);
  bool OnMouseUp(const CV52::TPoint& point);
  bool OnMouseLeave();

  CV52::TWindow* mOwner = nullptr;
  std::shared_ptr<CV52::TTextSprite> mHeadline;
  std::shared_ptr<CV52::TTextSprite> mSubline;
  CV52::str mGameName;
  std::vector<std::shared_ptr<CV52::TSprite>> mUp;
  std::vector<std::shared_ptr<CV52::TSprite>> mDown;
  std::vector<TButtonData> mButtons;
  uint32_t mIndex = 0;
  float mRowScale = 1.0f;

 private:
  // Back to the list's coordinates.
  CV52::TPoint ListPoint(const CV52::TPoint& point) const;
  void Click(const TButtonData& button);
};
