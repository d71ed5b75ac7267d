/*
 * Shows a strip at the bottom of the display that advertises more games, and serves both as the
 * way into the dialog and as its header. PostChildrenInit decides whether the widget can appear,
 * then CreateWidget makes the sprites and AdjustLayout sizes them and the window; a failure on the
 * way hides the widget. The strip hangs under mRoot, while the announcement is a separate sprite
 * drawn over it and tested first for taps. mModal, read from the window style, selects whether a
 * tap on the strip opens or closes the dialog.
 */
#include "mobile/coreservices/moregameswidget.h"

#include <algorithm>

#include "base/debug.h"
#include "core/render/renderer.h"
#include "core/text/text_sprite.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"
#include "mobile/coreservices/announcement.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

// The nesting matters: OnMouseUp looks for the dialog as the direct parent of the widget, and the
// list has the inner Window as its parent. ismodal=true is what makes this header close the dialog
// instead of opening another one.
const char* const TMoreGamesWidget::kDialogScript =
    "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,"
    "\t\tMoreGamesWidget{\t\t\tname='moregameswidget',\t\t\tcoordframe=kDeviceRelative,\t\t\tismodal=true,\t\t},"
    "\t\tWindow{\t\t\tname='moregameslist_viewcontainer',\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{"
    "\t\t\t\tname='moregameslist',\t\t\t\tcoordframe=kDeviceRelative,\t\t\t},\t\t},\t},}";

TMoreGamesWidget::TMoreGamesWidget() { SetConstructionFlags(kDeviceRelative); }

TMoreGamesWidget::~TMoreGamesWidget() = default;

// The catalogue gets the type in either case; the window manager gets it only if one exists at the
// time of the call.
bool TMoreGamesWidget::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("MoreGamesWidget"), ClassId());
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    wm->AddWindowType(str("MoreGamesWidget"), ClassId());
  return true;
}

// The early returns come before CreateWidget, so a widget hidden there has null sprites. Draw and
// the mouse methods test for that.
void TMoreGamesWidget::PostChildrenInit(CV52::TWindowStyle& style) {
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!network) {
    moregames::Hide(this);
    return;
  }
  network->mWidgetsMayReopen = false;
  if (!TPromotionalNetwork::CheckIfFolderExist(str("assets/") + str(promo::kCommonFolder))) {
    // Stores 0 here, where TMoreGamesWidgetFreemium stores 1 in the same place. The JSON buffer is
    // left alone on this path, unlike the failures below.
    network->mPendingLateWidget = 0;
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
  // CreateWidget must have run, as it makes mAnnouncement. An announcement without a link hides
  // the whole widget, and the layout is then skipped.
  if (mAnnouncement->mLink.empty() || !AdjustLayout()) {
    moregames::Hide(this);
    network->DeleteMoreGamesJsonBuffer();
  }
}

void TMoreGamesWidget::CreateWidget() {
  const bool tablet = moregames::IsTabletScreen();
  const bool portrait = moregames::IsPortrait();
  mAnnouncement = TAnnouncement::Create(0);
  mRoot = CV52::TSprite::Create(0);
  const char* background = tablet ? (portrait ? promo::kXsellBgIpadVt : promo::kXsellBgIpadHz)
                                  : (portrait ? promo::kXsellBgIphoneVt : promo::kXsellBgIphoneHz);
  mBackground = moregames::MakeSprite(str(background));
  mRoot->AddChild(mBackground);
  if (mModal) {
    mArrow = moregames::MakeSprite(str(promo::kSliderArrowClosed));
    moregames::RecordTimeStampBlock("View_More_Games");
  } else {
    moregames::RecordTimeStampBlock("View_Annoucement_Slot");
    mArrow = moregames::MakeSprite(str(promo::kSliderArrowOpen));
  }
  mLogo = moregames::MakeSprite(str(tablet ? promo::kLogoC : promo::kLogoA));
  mTitle = CV52::TTextSprite::Create(static_cast<uint32_t>(moregames::DisplayWidth()), 80, 0, str(promo::kFont),
                                     tablet ? 22 : 36, CV52::TColor(1, 1, 1, 1), 0);
  mTitle->SetText(str(promo::kMoreGamesTitle));
  mRoot->AddChild(mArrow);
  mRoot->AddChild(mLogo);
  mRoot->AddChild(mTitle);
}

