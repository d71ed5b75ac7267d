// Touch routing through the process-wide touch manager: who is offered a
// finger, who hears its later phases, and what happens when handlers come
// and go in the middle of it.
#include "core/touch/touchmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/display.h"
#include "support/test_platform_services.h"
#include "support/input_events.h"

using namespace CV52;

namespace {

using TInfo = TEvent::TTouchInfo;

TInfo Info(uintptr_t id, uint8_t phase, int32_t x = 0, int32_t y = 0, uint32_t time = 0) {
  TInfo info;
  info.touch = id;
  info.phase = phase;
  info.x = x;
  info.y = y;
  info.time = time;
  return info;
}

// Needed ahead of its definition, because the answers of TProbe take a TRig while TRig in turn
// holds the probes.
class TRig;

// A handler that logs every call and answers through the case's script.
class TProbe : public TTouchHandler {
 public:
  using TAnswer = std::function<bool(TRig&, const TTouch&)>;
  // Nothing is registered by hand: constructing the TTouchHandler base registers the probe with
  // the touch manager, and destroying it takes it out again. An empty answer counts as declining.
  TProbe(std::string name, TRig& rig, TAnswer uncaptured, TAnswer captured)
      : mName(std::move(name)), mRig(rig), mUncaptured(std::move(uncaptured)), mCaptured(std::move(captured)) {}
  bool HandleUncaptured(const TTouch& touch) override;
  bool HandleCaptured(const TTouch& touch) override;

  // Holds copies, so a check can read each touch as it was at the time of the call.
  std::vector<TTouch> mSeen;

 private:
  std::string mName;
  TRig& mRig;
  TAnswer mUncaptured;
  TAnswer mCaptured;
};

// The handlers of one case, held by shared handles as the engine holds them,
// and one log of everything that happened in order.
class TRig {
 public:
  ~TRig() { mHandlers.clear(); }

  // Adding a name that is already there replaces the old handler and drops its handle. The
  // returned reference is good until Destroy() or the end of the rig.
  TProbe& Add(const std::string& name, TProbe::TAnswer uncaptured, TProbe::TAnswer captured) {
    auto probe = std::make_shared<TProbe>(name, *this, std::move(uncaptured), std::move(captured));
    mHandlers[name] = probe;
    return *probe;
  }
  // Drops the last handle; the handler is destroyed at once.
  void Destroy(const std::string& name) { mHandlers.erase(name); }
  TProbe* Get(const std::string& name) {
    auto it = mHandlers.find(name);
    return it == mHandlers.end() ? nullptr : it->second.get();
  }

  void Send(uintptr_t id, uint8_t phase, int32_t x = 0, int32_t y = 0) { SendAll({Info(id, phase, x, y)}); }
  // The entry is written after the touches were sent, so the calls they caused stand before it:
  // B.u(1,0) comes first, then send 1/0 -> 1. The final digit is the answer for the whole event.
  void SendAll(const std::vector<TInfo>& infos) {
    std::string what = "send";
    for (const TInfo& info : infos) what += " " + std::to_string(info.touch) + "/" + std::to_string(info.phase);
    const bool took = jxTestSendTouches(infos);
    mLog.push_back(what + " -> " + (took ? "1" : "0"));
  }

  std::vector<std::string> mLog;

