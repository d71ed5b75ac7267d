/*
 * Runs a list of problems through their life: CreateBriselEvent files a record, Update counts its
 * delay down and triggers it, then charges penalties until a removal frees it. The manager owns
 * the records through raw pointers, so a BriselEvent pointer is good only until that event is
 * removed; callers outside keep the key instead. The alert bubble doubles as state: an event that
 * is on and still has one is unanswered, while one that has lost it is answered but keeps costing
 * points until it is removed.
 */
#include "gameplay/briseleventmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "base/debug.h"
#include "core/texture/texture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"

using CV52::str;
using CV52::TPoint;

namespace {

// Detaches the bubble from its parent before dropping the handle, since the parent would otherwise
// keep showing it. The reset matters as well: the queries below read a null handle as an answered
// event.
void Release(std::shared_ptr<TWeddingSprite>& bubble) {
  if (!bubble) return;
  if (CV52::TSprite* parent = bubble->mParent) parent->RemoveChild(bubble);
  bubble.reset();
}

// The bubble starts hidden and without a parent; TriggerBriselEvent adds it to the level's root
// sprite.
std::shared_ptr<TWeddingSprite> MakeBubble(int layer, const TPoint& at, const char* texture) {
  auto bubble = TWeddingSprite::Create(layer);
  bubble->SetSpritePos(static_cast<float>(at.x), static_cast<float>(at.y), -1);
  bubble->mTexture = CV52::TTexture::Get(str(texture));
  bubble->SetVisible(false);
  return bubble;
}

}  // namespace

TBriselEventManager::TBriselEventManager() = default;

// Bubbles are taken off their parents first, because deleting the record alone would give up only
// this manager's share of them.
TBriselEventManager::~TBriselEventManager() {
  for (BriselEvent* event : mEvents) {
    RemoveBriselEventIcon(event);
    RemoveFocusAndClickedSprites(event);
    delete event;
  }
  mEvents.clear();
}

// Returns the key, which identifies the event in the ByKey calls. A null level is tolerated here
// and in the trigger, which then skips effects, sound and attaching the bubbles.
int TBriselEventManager::CreateBriselEvent(int type, TPoint position, TPoint iconPosition, TPoint scorePosition,
                                           const str& effectScript, int delay) {
  auto* event = new BriselEvent();
  event->type = type;
  event->key = mNextKey++;
  event->delay = delay;
  event->effectScript = effectScript;
  event->position = position;
  event->scorePosition = scorePosition;
  event->iconPosition = iconPosition;

  event->object = TWeddingObject::Create(3);
  event->object->mLevel = mLevel;
  // One counter serves every type. If the third event created is scripted its key becomes 3 + 2000
  // = 2003, otherwise it stays 3; the tests against 1999 rely on this offset. It has to be added
  // before the key is used for the object and the bubble layers.
  if (type == kDynamicType) event->key += kDynamicType;
  // Scripted events share type 2000, so their objects carry the key to be told apart; other
  // objects carry the plain type.
  event->object->SetType(type == kDynamicType ? event->key : type);
  event->object->SetVisible(false);
  if (type == kDynamicType)
    event->object->SetSpritePos(static_cast<float>(position.x - TUnit(30)), static_cast<float>(position.y + TUnit(120)),
                                -1);
  else
    event->object->SetSpritePos(static_cast<float>(position.x), static_cast<float>(position.y), -1);

  // Both bubbles get the same layer and place, as the check shows only after the alert has gone.
  // Key 2003 gives layer 12518.
  event->alertBubble = MakeBubble(event->key + 10515, iconPosition, "ui/requestbubble_briselalert");
  event->checkBubble = MakeBubble(event->key + 10515, iconPosition, "ui/requestbubble_briselcheck");
  mEvents.push_back(event);
  return event->key;
}

void TBriselEventManager::TriggerBriselEvent(BriselEvent* event) {
  if (!event) return;
  event->on = true;
  event->delay = 0;
  if (mLevel && !event->effectScript.empty()) {
    SSpecialEffectScriptParams params;
    params.mPos = CV52::TVec2(static_cast<float>(event->position.x), static_cast<float>(event->position.y));
    event->effectGroup = mLevel->GetEffects().AddSpecialEffectScript(event->effectScript, &params);
  }
  if (event->alertBubble) event->alertBubble->SetVisible(true);
  if (mLevel) mLevel->PlayBriselAlertSound();
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddBriselEvent();
  if (mLevel) {
    // Both bubbles join the scene now, the check still hidden, so that answering the event later
    // takes no more than a visibility change.
    if (event->alertBubble) mLevel->AddChildToRootSprite(event->alertBubble);
    if (event->checkBubble) mLevel->AddChildToRootSprite(event->checkBubble);
    mLevel->CountLevelMetric(str("BriselEventsGenerated"));
  }
}

