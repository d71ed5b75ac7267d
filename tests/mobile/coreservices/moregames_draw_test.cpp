// One frame of the open more-games dialog drawn on Mesa and read back: the
// header strip and the row backgrounds where the layout puts them.
#include <gtest/gtest.h>

#include <memory>

#include "core/config.h"
#include "core/services.h"
#include "core/texture/texture.h"
#include "core/window/modal_window.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameswidget.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "support/image_encoders.h"
#include "support/mode_display.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

constexpr uint32_t kHeaderBlue = 0x0000C0FF;
constexpr uint32_t kRowGreen = 0x00C000FF;

class MoreGamesDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    TEngineServices::Get().mDisplay.Own(std::make_unique<TModeDisplay>(320, 480));
    mServices.displayFacts = [] {
      TDisplayFacts facts;
      facts.deviceWidth = 320;
      facts.deviceHeight = 480;
      facts.maxDeviceWidth = 480;
      return facts;
    };
    TConfig::Set(str("scaling_disabled"), str("1"));
    TConfig::Set(str("portraitorientation"), str("1"));
    AddFile("promo/common/xsellbg_iphone_vt.png", jxtestimg::SolidPng(320, 120, 0, 0, 0xC0));
    AddFile("promo/common/inner_row_bg_iphone_vt.png", jxtestimg::SolidPng(320, 100, 0, 0xC0, 0));
    AddFile("promo/common/button_announce_up.png", jxtestimg::SolidPng(200, 60, 0x30, 0x30, 0x30));
    AddFile("promo/common/button_announce_down.png", jxtestimg::SolidPng(200, 60, 0x20, 0x20, 0x20));
    AddFile("promo/common/icon_up.png", jxtestimg::SolidPng(80, 80, 0xC0, 0, 0));
    AddFile("promo/moregames/moregames.json", R"({"annoucement": [{"headline": "New", "subline": "Now",
      "image": "promo/common/icon_up", "link": "https://example.test/a", "campaign": "c", "gamename": "g",
      "type": "t"}], "moregames": [{"campaign": "spring", "row": [
      {"headline": "A", "subline": "a", "gamename": "ga", "icon": {"up": "promo/common/icon_up",
       "down": "promo/common/icon_up", "link": "https://example.test/1", "type": "icon"}, "buttons": []},
      {"headline": "B", "subline": "b", "gamename": "gb", "icon": {"up": "promo/common/icon_up",
       "down": "promo/common/icon_up", "link": "https://example.test/2", "type": "icon"}, "buttons": []}]}]})");
    mNetwork = TPromotionalNetwork::Create(nullptr, false);
  }
  void TearDown() override {
    TPromotionalNetwork::Destroy();
    WidgetTest::TearDown();
  }
  TPromotionalNetwork* mNetwork = nullptr;
};

TEST_F(MoreGamesDrawTest, OpenDialogShowsHeaderAndRows) {
  ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
  TMoreGamesWidget::ShowMoreGamesWindow();
  TModalWindow* top = mWm->GetTopModalWindow();
  ASSERT_NE(top, nullptr);
  TWindow* frame = top->GetChildWindow(str("moregameslist_viewcontainer"), -1);
  ASSERT_NE(frame, nullptr);
  auto* dialog = TWindow::GetCast<TMoreGames>(frame->GetParent());
  ASSERT_NE(dialog, nullptr);
  // The slide's end: two rows of 100 rise from the bottom edge.
  dialog->StopWindowAnimation();
  ASSERT_EQ(dialog->mRaisedPosition, -200);
  dialog->SetWindowPos(0, dialog->mRaisedPosition);
  Draw();
  // The plain widget's strip: screen y 360 to 480 of the content, 160 to
  // 280 on screen; the rows below it from 280.
  EXPECT_EQ(Pixel(300, 170), kHeaderBlue);
  EXPECT_EQ(Pixel(300, 250), kHeaderBlue);
  EXPECT_EQ(Pixel(300, 290), kRowGreen);
  EXPECT_EQ(Pixel(300, 470), kRowGreen);
  // The first row's icon, centred 128 left of the row centre and 20 up.
  EXPECT_EQ(Pixel(32, 310), 0xC00000FFu);
  EXPECT_EQ(Pixel(300, 100), kBlack);
}

}  // namespace
}  // namespace jxtest
