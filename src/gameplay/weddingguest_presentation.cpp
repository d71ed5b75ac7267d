// What a guest shows and how a tap finds it: its images, plate, highlights,
// check mark, thought balloon, rectangles and the drawing order of guests.
#include <algorithm>
#include <array>
#include <string>

#include "base/debug.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/movingparticle.h"
#include "shell/handheldplatform.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

namespace {

// Highlight offsets in design units: standing x, y, then seated x, y.
struct SHighlightOffsets {
  int standX, standY, seatX, seatY;
};

// Offsets by guest type, still in design units; SetHighlightImage turns them into pixels with
// TUnit. A type not listed is logged and gets zeros, so its highlight is still placed.
SHighlightOffsets HighlightOffsets(int type) {
  switch (type) {
    case 0: return {-6, 12, -6, 10};
    case 1: return {-4, 16, -6, 12};
    case 2: return {0, 16, 2, 10};
    case 3: case 4: case 5: case 6: case 7: case 8: return {2, 16, -2, 12};
    case 9: return {0, 16, -4, 10};
    case 10: return {-8, 16, -6, 12};
    case 11: return {0, 20, 0, 12};
    case 12: case 13: case 14: case 17: case 18: return {-12, 18, -6, 12};
    case 15: return {-2, 16, -2, 10};
    case 16: return {-6, 14, -4, 14};
    // The crashers: every level that has them sets their highlight too,
    // which stands at their own point.
    case 19: case 20: return {0, 0, 0, 0};
    default:
      CV52::jxWriteDbg(str("Unhandled guest type in SetHighlightImage"));
      return {0, 0, 0, 0};
  }
}

// These types carry an eighth animation, which LoadImage adds as state 7, so their file list needs
// nine entries where the others need eight.
bool HasSpecialState(int type) { return (type >= 6 && type <= 8) || (type >= 15 && type <= 18); }

}  // namespace

// Cuts the last four characters without looking at them: "a/b.xml" becomes "a/b", and a name
// shorter than four characters becomes empty.
str TWeddingGuest::ImageBaseName(const str& file) {
  const std::string name = file.get_utf8();
  return str(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0).c_str());
}

// Entry 0 gives the image name, and entries 1 to 7 become states 0 to 6. AddState appends, so the
// order of the list fixes the state numbers, and a second call on a guest that still has states
// puts the new ones after the old.
void TWeddingGuest::LoadImage(const str* files, int type) {
  if (!files) {
    CV52::jxWriteDbg(str::getFormatted("TWeddingGuest::LoadImage: no image list for guest type %d", type));
    return;
  }
  mImageName = ImageBaseName(files[0]);
  for (int state = 0; state < 7; ++state) AddState(files[state + 1]);
  if (HasSpecialState(type)) AddState(files[8]);
  mGuestType = type;
  if (type == 14) {
    mAppetizerCount = 2;
    mDinnerCount = 2;
    mCakeCount = 2;
  }
}

// The row is SetPlate's plate code minus 2; column 0 is the dish being eaten, column 1 the
// finished one. A null table leaves the current paths.
void TWeddingGuest::SetFoodFile(const str files[3][4]) {
  if (!files) return;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) mFoodFiles[row][column] = files[row][column];
}

