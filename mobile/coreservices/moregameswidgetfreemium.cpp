/*
 * Shows a button at the bottom of the display that opens the more-games dialog, and in the dialog
 * a close button with a header strip and a turning cross. PostChildrenInit checks the data, then
 * CreateWidget makes the sprites and AdjustLayout sets mScale, the positions and the window. On a
 * menu screen only mButton is made, so the header, text, logo, cross and cross background stay
 * null and the other methods must allow for it. While the dialog slides,
 * AnimateMoreGamesFreemiumButton turns the cross until a last call hides it.
 */
#include "mobile/coreservices/moregameswidgetfreemium.h"

#include <algorithm>
#include <numbers>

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

// Differs from the plain widget's script in the header widget it names. That widget must stay a
// direct child of MoreGames, because OnMouseUp casts its parent to reach CloseMoreGames.
const char* const TMoreGamesWidgetFreemium::kDialogScript =
    "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,"
    "\t\tMoreGamesWidgetFreemium{\t\t\tname='moregameswidgetfreemium',\t\t\tismodal=true,"
    "\t\t\tcoordframe=kDeviceRelative,\t\t},\t\tWindow{\t\t\tname='moregameslist_viewcontainer',"
    "\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{\t\t\t\tcoordframe=kDeviceRelative,"
    "\t\t\t\tname='moregameslist',\t\t\t},\t\t},\t},}";

TMoreGamesWidgetFreemium::TMoreGamesWidgetFreemium() { SetConstructionFlags(kDeviceRelative); }

TMoreGamesWidgetFreemium::~TMoreGamesWidgetFreemium() = default;

bool TMoreGamesWidgetFreemium::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("MoreGamesWidgetFreemium"), ClassId());
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    wm->AddWindowType(str("MoreGamesWidgetFreemium"), ClassId());
  return true;
}

// Each check that fails hides the widget and returns before any sprite is made. A failed layout
// comes later, when the sprites already exist, and also drops the JSON buffer.
void TMoreGamesWidgetFreemium::PostChildrenInit(CV52::TWindowStyle& style) {
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!network) {
    moregames::Hide(this);
    return;
  }
  if (!TPromotionalNetwork::CheckIfFolderExist(str("assets/") + str(promo::kCommonFolder))) {
    // The plain widget stores 0 here; this one stores 1.
    network->mPendingLateWidget = 1;
    moregames::Hide(this);
    return;
  }
  if (!network->ValidateMoreGamesJson()) {
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
    return;
  }
  TButton::PostChildrenInit(style);
  mModal = style.GetBool(str("ismodal"), false);
  CreateWidget();
  if (!AdjustLayout()) {
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
  }
}

void TMoreGamesWidgetFreemium::CreateWidget() {
  if (mModal) {
    const bool portrait = moregames::IsPortrait();
    str header(portrait ? "promo/common/freemium/headerbg_iphone_vt" : "promo/common/freemium/headerbg_iphone_hz");
    if (moregames::IsIpadSet()) {
      const str tablet(portrait ? "promo/common/freemium/headerbg_ipad_vt" : "promo/common/freemium/headerbg_ipad_hz");
      // The tablet header is used only if its texture is present; otherwise the phone picture
      // stays. mTabletHeader records which one was taken, as AdjustLayout picks the scale and the
      // logo's place by it.
      if (CV52::TTexture::GetIfPresent(tablet)) {
        header = tablet;
        mTabletHeader = true;
      }
    }
    mAnimBackground = moregames::MakeSprite(str("promo/common/freemium/xsellbg_anim_bg"));
    mCross = moregames::MakeSprite(str("promo/common/freemium/xsellbg_anim_cross"));
    mButton = moregames::MakeSprite(str("promo/common/freemium/xsellbg_close"));
    mHeader = moregames::MakeSprite(header);
    mText = CV52::TTextSprite::Create(static_cast<uint32_t>(moregames::DisplayWidth() * 2), 64, 5, str(promo::kFont),
                                      portrait ? 36 : 44, CV52::TColor(1, 1, 1, 1), 0);
    mText->SetText(str("Check out more fun games from"));
    // As children of the header, the text and the logo move, scale and draw with it; Draw does not
    // name them.
    mHeader->AddChild(mText);
    mLogo = moregames::MakeSprite(str(promo::kLogoA));
    mHeader->AddChild(mLogo);
  } else {
    mButton = moregames::MakeSprite(str("promo/common/freemium/xsellbg_open"));
  }
}