 private:
  std::map<std::string, std::shared_ptr<TProbe>> mHandlers;
};

// The kind u marks an offer to a handler that does not hold the finger, c a call to its captor:
// B.c(1,3) is B hearing phase 3, a cancel, for finger 1.
std::string Call(const std::string& name, const char* kind, const TTouch& touch) {
  return name + "." + kind + "(" + std::to_string(touch.mId) + "," + std::to_string(touch.mPhase) + ")";
}

bool TProbe::HandleUncaptured(const TTouch& touch) {
  mSeen.push_back(touch);
  mRig.mLog.push_back(Call(mName, "u", touch));
  // Nothing of this object may be touched once the answer has run: it may
  // have destroyed this handler.
  return mUncaptured ? mUncaptured(mRig, touch) : false;
}

// Logs before it answers, as HandleUncaptured() does: the answer may destroy this probe, so
// nothing of it is read afterwards.
bool TProbe::HandleCaptured(const TTouch& touch) {
  mSeen.push_back(touch);
  mRig.mLog.push_back(Call(mName, "c", touch));
  return mCaptured ? mCaptured(mRig, touch) : false;
}

TProbe::TAnswer Always(bool answer) {
  return [answer](TRig&, const TTouch&) { return answer; };
}
// Takes a finger in one phase and declines it in others: OnPhase(1) lets it land untaken and
// accepts it on a move.
TProbe::TAnswer OnPhase(int32_t phase) {
  return [phase](TRig&, const TTouch& t) { return t.mPhase == phase; };
}

// The touch manager is shared by the whole process, so fingers left over from one test would
// disturb the next; each test resets it at both ends.
class TouchRouting : public testing::Test {
 protected:
  void SetUp() override { jxTestResetTouches(); }
  void TearDown() override { jxTestResetTouches(); }
};

struct TRoutingCase {
  const char* name;
  std::function<void(TRig&)> script;
  std::vector<std::string> expected;
};

// Each script runs on a fresh rig and is compared with the complete log, so a call too many fails
// just as a missing one does. Handlers are added oldest first: after A and B, B is the newest.
const TRoutingCase kRoutingCases[] = {
    {"the newest handler is offered a new finger first and keeps all of it",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B", Always(true), Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
       r.Send(1, 2);
       r.Send(1, 1);  // ended: no longer tracked
     },
     {"B.u(1,0)", "send 1/0 -> 1", "B.c(1,1)", "send 1/1 -> 1", "B.c(1,2)", "send 1/2 -> 1", "send 1/1 -> 0"}},