// Code 1 is a gift, 2 to 4 a course, 5 a song list, and 6 a drink, which hides the plate. With
// done set, the guest's animation ends and the done sound plays first, whatever the code. Apart
// from that, an unknown code just places the plate at the default offset.
void TWeddingGuest::SetPlate(int plate, bool done) {
  int offsetX = TUnit(4);
  int offsetY = TUnit(-18);
  if (done) {
    Stop();
    if (mDoneEatingSound) mDoneEatingSound->Play(false, 0);
    if (mGiftGlowShown) {
      mGiftGlowShown = false;
      mPlate->RemoveChild(mGiftGlow);
    }
    // Stop leaves mCurState as it was, so the eating state can still be recognised after the call
    // above.
    if (mCurState == kStateEating) PlayStateInfinite(kStateIdle);
  }
  switch (plate) {
    case 1:
      if (done) {
        mPlate->SetVisible(false);
      } else {
        mPlate->SetTexture(CV52::TTexture::Get(str("objects/item_gift")));
        mPlate->SetVisible(true);
        mPlate->SetLayer(1);
      }
      break;
    case 2:
    case 3:
    case 4:
      // Plate 3 when done reads mFoodFiles[1][1], so SetFoodFile has to have filled the table
      // before.
      mPlate->SetTexture(CV52::TTexture::Get(mFoodFiles[plate - 2][done ? 1 : 0]));
      offsetY = TUnit(-7);
      mPlate->SetVisible(true);
      mPlate->SetLayer(-1);
      break;
    case 5:
      if (done) {
        mPlate->SetVisible(false);
      } else {
        if (mCurState == kStateEating) PlayStateInfinite(kStateIdle);
        mPlate->SetTexture(CV52::TTexture::Get(str("objects/item_list")));
        mPlate->SetVisible(true);
      }
      break;
    case 6:
      // A drink asked for in the pause after a course: the guest puts the
      // plate aside and stops eating, as for a song list, since a server
      // turns an eating guest away and the glass could never be handed over.
      if (!done && mCurState == kStateEating) PlayStateInfinite(kStateIdle);
      mPlate->SetVisible(false);
      break;
    default: break;
  }
  // Anchor 6 puts the middle of the plate's top edge on the point and is worked out from the
  // texture's width, so this has to follow the SetTexture calls.
  mPlate->SetSpritePos(static_cast<float>(offsetX), static_cast<float>(offsetY), 6);
}

// A guest waiting for cake gets the finished dish of row 1, one waiting for dinner that of row 0,
// and a gift need shows the gift; other needs leave the plate hidden. The calls with done set also
// stop the animation and play the done sound.
void TWeddingGuest::FixPlateBasedOnNeed() {
  mPlate->SetVisible(false);
  switch (mCurrentNeed) {
    case kNeedCake: SetPlate(3, true); break;
    case kNeedDinner: SetPlate(2, true); break;
    case kNeedGift: SetPlate(1, false); break;
    default: break;
  }
}

str TWeddingGuest::GetThoughtBalloon() const {
  static constexpr std::array<const char*, 3> kAppetizer = {"ui/request_appetizer03", "ui/request_appetizer02",
                                                            "ui/request_appetizer01"};
  static constexpr std::array<const char*, 3> kEntree = {"ui/request_entree03", "ui/request_entree02",
                                                         "ui/request_entree01"};
  static constexpr std::array<const char*, 3> kDessert = {"ui/request_dessert03", "ui/request_dessert02",
                                                          "ui/request_dessert01"};
  static constexpr std::array<const char*, 3> kSpecial = {"ui/request_special03", "ui/request_special02",
                                                          "ui/request_special01"};
  static constexpr std::array<const char*, 3> kBubble = {"ui/request_bubble_03", "ui/request_bubble_02",
                                                         "ui/request_bubble_01"};
  // Used as an unchecked index, so the level has to stay within 0 to 2. Level 0 takes the image
  // numbered 03 and level 2 the one numbered 01: a dinner need at level 2 gives
  // ui/request_entree01.
  const size_t band = static_cast<size_t>(GetToleranceLevel());
  switch (mCurrentNeed) {
    case kNeedAppetizer: return str(kAppetizer[band]);
    case kNeedDinner: return str(kEntree[band]);
    case kNeedCake: return str(kDessert[band]);
    case kNeedMusic:
    case kNeedDrink:
    case kNeedReseat: return str(kSpecial[band]);
    default: return str(kBubble[band]);
  }
}

// Standing or seated is decided when the flag changes. If the guest sits down while lit, the
// standing image stays until a call with false and another with true.
void TWeddingGuest::SetHighlight(bool on) {
  if (on == mHighlightOn) return;
  mHighlightOn = on;
  const bool seated = IsOnSeat();
  mSeatHighlight->SetVisible(seated && on);
  mStandHighlight->SetVisible(!seated && on);
}

