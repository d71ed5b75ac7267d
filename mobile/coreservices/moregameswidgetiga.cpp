/*
 * Builds the more-games bar from sprites and turns a tap on it into opening or closing the
 * more-games dialog. PostChildrenInit is the gate: folder, pictures and JSON are checked in that
 * order, then CreateWidget makes the sprites and AdjustLayout measures and places them; a failure
 * at any step hides the widget. mModal has to be read before those two run, because it decides
 * whether the header, text and logo exist at all. After that the touch handlers only switch the
 * visibility of the two backgrounds, and Draw paints whatever sprites were made. The final height
 * is left in the promotional network object.
 */
#include "mobile/coreservices/moregameswidgetiga.h"

#include <algorithm>

#include "base/debug.h"
#include "core/render/renderer.h"
#include "core/text/text_sprite.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;

namespace {

struct TIgaPictures {
  const char* label;
  const char* arrowDown;
  const char* arrowUp;
  const char* backgroundUp;
  const char* backgroundDown;
  const char* header;
};

// Label and arrows depend on the device alone, backgrounds and header on the orientation too: a
// non-iPad in portrait gets igamoregames_bg_vt_up and headerbg_iphone_vt. CheckifAssetIsAvailable
// and CreateWidget each call this anew, so the names checked are the names loaded only while both
// settings stay the same between the two calls.
TIgaPictures Pictures() {
  const bool ipad = moregames::IsIpadSet();
  const bool portrait = moregames::IsPortrait();
  TIgaPictures p{};
  p.label = ipad ? "promo/common/freemium/igamoregames_ipad_textlabel" : "promo/common/freemium/igamoregames_textlabel";
  p.arrowDown = ipad ? "promo/common/freemium/igamoregames_ipad_arrowdown" : "promo/common/freemium/igamoregames_arrowdown";
  p.arrowUp = ipad ? "promo/common/freemium/igamoregames_ipad_arrowup" : "promo/common/freemium/igamoregames_arrowup";
  if (ipad) {
    p.backgroundUp = portrait ? "promo/common/freemium/igamoregames_bg_ipad_vt_up" : "promo/common/freemium/igamoregames_bg_ipad_up";
    p.backgroundDown =
        portrait ? "promo/common/freemium/igamoregames_bg_ipad_vt_down" : "promo/common/freemium/igamoregames_bg_ipad_down";
    p.header = portrait ? "promo/common/freemium/headerbg_ipad_vt" : "promo/common/freemium/headerbg_ipad_hz";
  } else {
    p.backgroundUp = portrait ? "promo/common/freemium/igamoregames_bg_vt_up" : "promo/common/freemium/igamoregames_bg_up";
    p.backgroundDown = portrait ? "promo/common/freemium/igamoregames_bg_vt_down" : "promo/common/freemium/igamoregames_bg_down";
    p.header = portrait ? "promo/common/freemium/headerbg_iphone_vt" : "promo/common/freemium/headerbg_iphone_hz";
  }
  return p;
}

}  // namespace

// The bar inside the dialog is this same class; ismodal=true is what makes PostChildrenInit build
// the closing kind. The type name must match the one given in Register.
const char* const TMoreGamesWidgetIGA::kDialogScript =
    "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,"
    "\t\tMoreGamesWidgetIGA{\t\t\tname='moregameswidgetiga',\t\t\tismodal=true,"
    "\t\t\tcoordframe=kDeviceRelative,\t\t},\t\tWindow{\t\t\tname='moregameslist_viewcontainer',"
    "\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{\t\t\t\tcoordframe=kDeviceRelative,"
    "\t\t\t\tname='moregameslist',\t\t\t},\t\t},\t},}";

TMoreGamesWidgetIGA::TMoreGamesWidgetIGA() { SetConstructionFlags(kDeviceRelative); }

TMoreGamesWidgetIGA::~TMoreGamesWidgetIGA() = default;

bool TMoreGamesWidgetIGA::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("MoreGamesWidgetIGA"), ClassId());
  // The catalogue entry is made regardless; the window manager gets the type only if it already
  // exists at this point.
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    wm->AddWindowType(str("MoreGamesWidgetIGA"), ClassId());
  return true;
}

bool TMoreGamesWidgetIGA::CheckifAssetIsAvailable() {
  const TIgaPictures p = Pictures();
  // Both arrows are required although one widget shows only one of them, so the bar and the
  // dialog's copy of it pass or fail together.
  for (const char* name : {p.label, p.arrowDown, p.arrowUp, p.backgroundUp, p.backgroundDown, p.header})
    if (!CV52::TTexture::GetIfPresent(str(name))) return false;
  return true;
}