// An event is either waiting or on, and the update that triggers it charges no penalty time.
void TBriselEventManager::Update(int elapsed) {
  // A penalty may make the level change the list (a rowdy guest's spread
  // registers nothing, but keep to indices all the same).
  for (size_t i = 0; i < mEvents.size(); ++i) {
    BriselEvent* event = mEvents[i];
    if (!event->on) {
      // With a delay of 0 the test below passes on the first update, even if no time has elapsed.
      event->delay -= elapsed;
      if (event->delay <= 0) TriggerBriselEvent(event);
      continue;
    }
    event->penaltyTime += elapsed;
    // The interval must be exceeded, not just reached: at 8000 with steps of 100, the 80th step
    // charges nothing and the 81st does. The surplus is dropped, and one update charges an event
    // at most once.
    if (event->penaltyTime > event->penaltyInterval) {
      event->penaltyTime = 0;
      if (mLevel) {
        mLevel->AddLevelScore(-kPenaltyPoints);
        mLevel->AddParticle(-kPenaltyPoints, event->scorePosition, 2, nullptr, str(), true);
        const int key = event->key;
        mLevel->OnBriselEventPenaltyTime(key);
        // The level's callback may have removed this event and freed it, so the pointer is
        // compared with the list before anything is read through it.
        if (i >= mEvents.size() || mEvents[i] != event) continue;
      }
    }
    if (event->alertBubble) {
      event->shakeTime += static_cast<float>(elapsed);
      // The cosine makes the bubble shake in bursts: it stays above 0.4 while shakeTime is within
      // about 232 of a multiple of 1257. The bubble thus shakes from 0 to 232, rests, and shakes
      // again from about 1025 to 1489.
      if (std::cos(static_cast<double>(event->shakeTime) / 200.0) > 0.4) {
        const int range = TUnit(10);
        // Each jitter starts from iconPosition, not from the current place, so the bubble can't
        // drift away. The range test avoids a modulo by zero should TUnit(10) come out as 0.
        const int x = event->iconPosition.x + (range > 0 ? std::rand() % range : 0) - TUnit(4);
        const int y = event->iconPosition.y + (range > 0 ? std::rand() % range : 0) - TUnit(4);
        event->alertBubble->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
      }
    }
  }
}

// Gives the earliest created match, or null. Scripted events all have type 2000, so a particular
// one has to be looked up by key.
BriselEvent* TBriselEventManager::FindByType(int type) const {
  auto it = std::find_if(mEvents.begin(), mEvents.end(), [type](const BriselEvent* e) { return e->type == type; });
  return it == mEvents.end() ? nullptr : *it;
}

BriselEvent* TBriselEventManager::FindByKey(int key) const {
  auto it = std::find_if(mEvents.begin(), mEvents.end(), [key](const BriselEvent* e) { return e->key == key; });
  return it == mEvents.end() ? nullptr : *it;
}

// The record leaves the list before it is deleted, so the list never holds a dangling pointer.
// Every pointer to the event is invalid afterwards.
void TBriselEventManager::Remove(BriselEvent* event) {
  if (!event) return;
  RemoveBriselEventIcon(event);
  RemoveFocusAndClickedSprites(event);
  // A group of -1 means no effect script was started, as with an event removed before its delay
  // ran out.
  if (event->effectGroup != -1 && mLevel) mLevel->GetEffects().KillSpecialEffectsGroup(event->effectGroup, 1.0f);
  std::erase(mEvents, event);
  // The planner may still be on her way to the object: it stays valid (and
  // answers to no event) for the rest of the level.
  if (event->object) mRetiredObjects.push_back(std::move(event->object));
  delete event;
}

void TBriselEventManager::RemoveBriselEvent(int type) { Remove(FindByType(type)); }

void TBriselEventManager::RemoveBriselEventByKey(int type, int key) {
  auto it = std::find_if(mEvents.begin(), mEvents.end(),
                         [type, key](const BriselEvent* e) { return e->type == type && e->key == key; });
  if (it != mEvents.end()) Remove(*it);
}

void TBriselEventManager::RemoveBriselEventIcon(BriselEvent* event) {
  if (event) Release(event->alertBubble);
}

void TBriselEventManager::RemoveFocusAndClickedSprites(BriselEvent* event) {
  if (event) Release(event->checkBubble);
}

// From here on IsBriselEventByKeyOnNow and ContainsEventByKey turn false for the event, while
// IsBriselEventActive still reports its type.
void TBriselEventManager::RemoveBriselEventIconByKey(int key) {
  if (BriselEvent* event = FindByKey(key)) {
    RemoveBriselEventIcon(event);
    if (event->checkBubble) event->checkBubble->SetVisible(true);
  }
}

