/*
 * Fills the slots with sprites on kButtonLayer, whatever the menu's own layer, without attaching
 * them.
 */
#include "gameplay/smenu.h"

TSMenu::TSMenu(int layer) : TWeddingSprite(layer) {
  for (auto& button : mButtons) button = TWeddingSprite::Create(kButtonLayer);
}

TSMenu::~TSMenu() = default;

std::shared_ptr<TSMenu> TSMenu::Create(int layer) { return std::make_shared<TSMenu>(layer); }
