/*
 * Runs the tutorial as a state machine read from Lua tables. An event reported through
 * NotifyOfEvent is tested against the current triggers; a match sets mStateName, and ReadNewState
 * runs the new state's action and loads its triggers. The actions call back into the text box,
 * arrow, hand and switch methods, and PlaceArrowEntity uses the guest and item remembered from
 * earlier events. UpdateTime feeds the machine too, since a text box that runs out raises
 * TEXTBOX_TIMEUP. Initialize has to come first, because it makes the text box and registers the
 * globals the actions need.
 */
#include "gameplay/tutorialmanager.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <cstring>
#include <string>

#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "core/sound/sound.h"
#include "core/sprite/draw_state.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "gameplay/gamelevel.h"
#include "gameplay/hintbox.h"
#include "gameplay/lookups.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

constexpr const char* kFont = "fonts/vagrounded.mvec";
constexpr int kTextFlags = 5;

CV52::TColor TextColour() { return CV52::TColor(0.1f, 0.1f, 0.1f, 1.0f); }

int PadX() { return CV52::THandheldPlatform::GetDevicePaddingX(); }
int PadY() { return CV52::THandheldPlatform::GetDevicePaddingY(); }

struct SValueName {
  int value;
  const char* name;
};

// Value 7 stands twice, so a REQUEST_DESIRE of 7 matches a trigger asking for WANT_MATCH as well
// as one asking for WANT_RESIT. Value 10 has no row and so passes with whatever parameter the
// trigger names.
constexpr SValueName kDesireNames[] = {{0, "WANT_SIT"},     {1, "WANT_GIFT"},   {2, "WANT_APPETIZER"},
                                       {3, "WANT_DINNER"},  {4, "WANT_CAKE"},   {5, "WANT_MUSIC"},
                                       {6, "WANT_DRINK"},   {7, "WANT_MATCH"},  {7, "WANT_RESIT"},
                                       {8, "WANT_TISSUE"},  {9, "WANT_COFFEE"}, {11, "WANT_DANCE"}};
constexpr SValueName kItemNames[] = {{0, "BONUS_SIT"},   {1, "BONUS_APPETIZER"}, {2, "BONUS_DINNER"},
                                     {3, "BONUS_CAKE"},  {4, "BONUS_GIFT"},      {5, "BONUS_MATCH"},
                                     {6, "BONUS_MUSIC"}, {7, "BONUS_DRINK"},     {8, "BONUS_DANCE"}};
constexpr SValueName kDeliveredNames[] = {{1, "BONUS_APPETIZER"}, {2, "BONUS_DINNER"}, {3, "BONUS_CAKE"},
                                          {4, "BONUS_GIFT"},      {6, "BONUS_MUSIC"},  {7, "BONUS_DRINK"}};
constexpr SValueName kWaitressNames[] = {{0, "SERVER"}, {1, "PLANNER"}};
constexpr SValueName kBriselNames[] = {{-1, "BRISEL_ON_HER_WAY"}, {0, "AUNT_CRYING"},      {1, "UNCLE_DRUNK"},
                                       {2, "CAKE_TIPPING"},       {3, "DISASTER"},         {4, "SPEAKER_UNPLUGGED"},
                                       {5, "LOVESICK_PAIR"}};

// Goes on after a row whose value fits but whose name does not, because a value may have several
// names. With kItemNames, value 2 and parameter BONUS_CAKE, the row BONUS_DINNER sets named and
// the answer is false.
template <size_t N>
bool MatchNamed(const SValueName (&names)[N], const str& parameter, int value) {
  bool named = false;
  for (const SValueName& entry : names) {
    if (entry.value != value) continue;
    named = true;
    if (parameter == str(entry.name)) return true;
  }
  // A value without a name passes whatever the parameter.
  return !named;
}

}  // namespace

TTutorialManager::TTutorialManager() = default;

TTutorialManager::~TTutorialManager() = default;

// The order matters: the action of the first state may use the Lua globals and the text box, so
// both are made before ReadNewState. The sound is loaded last, so on the first call a box opened
// by that action is silent.
void TTutorialManager::Initialize(TGameLevel* level) {
  mLevel = level;
  // 1. The text box, hidden.
  mTextBox = THintBox::Create(kTextBoxLayer);
  mTextBox->mLevel = level;
  mTextBox->mHint->mLevel = level;
  mTextBox->SetBackground(CV52::TTexture::Get(str("ui/tutorial_box_1")));
  CreateHint(TUnit(40), TUnit(12), TUnit(520), TUnit(124), TUnit(32));
  mTextBox->SetVisible(false);
  // 2.
  if (lua_State* L = CV52::jxWindowScriptState())
    RegisterLuaGlobals(L);
  else
    CV52::jxWriteDbg("TTutorialManager: no window script; the tutorial's Lua globals are not registered");
  // 3.
  ReadNewState(mStateName);
  // 4.
  mWindowSound = CV40::TSound_Get(str(kWindowSound), true, 0);
}

