/*
 * Builds the announcement sprite from the more-games JSON and positions its parts. The constructor
 * creates the children once; AdjustLayout may then run again for a new position or scale, and
 * SetBackgroundVisibility swaps the two backgrounds. When the JSON is missing or does not parse no
 * children are made, which is why the later methods test the pointers before using them.
 */
#include "mobile/coreservices/announcement.h"

#include <json/json.h>

#include "base/color.h"
#include "core/text/text_sprite.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;

TAnnouncement::TAnnouncement(int layer) : CV52::TSprite(layer) { CreateAnnoucement(); }

TAnnouncement::~TAnnouncement() = default;

std::shared_ptr<TAnnouncement> TAnnouncement::Create(int layer) { return std::make_shared<TAnnouncement>(layer); }

void TAnnouncement::CreateAnnoucement() {
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  const std::string* text = network ? network->GetMoreGamesJson() : nullptr;
  Json::Value root;
  if (!text || !TPromotionalNetwork::ParseJson(*text, &root)) return;
  const Json::Value entry =
      TPromotionalNetwork::CheckDateCondition(root.isObject() ? root["annoucement"] : Json::Value());
  str headline, subline, image, link;
  // When no entry is eligible the strings stay empty but the children are still created, so layout
  // and visibility work the same way.
  if (entry.isObject()) {
    headline = moregames::JsonStr(entry, "headline");
    subline = moregames::JsonStr(entry, "subline");
    image = moregames::JsonStr(entry, "image");
    link = moregames::JsonStr(entry, "link");
    mCampaign = moregames::JsonStr(entry, "campaign");
    mGameName = moregames::JsonStr(entry, "gamename");
    mType = moregames::JsonStr(entry, "type");
  }
  mBackgroundDown = moregames::MakeSprite(str(promo::kButtonAnnounceDown));
  AddChild(mBackgroundDown);
  mBackgroundUp = moregames::MakeSprite(str(promo::kButtonAnnounceUp));
  AddChild(mBackgroundUp);
  mImage = moregames::MakeSprite(image, 2);
  AddChild(mImage);
  const auto width = static_cast<uint32_t>(moregames::DisplayWidth() * 2.0f);
  mHeadline = CV52::TTextSprite::Create(width, 80, 0, str(promo::kFont), 40, CV52::TColor(1, 1, 1, 1), 0);
  mHeadline->SetText(headline);
  AddChild(mHeadline);
  // The colour parts are fractions of 1, so the 8-bit values 139, 191 and 0 are divided by 255,
  // giving about 0.55, 0.75 and 0.
  mSubline = CV52::TTextSprite::Create(width, 80, 0, str(promo::kFont), 28,
                                       CV52::TColor(139.0f / 255.0f, 191.0f / 255.0f, 0.0f, 1.0f), 0);
  mSubline->SetText(subline);
  AddChild(mSubline);
  mLink = link;
}

void TAnnouncement::AdjustLayout(const CV52::TPoint& position, float scale) {
  float w = 0.0f, h = 0.0f;
  moregames::PictureSize(mBackgroundDown.get(), &w, &h);
  const unsigned largest = moregames::MaxDeviceDimension();
  // For a largest dimension of 480 or 2048 the picture size is used as it is. Otherwise it is
  // scaled and cut to whole units: a width of 301 at a factor of 0.5 becomes 150.
  if (largest != 480 && largest != 2048) {
    const float k = moregames::PictureScale();
    w = static_cast<float>(static_cast<int>(w * k));
    h = static_cast<float>(static_cast<int>(h * k));
  }
  mScale = scale;
  moregames::Place(*this, static_cast<float>(position.x), static_cast<float>(position.y), scale, mDrawSpec.mFlags);
  if (mBackgroundDown) moregames::Place(*mBackgroundDown, 0, 0, 1, mBackgroundDown->mDrawSpec.mFlags);
  if (mBackgroundUp) moregames::Place(*mBackgroundUp, 0, 0, 1, mBackgroundUp->mDrawSpec.mFlags);
  if (mImage) moregames::Place(*mImage, w * -0.42f, 0, 1, mImage->mDrawSpec.mFlags);
  // Offsets are fractions of the pressed background's size. At 1000 by 200 the headline goes to
  // -320, -70 and the subline to -320, 14, both with scale 1 because the caller's scale is set on
  // this sprite.
  if (mHeadline) moregames::Place(*mHeadline, w * -0.32f, h * -0.35f, 1, mHeadline->mDrawSpec.mFlags);
  if (mSubline) moregames::Place(*mSubline, w * -0.32f, h * 0.07f, 1, mSubline->mDrawSpec.mFlags);
}

void TAnnouncement::SetBackgroundVisibility(bool pressed) {
  if (mBackgroundDown) mBackgroundDown->SetVisible(pressed);
  if (mBackgroundUp) mBackgroundUp->SetVisible(!pressed);
}
