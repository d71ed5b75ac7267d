/*
 * A table that may tip over at random and then raises event 1002 with the level's event manager.
 * SetOptions arms it, Update waits and rolls the chance, and FixCake stands it up again and
 * removes the event.
 */
#include "gameplay/caketable.h"

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

TCakeTable::TCakeTable(int layer) : TWeddingStateAnim(layer) {
  mCake = TWeddingSprite::Create(layer + 1);
  AddChild(mCake);
  mTeeterSound = CV40::TSound_Get(str("audio/sfx/cake_teetering.caf"), true, 0);
  // The order counts, as states are played by index: 0 is standing, 1 tipped.
  AddState(str("tables/cake_table"));
  AddState(str("problems/cake/table_tipped"));
  PlayState(0, 1);
}

TCakeTable::~TCakeTable() = default;

std::shared_ptr<TCakeTable> TCakeTable::Create(int layer) { return std::make_shared<TCakeTable>(layer); }

void TCakeTable::SetOptions(int tipDelayMs, int tipChancePercent, TGameLevel* level) {
  mTipDelay = tipDelayMs;
  mTipChance = tipChancePercent;
  mLevel = level;
}

void TCakeTable::SetCake(const str& image) {
  mCake->SetTexture(CV52::TTexture::Get(image));
  mCake->SetSpritePos(0.0f, static_cast<float>(TUnit(16)), 7);
  mCake->SetVisible(true);
}

// Returns 1 only on the update that tips the table.
int TCakeTable::Update(int elapsedMs) {
  mElapsed += elapsedMs;
  if (mTipDelay >= mElapsed || mTipChance == 0) return 0;
  // A failed roll waits out the full delay again.
  mElapsed = 0;
  if (Utilities::GetRandomRange(0, 100) >= mTipChance) return 0;
  // Zero disarms the table, so it tips once until SetOptions is called again; FixCake doesn't
  // rearm it.
  mTipChance = 0;
  PlayState(1, 1);
  if (mTeeterSound) mTeeterSound->Play(false, 0);
  if (mLevel) {
    const int x = TUnit(480) + CV52::THandheldPlatform::GetDevicePaddingX();
    const int y = TUnit(122) + CV52::THandheldPlatform::GetDevicePaddingY() + GetSpriteHeight();
    mLevel->mBriselEvents.AddBriselEvent(1002, CV52::TPoint(x, y), CV52::TPoint(x - TUnit(32), TUnit(70)),
                                         CV52::TPoint(x - TUnit(10), TUnit(100)));
  }
  return 1;
}

// The completion is counted here because this event never passes through FixDynamicBriselEvent.
void TCakeTable::FixCake() {
  PlayState(0, 1);
  if (mLevel) {
    mLevel->mBriselEvents.RemoveBriselEvent(1002);
    mLevel->CountLevelMetric(CV52::str("BriselEventsCompleted"));
  }
}
