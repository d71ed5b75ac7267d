/*
 * Forwards text calls to one child sprite that the constructor makes and attaches, so mHint exists
 * before any setter runs. The background is the box's own texture.
 */
#include "gameplay/hintbox.h"

#include "core/texture/texture.h"
#include "gameplay/weddingtext.h"

THintBox::THintBox(int layer) : TWeddingSprite(layer), mHint(TWeddingText::Create(layer)) { AddChild(mHint); }

THintBox::~THintBox() = default;

std::shared_ptr<THintBox> THintBox::Create(int layer) { return std::make_shared<THintBox>(layer); }

void THintBox::SetBackground(std::shared_ptr<CV52::TTexture> texture) { SetTexture(std::move(texture)); }

void THintBox::CreateHint(int x, int y, int width, int height, int flags, const char* font, int size,
                          const CV52::TColor& colour) {
  // The text starts empty again, so a hint set before this call has to be set anew.
  mHint->CreateText(CV52::str(), width, height, flags, font, size, colour);
  mHint->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
}

void THintBox::SetHint(const CV52::str& text) { mHint->SetText(text); }

CV52::str THintBox::GetHint() const { return mHint->GetText(); }
