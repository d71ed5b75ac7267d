/*
 * Carries a disaster from a timed random start through its entrance and loop to its exit.
 * SetOptions must come before LoadStates, because the kind picks both the animations and the
 * place. Update then draws for the start, chains the animations and repeats the bark, until Finish
 * switches to the exit, whose end Update reports to the level. The planner's event is added at the
 * start and removed in Finish, under an id chosen by the kind both times.
 */
#include "gameplay/disasterevent.h"

#include <cstdlib>

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingobject.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TPoint;

namespace {

constexpr const char* kDogStates[] = {"problems/dog/dog_intro.xml", "problems/dog/dog_loop.xml",
                                      "problems/dog/dog_outtro.xml"};
constexpr const char* kPigeonStates[] = {"problems/pigeons/pigeons_intro.xml", "problems/pigeons/pigeons_loop.xml",
                                         "problems/pigeons/pigeons_outtro.xml"};

// Where the kind stands, design units plus the device's padding.
TPoint Spot(bool dog) {
  // The padding is added after the design units are converted, so it is not scaled with them.
  return TPoint(TUnit(dog ? 765 : 887) + CV52::THandheldPlatform::GetDevicePaddingX(),
                TUnit(dog ? 610 : 161) + CV52::THandheldPlatform::GetDevicePaddingY());
}

}  // namespace

TDisasterEvent::TDisasterEvent(int layer) : TWeddingStateAnim(layer) {
  mBirdsSound = CV40::TSound_Get(str("audio/sfx/birds_idle.caf"), true, 0);
  mBarkSound = CV40::TSound_Get(str("audio/sfx/dog_bark.caf"), true, 0);
  mFrameTime = 66;
}

TDisasterEvent::~TDisasterEvent() {
  mBirdsSound.reset();
  mBarkSound.reset();
  mTarget.reset();
}

std::shared_ptr<TDisasterEvent> TDisasterEvent::Create(int layer) { return std::make_shared<TDisasterEvent>(layer); }

// New options also replace the zero chance that a start leaves behind, so a disaster that has
// already run can start again.
void TDisasterEvent::SetOptions(int delay, int chance, const str& kind) {
  mDelay = delay;
  mChance = chance;
  mKind = kind;
  mTimer = 0;
}

bool TDisasterEvent::UseDog() const { return mKind == str("dog"); }

void TDisasterEvent::LoadStates(TGameLevel* level) {
  // PlayState picks states by index, so the list is emptied first to keep entrance, loop and exit
  // at 0, 1 and 2.
  ClearStates();
  mLevel = level;
  mTarget = TWeddingObject::Create(3);
  mTarget->mLevel = level;
  mTarget->SetType(kTargetType);
  mTarget->SetVisible(false);
  const bool dog = UseDog();
  for (const char* state : dog ? kDogStates : kPigeonStates) AddState(str(state));
  const TPoint spot = Spot(dog);
  mTarget->SetSpritePos(static_cast<float>(spot.x), static_cast<float>(spot.y), -1);
  // The planner's event takes its points from the disaster's own place when
  // it starts: stand there from the start, where the level shows it.
  SetSpritePos(static_cast<float>(spot.x), static_cast<float>(spot.y), -1);
}

int TDisasterEvent::Update(int dt) {
  mTimer += dt;
  if (mTimer >= mDelay) {
    mTimer = 0;
    // The draw is 0 to 99: a chance of 30 passes on 0 to 29, 100 always passes and 0 never does.
    // After a failed draw the timer runs from 0 again, so the next try is a full delay away.
    if (std::rand() % 100 < mChance) {
      mDelay = kNeverDelay;
      // The timer keeps counting after the start, so the zero chance is what rules out a second
      // one even if the long delay runs out.
      mChance = 0;
      if (mTarget) mTarget->SetVisible(true);
      PlayState(0, 1);
      const int x = static_cast<int>(mPos.x);
      const int y = static_cast<int>(mPos.y);
      const int w = GetSpriteWidth();
      const int h = GetSpriteHeight();
      if (UseDog()) {
        if (mBarkSound) mBarkSound->Play(false, 0);
        if (mLevel)
          mLevel->mBriselEvents.AddBriselEvent(kDogEvent, TPoint(x + w / 2, y + h - TUnit(60)),
                                               TPoint(x + TUnit(-64), y + TUnit(-200)), TPoint(x, y));
      } else {
        if (mBirdsSound) mBirdsSound->Play(true, 0);
        if (mLevel)
          mLevel->mBriselEvents.AddBriselEvent(kPigeonsEvent, TPoint(x + w / 2, y + h + TUnit(52)),
                                               TPoint(x + TUnit(-64), y + TUnit(0)), TPoint(x, y));
      }
      return 1;
    }
    return 0;
  }
  if (!mParent) return 0;
  if (UseDog()) {
    mBarkTimer += dt;
    if (mBarkTimer > kBarkInterval) {
      // Subtracting keeps the overshoot, so the barks do not drift: at 4516 one plays and 16
      // counts toward the next.
      mBarkTimer -= kBarkInterval;
      if (mBarkSound) mBarkSound->Play(false, 0);
    }
  }
  if (IsDone()) {
    switch (GetCurState()) {
      case 0:
        PlayState(1, 1);
        break;
      case 1:
        if (UseDog()) mFrameTime = 50;
        // The loop is replayed from here each time it ends, until Finish selects state 2. For the
        // dog the shorter frame time is set only when a loop pass has ended.
        PlayState(1, 1);
        break;
      case 2:
        // The level may let go of this object during the call, so no member is used after it.
        if (mLevel) mLevel->OnSpriteAction(this, kFinishedAction);
        break;
      default:
        break;
    }
  }
  return 0;
}

void TDisasterEvent::Finish() {
  if (mTarget) mTarget->SetVisible(false);
  if (UseDog()) {
    mFrameTime = 50;
    PlayState(2, 1);
    if (mLevel) mLevel->mBriselEvents.RemoveBriselEvent(kDogEvent);
  } else {
    // The bird sound is started once with the disaster rather than repeated by Update, so it is
    // stopped as the exit begins.
    if (mBirdsSound) mBirdsSound->Kill();
    PlayState(2, 1);
    if (mLevel) mLevel->mBriselEvents.RemoveBriselEvent(kPigeonsEvent);
  }
}