void TMoreGamesWidgetIGA::PostChildrenInit(CV52::TWindowStyle& style) {
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!network) {
    moregames::Hide(this);
    return;
  }
  if (!TPromotionalNetwork::CheckIfFolderExist(str("assets/") + str(promo::kCommonFolder))) {
    // Set when the folder or a picture is absent, but not when the JSON fails to validate below.
    network->mPendingLateWidget = 2;
    moregames::Hide(this);
    return;
  }
  if (!CheckifAssetIsAvailable()) {
    network->mPendingLateWidget = 2;
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
    return;
  }
  if (!network->ValidateMoreGamesJson()) {
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
    return;
  }
  // The button's own set-up is reached only once all the gates have passed; the early returns
  // above skip it.
  TButton::PostChildrenInit(style);
  // A style that says nothing gives false, the kind that opens the dialog.
  mModal = style.GetBool(str("ismodal"), false);
  CreateWidget();
  if (!AdjustLayout()) {
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
  }
}

void TMoreGamesWidgetIGA::CreateWidget() {
  const TIgaPictures p = Pictures();
  mLabel = moregames::MakeSprite(str(p.label));
  mBackgroundUp = moregames::MakeSprite(str(p.backgroundUp));
  mBackgroundDown = moregames::MakeSprite(str(p.backgroundDown));
  // Only the modal kind has a header. Text and logo become its children, so the header must be
  // made first, and Draw does not list them because they belong to it.
  if (mModal) {
    const bool portrait = moregames::IsPortrait();
    mArrow = moregames::MakeSprite(str(p.arrowUp));
    mHeader = moregames::MakeSprite(str(p.header));
    mText = CV52::TTextSprite::Create(static_cast<uint32_t>(moregames::DisplayWidth() * 2), 64, 5, str(promo::kFont),
                                      portrait ? 36 : 44, CV52::TColor(1, 1, 1, 1), 0);
    mText->SetText(str("Check out more fun games from"));
    mHeader->AddChild(mText);
    mLogo = moregames::MakeSprite(str(promo::kLogoA));
    mHeader->AddChild(mLogo);
  } else {
    mArrow = moregames::MakeSprite(str(p.arrowDown));
  }
}

// Sizes the bar from its resting background and puts the window's y one bar height short of the
// display height. Example: a 640 by 100 picture at picture scale 1 on a 320 by 480 display gives s
// = min(0.5, 4.8) = 0.5, so bh is 50, y is 430 and a non-modal window is 320 by 50.
bool TMoreGamesWidgetIGA::AdjustLayout() {
  float w0 = 0.0f, h0 = 0.0f;
  const float k = moregames::PictureScale();
  // The sizes are tested after truncation to whole units, because W and H are divisors below: a
  // picture scaled to 0.6 units would otherwise divide by zero.
  if (!moregames::PictureSize(mBackgroundUp.get(), &w0, &h0) || static_cast<int>(w0 * k) <= 0 ||
      static_cast<int>(h0 * k) <= 0) {
    jxWriteDbg(str("TMoreGamesWidgetIGA: the resting background is missing; the widget hides itself"));
    return false;
  }
  const float W = static_cast<float>(static_cast<int>(w0 * k));
  const float H = static_cast<float>(static_cast<int>(h0 * k));
  const float dw = moregames::DisplayWidth();
  const float dh = moregames::DisplayHeight();
  // The smaller ratio keeps the proportions and lets the bar fit the display in both directions.
  const float s = std::min(dw / W, dh / H);
  mScale = s;
  const unsigned center = CV52::TDrawSpec::kUseCenter;
  moregames::Place(*mBackgroundUp, 0, 0, s, center);
  moregames::Place(*mBackgroundDown, 0, 0, s, center);
  moregames::Place(*mLabel, 0, 0, s, center);
  const bool portrait = moregames::IsPortrait();
  // The offset is a share of the drawn width: for a bar drawn 320 wide in portrait it is 320 *
  // 0.27 = 86.4.
  moregames::Place(*mArrow, static_cast<float>(static_cast<int>(W * s)) * (portrait ? 0.27f : 0.175f), 0, s, center);
  const int bh = static_cast<int>(H * s);
  const int y = static_cast<int>(dh) - bh;
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!mModal) {
    SetWindowPos(0, y);
    SetWindowSize(static_cast<unsigned>(static_cast<int>(W * s)), static_cast<unsigned>(bh));
    if (network) network->mMoreGamesWidgetHeight = bh;
    return true;
  }
  float hw0 = 0.0f, hh0 = 0.0f;
  moregames::PictureSize(mHeader.get(), &hw0, &hh0);
  moregames::Place(*mHeader, 0, static_cast<float>(bh), s, center);
  const int hw = static_cast<int>(hw0 * k);
  const int hh = static_cast<int>(hh0 * k);
  const float ft = portrait ? 0.365f : 0.44f;
  const float fl = moregames::IsIpadSet() ? 0.8f : 0.85f;
  // Text and logo are placed by the header's size before s is applied, with scale 1 and their own
  // flags kept. With hw = 410 in portrait the text goes to 149 and, off the iPad, the logo to 348.
  moregames::Place(*mText, static_cast<float>(static_cast<int>(static_cast<float>(hw) * ft)),
                   static_cast<float>(static_cast<int>(static_cast<float>(hh) * 0.5f)), 1, mText->mDrawSpec.mFlags);
  moregames::Place(*mLogo, static_cast<float>(static_cast<int>(static_cast<float>(hw) * fl)),
                   static_cast<float>(static_cast<int>(static_cast<float>(hh) * 0.5f)), 1, mLogo->mDrawSpec.mFlags);
  // The modal window takes the full display width and adds the header's height, while y stays that
  // of the bar alone.
  SetWindowPos(0, y);
  SetWindowSize(static_cast<unsigned>(dw), static_cast<unsigned>(bh + hh));
  if (network) network->mMoreGamesWidgetHeight = bh + hh;
  return true;
}

