/*
 * Builds the picture of an item to be served; the tray sprite is made with the item but joins the
 * sprite tree only when LoadObj asks for it.
 */
#include "gameplay/requestitem.h"

#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"

TRequestItem::TRequestItem(int layer) : TWeddingObject(layer), mTray(TWeddingSprite::Create(0)) {}

TRequestItem::~TRequestItem() = default;

std::shared_ptr<TRequestItem> TRequestItem::Create(int layer) { return std::make_shared<TRequestItem>(layer); }

void TRequestItem::LoadObj(const CV52::str& path, bool tray) {
  SetTexture(CV52::TTexture::Get(path));
  if (tray) {
    mTray->SetTexture(CV52::TTexture::Get(CV52::str("food/item_tray")));
    AddChild(mTray);
    mTray->SetSpritePos(static_cast<float>(TUnit(20)), static_cast<float>(TUnit(20)), -1);
  }
  SetSpritePos(0.0f, static_cast<float>(TUnit(40)), -1);
  // The texture must be set before this, since the middle comes from the sprite's size.
  mCheckmark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2), static_cast<float>(GetSpriteHeight() / 2), -1);
}