    {"a declined offer falls to the older handler",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B", Always(false), Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
     },
     {"B.u(1,0)", "A.u(1,0)", "send 1/0 -> 1", "A.c(1,1)", "send 1/1 -> 1"}},

    {"a finger nobody takes at its start can be captured on a later move",
     [](TRig& r) {
       // The finger stays tracked although it was declined at its landing. The move that wins it
       // arrives as an offer; captured calls start with the move after that.
       r.Add("A", OnPhase(1), Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
       r.Send(1, 1);
     },
     {"A.u(1,0)", "send 1/0 -> 0", "A.u(1,1)", "send 1/1 -> 1", "A.c(1,1)", "send 1/1 -> 1"}},

    {"a captor that declines a move loses it; the next move is offered newest first",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B", OnPhase(0), Always(false));
       r.Send(1, 0);
       // B gives the finger up by answering false, yet this send still answers 1 and A is not
       // asked. The next move is a fresh offer, which B declines and A takes.
       r.Send(1, 1);
       r.Send(1, 1);
       r.Send(1, 1);
     },
     {"B.u(1,0)", "send 1/0 -> 1", "B.c(1,1)", "send 1/1 -> 1", "B.u(1,1)", "A.u(1,1)", "send 1/1 -> 1",
      "A.c(1,1)", "send 1/1 -> 1"}},

    {"constructing a handler while a finger is down cancels that finger",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Send(1, 0);
       // The new handler gets no share in finger 1: A hears its cancel, and the later move reaches
       // nobody. Finger 2 is then offered to C first, as the newest.
       r.Add("C", Always(false), Always(true));
       r.Send(1, 1);
       r.Send(2, 0);
     },
     {"A.u(1,0)", "send 1/0 -> 1", "A.c(1,3)", "send 1/1 -> 0", "C.u(2,0)", "A.u(2,0)", "send 2/0 -> 1"}},

    {"a handler created inside an offer waits for the next finger; the taker hears the cancel",
     [](TRig& r) {
       r.Add("A",
             [](TRig& rig, const TTouch&) {
               // A is offered finger 2 as well; without this check it would replace C at that
               // point and cancel that finger too.
               if (!rig.Get("C")) rig.Add("C", Always(false), Always(true));
               return true;
             },
             Always(true));
       r.Add("D", Always(false), Always(true));
       // All of this happens within one send: A takes the finger, then hears its cancel because C
       // was added, and the send still answers 1.
       r.Send(1, 0);
       r.Send(1, 1);
       r.Send(2, 0);
     },
     {"D.u(1,0)", "A.u(1,0)", "A.c(1,3)", "send 1/0 -> 1", "send 1/1 -> 0", "C.u(2,0)", "D.u(2,0)", "A.u(2,0)",
      "send 2/0 -> 1"}},

    {"a handler destroyed inside its own offer consumes the finger, which then reaches nobody",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B",
             [](TRig& rig, const TTouch&) {
               // Destroys the probe whose answer is running, and the stored lambda with it, so
               // from here on the lambda uses nothing but constants. Returning true still consumes
               // the finger: A is not asked, and later phases answer 0 until the up frees the id.
               rig.Destroy("B");
               return true;
             },
             Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
       r.Send(1, 2);
       r.Send(1, 0);
     },
     {"B.u(1,0)", "send 1/0 -> 1", "send 1/1 -> 0", "send 1/2 -> 0", "A.u(1,0)", "send 1/0 -> 1"}},

    {"a handler destroyed inside its own offer that declines leaves the walk going",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B",
             [](TRig& rig, const TTouch&) {
               // The finger is still untaken after this, so the walk has to move on to A even
               // though the entry it stands on is gone.
               rig.Destroy("B");
               return false;
             },
             Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
     },
     {"B.u(1,0)", "A.u(1,0)", "send 1/0 -> 1", "A.c(1,1)", "send 1/1 -> 1"}},

    {"a captor destroyed inside its captured call orphans the finger until it ends",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B", Always(true),
             [](TRig& rig, const TTouch&) {
               // A living captor that declines puts the finger up for offer again; a destroyed one
               // does not. The next move answers 0 without A being asked, and the cancel then
               // frees the id for a new landing.
               rig.Destroy("B");
               return false;
             });
       r.Send(1, 0);
       r.Send(1, 1);
       r.Send(1, 1);
       r.Send(1, 3);
       r.Send(1, 0);
     },
     {"B.u(1,0)", "send 1/0 -> 1", "B.c(1,1)", "send 1/1 -> 1", "send 1/1 -> 0", "send 1/3 -> 0", "A.u(1,0)",
      "send 1/0 -> 1"}},

    {"a handler destroying an older one during the walk: the older one is skipped",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B",
             [](TRig& rig, const TTouch&) {
               // The walk has not reached A yet, so it must skip A instead of calling a dead
               // handler. Nobody is left to take the finger, and the send answers 0.
               rig.Destroy("A");
               return false;
             },
             Always(true));
       r.Send(1, 0);
       r.Send(2, 0);
     },
     {"B.u(1,0)", "send 1/0 -> 0", "B.u(2,0)", "send 2/0 -> 0"}},

    {"handler changes asked for inside a callback wait until the finger's dispatch is over",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("X", Always(true), Always(true));
       r.Add("B",
             [](TRig& rig, const TTouch&) {
               // X stands between B and A in the walk. Applying its removal right here would
               // change the list being walked, so even the explicit update has to wait; X is
               // passed over and A still gets its turn.
               rig.Destroy("X");
               TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
               return false;
             },
             Always(true));
       r.Send(1, 0);
     },
     {"B.u(1,0)", "A.u(1,0)", "send 1/0 -> 1"}},

    {"a captor unregistered between events orphans its finger; the finger is free again after its end",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Add("B", Always(true), Always(true));
       r.Send(1, 0);
       // B goes between two events here, not inside a call, with the same outcome: the finger is
       // not handed to A, which has to wait for the landing after the up.
       r.Destroy("B");
       r.Send(1, 1);
       r.Send(1, 2);
       r.Send(1, 0);
     },
     {"B.u(1,0)", "send 1/0 -> 1", "send 1/1 -> 0", "send 1/2 -> 0", "A.u(1,0)", "send 1/0 -> 1"}},

    {"moves and ups are offered newest first, cancels oldest first",
     [](TRig& r) {
       r.Add("A", Always(false), Always(true));
       r.Add("B", Always(false), Always(true));
       r.Send(1, 0);
       r.Send(1, 1);
       // Without a captor a cancel still goes out as an offer, but from the oldest handler to the
       // newest, the reverse of the move before it.
       r.Send(1, 3);
       r.Send(2, 0);
       r.Send(2, 2);
     },
     {"B.u(1,0)", "A.u(1,0)", "send 1/0 -> 0", "B.u(1,1)", "A.u(1,1)", "send 1/1 -> 0", "A.u(1,3)", "B.u(1,3)",
      "send 1/3 -> 0", "B.u(2,0)", "A.u(2,0)", "send 2/0 -> 0", "B.u(2,2)", "A.u(2,2)", "send 2/2 -> 0"}},

    {"a phase outside 0 to 3 leaves the finger as it was",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Send(1, 0);
       // No handler is called for this phase and A stays the captor, so the next move still
       // reaches it as a captured call.
       r.Send(1, 7);
       r.Send(1, 1);
     },
     {"A.u(1,0)", "send 1/0 -> 1", "send 1/7 -> 0", "A.c(1,1)", "send 1/1 -> 1"}},

    {"events for an id nobody tracks are ignored",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Send(9, 1);
       r.Send(9, 2);
       r.Send(9, 3);
     },
     {"send 9/1 -> 0", "send 9/2 -> 0", "send 9/3 -> 0"}},

    {"a down for an id still tracked ends the stale finger first",
     [](TRig& r) {
       r.Add("A", Always(true), Always(true));
       r.Send(1, 0);
       // A hears the cancel of the old finger before it is offered the new one, both within this
       // send, so the old finger ends before the new one lands.
       r.Send(1, 0);
       r.Send(1, 1);
     },
     {"A.u(1,0)", "send 1/0 -> 1", "A.c(1,3)", "A.u(1,0)", "send 1/0 -> 1", "A.c(1,1)", "send 1/1 -> 1"}},

    {"one event with several fingers: true when any of them was taken",
     [](TRig& r) {
       r.Add("A", [](TRig&, const TTouch& t) { return t.mId == 2; }, Always(true));
       // A takes finger 2 alone. Finger 1 stays tracked and is offered again with the next event,
       // while finger 2 arrives as a captured call.
       r.SendAll({Info(1, 0), Info(2, 0)});
       r.SendAll({Info(1, 1), Info(2, 1)});
     },
     {"A.u(1,0)", "A.u(2,0)", "send 1/0 2/0 -> 1", "A.u(1,1)", "A.c(2,1)", "send 1/1 2/1 -> 1"}},
};

}  // namespace