// Answers 0 for the non-modal kind, which has no header. mScale is 1 until AdjustLayout sets it,
// so the result is meaningful only after the layout: a texture 100 high at picture scale 0.5 and
// mScale 1.5 gives 75.
int TMoreGamesWidgetIGA::GetWidgetHeaderHeight() const {
  if (!mHeader || !mHeader->mTexture) return 0;
  return static_cast<int>(static_cast<float>(mHeader->mTexture->GetHeight()) * moregames::PictureScale() * mScale);
}

void TMoreGamesWidgetIGA::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  // The order is back to front: the resting background covers the pressed one, and label and arrow
  // lie on top of both.
  for (const auto* sprite : {&mBackgroundDown, &mBackgroundUp, &mLabel, &mArrow, &mHeader})
    if (*sprite) (*sprite)->Draw(moregames::kIdentity, -1);
}

// A hit on any of the four bar sprites counts; the header is left out. Exactly one background is
// made visible, and the touch is consumed even on a miss.
bool TMoreGamesWidgetIGA::OnMouseDown(const CV52::TPoint& point) {
  bool hit = false;
  for (const auto* sprite : {&mBackgroundUp, &mBackgroundDown, &mLabel, &mArrow})
    if (*sprite && (*sprite)->mTexture && (*sprite)->HitTest(point, moregames::kIdentity, -1, -1)) hit = true;
  if (mBackgroundDown) mBackgroundDown->SetVisible(hit);
  if (mBackgroundUp) mBackgroundUp->SetVisible(!hit);
  return true;
}

// Repeating the press test lets the bar spring back when the finger slides off it and go down
// again when it returns.
bool TMoreGamesWidgetIGA::OnMouseMove(const CV52::TPoint& point) { return OnMouseDown(point); }

// The resting look is restored before anything else, so it holds on every path out. A release on
// the header is consumed without closing the dialog. No member is touched after CloseMoreGames,
// and a parent that is not a TMoreGames leaves the release without effect.
bool TMoreGamesWidgetIGA::OnMouseUp(const CV52::TPoint& point) {
  if (mBackgroundUp) mBackgroundUp->SetVisible(true);
  if (mBackgroundDown) mBackgroundDown->SetVisible(false);
  if (mHeader && mHeader->HitTest(point, moregames::kIdentity, -1, -1)) return true;
  if (mModal) {
    if (auto* dialog = TWindow::GetCast<TMoreGames>(GetParent())) dialog->CloseMoreGames();
  } else {
    ShowIGAMoreGamesWindow();
  }
  return true;
}

void TMoreGamesWidgetIGA::ShowIGAMoreGamesWindow() { moregames::OpenDialog(kDialogScript, false); }