// Reads mGuestType, so LoadImage has to come first. The textures are set before the positions
// because anchor 7, the middle of the bottom edge, is worked out from the texture's size.
void TWeddingGuest::SetHighlightImage(const str& image) {
  const SHighlightOffsets offsets = HighlightOffsets(mGuestType);
  mStandHighlight->SetTexture(CV52::TTexture::Get(image));
  mStandHighlight->SetSpritePos(static_cast<float>(TUnit(offsets.standX)), static_cast<float>(TUnit(offsets.standY)),
                                7);
  mSeatHighlight->SetTexture(CV52::TTexture::Get(image + str("_sit")));
  mSeatHighlight->SetSpritePos(static_cast<float>(TUnit(offsets.seatX)), static_cast<float>(TUnit(offsets.seatY)), 7);
}

// The mark stays visible after its single run until a count below 1 hides it; a further positive
// call starts the run again.
void TWeddingGuest::SetClick(int count) {
  mClickCount = count;
  if (count < 1) {
    mCheckmark->SetVisible(false);
    mCheckmark->Stop();
    return;
  }
  mCheckmark->SetVisible(true);
  mCheckmark->PlayState(0, 1);
}

// Keeps the rectangle measured when the state last changed, so without force it follows neither
// the frames nor the guest's movement. A null out still refreshes the stored copy.
void TWeddingGuest::GetStateRect(TRect* out, bool force) {
  if (force || mCurState != mStateRectState) {
    GetSpriteRect(&mStateRect, -1);
    mStateRectState = mCurState;
  }
  if (out) *out = mStateRect;
}

TRect TWeddingGuest::GetTappingRect() {
  TRect rect;
  const std::shared_ptr<TWeddingChair> chair = mCurrentTable ? mCurrentTable->GetChair(mSeatIndex) : nullptr;
  if (IsOnSeat() && chair) {
    chair->GetChairRect(&rect);
    // The chair's rectangle is grown to take in the guest sitting on it: 12 design units wider and
    // 118 taller in all.
    rect.left -= TUnit(6);
    rect.right += TUnit(6);
    rect.top -= TUnit(38);
    rect.bottom += TUnit(80);
    return rect;
  }
  // Standing guests, and seated ones without a chair to measure, are found by their current frame
  // at draw scale.
  GetDeviceSpriteRect(&rect, -1);
  return rect;
}

// The corner comes from the current frame's bounding box, so it can differ from mPos, the
// registration point.
TPoint TWeddingGuest::GetRealPos() {
  TRect rect;
  GetSpriteRect(&rect, -1);
  return TPoint(rect.left, rect.top);
}

// A seated guest, the three needs named here and force give the seat action whatever allowOther
// says; 0 means the tap is not taken.
int TWeddingGuest::GetClickAction(bool allowOther, bool force) const {
  if (IsOnSeat() || mCurrentNeed == kNeedSeat || mCurrentNeed == kNeedReseat || mCurrentNeed == kNeedLoveMatch ||
      force)
    return kClickSeatAction;
  return allowOther ? kClickOtherAction : 0;
}

// The point is not looked at, so the caller has to have matched the tap to this guest. False means
// nothing was passed to the level.
bool TWeddingGuest::OnGuestClicked(const TPoint&, bool allowOther, bool force) {
  if (!mLevel) {
    CV52::jxWriteDbg(str("TWeddingGuest::OnGuestClicked -- Window is NULL."));
    return false;
  }
  const int action = GetClickAction(allowOther, force);
  if (action == 0) return false;
  mLevel->OnSpriteAction(this, action);
  return true;
}

// Both coordinates are cut to whole pixels: guests at y 10.2 and 10.9 count as level, and x
// decides.
bool TWeddingGuest::ZSortCustomerListPredicate(const TWeddingGuest* a, const TWeddingGuest* b) {
  if (!a || !b) return false;
  const int32_t ay = static_cast<int32_t>(a->mPos.y);
  const int32_t by = static_cast<int32_t>(b->mPos.y);
  if (ay != by) return ay < by;
  return static_cast<int32_t>(a->mPos.x) < static_cast<int32_t>(b->mPos.x);
}