TEST_F(TouchRouting, Cases) {
  for (const TRoutingCase& c : kRoutingCases) {
    SCOPED_TRACE(c.name);
    // The previous rig and its handlers are gone by now; this clears the fingers its script left
    // down before new handlers are added.
    jxTestResetTouches();
    TRig rig;
    c.script(rig);
    EXPECT_EQ(rig.mLog, c.expected);
  }
}

// At the landing the previous position equals the current one, so a handler that works with the
// difference starts from 0. For the lift it is (15, 18), from the move before, while the start
// stays at (10, 20) and time 1000.
TEST_F(TouchRouting, TouchRecordsPreviousStartAndTime) {
  TRig rig;
  TProbe& a = rig.Add("A", Always(true), Always(true));
  EXPECT_TRUE(jxTestSendTouches({Info(5, 0, 10, 20, 1000)}));
  EXPECT_TRUE(jxTestSendTouches({Info(5, 1, 15, 18, 1016)}));
  EXPECT_TRUE(jxTestSendTouches({Info(5, 2, 30, 40, 1040)}));
  ASSERT_EQ(a.mSeen.size(), 3u);
  const TTouch& down = a.mSeen[0];
  EXPECT_EQ(down.mId, 5u);
  EXPECT_EQ(down.mPhase, TTouch::kBegan);
  EXPECT_EQ(down.mPrevX, 10);
  EXPECT_EQ(down.mPrevY, 20);
  EXPECT_EQ(down.mCaptor, nullptr);  // offered before it is captured
  const TTouch& up = a.mSeen[2];
  EXPECT_EQ(up.mPhase, TTouch::kEnded);
  EXPECT_EQ(up.mX, 30);
  EXPECT_EQ(up.mY, 40);
  EXPECT_EQ(up.mPrevX, 15);
  EXPECT_EQ(up.mPrevY, 18);
  EXPECT_EQ(up.mTime, 1040u);
  EXPECT_EQ(up.mStartX, 10);
  EXPECT_EQ(up.mStartY, 20);
  EXPECT_EQ(up.mStartTime, 1000u);
  EXPECT_EQ(up.mCaptor, &a);
  EXPECT_FALSE(up.mInvalid);
}