bool TMoreGamesWidget::AdjustLayout() {
  float W = 0.0f, H = 0.0f;
  if (!moregames::PictureSize(mBackground.get(), &W, &H)) {
    jxWriteDbg(str("TMoreGamesWidget: the widget background is missing; the widget hides itself"));
    return false;
  }
  const float dw = moregames::DisplayWidth();
  const float dh = moregames::DisplayHeight();
  // The smaller ratio keeps the whole background on the display. A picture of 1000 x 400 on a
  // display of 500 x 800 gives min(0.5, 2) = 0.5, hence a window of 500 x 200 at y 600.
  const float s = std::min(dw / W, dh / H);
  mScale = s;
  const int l = static_cast<int>(H * s);
  const int m = static_cast<int>(W * s);
  // The scale sits on the root, so the children below are placed in unscaled picture pixels.
  moregames::Place(*mRoot, 0, 0, s, CV52::TDrawSpec::kUseCenter);
  moregames::Place(*mBackground, 0, 0, 1, CV52::TDrawSpec::kUseCenter);
  auto I = [](float v) { return static_cast<float>(static_cast<int>(v)); };
  const unsigned center = CV52::TDrawSpec::kUseCenter;
  // The announcement is not a child of mRoot, so its position and scale must already include s.
  CV52::TPoint announcement;
  float announcementScale = s;
  if (moregames::IsTabletScreen()) {
    // Margin on each side; F is the width between the margins. In portrait with W 1000, H 400 and
    // s 0.5, F is 950 and the announcement lands at (250, 100), the middle of the 500 x 200
    // window.
    const float t = moregames::IsPortrait() ? 25.0f : 153.0f;
    const float F = W - 2.0f * t;
    moregames::Place(*mLogo, I(F * 0.82f + t), I(H * 0.26f), 1, center);
    moregames::Place(*mArrow, I(F * 0.17f + t), I(H * 0.37f), 0.5f, center);
    moregames::Place(*mTitle, t, I(H * 0.3f), 1, mTitle->mDrawSpec.mFlags);
    announcement = CV52::TPoint(static_cast<int>(I(F * 0.5f + t) * s), static_cast<int>(I(H * 0.5f) * s));
    announcementScale = 0.5f * s;
  } else if (moregames::IsPortrait()) {
    const float t = I(W * 0.05f);
    moregames::Place(*mLogo, I(W * 0.7f), I(H * 0.69f), 1, center);
    moregames::Place(*mArrow, I(W * 0.37f), I(H * 0.77f), 1, center);
    moregames::Place(*mTitle, t, I(H * 0.7f), 1, mTitle->mDrawSpec.mFlags);
    announcement = CV52::TPoint(static_cast<int>(static_cast<float>(m) * 0.5f), static_cast<int>(static_cast<float>(l) * 0.35f));
  } else {
    const float t = I(W * 0.02f);
    moregames::Place(*mLogo, I(W * 0.03f), I(H * 0.1f), 1, center);
    moregames::Place(*mArrow, I(W * 0.22f), I(H * 0.67f), 1, center);
    moregames::Place(*mTitle, t, I(H * 0.55f), 1, mTitle->mDrawSpec.mFlags);
    announcement = CV52::TPoint(static_cast<int>(static_cast<float>(m) * 0.67f), static_cast<int>(static_cast<float>(l) * 0.5f));
  }
  mAnnouncement->AdjustLayout(announcement, announcementScale);
  SetWindowPos(0, static_cast<int>(dh) - l);
  SetWindowSize(static_cast<unsigned>(m), static_cast<unsigned>(l));
  // Shared through the network object; the freemium widget writes its own height to the same
  // field.
  if (TPromotionalNetwork* network = TPromotionalNetwork::GetInstance()) network->mMoreGamesWidgetHeight = l;
  return true;
}

void TMoreGamesWidget::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  // Drawn first so that the announcement lies on top. The identity parent makes these window
  // coordinates, the same as in the hit tests.
  if (mRoot) mRoot->Draw(moregames::kIdentity, -1);
  if (mAnnouncement) mAnnouncement->Draw(moregames::kIdentity, -1);
}

bool TMoreGamesWidget::OnMouseDown(const CV52::TPoint& point) {
  // The background shows while the point is over the announcement. OnMouseMove comes through here
  // too, so it goes out when the finger slides off.
  if (mAnnouncement)
    mAnnouncement->SetBackgroundVisibility(mAnnouncement->HitTest(point, moregames::kIdentity, -1, -1));
  return true;
}

bool TMoreGamesWidget::OnMouseMove(const CV52::TPoint& point) { return OnMouseDown(point); }

bool TMoreGamesWidget::OnMouseUp(const CV52::TPoint& point) {
  // Tested before the strip, which lies beneath it: otherwise a tap on the announcement would also
  // open or close the dialog.
  if (mAnnouncement && mAnnouncement->HitTest(point, moregames::kIdentity, -1, -1)) {
    const str name("Click_Annoucement_Slot");
    UIUtilities::StartMetric(name);
    UIUtilities::SetMetricStr(UIUtilities::GetCurrentTimeStamp());
    UIUtilities::SetMetricStr(mAnnouncement->mGameName);
    UIUtilities::SetMetricStr(mAnnouncement->mType);
    UIUtilities::SetMetricStr(mAnnouncement->mCampaign);
    UIUtilities::EndMetric(name);
    moregames::OpenLink(mAnnouncement->mLink);
    return true;
  }
  if (mRoot && mRoot->HitTest(point, moregames::kIdentity, -1, -1)) {
    if (mModal) {
      if (auto* dialog = TWindow::GetCast<TMoreGames>(GetParent())) dialog->CloseMoreGames();
    } else {
      // The click is recorded before the dialog opens. In the dialog, closing records nothing
      // here.
      moregames::RecordTimeStampBlock("Click_More_Games");
      ShowMoreGamesWindow();
    }
    return true;
  }
  return false;
}

void TMoreGamesWidget::ShowMoreGamesWindow() { moregames::OpenDialog(kDialogScript, true); }