void TWeddingGuest::ZSortCustomerList(std::vector<TWeddingGuest*>& list) {
  // A null entry would make the order no strict weak ordering.
  list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
  // Guests on the same whole pixel compare equal, and std::sort may leave them in either order.
  std::sort(list.begin(), list.end(), &ZSortCustomerListPredicate);
}

// --- The request icon -------------------------------------------------------------

void TWeddingGuest::SetCurIcon(std::shared_ptr<TMovingParticle> icon) {
  // The old icon has to be detached while mCurIcon still points to it. The new one is not given a
  // parent here, and null just clears.
  if (mCurIcon) RemoveIcon();
  mCurIcon = std::move(icon);
  if (mCurIcon) mCurIcon->SetLayer(mLayer + 1);
}

// Detaches before letting go, since dropping this pointer alone would leave the icon among its
// parent's children.
void TWeddingGuest::KillIcon() {
  if (!mCurIcon) return;
  if (mCurIcon->mParent) mCurIcon->mParent->RemoveChild(mCurIcon);
  mCurIcon.reset();
}

// Replaces the path set by UpdateIconPosition with one of count 0 before detaching; calling
// KillIcon directly skips that step.
void TWeddingGuest::RemoveIcon() {
  if (!mCurIcon) return;
  mCurIcon->SetRepeatPath(mCurIcon->GetTarget(), 0);
  KillIcon();
}

void TWeddingGuest::UpdateIconPosition(bool force) {
  TRect rect;
  GetStateRect(&rect, force);
  const float scale = CV52::THandheldPlatform::GetDrawScale();
  const float w = static_cast<float>(rect.right - rect.left);
  const float h = static_cast<float>(rect.bottom - rect.top);
  // The rectangle is stretched by the draw scale at its right and bottom;
  // the icon keeps to the unscaled corner.
  int32_t x = static_cast<int32_t>(static_cast<float>(rect.left) + (w - w * scale));
  // Top 200, height 100 and draw scale 0.5 give 250 before the fixed shift below; at scale 1 it is
  // the top itself.
  int32_t y = static_cast<int32_t>(static_cast<float>(rect.top) + (h - h * scale));
  x += TUnit(-36);
  y += TUnit(-88);
  if (GetToleranceLevel() == 0) {
    // Level 0 shakes the icon around its place. The floor of 1 keeps the modulo from dividing by
    // zero; if a unit is one pixel, each axis moves by -2 to 1.
    const int32_t span = std::max<int32_t>(1, TUnit(4));
    x += static_cast<int32_t>(GameplayRand() % static_cast<uint32_t>(span)) - TUnit(2);
    y += static_cast<int32_t>(GameplayRand() % static_cast<uint32_t>(span)) - TUnit(2);
  }
  // Tested this late, so even without an icon the call refreshes the stored rectangle when due
  // and, at level 0, draws two random numbers.
  if (!mCurIcon) return;
  const TPoint at(x, y);
  // The count is the largest int32, in effect an endless path on one point.
  mCurIcon->SetRepeatPath(at, 2147483647);
  mCurIcon->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  mCurIcon->SetLayer(mLayer + 1);
}

// Forces a new measurement, which later unforced GetStateRect calls reuse until the state changes.
// Unlike UpdateIconPosition, it applies neither draw scale nor shake.
TPoint TWeddingGuest::CalculatePositionForIcon() {
  TRect rect;
  GetStateRect(&rect, true);
  return TPoint(rect.left + TUnit(-10), rect.top + TUnit(-48));
}

TRect TWeddingGuest::GetRequestIconRect() {
  if (!mCurIcon) return TRect();
  CV52::TDrawSpec origin;
  const TRect r = mCurIcon->GetRect(origin, -1);
  const int32_t cx = (r.left + r.right) / 2;
  const int32_t cy = (r.top + r.bottom) / 2;
  // Half the side of a square around the icon's centre, whatever the icon's own size: device scale
  // 2 and unit scale 1 give 88, so a square 176 wide.
  const int32_t half = static_cast<int32_t>(static_cast<double>(CV52::THandheldPlatform::GetDeviceScale()) /
                                            static_cast<double>(TUnitGetLogicalUnitScale()) * 88.0 * 0.5);
  return TRect(cx - half, cy - half, cx + half, cy + half);
}
