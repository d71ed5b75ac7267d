/*
 * Builds the more-games rows from the downloaded JSON, sizes the list and its frame to fit them,
 * and passes drawing and mouse events on to the rows. PostChildrenInit does the set-up and fixes
 * mPanelTop, the screen height where the raised panel begins. The press, move and release handlers
 * then share one path: ListPoint turns the screen point into list coordinates, RowAt finds the
 * row, and RowPoint makes the point relative to that row.
 */
#include "mobile/coreservices/moregameslist.h"

#include <json/json.h>

#include <algorithm>
#include <limits>

#include "core/config.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/touch/swipepositiongesture.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "mobile/coreservices/moregames.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/moregamesrow.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/coreservices/tapswipegesture.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {
// "kludgedoublescaling" as first read for each orientation; kept in the
// services context's process state, so a reset reads it again.
struct SListHalving {
  // -1 means not read yet; afterwards 0 or 1. Each orientation has its own slot.
  int mPortrait = -1;
  int mLandscape = -1;
};
}

TMoreGamesList::TMoreGamesList() { SetConstructionFlags(kDeviceRelative); }

TMoreGamesList::~TMoreGamesList() {
  // The handler goes first: it points at this window and at the gesture.
  mTapSwipe.reset();
  mSwipe.reset();
}

bool TMoreGamesList::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("MoreGamesList"), ClassId());
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->AddWindowType(str("MoreGamesList"), ClassId());
  return true;
}

// The tallest the frame may be; a longer list is cut off by it and has to be scrolled. Tablets
// return before the setting is read. Elsewhere the scaled limit is halved in whole numbers when
// the setting is on, so a scaled 495 becomes 247.
int TMoreGamesList::VisibleHeightLimit() {
  if (moregames::IsTabletScreen()) return 224;
  const bool portrait = moregames::IsPortrait();
  SListHalving& halving = CV52::TEngineServices::Get().mProcessState.Get<SListHalving>();
  int& halved = portrait ? halving.mPortrait : halving.mLandscape;
  if (halved < 0) halved = UIUtilities::IsSettingEnabled(str("kludgedoublescaling")) ? 1 : 0;
  const int limit = Utilities::ScaleCoordinate(portrait ? 495 : 462);
  return halved ? limit / 2 : limit;
}

void TMoreGamesList::PostChildrenInit(CV52::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  const std::string* text = network ? network->GetMoreGamesJson() : nullptr;
  Json::Value root;
  Json::Value rows;
  // Missing text, a failed parse or an entry that is no object all leave the rows null, which
  // gives an empty list of height 0.
  if (text && TPromotionalNetwork::ParseJson(*text, &root)) {
    const Json::Value entry =
        TPromotionalNetwork::CheckDateCondition(root.isObject() ? root["moregames"] : Json::Value());
    if (entry.isObject()) {
      if (entry["campaign"].isString()) mCampaign = str(entry["campaign"].asCString());
      if (entry["row"].isArray()) rows = entry["row"];
    }
  }
  const float displayWidth = moregames::DisplayWidth();
  int total = 0;
  for (Json::ArrayIndex i = 0; rows.isArray() && i < rows.size(); ++i) {
    auto row = TMoreGamesRow::Create(0);
    if (!row->CreateChildren(i, rows[i], this)) {
      // Without the background's size no row can be placed: none is shown.
      mRows.clear();
      total = 0;
      break;
    }
    const float height = row->GetScaledRowHeight();
    // Rows are placed by their centres: at height 100, row 2 is centred at 50 + 200 = 250. This
    // stacking, like RowPoint, takes the rows to be equally high.
    row->AdjustLayout(CV52::TPoint(static_cast<int>(displayWidth * 0.5f),
                                   static_cast<int>(height * 0.5f + height * static_cast<float>(i))));
    mRows.push_back(std::move(row));
    total += static_cast<int>(height);
  }
  const int visible = std::min(total, VisibleHeightLimit());
  const auto width = static_cast<unsigned>(displayWidth);
  // The frame gets the visible height and the list below the full one: rows totalling 600 under a
  // limit of 224 give a frame of 224 around a list of 600.
  if (TWindow* frame = GetParent()) frame->SetWindowSize(width, static_cast<unsigned>(visible));
  SetWindowPos(0, 0);
  SetWindowSize(width, static_cast<unsigned>(total));
  // With a display of 768, 224 visible and a header of 100, the panel begins at 444.
  mPanelTop = moregames::DisplayHeight() - static_cast<float>(visible) -
              static_cast<float>(network ? network->mMoreGamesWidgetHeight : 0);
  const float largest = std::numeric_limits<float>::max();
  mSwipe = std::make_shared<CV52::TSwipePositionGesture>(this, nullptr, 0.7f, CV52::TVec2(largest, largest));
  // Built from the swipe gesture, so that one must exist first; the destructor releases them in
  // the reverse order.
  mTapSwipe = std::make_shared<CV52::TTapSwipeGesture>(this, mSwipe, false);
}

