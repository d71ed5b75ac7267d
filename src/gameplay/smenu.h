// The level's menu sprite at the top right of its screen: three button
// slots on layer 1, made with the sprite and left for the level to dress.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingsprite.h"

class TSMenu : public TWeddingSprite {
 public:
  static constexpr int kButtonLayer = 1;

  explicit TSMenu(int layer = 0);
  ~TSMenu() override;

  JX_CLASS_IDENTITY(TSMenu, TWeddingSprite)

  static std::shared_ptr<TSMenu> Create(int layer);

  std::array<std::shared_ptr<TWeddingSprite>, 3> mButtons;
};