void TTutorialManager::Restart() {
  mStateName = "start";
  ReadNewState(mStateName);
}

void TTutorialManager::RunAction(lua_State* L, const str& state) {
  // Stack: the state's table on top. The host's error handler writes the
  // message (the chunk's file and line) and the traceback in one line.
  CV52::jxLuaPushErrorHandler(L);
  const int handler = lua_gettop(L);
  lua_pushstring(L, "action");
  // Index -3 is the state's table, now below the error handler and the key.
  lua_rawget(L, -3);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_pop(L, 2);
    return;
  }
  if (lua_pcall(L, 0, 0, handler) != 0) {
    lua_pop(L, 1);
    CV52::jxWriteDbg("ERROR TTutorialManager: the action of state " + CV52::jxLogExcerpt(state) +
                     " failed; the tutorial stays in that state");
  }
  lua_pop(L, 1);
}

// The old triggers go first: while the action runs, NotifyOfEvent finds an empty list and takes
// nothing, and an early return below leaves a machine that no event can move. The returns after
// the first push put the Lua stack back to top.
void TTutorialManager::ReadNewState(const str& name) {
  // 1.
  mTriggers.clear();
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) return;
  const int top = lua_gettop(L);
  // 2. Raw reads: a script's metatables cannot raise through here.
  lua_pushstring(L, "TutorialSteps");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return;
  }
  lua_pushlstring(L, name.get_utf8(), static_cast<size_t>(name.bytes()));
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return;
  }
  // 3. The action may enter another state through an event; this state's
  // triggers are read after it all the same.
  const int stateIndex = lua_gettop(L);
  // A failed action does not stop the entry: RunAction logs it and the triggers are still read, so
  // a later event can move the machine on.
  RunAction(L, name);
  lua_settop(L, stateIndex);
  // 4.
  std::list<TUTORIAL_TRIGGER> triggers;
  lua_pushstring(L, "triggers");
  lua_rawget(L, stateIndex);
  if (lua_istable(L, -1)) {
    // Stops at the first entry that is not a table, so a gap hides what follows: with tables at 1
    // and 3, only the first is kept.
    for (int i = 1;; ++i) {
      lua_rawgeti(L, -1, i);
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      triggers.push_back(TUTORIAL_TRIGGER{CV52::jxLuaRawString(L, -1, "condition"), CV52::jxLuaRawString(L, -1, "parameter"),
                                          CV52::jxLuaRawString(L, -1, "next")});
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  mTriggers = std::move(triggers);
}

bool TTutorialManager::ParametersMatch(const str& event, const str& parameter, int value) {
  if (event == str("REQUEST_DESIRE")) return MatchNamed(kDesireNames, parameter, value);
  if (event == str("ITEM_CREATED") || event == str("ITEM_PICKEDUP")) return MatchNamed(kItemNames, parameter, value);
  if (event == str("ITEM_DELIVERED")) return MatchNamed(kDeliveredNames, parameter, value);
  if (event == str("WAITRESS_SELECTED")) return MatchNamed(kWaitressNames, parameter, value);
  if (event == str("BRISEL_EVENT_STARTED") || event == str("BRISEL_EVENT_SOLVED"))
    return MatchNamed(kBriselNames, parameter, value);
  return true;
}

// The first match wins, so the script's order decides between triggers that both fit. One event
// makes at most one move: the new state's triggers are not tested against it.
void TTutorialManager::NotifyOfEvent(const str& event, int value) {
  const TUTORIAL_TRIGGER* taken = nullptr;
  for (const TUTORIAL_TRIGGER& trigger : mTriggers) {
    if (!(trigger.condition == event)) continue;
    if (ParametersMatch(event, trigger.parameter, value)) {
      taken = &trigger;
      break;
    }
  }
  if (!taken) return;
  // Copied: entering the state replaces the list the trigger lives in.
  const str next = taken->next;
  mStateName = next;
  ReadNewState(next);
}

// The guest is held weakly: the level drops a guest (a thrown-out crasher)
// while the tutorial may still point at the last one it heard of.
void TTutorialManager::NotifyOfEvent(const str& event, int value, TWeddingGuest* guest) {
  // Stored before the event is handled, because the action it leads to may call PlaceArrowEntity
  // with GUEST. It is kept even if no trigger matches, and mEventItem stays as an earlier event
  // left it.
  mEventGuest = guest ? guest->GetCast<TWeddingGuest>() : nullptr;
  NotifyOfEvent(event, value);
}

void TTutorialManager::NotifyOfEvent(const str& event, int value, const std::shared_ptr<TRequestItem>& item) {
  // A null item clears both the item and the guest. The item is held strongly, so it lives at
  // least until a later event replaces it here.
  mEventItem = item;
  mEventGuest = item && item->mGuest ? item->mGuest->GetCast<TWeddingGuest>() : nullptr;
  NotifyOfEvent(event, value);
}

void TTutorialManager::NotifyOfEvent(const str& event, int value, const std::shared_ptr<TWeddingSprite>& sprite,
                                     TWeddingGuest* guest) {
  mEventItem = sprite;
  mEventGuest = guest ? guest->GetCast<TWeddingGuest>() : nullptr;
  NotifyOfEvent(event, value);
}

// ---------------------------------------------------------------- the text box

std::shared_ptr<TWeddingText> TTutorialManager::GetTextBoxText() const {
  return mTextBox ? mTextBox->mHint : nullptr;
}

void TTutorialManager::CreateHint(int x, int y, int w, int h, int size) {
  if (mTextBox) mTextBox->CreateHint(x, y, w, h, kTextFlags, kFont, size, TextColour());
}

// Shows the box and starts its timer afresh. A duration of 0 or less does not run out in
// UpdateTime, so such a box stays until it is hidden by a call. Without a string table the id
// itself is the text.
void TTutorialManager::TextBox(int x, int y, str id, int duration) {
  if (!mTextBox) return;
  // 1.
  CV52::TStringTable* strings = Strings();
  const str size(std::to_string(static_cast<int>(TUnit(26))).c_str());
  const str text = strings ? strings->GetString(id, size) : id;
  // 2.
  mTextBox->SetHint(text);
  mTextBox->SetSpritePos(static_cast<float>(x + PadX()), static_cast<float>(y + PadY()), 0);
  // 3.
  mTextBoxElapsed = 0;
  mTextBoxDuration = duration;
  mTextBox->SetVisible(true);
  if (mWindowSound) mWindowSound->Play(false, 0);
}

// The wait counts inside the duration, as both are measured from the same zero: duration 5000 and
// delay 1000 leave the box on screen for about 4000 ms. TextBox shows the box, so it is hidden
// again straight after.
void TTutorialManager::TextBoxWithDelay(int x, int y, str id, int duration, int delay) {
  mTextBoxDelay = delay;
  TextBox(x, y, id, duration);
  if (mTextBox) mTextBox->SetVisible(false);
}

// CreateHint makes the text anew and empty, so the type has to be set before TextBox fills it.
void TTutorialManager::SetTextBoxType(str type) {
  if (!mTextBox) return;
  if (type == str("speechBubble")) {
    mTextBox->SetBackground(CV52::TTexture::Get(str("ui/tutorial_box_2")));
    CreateHint(TUnit(10), TUnit(-15), mTextBox->GetSpriteWidth() - TUnit(32), mTextBox->GetSpriteHeight(), TUnit(26));
  } else if (type == str("textBox")) {
    mTextBox->SetBackground(CV52::TTexture::Get(str("ui/tutorial_box_1")));
    CreateHint(TUnit(40), TUnit(12), TUnit(520), mTextBox->GetSpriteHeight(), TUnit(32));
  } else {
    CreateHint(1, 1, 1, 1, 1);
  }
}

void TTutorialManager::HideTextBox() {
  if (mTextBox) mTextBox->SetVisible(false);
}

// ---------------------------------------------------------------- arrows and the hand

void TTutorialManager::PlaceArrow(int x, int y) {
  auto arrow = TWeddingSprite::Create(kPointerLayer);
  arrow->mLevel = mLevel;
  arrow->SetTexture(CV52::TTexture::Get(str("ui/pointleft")));
  arrow->SetSpritePos(static_cast<float>(x + PadX()), static_cast<float>(y + PadY()), 0);
  arrow->SetVisible(true);
  mArrows.push_back(std::move(arrow));
}

void TTutorialManager::PlaceArrowDirection(int x, int y, str direction) {
  PlaceArrow(x, y);
  // PlaceArrow has just appended, so back() is the new arrow.
  if (direction == str("right")) mArrows.back()->mDrawSpec.mFlags |= 0x1u;
}

// Works out a point from the name and hands it to PlaceArrow once, so nothing here moves the arrow
// along with a guest who walks on. A known name with nothing set is logged; an unknown one is
// ignored in silence.
void TTutorialManager::PlaceArrowEntity(str name) {
  auto missing = [&name] {
    CV52::jxWriteDbg("TTutorialManager: PlaceArrowEntity " + CV52::jxLogExcerpt(name) +
                     " names nothing set yet; no arrow");
  };
  auto above = [](const CV52::TVec2& pos, int up) {
    return std::make_pair(static_cast<int>(pos.x) + TUnit(50), static_cast<int>(pos.y) - up);
  };
  std::pair<int, int> point;
  if (name == str("BRISEL") || name == str("LOVESICK_MAN") || name == str("LOVESICK_WOMAN")) {
    const TWeddingStateAnim* who = name == str("BRISEL")         ? static_cast<TWeddingStateAnim*>(mBrisel.get())
                                   : name == str("LOVESICK_MAN") ? mLovesickMan
                                                                 : mLovesickWoman;
    if (!who) return missing();
    point = above(who->mPos, TUnit(170));
  } else if (name == str("GUEST")) {
    const std::shared_ptr<TWeddingGuest> guest = mEventGuest.lock();
    if (!guest) return missing();
    point = above(guest->mPos, guest->IsOnSeat() ? TUnit(90) : TUnit(170));
  } else if (name == str("ITEM")) {
    if (!mEventItem) return missing();
    const CV52::TPoint p = mEventItem->GetSpritePos();
    point = std::make_pair(p.x, p.y - TUnit(90));
  } else if (name == str("MUSIC") || name == str("GIFT")) {
    const std::shared_ptr<TWeddingGuest> guest = mEventGuest.lock();
    if (!mEventItem || !guest) return missing();
    // The item's mPos is added to the guest's as an offset: guest x 300 and item x 15 give 315,
    // plus TUnit(20).
    point = std::make_pair(static_cast<int>(guest->mPos.x + mEventItem->mPos.x) + TUnit(20),
                           static_cast<int>(guest->mPos.y + mEventItem->mPos.y) - TUnit(40));
  } else {
    return;
  }
  PlaceArrow(point.first, point.second);
}

void TTutorialManager::PlaceTutorialHand(int x1, int y1, int x2, int y2) {
  mHand = TWeddingStateAnim::Create(kPointerLayer);
  mHand->mLevel = mLevel;
  mHand->AddState(str("ui/tutorialhand.xml"));
  mHand->mFrameTime = 50;
  mHandStart = CV52::TVec2(static_cast<float>(x1) + PadX() * 0.5f, static_cast<float>(y1) + PadY() * 0.5f);
  mHandEnd = CV52::TVec2(static_cast<float>(x2) + PadX() * 0.5f, static_cast<float>(y2) + PadY() * 0.5f);
  mHand->SetSpritePos(mHandStart.x, mHandStart.y, -1);
  mHand->SetVisible(true);
  mHand->PlayState(0, 1);
}

// Both pointers are cleared first, so a null guest or two guests of the same kind leave no couple
// rather than the former one. Types 3 and 11 in this order take the second branch, with b as the
// man. The pointers own nothing, so the couple has to be replaced or cleared before its guests are
// destroyed.
void TTutorialManager::SetLovesickCouple(TWeddingGuest* a, TWeddingGuest* b) {
  mLovesickMan = nullptr;
  mLovesickWoman = nullptr;
  if (!a || !b) return;
  auto isMan = [](const TWeddingGuest* g) { return g->mGuestType >= 9 && g->mGuestType <= 14; };
  auto isWoman = [](const TWeddingGuest* g) { return g->mGuestType >= 0 && g->mGuestType <= 8; };
  if (isMan(a) && isWoman(b)) {
    mLovesickMan = a;
    mLovesickWoman = b;
  } else if (isMan(b) && isWoman(a)) {
    mLovesickMan = b;
    mLovesickWoman = a;
  }
}

// ---------------------------------------------------------------- switches and tests

void TTutorialManager::PauseSeatingAfterDelay(int ms) {
  mSeatingPausePending = true;
  mSeatingPauseDelay = ms;
}

void TTutorialManager::RestrictSeatingToSpecificChairAndTableNumbers(int chair, int table) {
  mRestrictedChair = chair;
  mRestrictedTable = table;
}

void TTutorialManager::TurnOffRestrictedSeating() {
  mRestrictedChair = -1;
  mRestrictedTable = -1;
}

// Lifts the pause because IsItemTypeOkayForServerToPickup tests it first and would refuse even the
// allowed type.
void TTutorialManager::RestrictServerPickUpTo(int type) {
  mServerPickupPaused = false;
  mServerPickupType = type;
}

// A table of -1, from the caller or as the restriction, skips the table test. With chair 2 at
// table 1 required, (2, 1) and (2, -1) pass, while (2, 3) and (4, 1) fail.
bool TTutorialManager::IsSeatNumberOkay(int chair, int table) const {
  if (table != -1 && mRestrictedTable != -1 && table != mRestrictedTable) return false;
  return mRestrictedChair == -1 || chair == mRestrictedChair;
}

bool TTutorialManager::IsItemTypeOkayForServerToPickup(int type) const {
  if (mServerPickupPaused) return false;
  return mServerPickupType == -1 || mServerPickupType == type;
}

void TTutorialManager::StartDisasterEvent() {
  if (mLevel) mLevel->StartDisasterEvent();
}

void TTutorialManager::StartCoupleRequest(int a, int b) {
  if (mLevel) mLevel->StartCoupleRequest(a, b);
}

// ---------------------------------------------------------------- time and drawing

void TTutorialManager::UpdateTime(int ms) {
  // 1.
  if (mTextBoxDuration > 0) mTextBoxElapsed += ms;
  // 2.
  if (mTextBoxDelay > 0 && mTextBoxElapsed > mTextBoxDelay && mTextBox && !mTextBox->mVisible) {
    mTextBox->SetVisible(true);
    // Cleared so that the next update does not show the box again after a script has hidden it.
    mTextBoxDelay = 0;
  }
  // 3. Only a set duration runs out; the event may enter a state that shows
  // the box again.
  if (mTextBoxDuration > 0 && mTextBoxElapsed > mTextBoxDuration) {
    // Reset before the event goes out: the state it enters may call TextBox, and a later reset
    // would wipe the new box's timer. The test is strict, so a duration of 100 with steps of 50
    // ends on the third update, at 150.
    mTextBoxElapsed = 0;
    mTextBoxDuration = 0;
    HideTextBox();
    NotifyOfEvent(str("TEXTBOX_TIMEUP"), 0);
  }
  // 4.
  if (mSeatingPausePending) {
    // With 100 ms to wait and updates of 40 ms, the rest goes 60, 20, -20, and the third update
    // pauses seating.
    mSeatingPauseDelay -= ms;
    if (mSeatingPauseDelay <= 0) {
      mSeatingPausePending = false;
      mSeatingPaused = true;
    }
  }
  // 5.
  if (mHand) {
    // The hand stays put until its animation shows the last frame, then each update covers 3 % of
    // the way left: 100 units become 97, then 94.09. Such steps only creep up on the end, so once
    // less than 5 units remain the hand goes back to the start and plays again; from 100 units
    // that is the 99th step.
    const int frames = mHand->CV40::TAnimatedSprite40::GetNumFrames();
    if (frames > 0 && mHand->GetCurrentFrame() == frames - 1) {
      const CV52::TVec2 pos = mHand->mPos;
      const CV52::TVec2 next(pos.x + (mHandEnd.x - pos.x) * 0.03f, pos.y + (mHandEnd.y - pos.y) * 0.03f);
      const float dx = mHandEnd.x - next.x;
      const float dy = mHandEnd.y - next.y;
      if (std::sqrt(dx * dx + dy * dy) < 5.0f) {
        mHand->SetSpritePos(mHandStart.x, mHandStart.y, -1);
        mHand->PlayState(0, 1);
      } else {
        mHand->SetSpritePos(next.x, next.y, -1);
      }
    }
  }
}

void TTutorialManager::Draw(const CV52::TDrawSpec&) {
  for (const auto& arrow : mArrows) arrow->DrawDevice(CV52::TDrawSpec(), -1);
  if (mTextBox) mTextBox->DrawDevice(CV52::TDrawSpec(), -1);
  if (mHand) {
    // Half size about the hand's own position, at 70 % opacity: its own
    // spec places it, the parent only shrinks it towards that point.
    CV52::TDrawSpec parent = mHand->mDrawSpec;
    parent.mMatrix = CV52::TMat3();
    parent.mMatrix.Scale(0.5f);
    // Scaling alone would pull the hand towards the origin; adding half its position cancels that.
    // With the hand at x 200, its own point gives 100 + 100 = 200, and a point at 260 gives 130 +
    // 100 = 230.
    parent.mMatrix.m[2][0] = mHand->mPos.x * 0.5f;
    parent.mMatrix.m[2][1] = mHand->mPos.y * 0.5f;
    parent.mAlpha = 0.7f;
    mHand->DrawDevice(parent, -1);
  }
}