void TMoreGamesList::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  for (const auto& row : mRows) row->Draw(moregames::kIdentity, -1);
}

CV52::TPoint TMoreGamesList::ListPoint(const CV52::TPoint& screen) const {
  CV52::TPoint p = screen;
  if (TWindow* frame = GetParent()) frame->ScreenToClient(&p);
  // Taking off the list's own top accounts for scrolling: with the list at -200, a point at 50 in
  // the frame is at 250 in the list.
  p.y -= GetLocalRect().top;
  return p;
}

TMoreGamesRow* TMoreGamesList::RowAt(const CV52::TPoint& point) const {
  for (const auto& row : mRows)
    if (row->HitTest(point, moregames::kIdentity, -1, -1)) return row.get();
  return nullptr;
}

// Shifts y alone, by the rows above: y = 250 in row 2 of height 100 becomes 50.
CV52::TPoint TMoreGamesList::RowPoint(const TMoreGamesRow& row, const CV52::TPoint& point) {
  return CV52::TPoint(point.x,
                      point.y - static_cast<int>(row.GetScaledRowHeight() * static_cast<float>(row.mIndex)));
}

bool TMoreGamesList::OnMouseDown(const CV52::TPoint& point) {
  const auto y = static_cast<float>(point.y);
  // A press above the panel closes the dialog. The gesture handler is unregistered then, so that
  // touches no longer reach it during the slide down.
  if (y < mPanelTop) {
    TWindow* frame = GetParent();
    if (auto* dialog = TWindow::GetCast<TMoreGames>(frame ? frame->GetParent() : nullptr)) {
      dialog->CloseMoreGames();
      if (mTapSwipe) CV52::TTouchManager::GetInstance()->UnregisterTouchHandler(mTapSwipe.get());
    }
    return false;
  }
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  const float header = static_cast<float>(network ? network->mMoreGamesWidgetHeight : 0);
  // The header's band lies between the panel's top and the list, so a press there is not tried
  // against the rows.
  if (y > mPanelTop && y < mPanelTop + header) return false;
  const CV52::TPoint p = ListPoint(point);
  TMoreGamesRow* row = RowAt(p);
  return row ? row->OnMouseDown(RowPoint(*row, p)) : false;
}

bool TMoreGamesList::OnMouseMove(const CV52::TPoint& point) {
  const CV52::TPoint p = ListPoint(point);
  if (TMoreGamesRow* row = RowAt(p)) return row->OnMouseMove(RowPoint(*row, p));
  return true;
}

bool TMoreGamesList::OnMouseUp(const CV52::TPoint& point) {
  // A release above the panel counts as handled and reaches no row.
  if (static_cast<float>(point.y) < mPanelTop) return true;
  const CV52::TPoint p = ListPoint(point);
  if (TMoreGamesRow* row = RowAt(p)) return row->OnMouseUp(RowPoint(*row, p));
  return true;
}

bool TMoreGamesList::OnMouseLeave() {
  // There is no point to pick a row by, so each row is told.
  for (const auto& row : mRows) row->OnMouseLeave();
  return true;
}
