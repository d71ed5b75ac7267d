// What the level puts on the screen each frame, and the depth order of its
// figures and furniture (the play tick re-sorts it every tick).
#include <algorithm>

#include "compat/cv40/shims.h"
#include "core/render/renderer.h"
#include "core/sprite/draw_state.h"
#include "core/text/text_graphic.h"
#include "gameplay/gamelevel.h"
#include "gameplay/levelprofile.h"
#include "gameplay/loadingbox.h"
#include "gameplay/scoretable.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "shell/handheldplatform.h"

using CV52::str;

// Paints one frame from back to front, since later calls cover earlier ones: the loading box, the
// last guest notice, the sprite tree, the tutorial, the notification and then the effects. While
// the game is loading only the box and the effects are drawn, besides the debug rectangles. The
// order inside the sprite tree comes from the layers that ResetAllDepth hands out.
void TGameLevel::Draw() {
  const TLevelProfileScope timed(mProfile, SLevelProfile::kDraw);
  const CV52::TDrawSpec screen(
      CV52::TVec2(static_cast<float>(mDeviceWidth / 2), static_cast<float>(mDeviceHeight / 2)), 1.0f, 1.0f, 0);
  const int32_t padX = CV52::THandheldPlatform::GetDevicePaddingX();
  const int32_t padY = CV52::THandheldPlatform::GetDevicePaddingY();
  CV52::TBegin2d pass;
  if (mLoadingBox) mLoadingBox->DrawDevice(screen, -1);
  if (mGameMode != GM_LOADING) {
    if (mLastGuestNoticeGiven) {
      if (mLastGuestSign) mLastGuestSign->DrawDevice(CV52::TDrawSpec(CV52::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
      if (mLastGuestText)
        CV40::TTextGraphic_Draw(mLastGuestText.get(),
                                CV52::TRect(TUnit(-10) + padX, TUnit(138) + padY, TUnit(300) + padX,
                                            TUnit(240) + padY),
                                1.0f, 0, 1.0f, nullptr);
    }
    if (mRootSprite) mRootSprite->DrawDevice(screen, -1);
    mTutorial.Draw(screen);
    if (mNotificationTime >= 1 && mNotificationText) {
      // Goes from 0 when the full time is left towards 1 as it runs out. The text starts 60 units
      // below the middle of the screen and rises by 100, so it ends 40 above it.
      const float a = 1.0f - static_cast<float>(mNotificationTime) / static_cast<float>(kNotificationTime);
      const int32_t halfWidth = TUnit(500) / 2;
      const int32_t halfHeight = TUnit(280) / 2;
      const float rise = a * static_cast<float>(static_cast<int32_t>(TUnit(100)));
      const float drop = static_cast<float>(static_cast<int32_t>(TUnit(60)));
      const int32_t top = static_cast<int32_t>(static_cast<float>(mDeviceHeight / 2 - halfHeight) - rise + drop);
      const int32_t bottom = static_cast<int32_t>(static_cast<float>(mDeviceHeight / 2 + halfHeight) - rise + drop);
      // Opaque for the first half, then fading in a straight line: at 0.75 the alpha is 0.5, and
      // at 1 it is 0.
      const float alpha = a <= 0.5f ? 1.0f : 2.0f * (1.0f - a);
      CV40::TTextGraphic_Draw(mNotificationText.get(),
                              CV52::TRect(mDeviceWidth / 2 - halfWidth, top, mDeviceWidth / 2 + halfWidth, bottom),
                              1.0f, 0, alpha, nullptr);
    }
  }
  mEffects.Draw(1.0f, nullptr);
  if (mRenderBoundingBoxes) DrawPickingRects();
  pass.Done();
}

void TGameLevel::DrawPickingRects() {
  mPicking.Clear();
  // A copy, because the sort would otherwise change the order of mGuests for everyone else who
  // walks it.
  std::vector<TWeddingGuest*> guests = mGuests;
  TWeddingGuest::ZSortCustomerList(guests);
  for (auto it = guests.rbegin(); it != guests.rend(); ++it) {
    TWeddingGuest* guest = *it;
    if (!guest) continue;
    mPicking.AddPickingRect(guest->GetTappingRect());
    if (guest->HasRequestIcon()) mPicking.AddPickingRect(guest->GetRequestIconRect());
  }
  for (const std::shared_ptr<TWeddingTable>& table : mTables) {
    if (!table) continue;
    CV52::TRect tableRect;
    table->GetSpriteRect(&tableRect, 0);
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      const std::shared_ptr<TWeddingChair> chair = table->GetChair(seat);
      if (!chair) continue;
      CV52::TRect r;
      chair->GetSpriteRect(&r, -1);
      // Chair rectangles are relative to the table, so the table's corner is added: with the table
      // at 200, a chair from 10 to 40 lies at 210 to 240.
      r.left += tableRect.left;
      r.right += tableRect.left;
      r.top += tableRect.top;
      r.bottom += tableRect.top;
      // Where a dragged guest finds the chair.
      mPicking.AddPickingRect(
          CV52::TRect(r.left - TUnit(20), r.top - TUnit(70), r.right + TUnit(20), r.bottom + TUnit(80)));
    }
  }
  mPicking.Draw();
}

// Sorts the figures and furniture by depth and numbers them with layers from kFirstDepthLayer
// upward. Pointers in mDepthSprites are used without a null check, so a sprite must leave that
// list before it is destroyed.
void TGameLevel::ResetAllDepth(bool force) {
  // Sorted in a list kept between ticks: the play tick allocates nothing.
  mDepthScratch.assign(mDepthSprites.begin(), mDepthSprites.end());
  mDepthSorter.Sort(mDepthScratch);
  // Layers are rewritten only when the order has changed. A sprite appended to the list that also
  // sorts last changes nothing in it, so force is needed to give it a layer.
  if (force || mDepthScratch != mDepthSprites) {
    int layer = kFirstDepthLayer;
    for (CV52::TSprite* sprite : mDepthScratch) {
      sprite->SetLayer(layer);
      layer += kDepthLayerStep;
    }
  }
  // The sorted list becomes the starting order for the next tick, and the old one is kept as the
  // next scratch space.
  mDepthSprites.swap(mDepthScratch);
  for (TWeddingGuest* guest : mGuests)
    if (guest) guest->UpdateIconPosition(false);
  // The bride or groom asking for something is the head table's, not in
  // the guest list.
  if (TWeddingGuest* asking = GetScoreTable().mRequester.get()) asking->UpdateIconPosition(false);
  // The panel and the dragged guest have fixed layers outside the sorted run. They are restored
  // after it, and only when they differ.
  if (mStatusWidget && mStatusWidget->mLayer != kStatusPanelLayer) mStatusWidget->SetLayer(kStatusPanelLayer);
  if (mHeldGuest) {
    if (mHeldGuest->mLayer != kHeldGuestLayer) mHeldGuest->SetLayer(kHeldGuestLayer);
    mHeldGuest->UpdateIconPosition(false);
  }
}
