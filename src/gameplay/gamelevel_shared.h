// What the files of the level's play (gamelevel.cpp and the gamelevel_*.cpp
// that hold the rest of TGameLevel) share besides the class: the music's
// sound group, telling a wedding crasher, playing a sound effect once and
// taking a tap off an object once the character has reached it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/sound/sound.h"
#include "core/sprite/sprite.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"

// The music's sound group.
inline constexpr int kMusicGroup = 1;

// The wedding crashers are the guests of types 19 and 20.
inline bool IsCrasherType(int type) { return type == 19 || type == 20; }
inline bool IsCrasher(const TWeddingGuest& guest) { return IsCrasherType(guest.mGuestType); }

// Plays the effect once, without a fade; nothing when it did not load.
inline void PlayOnce(const std::shared_ptr<CV52::TSound>& sound) {
  if (sound) sound->Play(false, 0);
}

// One tap less waits on the object the character reached.
inline void DropOneClick(CV52::TSprite* sprite) {
  if (auto* object = dynamic_cast<TWeddingObject*>(sprite)) object->SetClick(object->mClickCount - 1);
}