TEST_F(TouchRouting, CaptureRequests) {
  TTouchManager* manager = TTouchManager::GetInstance();
  TRig rig;
  TProbe& a = rig.Add("A", Always(false), Always(true));
  TProbe& b = rig.Add("B", Always(false), Always(true));
  jxTestSendTouches({Info(1, 0)});  // nobody takes it

  // The last argument chooses between capture and release. Refused are a null handler, an id that
  // is not tracked, and the release of a finger without a captor.
  EXPECT_FALSE(manager->CaptureTouch(1, nullptr, true));
  EXPECT_FALSE(manager->CaptureTouch(42, &a, true));
  EXPECT_FALSE(manager->CaptureTouch(1, &a, false));  // nothing to release
  EXPECT_TRUE(manager->CaptureTouch(1, &a, true));
  EXPECT_FALSE(manager->CaptureTouch(1, &b, true));   // already held
  EXPECT_TRUE(manager->CaptureTouch(1, &b, false));   // a release clears whoever holds it
  EXPECT_TRUE(manager->CaptureTouch(1, &b, true));

  rig.mLog.clear();
  EXPECT_TRUE(jxTestSendTouches({Info(1, 1)}));
  EXPECT_EQ(rig.mLog, (std::vector<std::string>{"B.c(1,1)"}));

  // A handler that has been unregistered may be freed before the next event.
  manager->CaptureTouch(1, &b, false);
  // Finger 1 was released just before, so the refusal that follows is due to A being unregistered
  // and not to another captor.
  manager->UnregisterTouchHandler(&a);
  EXPECT_FALSE(manager->CaptureTouch(1, &a, true));
  manager->RegisterTouchHandler(&a);  // cancels finger 1
  EXPECT_FALSE(jxTestSendTouches({Info(1, 1)}));
}

TEST_F(TouchRouting, RegisteringAgainBeforeTheRemovalIsAppliedKeepsTheHandler) {
  TTouchManager* manager = TTouchManager::GetInstance();
  TRig rig;
  rig.Add("A", Always(true), Always(true));
  jxTestSendTouches({});
  // Applies the queued addition of A first, so that the next call queues the removal of a handler
  // already in the list. Registering again has to take that removal back, or the second update
  // would drop A and the finger would reach nobody.
  manager->UpdateRegisteredTouchHandlers();
  TProbe* a = rig.Get("A");
  manager->UnregisterTouchHandler(a);
  manager->RegisterTouchHandler(a);
  manager->UpdateRegisteredTouchHandlers();
  EXPECT_TRUE(jxTestSendTouches({Info(1, 0)}));
  // jxTestSendTouches() is called directly and not through the rig, so the log holds A's call
  // without a send entry.
  EXPECT_EQ(rig.mLog, (std::vector<std::string>{"A.u(1,0)"}));
}

