// The problems only the planner can fix. Whoever detects one registers an
// event with three screen points (where the problem stands, where its
// bubble rests, where its score pop-ups appear); after its delay the event
// goes on: its bubble shows and shakes, its effect script starts, the alert
// sound plays, and from then on the level loses 50 points each time the
// penalty interval is exceeded until the problem is fixed. Scripted events
// (type 2000, keys from 2001) are answered by a tap on their bubble and
// fixed here when the planner arrives; the others are fixed by the code
// that raised them, which removes the event.
//
// Main thread only: driven by the level's play tick and its touch routing.
// Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math.h"
#include "base/str.h"
#include "gameplay/pickingmanager.h"

class TGameLevel;
class TWeddingObject;
class TWeddingSprite;

struct BriselEvent {
  int32_t type = 0;
  int32_t key = 0;
  bool on = false;
  int32_t delay = 0;
  CV52::str effectScript;
  CV52::TPoint position;
  CV52::TPoint scorePosition;
  CV52::TPoint iconPosition;
  std::shared_ptr<TWeddingObject> object;
  int32_t penaltyTime = 0;
  int32_t penaltyInterval = 8000;
  std::shared_ptr<TWeddingSprite> alertBubble;
  std::shared_ptr<TWeddingSprite> checkBubble;
  int32_t effectGroup = -1;
  float shakeTime = 0.0f;
};

class TBriselEventManager {
 public:
  static constexpr int kDynamicType = 2000;
  static constexpr int kPenaltyPoints = 50;
  static constexpr int kFixPoints = 100;

  TBriselEventManager();
  ~TBriselEventManager();
  TBriselEventManager(const TBriselEventManager&) = delete;
  TBriselEventManager& operator=(const TBriselEventManager&) = delete;

  void Init(TGameLevel* level) { mLevel = level; }

  int CreateBriselEvent(int type, CV52::TPoint position, CV52::TPoint iconPosition, CV52::TPoint scorePosition,
                        const CV52::str& effectScript, int delay);
  // Triggers on the next update.
  int AddBriselEvent(int type, CV52::TPoint position, CV52::TPoint iconPosition, CV52::TPoint scorePosition) {
    return CreateBriselEvent(type, position, iconPosition, scorePosition, CV52::str(), 0);
  }
  int AddBriselEvent(int type, CV52::TPoint position, CV52::TPoint iconPosition, CV52::TPoint scorePosition,
                     const CV52::str& effectScript, int delay) {
    return CreateBriselEvent(type, position, iconPosition, scorePosition, effectScript, delay);
  }
  void TriggerBriselEvent(BriselEvent* event);
  void Update(int elapsed);

  // The first event of that type (type and key): bubbles released, its
  // effects faded out over a second, the record freed.
  void RemoveBriselEvent(int type);
  void RemoveBriselEventByKey(int type, int key);
  // Release the alert (check) bubble; nothing for a null event.
  void RemoveBriselEventIcon(BriselEvent* event);
  void RemoveFocusAndClickedSprites(BriselEvent* event);
  // The problem was answered: the alert bubble goes, the check shows.
  void RemoveBriselEventIconByKey(int key);
  void RemoveBriselEventIconByEventType(int type);

  bool IsBriselEventActive(int type) const;
  bool IsBriselEventOnNow(int type) const;
  bool IsBriselEventByKeyOnNow(int key) const;
  // p in the tap square of an event that is on and shows its alert bubble.
  bool Contains(CV52::TPoint p, int type) const;
  bool ContainsEventByKey(CV52::TPoint p, int key) const;
  std::shared_ptr<TWeddingObject> GetEventWeddingObject(int type) const;
  std::shared_ptr<TWeddingObject> GetEventWeddingObjectByKey(int key) const;
  void SetEventTimePenalty(int key, int interval);

  // A tap on a scripted event's bubble answers it: its key, else 0.
  int OnMouseDown(CV52::TPoint p);
  static bool IsDynamicBriselEvent(int key) { return key > 1999; }
  void FixDynamicBriselEvent(int key);
  // Fixes every scripted event that is on; the others stay.
  void RemoveAllDynamicBriselEvents();

  const std::vector<BriselEvent*>& GetEvents() const { return mEvents; }

 private:
  BriselEvent* FindByType(int type) const;
  BriselEvent* FindByKey(int key) const;
  void Remove(BriselEvent* event);
  // The tap square: TUnit 180 each way from the bubble's top-left corner.
  bool InTapSquare(const BriselEvent& event, CV52::TPoint p) const;

  std::vector<BriselEvent*> mEvents;
  TGameLevel* mLevel = nullptr;
  int32_t mNextKey = 1;
  TPickingManager mPicking{0};
  // The objects of removed events, kept for characters still walking there.
  std::vector<std::shared_ptr<TWeddingObject>> mRetiredObjects;
};
