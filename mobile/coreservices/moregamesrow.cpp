/*
 * Builds one game's row from its JSON object, lays out its pictures and texts, and turns a release
 * over a button into a recorded click and an opened link. CreateChildren has to succeed first: it
 * sets mRowScale and fills mUp, mDown and mButtons, which the layout and mouse methods read by a
 * shared index, with the icon at 0. Children are placed in the background picture's own pixels,
 * and the row's scale carries them to the display. A press swaps an up picture for its down
 * picture; release and leave swap them back.
 */
#include "mobile/coreservices/moregamesrow.h"

#include "base/color.h"
#include "base/debug.h"
#include "core/text/text_sprite.h"
#include "core/texture/texture.h"
#include "core/window/window.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/moregameslist.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

TMoreGamesRow::TMoreGamesRow(int layer) : CV52::TSprite(layer) {}

TMoreGamesRow::~TMoreGamesRow() = default;

std::shared_ptr<TMoreGamesRow> TMoreGamesRow::Create(int layer) { return std::make_shared<TMoreGamesRow>(layer); }

bool TMoreGamesRow::CreateChildren(unsigned index, const Json::Value& row, CV52::TWindow* owner) {
  mOwner = owner;
  mIndex = index;
  const str headline = moregames::JsonStr(row, "headline");
  const str subline = moregames::JsonStr(row, "subline");
  mGameName = moregames::JsonStr(row, "gamename");
  const bool portrait = moregames::IsPortrait();
  str background;
  float headlineLine, sublineLine, widthFactor;
  if (moregames::IsIpadSet()) {
    background = str(portrait ? promo::kInnerRowBgIpadVt : promo::kInnerRowBgIpadHz);
    headlineLine = 20;
    sublineLine = 14;
    widthFactor = portrait ? 0.6f : 0.4f;
  } else {
    background = str(portrait ? promo::kInnerRowBgIphoneVt : promo::kInnerRowBgIphoneHz);
    headlineLine = 40;
    sublineLine = 28;
    widthFactor = portrait ? 0.78f : 0.4f;
  }
  SetTexture(CV52::TTexture::Get(background));
  float w = 0.0f, h = 0.0f;
  // The size is checked before any child is added, because the width is the divisor of mRowScale
  // below. On false the row has no texts and no buttons.
  if (!moregames::PictureSize(this, &w, &h)) {
    jxWriteDbg(str::getFormatted("TMoreGamesRow: the row background %s is missing; the list shows no rows",
                                 jxLogExcerpt(background)));
    return false;
  }
  // The icon goes in before the buttons because AdjustLayout treats index 0 as the icon. A row
  // that is not an object still adds an entry, made from a null value, so the numbering holds. The
  // isObject test is needed because JsonCpp rejects a string key on a value that is neither an
  // object nor null.
  ProcessButtonData(row.isObject() ? row["icon"] : Json::Value());
  // Texts are created at display size. A picture 960 wide on a display 480 wide gives a scale of
  // 0.5, so a 40 headline becomes 20 and, with a factor of 0.78, its box is 374 wide.
  mRowScale = moregames::DisplayWidth() / w;
  const auto textWidth = static_cast<uint32_t>(w * mRowScale * widthFactor);
  const CV52::TColor white(1, 1, 1, 1);
  mHeadline = CV52::TTextSprite::Create(textWidth, static_cast<uint32_t>(mRowScale * 80.0f), 0, str(promo::kFont),
                                        static_cast<uint32_t>(headlineLine * mRowScale), white, 0);
  mHeadline->SetText(headline);
  AddChild(mHeadline);
  mSubline = CV52::TTextSprite::Create(textWidth, static_cast<uint32_t>(mRowScale * 120.0f), 0, str(promo::kFont),
                                       static_cast<uint32_t>(sublineLine * mRowScale), white, 0);
  mSubline->SetText(subline);
  AddChild(mSubline);
  if (row.isObject() && row["buttons"].isArray())
    for (const Json::Value& button : row["buttons"]) ProcessButtonData(button);
  return true;
}

// Grows the three vectors together, so that one index finds both pictures and the link and type.
// Hiding the down picture is left to AdjustLayout.
void TMoreGamesRow::ProcessButtonData(const Json::Value& button) {
  auto up = moregames::MakeSprite(moregames::JsonStr(button, "up"));
  auto down = moregames::MakeSprite(moregames::JsonStr(button, "down"));
  AddChild(up);
  AddChild(down);
  mUp.push_back(std::move(up));
  mDown.push_back(std::move(down));
  mButtons.push_back(TButtonData{moregames::JsonStr(button, "link"), moregames::JsonStr(button, "type")});
}

