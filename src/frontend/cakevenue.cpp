/*
 * Shows one venue's cake with its name banner and outlined title, and tests points and rectangles
 * against the cake's area. The constructor makes both sprites, so placing, tinting and fading work
 * at once, while the title exists only after SetVenueId accepts an id. Positions are written
 * straight into the sprites' matrices. Drawing and hit testing start from the same neutral parent
 * state, so both use the same placement.
 */
#include "frontend/cakevenue.h"

#include <cstring>

#include "base/color.h"
#include "base/str.h"
#include "core/platform.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"

using CV52::str;

const CV52::TDrawSpec& TCakeVenue::NeutralSpec() {
  static const CV52::TDrawSpec sSpec(CV52::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0);
  return sSpec;
}

// Writes only the translation row; any scale or rotation already in the matrix stays.
void TCakeVenue::PlaceSprite(CV52::TSprite& sprite, float x, float y) {
  sprite.mDrawSpec.mMatrix.m[2][0] = x;
  sprite.mDrawSpec.mMatrix.m[2][1] = y;
}

TCakeVenue::TCakeVenue() {
  mTexture = CV52::TTexture::Get(str("metamapslide/metamap_cake_venue1"));
  mCakeSprite = CV52::TSprite::Create(0, mTexture);
  mBannerSprite = CV52::TSprite::Create(0, CV52::TTexture::Get(str("metamapslide/venue_name_banner")));
  mCakeSprite->mDrawSpec.mTint = CV52::TColor(1.0f, 1.0f, 1.0f, 1.0f);
  mCakeSprite->SetVisible(true);
}

TCakeVenue::~TCakeVenue() = default;

// An id outside 1 to 15 leaves the present texture and title as they were.
void TCakeVenue::SetVenueId(int id) {
  if (id < 1 || id > 15) return;
  mVenueId = id;
  mTexture = CV52::TTexture::Get(str::getFormatted("metamapslide/metamap_cake_venue%d", id));
  // The sprite holds its own texture reference, so it must be replaced along with the member.
  mCakeSprite->mTexture = mTexture;
  ApplyTint();
  // The number is not rebased for the second group: 5 gives "NonshoppingVenueTitle5", 6 gives
  // "shoppingVenueTitle6".
  const str key = str::getFormatted(id < 6 ? "NonshoppingVenueTitle%d" : "shoppingVenueTitle%d", mVenueId);
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  CV52::TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
  // Without a string table the key itself becomes the title.
  const str title = strings ? strings->GetString(key) : key;
  const str text = str("<outline color=\"000000\" size=\"2\">") + title + str("</outline>");
  mTitleText.reset(CV52::TTextGraphic::Create(text, static_cast<uint32_t>(TUnit(400)),
                                              static_cast<uint32_t>(TUnit(110)), 5, str("fonts/vagrounded.mvec"),
                                              static_cast<uint32_t>(TUnit(42)), CV52::TColor(1, 1, 1, 1), true));
}

void TCakeVenue::SetInitPosition(float x, float y) {
  mInitX = x;
  mInitY = y;
  SetPosition(x, y);
}

void TCakeVenue::SetPosition(float x, float y) {
  mX = x;
  mY = y;
  PlaceSprite(*mCakeSprite, x, y);
  // The banner's offset from the cake is 170 + 24 = 194 units.
  PlaceSprite(*mBannerSprite, x, y + static_cast<float>(TUnit(170)) + static_cast<float>(TUnit(24)));
}

void TCakeVenue::SetX(float x) {
  mX = x;
  mCakeSprite->mDrawSpec.mMatrix.m[2][0] = x;
  mBannerSprite->mDrawSpec.mMatrix.m[2][0] = x;
}

void TCakeVenue::SetState(int state) {
  if (state == mState) return;
  // State 4 freezes the tint as it stands, since ApplyTint returns early in it.
  if (state == 4) {
    mState = 4;
    return;
  }
  // Any value other than 1, 2 and 4 is stored as 0.
  mState = state == 1 || state == 2 ? state : 0;
  ApplyTint();
}

void TCakeVenue::ApplyTint() {
  if (mState == 4) return;
  // State 1 shows full colour; 0 and 2 are darkened to half.
  const float level = mState == 1 ? 1.0f : 0.5f;
  mCakeSprite->mDrawSpec.mTint = CV52::TColor(level, level, level, 1.0f);
}

void TCakeVenue::SetAlpha(float alpha) {
  // NaN is no alpha: it shows nothing.
  const float a = alpha >= 1.0f ? 1.0f : alpha > 0.0f ? alpha : 0.0f;
  mCakeSprite->mDrawSpec.mAlpha = a;
  mBannerSprite->mDrawSpec.mAlpha = a;
}

float TCakeVenue::GetAlpha() const { return mCakeSprite->mDrawSpec.mAlpha; }

const CV52::TColor& TCakeVenue::GetTint() const { return mCakeSprite->mDrawSpec.mTint; }

// Both references must go, or the sprite would keep the texture alive.
void TCakeVenue::ClearTexture() {
  mTexture.reset();
  mCakeSprite->mTexture.reset();
  mState = 4;
}

// Recomputes the rectangle only when something that can move it has changed.
CV52::TRect TCakeVenue::GetCakeRect() const {
  const CV52::TDrawSpec& spec = mCakeSprite->mDrawSpec;
  SRectCache& cache = mRectCache;
  // Tint and alpha do not move the picture; everything else of the state
  // can. The cake sprite has no children.
  const bool same = cache.mValid && cache.mTexture == mCakeSprite->mTexture.get() &&
                    std::memcmp(&cache.mSpec.mMatrix, &spec.mMatrix, sizeof spec.mMatrix) == 0 &&
                    cache.mSpec.mCenter.x == spec.mCenter.x && cache.mSpec.mCenter.y == spec.mCenter.y &&
                    cache.mSpec.mSourceRect == spec.mSourceRect && cache.mSpec.mFlags == spec.mFlags &&
                    mCakeSprite->mChildren.empty();
  if (!same) {
    cache.mRect = mCakeSprite->GetRect(NeutralSpec(), -1);
    cache.mTexture = mCakeSprite->mTexture.get();
    cache.mSpec = spec;
    // Children are not part of the comparison, so a result that includes them is never reused.
    cache.mValid = mCakeSprite->mChildren.empty();
  }
  return cache.mRect;
}

// Right and bottom edges are excluded: with left 10 and right 20, x = 10 hits and x = 20 misses.
bool TCakeVenue::HitTest(const CV52::TPoint& p) const {
  const CV52::TRect r = GetCakeRect();
  return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// Edges count here: rectangles that merely touch are a hit.
bool TCakeVenue::HitTest(const CV52::TRect& r) const {
  const CV52::TRect s = GetCakeRect();
  return r.right >= s.left && r.bottom >= s.top && s.right >= r.left && s.bottom >= r.top;
}

void TCakeVenue::Draw() {
  mCakeSprite->DrawDevice(NeutralSpec(), -1);
  mBannerSprite->DrawDevice(NeutralSpec(), -1);
  // Drawn last to lie over the banner; starting 200 units left centres the 400-unit text box on
  // mX.
  if (mTitleText)
    mTitleText->Draw(CV52::TVec2(mX + static_cast<float>(TUnit(-200)), mInitY + static_cast<float>(TUnit(170))), 200,
                     1.0f, 1.0f, nullptr);
}