// The count a leak check compares: registrations queued or applied, never
// one queued for removal, never one handler twice.
TEST_F(TouchRouting, TheHandlerCountFollowsQueuedAndAppliedRegistrations) {
  TTouchManager* manager = TTouchManager::GetInstance();
  // Later checks are relative to this value, as the manager is process-wide and may already have
  // other handlers.
  const size_t before = manager->GetHandlerCount();
  TRig rig;
  rig.Add("A", Always(true), Always(true));
  rig.Add("B", Always(true), Always(true));
  EXPECT_EQ(manager->GetHandlerCount(), before + 2) << "queued for addition";
  manager->UpdateRegisteredTouchHandlers();
  EXPECT_EQ(manager->GetHandlerCount(), before + 2);
  TProbe* a = rig.Get("A");
  manager->UnregisterTouchHandler(a);
  EXPECT_EQ(manager->GetHandlerCount(), before + 1) << "queued for removal";
  // The first call takes back the pending removal and the second must change nothing; a handler
  // kept twice would bring the count to before + 3.
  manager->RegisterTouchHandler(a);
  manager->RegisterTouchHandler(a);
  EXPECT_EQ(manager->GetHandlerCount(), before + 2) << "registered once however often";
  manager->UpdateRegisteredTouchHandlers();
  EXPECT_EQ(manager->GetHandlerCount(), before + 2);
  // Destroying the handlers unregisters them, so the count returns to its start value without a
  // call to UnregisterTouchHandler().
  rig.Destroy("A");
  rig.Destroy("B");
  manager->UpdateRegisteredTouchHandlers();
  EXPECT_EQ(manager->GetHandlerCount(), before);
}

TEST_F(TouchRouting, InvalidatedFingerIsDroppedWithoutTellingItsCaptor) {
  TTouchManager* manager = TTouchManager::GetInstance();
  TRig rig;
  rig.Add("A", Always(true), Always(true));
  rig.Send(1, 0);
  // InvalidateAllTouches() sends a captor phase 3, but this call drops the finger silently: A
  // hears neither a cancel nor the move and the up. The id can be used again after that up.
  manager->InvalidateTouch(1);
  rig.Send(1, 1);
  rig.Send(1, 2);
  rig.Send(1, 0);
  EXPECT_EQ(rig.mLog, (std::vector<std::string>{"A.u(1,0)", "send 1/0 -> 1", "send 1/1 -> 0", "send 1/2 -> 0",
                                                "A.u(1,0)", "send 1/0 -> 1"}));
}

TEST_F(TouchRouting, InvalidateAllTellsEachCaptorOnce) {
  TTouchManager* manager = TTouchManager::GetInstance();
  TRig rig;
  rig.Add("A", [](TRig&, const TTouch& t) { return t.mId != 3; }, Always(true));
  rig.SendAll({Info(1, 0), Info(2, 0), Info(3, 0)});
  rig.mLog.clear();
  // The first call cancels fingers 1 and 2 for A; the second finds nobody left to tell, so phase 3
  // is not heard twice.
  manager->InvalidateAllTouches();
  manager->InvalidateAllTouches();
  // Finger 3 has no captor: nobody hears of it.
  EXPECT_EQ(rig.mLog, (std::vector<std::string>{"A.c(1,3)", "A.c(2,3)"}));
  rig.SendAll({Info(1, 1), Info(2, 2), Info(3, 1)});
  EXPECT_EQ(rig.mLog.back(), "send 1/1 2/2 3/1 -> 0");
}

