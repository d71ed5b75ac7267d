// A piece of furniture the player can tap: a still game sprite with the
// object type code the level dispatches on, and a check mark that shows
// while taps on the object wait to be served.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingsprite.h"

class TWeddingStateAnim;

class TWeddingObject : public TWeddingSprite {
 public:
  explicit TWeddingObject(int layer = 0);
  ~TWeddingObject() override;

  JX_CLASS_IDENTITY(TWeddingObject, TWeddingSprite)

  static std::shared_ptr<TWeddingObject> Create(int layer);

  // Stores the type and hides the check mark.
  virtual void SetType(int type);
  // Below 1 hides the check mark and stops it; otherwise shows it and plays
  // its animation once.
  void SetClick(int count);

  // 1303 head table, 1310 chair; other objects set theirs.
  int32_t mObjectType = -1;
  int32_t mClickCount = 0;
  std::shared_ptr<TWeddingStateAnim> mCheckmark;
};
