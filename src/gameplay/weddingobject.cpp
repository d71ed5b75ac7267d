/*
 * Gives a tappable sprite a check mark child, one layer above it, that follows the click count.
 */
#include "gameplay/weddingobject.h"

#include "base/str.h"
#include "gameplay/weddingstateanim.h"

TWeddingObject::TWeddingObject(int layer) : TWeddingSprite(layer) {
  mCheckmark = TWeddingStateAnim::Create(layer + 1);
  mCheckmark->AddState(CV52::str("ui/checkmark"));
  // The mark runs the script that comes with its animation, not a generated one.
  mCheckmark->mUseAnimScript = true;
  mCheckmark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2), static_cast<float>(GetSpriteHeight() / 2), -1);
  AddChild(mCheckmark);
}

TWeddingObject::~TWeddingObject() = default;

std::shared_ptr<TWeddingObject> TWeddingObject::Create(int layer) { return std::make_shared<TWeddingObject>(layer); }

void TWeddingObject::SetType(int type) {
  mObjectType = type;
  // Hides the mark without touching mClickCount or stopping its animation.
  mCheckmark->SetVisible(false);
}

void TWeddingObject::SetClick(int count) {
  mClickCount = count;
  if (count < 1) {
    mCheckmark->SetVisible(false);
    mCheckmark->Stop();
    return;
  }
  mCheckmark->SetVisible(true);
  mCheckmark->PlayState(0, 1);
}