TEST_F(TouchRouting, DeviceLocationAddsHalfTheLetterboxMargin) {
  struct TFixedDisplay : TDisplay {
    bool SetDisplayMode(const TDisplayMode& m) override {
      mode = m;
      return true;
    }
    TDisplayMode GetDisplayMode() override { return mode; }
    void Redraw() override {}
    TDisplayMode mode;
  };
  TTouch touch;
  touch.mX = 10;
  touch.mY = 20;
  EXPECT_EQ(touch.GetDeviceLocation().x, 10);  // no display: no margin

  TTestPlatformServices services;
  services.createDisplay = [] { return new TFixedDisplay(); };
  TDisplay* display = TDisplay::CreateInstance();
  ASSERT_NE(display, nullptr);
  // The margin is half of device size less mode size, cut toward zero. 111 - 100 = 11 gives 5, so
  // x 10 becomes 15; 91 - 100 = -9 gives -4, so x becomes 6. A device size of 0 adds nothing,
  // where plain arithmetic would give -50.
  const struct {
    uint32_t width, height, deviceWidth, deviceHeight;
    int32_t x, y;
  } cases[] = {
      {100, 200, 111, 200, 15, 20},  // 5.5 counts as 5
      {100, 200, 100, 241, 10, 40},
      {100, 200, 91, 200, 6, 20},    // device smaller: -4.5 counts as -4
      {100, 200, 0, 0, 10, 20},      // no device area known
  };
  for (const auto& c : cases) {
    TDisplayMode mode;
    mode.width = c.width;
    mode.height = c.height;
    mode.deviceWidth = c.deviceWidth;
    mode.deviceHeight = c.deviceHeight;
    display->SetDisplayMode(mode);
    const TPoint at = touch.GetDeviceLocation();
    EXPECT_EQ(at.x, c.x) << c.deviceWidth;
    EXPECT_EQ(at.y, c.y) << c.deviceHeight;
  }
  // The display is process-wide, so it has to go here, before services leaves scope and before
  // another test could find it.
  TDisplay::DestroyInstance();
}

TEST(TouchHandler, TypeAndKind) {
  struct TPlain : TTouchHandler {
    bool HandleUncaptured(const TTouch&) override { return false; }
    bool HandleCaptured(const TTouch&) override { return false; }
  } plain;
  EXPECT_STREQ(plain.GetTypeName(), "TTouchHandler");
  EXPECT_TRUE(plain.IsKindOf(TTouchHandler::ClassId()));
  // An id that is not the handler's own must be turned down, or IsKindOf() would tell nothing.
  EXPECT_FALSE(plain.IsKindOf(TTouchHandler::ClassId() + 1000));
}

// The one rule for the letterbox margin, which touches on their way in and
// touch handlers both apply.
TEST(LetterboxMargin, OneRuleForEveryMode) {
  // The halving works on a signed difference: 1136 - 960 = 176 gives 88, while 159 - 200 = -41
  // gives -20. A mode size of 0xFFFFFFFF counts as -1, so 1137 gives 1138 / 2 = 569 and 641 gives
  // 642 / 2 = 321. Device sizes of 0 and 0x80000000 yield no margin at all.
  const struct {
    uint32_t width, height, deviceWidth, deviceHeight;
    int32_t x, y;
  } cases[] = {
      {960, 640, 1136, 640, 88, 0},
      {100, 200, 111, 241, 5, 20},                  // halves truncate toward zero
      {100, 200, 91, 159, -4, -20},                 // device smaller
      {100, 200, 0, 0, 0, 0},                       // device area not known
      {100, 200, 0x80000000u, 0x80000000u, 0, 0},   // the display's "not set"
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1137, 641, 569, 321},  // mode size -1
  };
  for (const auto& c : cases) {
    TDisplayMode mode;
    mode.width = c.width;
    mode.height = c.height;
    mode.deviceWidth = c.deviceWidth;
    mode.deviceHeight = c.deviceHeight;
    const TPoint margin = jxLetterboxMargin(mode);
    EXPECT_EQ(margin.x, c.x) << c.width << " in " << c.deviceWidth;
    EXPECT_EQ(margin.y, c.y) << c.height << " in " << c.deviceHeight;
  }
}