void TMoreGamesRow::AdjustLayout(const CV52::TPoint& position) {
  float w = 0.0f, h = 0.0f;
  if (!moregames::PictureSize(this, &w, &h)) return;
  moregames::Place(*this, static_cast<float>(position.x), static_cast<float>(position.y), mRowScale, mDrawSpec.mFlags);
  const bool tablet = moregames::IsTabletScreen();
  const bool portrait = moregames::IsPortrait();
  // On a tablet screen the fractions apply to the width less 50 or 306, twice the 25 or 153 that
  // TMoreGamesWidget::AdjustLayout keeps on each side.
  const float m = tablet ? (portrait ? 50.0f : 306.0f) : 0.0f;
  const float wm = w - m;
  auto T = [](float v) { return static_cast<float>(static_cast<int>(v)); };
  float hx, hy, sx, sy, ix, iy, bx, by, step, scale;
  if (tablet) {
    hx = -T(wm * 0.38f), hy = -T(h * 0.4f), sx = hx, sy = -T(h * 0.15f);
    ix = T(wm * -0.45f), iy = 0;
    bx = T(wm * 0.32f), by = T(h * -0.1f), step = wm * 0.125f, scale = 0.5f;
  } else if (!portrait) {
    hx = -T(w * 0.32f), hy = -T(h * 0.4f), sx = hx, sy = -T(h * 0.15f);
    ix = T(w * -0.4f), iy = 0;
    bx = T(w * 0.21f), by = T(h * -0.1f), step = w * 0.19f, scale = 1.0f;
  } else {
    hx = -T(w * 0.29f), hy = -T(h * 0.45f), sx = hx, sy = -T(h * 0.25f);
    ix = T(w * -0.4f), iy = -T(h * 0.2f);
    bx = T(w * -0.1f), by = T(h * 0.2f), step = w * 0.3f, scale = 1.0f;
  }
  // Cancels the row's scale, which also reaches its children: the texts already have display size,
  // and 0.5 x 2 leaves them at 1.
  const float textScale = 1.0f / mRowScale;
  if (mHeadline) moregames::Place(*mHeadline, hx, hy, textScale, mHeadline->mDrawSpec.mFlags);
  if (mSubline) moregames::Place(*mSubline, sx, sy, textScale, mSubline->mDrawSpec.mFlags);
  for (size_t i = 0; i < mUp.size(); ++i) {
    // Further buttons run to the right from bx. In phone landscape with w 960, bx is 201 and step
    // 182.4, so entry 1 sits at 201 and entry 2 at 383.4.
    const float x = i == 0 ? ix : bx + step * static_cast<float>(i - 1);
    const float y = i == 0 ? iy : by;
    moregames::Place(*mUp[i], x, y, scale, mUp[i]->mDrawSpec.mFlags);
    moregames::Place(*mDown[i], x, y, scale, mDown[i]->mDrawSpec.mFlags);
    mDown[i]->SetVisible(false);
  }
}

float TMoreGamesRow::GetScaledRowHeight() const {
  return mTexture ? static_cast<float>(mTexture->GetHeight()) * mRowScale : 0.0f;
}

// Adds the row's offset back because mDrawSpec, used in the hit tests, holds the row's place in
// the list. With index 3 and a row height of 100, y 20 becomes 320.
CV52::TPoint TMoreGamesRow::ListPoint(const CV52::TPoint& point) const {
  return CV52::TPoint(point.x, point.y + static_cast<int>(GetScaledRowHeight() * static_cast<float>(mIndex)));
}

bool TMoreGamesRow::OnMouseDown(const CV52::TPoint& point) {
  const CV52::TPoint p = ListPoint(point);
  const CV52::TDrawSpec parent = mDrawSpec.GetRelative(moregames::kIdentity);
  // The vector's size stands for "no hit": the second loop then hides all the down pictures.
  // Otherwise both loops stop at the first button hit.
  size_t hit = mUp.size();
  for (size_t i = 0; i < mUp.size(); ++i) {
    if (mUp[i]->HitTest(p, parent, -1, -1)) {
      mUp[i]->SetVisible(false);
      hit = i;
      break;
    }
    mUp[i]->SetVisible(true);
  }
  for (size_t i = 0; i < mDown.size() && i <= hit; ++i) mDown[i]->SetVisible(i == hit);
  return true;
}

bool TMoreGamesRow::OnMouseMove(const CV52::TPoint&) { return true; }

bool TMoreGamesRow::OnMouseUp(const CV52::TPoint& point) {
  const CV52::TPoint p = ListPoint(point);
  const CV52::TDrawSpec parent = mDrawSpec.GetRelative(moregames::kIdentity);
  for (size_t i = 0; i < mUp.size(); ++i) {
    // Shown again before the test, so the result does not depend on the hidden state a press left.
    // The release point alone picks the button; the pressed one is not remembered.
    mUp[i]->SetVisible(true);
    if (mUp[i]->HitTest(p, parent, -1, -1) && i < mButtons.size()) Click(mButtons[i]);
  }
  for (auto& down : mDown) down->SetVisible(false);
  return true;
}

bool TMoreGamesRow::OnMouseLeave() {
  for (auto& up : mUp) up->SetVisible(true);
  for (auto& down : mDown) down->SetVisible(false);
  return true;
}

// The values go between StartMetric and EndMetric under one name, and the record is ended before
// the link opens. Rows are recorded from 1, so index 0 gives 1. An owner that is not a
// TMoreGamesList gives an empty campaign.
void TMoreGamesRow::Click(const TButtonData& button) {
  const str name("Click_Game");
  UIUtilities::StartMetric(name);
  UIUtilities::SetMetricStr(UIUtilities::GetCurrentTimeStamp());
  UIUtilities::SetMetricInt(static_cast<int>(mIndex) + 1);
  UIUtilities::SetMetricStr(mGameName);
  UIUtilities::SetMetricStr(button.mType);
  auto* list = CV52::TWindow::GetCast<TMoreGamesList>(mOwner);
  UIUtilities::SetMetricStr(list ? list->mCampaign : str());
  UIUtilities::EndMetric(name);
  moregames::OpenLink(button.mLink);
}