bool TMoreGamesWidgetFreemium::AdjustLayout() {
  float bw0 = 0.0f, bh0 = 0.0f;
  // The button is needed in both modes and its height sets the window's position, so nothing can
  // be laid out without it.
  if (!moregames::PictureSize(mButton.get(), &bw0, &bh0)) {
    jxWriteDbg(str("TMoreGamesWidgetFreemium: the button picture is missing; the widget hides itself"));
    return false;
  }
  const float k = moregames::PictureScale();
  const int bw = static_cast<int>(bw0 * k);
  const int bh = static_cast<int>(bh0 * k);
  const float dw = moregames::DisplayWidth();
  const float dh = moregames::DisplayHeight();
  const bool portrait = moregames::IsPortrait();
  float s = 1.0f;
  // Without a tablet header the pictures are fitted to a 640 x 960 screen, turned for landscape. A
  // portrait display of 320 x 480 gives 0.5, and a landscape one of 1024 x 768 gives min(1.067,
  // 1.2) = 1.067. CreateWidget sets mTabletHeader only in the dialog, so the menu button takes
  // this path on an iPad too.
  if (!(moregames::IsIpadSet() && mTabletHeader))
    s = portrait ? std::min(dw / 640.0f, dh / 960.0f) : std::min(dw / 960.0f, dh / 640.0f);
  mScale = s;
  const unsigned center = CV52::TDrawSpec::kUseCenter;
  moregames::Place(*mButton, 0, 0, s, center);
  const int buttonHeight = static_cast<int>(static_cast<float>(bh) * s);
  const int y = static_cast<int>(dh) - buttonHeight;
  float ax = 0.0f, ay = 0.0f, aw = 0.0f, ah = 0.0f;
  // On a menu screen mAnimBackground and mCross are null, and these two blocks rely on PictureSize
  // returning false for that.
  if (moregames::PictureSize(mAnimBackground.get(), &aw, &ah)) {
    moregames::Place(*mAnimBackground, 0, 0, s, center);
    ax = static_cast<float>(static_cast<int>(aw * s * 0.1f));
    ay = static_cast<float>(static_cast<int>(ah * s * 0.2f));
  }
  float cw = 0.0f, ch = 0.0f;
  if (moregames::PictureSize(mCross.get(), &cw, &ch)) {
    // Half the cross's scaled size is added to the position and also stored as its centre, so both
    // must change together. With s 0.5, a cross 40 wide and a background 200 wide, ax is 10, the
    // half width is 10 and x is 20.
    moregames::Place(*mCross, cw * s * 0.5f + ax, ch * s * 0.5f + ay, s, mCross->mDrawSpec.mFlags);
    mCross->mDrawSpec.mCenter = CV52::TVec2(cw * s * 0.5f, ch * s * 0.5f);
  }
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  // Must return before the header code, which dereferences mHeader, mText and mLogo; they are null
  // outside the dialog.
  if (!mModal) {
    SetWindowPos(0, y);
    SetWindowSize(static_cast<unsigned>(static_cast<int>(static_cast<float>(bw) * s)), static_cast<unsigned>(buttonHeight));
    if (network) network->mMoreGamesWidgetHeight = buttonHeight;
    return true;
  }
  float hw0 = 0.0f, hh0 = 0.0f;
  moregames::PictureSize(mHeader.get(), &hw0, &hh0);
  moregames::Place(*mHeader, 0, static_cast<float>(buttonHeight), s, center);
  const int hw = static_cast<int>(hw0 * k);
  const int hh = static_cast<int>(hh0 * k);
  const float ft = portrait ? 0.365f : 0.44f;
  const float fl = mTabletHeader ? 0.8f : 0.85f;
  // Fractions of the header's size, cut to whole pixels: in portrait with hw 640 the text starts
  // at 233.
  moregames::Place(*mText, static_cast<float>(static_cast<int>(static_cast<float>(hw) * ft)),
                   static_cast<float>(static_cast<int>(static_cast<float>(hh) * 0.5f)), 1, mText->mDrawSpec.mFlags);
  moregames::Place(*mLogo, static_cast<float>(static_cast<int>(static_cast<float>(hw) * fl)),
                   static_cast<float>(static_cast<int>(static_cast<float>(hh) * 0.5f)), 1, mLogo->mDrawSpec.mFlags);
  // The position counts the button's height alone, while the size adds the header. With a display
  // height of 480, a button of 50 and hh 60, the window starts at 430 and is 110 high, so the
  // header begins at the display's bottom edge.
  SetWindowPos(0, y);
  SetWindowSize(static_cast<unsigned>(dw), static_cast<unsigned>(buttonHeight + hh));
  if (network) network->mMoreGamesWidgetHeight = buttonHeight + hh;
  return true;
}