void TBriselEventManager::RemoveBriselEventIconByEventType(int type) {
  if (BriselEvent* event = FindByType(type)) {
    RemoveBriselEventIcon(event);
    if (event->checkBubble) event->checkBubble->SetVisible(true);
  }
}

// Stays true after the event is answered, until it is removed; IsBriselEventOnNow turns false as
// soon as the alert bubble goes.
bool TBriselEventManager::IsBriselEventActive(int type) const {
  return std::any_of(mEvents.begin(), mEvents.end(), [type](const BriselEvent* e) { return e->type == type && e->on; });
}

bool TBriselEventManager::IsBriselEventOnNow(int type) const {
  return std::any_of(mEvents.begin(), mEvents.end(),
                     [type](const BriselEvent* e) { return e->type == type && e->on && e->alertBubble; });
}

bool TBriselEventManager::IsBriselEventByKeyOnNow(int key) const {
  return std::any_of(mEvents.begin(), mEvents.end(),
                     [key](const BriselEvent* e) { return e->key == key && e->on && e->alertBubble; });
}

// Only the top-left corner of the bubble's rectangle is used, so the square follows the shaking.
// With left at 300 and a side of 180, x from 300 to 479 hits and 480 misses.
bool TBriselEventManager::InTapSquare(const BriselEvent& event, TPoint p) const {
  if (!event.alertBubble) return false;
  CV52::TRect r;
  event.alertBubble->GetSpriteRect(&r, -1);
  const int side = TUnit(180);
  return p.x >= r.left && p.x < r.left + side && p.y >= r.top && p.y < r.top + side;
}

bool TBriselEventManager::Contains(TPoint p, int type) const {
  return std::any_of(mEvents.begin(), mEvents.end(), [&](const BriselEvent* e) {
    return e->type == type && e->on && e->alertBubble && InTapSquare(*e, p);
  });
}

bool TBriselEventManager::ContainsEventByKey(TPoint p, int key) const {
  return std::any_of(mEvents.begin(), mEvents.end(), [&](const BriselEvent* e) {
    return e->key == key && e->on && e->alertBubble && InTapSquare(*e, p);
  });
}

std::shared_ptr<TWeddingObject> TBriselEventManager::GetEventWeddingObject(int type) const {
  const BriselEvent* event = FindByType(type);
  return event ? event->object : nullptr;
}

std::shared_ptr<TWeddingObject> TBriselEventManager::GetEventWeddingObjectByKey(int key) const {
  const BriselEvent* event = FindByKey(key);
  return event ? event->object : nullptr;
}

// Time already counted is kept: an event at 5000 whose interval drops to 4000 is charged on its
// next update.
void TBriselEventManager::SetEventTimePenalty(int key, int interval) {
  if (BriselEvent* event = FindByKey(key)) event->penaltyInterval = interval;
}

// Where squares overlap, the event created first takes the tap. The event stays in the list, and
// the returned key is what FixDynamicBriselEvent needs later.
int TBriselEventManager::OnMouseDown(TPoint p) {
  for (BriselEvent* event : mEvents) {
    if (event->key <= 1999 || !event->on || !event->alertBubble || !InTapSquare(*event, p)) continue;
    if (mLevel) mLevel->PlayGameClickSound();
    RemoveBriselEventIcon(event);
    if (event->checkBubble) event->checkBubble->SetVisible(true);
    return event->key;
  }
  return 0;
}

// A second call with the same key finds no event and only logs, so the points are paid once.
void TBriselEventManager::FixDynamicBriselEvent(int key) {
  if (key <= 1999) {
    CV52::jxWriteDbgVerbose(str::getFormatted("FixDynamicBriselEvent() -- eventKey = %d", key));
    return;
  }
  BriselEvent* event = FindByKey(key);
  if (!event) {
    CV52::jxWriteDbg(str::getFormatted("Can't find event by key. Key = %d", key));
    return;
  }
  if (mLevel) {
    mLevel->AddLevelScore(kFixPoints);
    mLevel->AddParticle(kFixPoints, event->scorePosition, 20, nullptr, str("scoreFix"), true);
  }
  // This frees the event, so its score position had to be used above and nothing may read it
  // below.
  RemoveBriselEventByKey(event->type, key);
  if (mLevel) mLevel->CountLevelMetric(str("BriselEventsCompleted"));
}

// The keys are collected first because each fix erases from mEvents, which would break a loop over
// it. Events still waiting for their delay are left to trigger later.
void TBriselEventManager::RemoveAllDynamicBriselEvents() {
  std::vector<int> keys;
  for (const BriselEvent* event : mEvents)
    if (event->on && event->key > 1999) keys.push_back(event->key);
  for (int key : keys) FixDynamicBriselEvent(key);
}