// Call it after AdjustLayout, as mScale is 1 until then.
int TMoreGamesWidgetFreemium::GetWidgetHeaderHeight() const {
  if (!mHeader || !mHeader->mTexture) return 0;
  return static_cast<int>(static_cast<float>(mHeader->mTexture->GetHeight()) * moregames::PictureScale() * mScale);
}

void TMoreGamesWidgetFreemium::AnimateMoreGamesFreemiumButton(float angleStep, bool opening, bool finished) {
  // Also covers the menu screen, where neither sprite exists, so callers need not check the mode.
  if (!mCross || !mAnimBackground || !mCross->mTexture || !mAnimBackground->mTexture) return;
  if (finished) {
    mCross->SetVisible(false);
    mAnimBackground->SetVisible(false);
    return;
  }
  // Shown again on each unfinished step, since an earlier slide may have ended by hiding them.
  mCross->SetVisible(true);
  mAnimBackground->SetVisible(true);
  // A step of 0.5 gives pi/8, or 22.5 degrees; closing passes the same angle negated.
  const float angle = angleStep * std::numbers::pi_v<float> / 4.0f;
  mCross->mDrawSpec.mMatrix.Rotate(opening ? angle : -angle);
}

void TMoreGamesWidgetFreemium::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  // Back to front: the cross goes over its background, and both over the button.
  if (mButton) mButton->Draw(moregames::kIdentity, -1);
  if (mAnimBackground && mAnimBackground->mTexture) mAnimBackground->Draw(moregames::kIdentity, -1);
  if (mCross && mCross->mTexture) mCross->Draw(moregames::kIdentity, -1);
  if (mHeader) mHeader->Draw(moregames::kIdentity, -1);
}

bool TMoreGamesWidgetFreemium::OnMouseDown(const CV52::TPoint&) { return true; }
bool TMoreGamesWidgetFreemium::OnMouseMove(const CV52::TPoint&) { return true; }

bool TMoreGamesWidgetFreemium::OnMouseUp(const CV52::TPoint& point) {
  // The header takes the release without acting on it. Anything else reaching this window counts
  // as the button, with no hit test of mButton, so the header has to be tested first.
  if (mHeader && mHeader->HitTest(point, moregames::kIdentity, -1, -1)) return true;
  if (mModal) {
    if (auto* dialog = TWindow::GetCast<TMoreGames>(GetParent())) dialog->CloseMoreGames();
  } else {
    ShowFreemiumMoreGamesWindow();
  }
  return true;
}

void TMoreGamesWidgetFreemium::ShowFreemiumMoreGamesWindow() { moregames::OpenDialog(kDialogScript, true); }
