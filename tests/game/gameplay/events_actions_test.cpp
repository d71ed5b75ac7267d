// The planner's problems and the side events on a level of its own: the
// disaster (its start, kinds, barking, end), the speaker that blows when the
// first guest dances, the love potion and a guest's event action, the
// planner sent to a problem guest and to the rowdy bridesmaids, the
// dance-floor sounds, the mood-boost meter, and the boost's fixes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "game/support/owned_boosts.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/disasterevent.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/movingparticle.h"
#include "gameplay/scoretable.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "staffed_guest_fixture.h"

namespace {

using namespace CV52;
using G = TWeddingGuest;

// Fixture for the tests below. WriteFiles adds the sounds, effects, meter frames and boost
// definitions they use. SetUp then loads the sounds, adds the staff and sets the score. A test
// puts the level into a situation, feeds it time in steps of 20 ms or a tap, and reads back
// events, sounds, score and the planner's destinations.
class LevelEvents : public guesttest::StaffedGuestTest {
 protected:
  void WriteFiles() override {
    GuestTest::WriteFiles();
    // The bytes of one sample click stand behind every sound name written here. The tests count
    // sounds by name, so what a file sounds like makes no difference to them.
    std::ifstream in(guesttest::SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"birds_idle", "dog_bark", "speakerwire_flap", "dancing_guest_01", "dancing_guest_02",
                             "confetti_blaster", "game_click"})
      Put(std::string("audio/sfx/") + name + ".caf", bytes);
    // The meter's effects: a sprite each, where the level starts it.
    for (const char* name : {"fx_brisel_boost_meter", "fx_guest_is_happier"})
      Put(std::string("fx/") + name + ".lua",
          "sfx_list = { { type = \"sprite\", position = \"fromgame\", duration = 10 } }\n");
    // The sample's meter: seven frames.
    const auto objects = guesttest::SampleSoundDir().parent_path().parent_path() / "objects";
    // These two are copied from the sample unchanged, because the meter test steps through the
    // real frames. They are opened as binary so that the image bytes arrive unaltered.
    for (const char* name : {"boostmeter.png", "boostmeter.xml"}) {
      std::ifstream file(objects / name, std::ios::binary);
      Put(std::string("objects/") + name,
          std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    // The boosts the level spends, as the sample defines them.
    Put("gameplayboosts.json", leveltest::SampleBoostDefinitions());
  }
  void SetUp() override {
    GuestTest::SetUp();
    // A fatal assertion in the base set-up returns only from that function, so it has to be asked
    // for here. Without this stop the lines below would go on to use a level that may not have
    // been made.
    if (HasFatalFailure()) return;
    mLevel->LoadSoundEffects();
    AddStaff();
    // The absolute scores in the tests start from this 1000: one fixed problem gives 1100, two
    // give 1200. It also leaves room for a penalty to show as a drop.
    mLevel->GetScoreTable().SetScore(1000);
  }
  // The boost manager is reached through static calls and not through the fixture, so it is
  // destroyed here. Otherwise boosts owned in one test could still be there in the next.
  void TearDown() override {
    TGameplayBoostManager::Destroy();
    DropStaff();
    GuestTest::TearDown();
  }

  // Makes a guest that already sits at the fixture's table, without walking it there. Seats lie 40
  // apart and 60 below the table's position, so seat 3 is 120 to the right. Give each guest of a
  // test its own seat, since nothing here checks that the seat is free. The reference stays good
  // while mGuests holds the guest.
  G& SeatedGuest(int type, int seat, int need = G::kNeedDinner) {
    G& guest = MakeGuest(type, 30000);
    mLevel->mRootSprite->AddChild(mGuests.back());
    guest.SetSpritePos(static_cast<float>(mTable->mPos.x + 40 * seat), static_cast<float>(mTable->mPos.y + 60), -1);
    guest.SetCurrentTable(mTable.get(), seat);
    guest.PlayStateInfinite(G::kStateIdle);
    guest.SetCurrentNeed(need);
    return guest;
  }
  // The destinations queued for the planner, the current one first.
  std::vector<const TSprite*> PlannerTargets() const {
    // A destination names either a guest or a plain sprite; the guest is preferred when both could
    // be read. Only addresses are collected, so a test compares which object is meant and in which
    // order, not where it stands.
    std::vector<const TSprite*> out;
    if (mPlanner->HasCurrentDest()) {
      const auto& d = mPlanner->GetCurrentDest();
      out.push_back(d.mGuest ? static_cast<const TSprite*>(d.mGuest) : d.mSprite);
    }
    for (const auto& d : mPlanner->GetQueue()) out.push_back(d.mGuest ? static_cast<const TSprite*>(d.mGuest) : d.mSprite);
    return out;
  }
  int Score() { return mLevel->GetScoreTable().GetScore(); }
  // The disaster of a fresh level with these options and its states.
  TDisasterEvent& Disaster(int delay, int chance, const char* kind) {
    // Each call replaces the level's event, so a case does not inherit one that has already
    // started and given up its delay and chance. The reference returned is to the object the level
    // holds, and the level lets go of it when the exit has finished.
    mLevel->MakeDisasterEvent();
    mLevel->mDisasterEvent->SetOptions(delay, chance, str(kind));
    mLevel->LoadDisasterStates();
    return *mLevel->mDisasterEvent;
  }

};

TEST_F(LevelEvents, ADisasterStartsByItsChanceAtItsDelayOncePerLevel) {
  const int padX = THandheldPlatform::GetDevicePaddingX(), padY = THandheldPlatform::GetDevicePaddingY();
  // The kind is compared with its case: "dog" gives the dog, while "Dog" and the empty kind give
  // the pigeons just as "pigeons" does. The last row has the dog's spot and a chance of 0, so
  // everything is prepared but nothing starts.
  const struct {
    const char* kind;
    int chance;
    bool starts, dog;
  } cases[] = {
      {"dog", 100, true, true},   {"Dog", 100, true, false}, {"pigeons", 100, true, false},
      {"", 100, true, false},     {"dog", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.chance ? " chance 100" : " chance 0"));
    mSounds.clear();
    TDisasterEvent& d = Disaster(400, c.chance, c.kind);
    EXPECT_EQ(d.UseDog(), c.dog);
    EXPECT_EQ(d.GetTarget()->mObjectType, 1314);
    EXPECT_FALSE(d.GetTarget()->mVisible);
    const TPoint spot(TUnit(c.dog ? 765 : 887) + padX, TUnit(c.dog ? 610 : 161) + padY);
    EXPECT_EQ(static_cast<int>(d.GetTarget()->mPos.x), spot.x);
    EXPECT_EQ(static_cast<int>(d.GetTarget()->mPos.y), spot.y);
    int startedAt = -1;
    // Looks for up to 4000 ms, ten times the delay, so that the row with chance 0 is watched well
    // past the moment it could have started. With steps of 20 a start at the delay falls on the
    // 20th call, where t is 400.
    for (int t = 20; t <= 4000 && startedAt < 0; t += 20) {
      mLevel->HandleDisasterEventUpdate(20);
      // The event hangs in the sprite tree only once it has started, so gaining a parent is the
      // sign of the start.
      if (d.mParent) startedAt = t;
    }
    const int type = c.dog ? 1001 : 1000;
    if (!c.starts) {
      EXPECT_EQ(startedAt, -1);
      EXPECT_FALSE(mLevel->mBriselEvents.GetEventWeddingObject(type));
      continue;
    }
    EXPECT_EQ(startedAt, 400) << "at the delay";
    EXPECT_TRUE(d.GetTarget()->mVisible);
    EXPECT_EQ(static_cast<int>(d.mPos.x), spot.x);
    EXPECT_EQ(static_cast<int>(d.mPos.y), spot.y);
    // Starting uses up the options: the delay becomes 9999000 and the chance 0. That is what keeps
    // the same event from starting a second time.
    EXPECT_EQ(d.GetDelay(), 9999000);
    EXPECT_EQ(d.GetChance(), 0);
    const auto object = mLevel->mBriselEvents.GetEventWeddingObject(type);
    ASSERT_TRUE(object);
    const BriselEvent* e = mLevel->mBriselEvents.GetEvents().back();
    EXPECT_EQ(e->type, type);
    // The alert icon sits 64 units left of the spot. For the dog it is also 200 units higher; for
    // the pigeons it keeps the spot's height.
    EXPECT_EQ(e->iconPosition.x, spot.x - TUnit(64));
    EXPECT_EQ(e->iconPosition.y, spot.y + (c.dog ? -TUnit(200) : 0));
    EXPECT_EQ(e->scorePosition.x, spot.x);
    EXPECT_EQ(SoundCount("dog_bark"), c.dog ? 1u : 0u);
    EXPECT_EQ(SoundCount("birds_idle"), c.dog ? 0u : 1u);
    // The dog barks again every 4500 ms; the disaster never starts again.
    mSounds.clear();
    // 451 updates of 20 ms make 9020 ms, which passes 4500 and 9000 but not 13500, hence two
    // barks. A result of 0 on each update means the event reports nothing new in that time.
    for (int t = 0; t < 9020; t += 20) ASSERT_EQ(d.Update(20), 0);
    EXPECT_EQ(SoundCount("dog_bark"), c.dog ? 2u : 0u);
    // Fixed: the spot hides, the event goes, the pigeons stop; the planner
    // cheers.
    mPlanner->mBusy = false;
    mLevel->FixDisasterEvent();
    EXPECT_TRUE(mPlanner->mBusy);
    EXPECT_FALSE(d.GetTarget()->mVisible);
    EXPECT_FALSE(mLevel->mBriselEvents.GetEventWeddingObject(type));
    EXPECT_EQ(d.GetCurState(), 2) << "the exit plays";
    // Its exit ends with the level taking it away (sprite action 2000).
    auto held = mLevel->mDisasterEvent;
    mLevel->OnSpriteAction(held.get(), TDisasterEvent::kFinishedAction);
    EXPECT_EQ(mLevel->mDisasterEvent, nullptr);
    EXPECT_EQ(held->mParent, nullptr);
    // Events left over would be found by the next row's look-ups by type and by its use of the
    // last event in the list, so the list is emptied here.
    while (!mLevel->mBriselEvents.GetEvents().empty())
      mLevel->mBriselEvents.RemoveBriselEvent(mLevel->mBriselEvents.GetEvents().front()->type);
  }
}

TEST_F(LevelEvents, TheTutorialsDisasterIsPigeonsOnTheNextUpdate) {
  // With this delay, a chance of 0 and the dog as its kind, the event could not start by itself
  // within the test. The call below therefore has to override all three for pigeons to appear
  // after a single update of 20 ms.
  TDisasterEvent& d = Disaster(9999000, 0, "dog");
  mLevel->StartDisasterEvent();
  EXPECT_FALSE(d.UseDog());
  mLevel->HandleDisasterEventUpdate(20);
  EXPECT_NE(d.mParent, nullptr);
  EXPECT_TRUE(mLevel->mBriselEvents.GetEventWeddingObject(1000));
}

TEST_F(LevelEvents, ThePlannersFixScoresOnceEvenAfterTheBoostFixedItFirst) {
  TDisasterEvent& d = Disaster(20, 100, "pigeons");
  mLevel->HandleDisasterEventUpdate(20);
  // The first update starts the disaster, this one lets the event manager put its event on. Both
  // are needed, because the boost leaves alone an event that has not come on yet.
  mLevel->mBriselEvents.Update(20);
  ASSERT_TRUE(mLevel->mBriselEvents.IsBriselEventOnNow(1000));
  const auto object = mLevel->mBriselEvents.GetEventWeddingObject(1000);
  // The boost pays 100 points and sends the disaster into its exit, state 2, but the event's
  // object remains. The later call finds the exit already under way and adds nothing, so the score
  // stays at 1100.
  mLevel->FixEventsByBoost();
  EXPECT_EQ(Score(), 1100);
  EXPECT_EQ(d.GetCurState(), 2);
  // The planner sent there before the boost arrives later: the object is
  // still there to reach, and nothing is fixed twice.
  EXPECT_EQ(object->mObjectType, 1000);
  mLevel->FixDisasterEvent();
  EXPECT_EQ(Score(), 1100);
}

TEST_F(LevelEvents, TheFirstDancerBlowsTheSpeakerOncePerLevelAndNeverAfterABoost) {
  mLevel->mFire = TWeddingStateAnim::Create(10514);
  mLevel->mFire->SetVisible(false);
  mLevel->mRootSprite->AddChild(mLevel->mFire);
  // The boosted pass comes first and changes nothing: no event, no fire, and the chance still at
  // 100. The second pass therefore starts from a working speaker and carries on to the tap and the
  // repair.
  for (const bool boosted : {true, false}) {
    SCOPED_TRACE(boosted ? "after a boost" : "no boost");
    mSounds.clear();
    mLevel->mSpeakerChance = 100;
    mLevel->mBoostUsed = boosted;
    G& dancer = SeatedGuest(2, 0);
    G& first = SeatedGuest(3, 1);
    TScoreTable& head = mLevel->GetScoreTable();
    head.mBubble->SetVisible(false);
    // The bubble's text as the head table lays it out on a level.
    head.mBubble->CreateHint(0, 0, 300, 100, 5, "fonts/vagrounded.mvec", 26, TColor(0, 0, 0, 1));
    // Every comment gets its own number as text, so the bubble shows by its words which one was
    // picked: the complaint about the speaker is entry 20.
    for (int i = 0; i < TScoreTable::kCommentCount; ++i) head.mComments[i] = str::getFormatted(str("comment %d"), i);
    mLevel->SendToDance(&first);
    EXPECT_EQ(mLevel->mBriselEvents.GetEventWeddingObject(1003) != nullptr, !boosted);
    EXPECT_EQ(mLevel->mFire->mVisible, !boosted);
    EXPECT_EQ(SoundCount("speakerwire_flap"), boosted ? 0u : 1u);
    EXPECT_EQ(mLevel->mMusicPaused, !boosted);
    EXPECT_EQ(mLevel->mSpeakerChance, boosted ? 100 : 0);
    EXPECT_EQ(head.mBubble->mVisible, !boosted) << "the couple complains";
    EXPECT_EQ(std::string(head.mBubble->GetHint().get_utf8()), boosted ? "" : "comment 20");
    if (boosted) continue;
    EXPECT_EQ(first.GetCurState(), 1) << "the dancers stand and look mad";
    // A second dancer: the speaker stays as it is.
    mLevel->mBriselEvents.Update(20);
    mLevel->SendToDance(&dancer);
    EXPECT_EQ(dancer.GetCurState(), 1) << "no dancing while the speaker burns";
    // The events are counted because a look-up by type would find a speaker event whether there is
    // one or two.
    size_t speakers = 0;
    for (const BriselEvent* e : mLevel->mBriselEvents.GetEvents()) speakers += e->type == 1003;
    EXPECT_EQ(speakers, 1u);
    // A tap on the fire's bubble sends the planner.
    const BriselEvent* fire = mLevel->mBriselEvents.GetEvents().back();
    const size_t clicks = SoundCount("game_click");
    CV52::TRect bubble;
    // The bubble's place is read from its sprite, and the tap lands 20 units inside its top left
    // corner. The result is true because the bubble takes the tap for itself.
    fire->alertBubble->GetSpriteRect(&bubble, -1);
    EXPECT_TRUE(mLevel->OnEventTouchDown(TPoint(bubble.left + TUnit(20), bubble.top + TUnit(20))));
    EXPECT_GT(SoundCount("game_click"), clicks);
    EXPECT_EQ(PlannerTargets(), (std::vector<const TSprite*>{fire->object.get()}));
    EXPECT_FALSE(mLevel->mBriselEvents.IsBriselEventOnNow(1003)) << "answered: the check shows";
    // The planner's fix: 100 points, the fire out, the dancers dance again,
    // and she cheers: her fixing animation on her next update.
    const int before = Score();
    // Cleared first, so that a busy planner afterwards can only come from the repair. Her
    // animation is not switched by the repair itself, which is why the test runs one update of
    // hers before reading it.
    mPlanner->mBusy = false;
    mLevel->FixSpeaker();
    EXPECT_EQ(Score(), before + 100);
    EXPECT_TRUE(mPlanner->mBusy);
    mPlanner->UpdateAnimation(20, false);
    EXPECT_EQ(mPlanner->mCurAnim, kWaitressFixing);
    EXPECT_FALSE(mLevel->mFire->mVisible);
    EXPECT_FALSE(mLevel->mMusicPaused);
    EXPECT_EQ(dancer.GetCurState(), 3);
    EXPECT_FALSE(mLevel->mBriselEvents.GetEventWeddingObject(1003));
    // The event is gone after the first repair, and with it the reason to pay: a repeated call
    // leaves the score at the same 100 points above the start.
    mLevel->FixSpeaker();
    EXPECT_EQ(Score(), before + 100) << "nothing left to fix";
  }
}

TEST_F(LevelEvents, TheLovePotionShowsAndHidesAndPicksUpTheGuestAnEventActionNames) {
  G& seated = SeatedGuest(2, 0);
  seated.PlayStateInfinite(G::kStateEating);
  ASSERT_TRUE(seated.IsOnSeat());
  // Without the potion a guest's event action does nothing.
  mLevel->OnSpriteAction(&seated, 1501);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
  EXPECT_EQ(seated.GetCurrentTable(), mTable.get());
  // Action 1850 works as a switch: it brings the potion out when it is hidden and puts it away
  // when it is shown. Action 1501 is the guest's own, and it picks the guest up only while the
  // potion is out.
  mLevel->OnSpriteAction(mLevel->mLovePotion.get(), 1850);
  EXPECT_TRUE(mLevel->IsPotionShown());
  mLevel->OnSpriteAction(&seated, 1501);
  EXPECT_EQ(mLevel->mHeldGuest, &seated) << "picked up as by a tap";
  EXPECT_EQ(seated.GetCurrentTable(), nullptr);
  // While a guest is held the potion cannot come out again, but it goes.
  mLevel->OnSpriteAction(mLevel->mLovePotion.get(), 1850);
  EXPECT_FALSE(mLevel->IsPotionShown());
  mLevel->OnSpriteAction(mLevel->mLovePotion.get(), 1850);
  EXPECT_FALSE(mLevel->IsPotionShown());
  // A dancing guest is never picked up.
  mLevel->mHeldGuest = nullptr;
  // The potion is brought out directly and no guest is held, so neither of these can be the reason
  // for the refusal below. The guest's state is eating, the same as the one that was picked up;
  // only its current action says that it dances.
  mLevel->EnablePotion(true);
  G& dancer = SeatedGuest(3, 1);
  dancer.PlayStateInfinite(G::kStateEating);
  dancer.mCurrentAction = G::kActionDancing;
  mLevel->OnSpriteAction(&dancer, 1501);
  EXPECT_EQ(mLevel->mHeldGuest, nullptr);
}

TEST_F(LevelEvents, ATapOnTheRowdyLeaderSendsThePlannerToEveryRowdyBridesmaid) {
  G& leader = SeatedGuest(6, 0, G::kNeedRowdy);
  G& follower = SeatedGuest(7, 1, G::kNeedRowdy);
  G& calm = SeatedGuest(8, 2);
  G& crying = SeatedGuest(16, 3, G::kNeedTissue);
  // What makes a leader here is the flag and the registered event; the follower has nothing but
  // the rowdy need. Both events are registered with 10, so the single update of 20 below is enough
  // to put them on.
  leader.mRowdy = true;
  leader.RegisterBriselEvent(1007, 10);
  crying.RegisterBriselEvent(1005, 10);
  for (G* g : {&leader, &follower, &crying}) g->PlayStateInfinite(G::kStateSpecial);
  mLevel->mActiveGuests = {&leader, &follower, &calm, &crying};
  mLevel->mBriselEvents.Update(20);
  // Each penalty of the unanswered leader spreads the party.
  mLevel->OnBriselEventPenaltyTime(leader.mBriselEventId);
  EXPECT_EQ(calm.GetCurrentNeed(), G::kNeedRowdy);
  calm.PlayStateInfinite(G::kStateSpecial);
  // A tap on the leader: her bubble answers, the planner goes to her and
  // then to the other rowdy bridesmaids.
  mLevel->OnSpriteAction(&leader, 1500);
  EXPECT_TRUE(leader.mRowdyAnswered);
  EXPECT_FALSE(mLevel->mBriselEvents.IsBriselEventByKeyOnNow(leader.mBriselEventId));
  EXPECT_EQ(PlannerTargets(), (std::vector<const TSprite*>{&leader, &follower, &calm}));
  // A tap on the crying guest sends the planner to her alone.
  mLevel->OnSpriteAction(&crying, 1500);
  // Only the last destination is compared, since the three bridesmaids of the tap before may still
  // be waiting in front of her.
  EXPECT_EQ(PlannerTargets().back(), &crying);
  EXPECT_FALSE(mLevel->mBriselEvents.IsBriselEventByKeyOnNow(crying.mBriselEventId));
}

TEST_F(LevelEvents, DanceSoundsComeAt30And54SecondsWhileTheMusicPlays) {
  mLevel->mMusicStopped = true;
  // Time spent with the music stopped must not count towards the sounds. The second sound shows
  // it: had its 54000 ms run on through this minute, 6000 would be left over and it would first be
  // heard at 48000 below.
  for (int t = 0; t < 60000; t += 20) mLevel->HandlePeriodicAmbientDancingSoundEffectsUpdate(20);
  EXPECT_EQ(SoundCount("dancing_guest_01"), 0u) << "silent while the music is stopped";
  mLevel->mMusicStopped = false;
  std::vector<int> first, second;
  // Starting at 20 makes t the time that has passed once the update returns. The periods are 30000
  // and 54000 ms, so 120000 ms holds four of the first sound and two of the second.
  for (int t = 20; t <= 120000; t += 20) {
    const size_t a = SoundCount("dancing_guest_01"), b = SoundCount("dancing_guest_02");
    mLevel->HandlePeriodicAmbientDancingSoundEffectsUpdate(20);
    if (SoundCount("dancing_guest_01") > a) first.push_back(t);
    if (SoundCount("dancing_guest_02") > b) second.push_back(t);
  }
  EXPECT_EQ(first, (std::vector<int>{30000, 60000, 90000, 120000}));
  EXPECT_EQ(second, (std::vector<int>{54000, 108000}));
}

TEST_F(LevelEvents, TheMeterFillsInSevenFramesAndASpendRaisesEverySeatedGuest) {
  mLevel->mBoostMeter = TWeddingAnimSprite::Create(10513);
  mLevel->mBoostMeter->SetTexture(CV40::TAnimatedTexture40::Get(str("objects/boostmeter"), str(), str()));
  mLevel->mBoostMeter->SetCurrentFrame(0);
  mLevel->mBoostMeterActive = true;
  std::vector<int> frames;
  // Runs past the point where the meter is full and notes a frame only when it differs from the
  // last one. A skipped frame, a step back or a wrap to 0 would each show in the list.
  for (int t = 0; t < 70000; t += 20) {
    mLevel->UpdateBoostMeter(20);
    if (frames.empty() || frames.back() != mLevel->mBoostMeter->GetCurrentFrame())
      frames.push_back(mLevel->mBoostMeter->GetCurrentFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mLevel->mBoostMeterTime, TGameLevel::kBoostMeterFull) << "never beyond full";
  G& seated = SeatedGuest(2, 0);
  seated.PlayStateInfinite(G::kStateEating);
  seated.mPatience = 3000;
  G& standing = MakeGuest(3, 30000);
  standing.mPatience = 3000;
  mLevel->mBoostMeter->SetSpritePos(150.0f, 470.0f, -1);
  // Effects get rising ids, so everything the spend starts lies between this id and the one read
  // afterwards. An id this level's manager does not know is passed over.
  const int32_t lastId = TSpecialEffectsManager::GetID();
  mLevel->UseBriselMoodBoostMeter();
  EXPECT_EQ(SoundCount("confetti_blaster"), 1u);
  EXPECT_EQ(mLevel->mBoostMeterTime, 0);
  EXPECT_EQ(mLevel->mBoostMeter->GetCurrentFrame(), 0);
  EXPECT_GT(seated.mPatience, 3000) << "one patience level up";
  EXPECT_EQ(standing.mPatience, 3000) << "only seated guests";
  // The confetti at the meter's right edge, then one cheer over each seated
  // guest, 20 units above its real position and halfway across it.
  std::vector<TVec2> started;
  for (int32_t id = lastId + 1; id <= TSpecialEffectsManager::GetID(); ++id)
    if (const TSpecialEffect* effect = mLevel->GetEffects().GetSpecialEffect(id)) started.push_back(effect->mPos);
  const TPoint real = seated.GetRealPos();
  const std::vector<TVec2> expected = {
      TVec2(150.0f + static_cast<float>(mLevel->mBoostMeter->GetSpriteWidth()), 470.0f),
      TVec2(static_cast<float>(real.x + seated.GetSpriteWidth() / 2), static_cast<float>(real.y - TUnit(20)))};
  ASSERT_EQ(started.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(started[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(started[i].y, expected[i].y) << i;
  }
}

TEST_F(LevelEvents, TheBoostFixesScriptedEventsAndTheSpeaker) {
  mLevel->mFire = TWeddingStateAnim::Create(10514);
  // Both events have type 2000, so only the keys returned here can tell them apart. The first is
  // due at once, the second after 100000 ms, and the update of 20 ms below brings on just the
  // first.
  const int scripted = mLevel->mBriselEvents.AddBriselEvent(2000, TPoint(300, 300), TPoint(200, 100), TPoint(300, 300),
                                                            str(), 0);
  const int later = mLevel->mBriselEvents.AddBriselEvent(2000, TPoint(300, 300), TPoint(200, 100), TPoint(300, 300),
                                                         str(), 100000);
  mLevel->mSpeakerChance = 100;
  mLevel->BlowSpeaker();
  mLevel->mBriselEvents.Update(20);
  // One boost has to be owned before the level can spend it. The spend then settles the scripted
  // event and the speaker at 100 points each, which takes 1000 to 1200.
  ASSERT_NE(leveltest::OwnDanceFloorBoosts(1), nullptr);
  mLevel->UseBoost(str(leveltest::kDanceFloorBoost));
  EXPECT_FALSE(mLevel->mBriselEvents.GetEventWeddingObjectByKey(scripted));
  EXPECT_TRUE(mLevel->mBriselEvents.GetEventWeddingObjectByKey(later)) << "not triggered yet: stays";
  EXPECT_FALSE(mLevel->mBriselEvents.GetEventWeddingObject(1003));
  EXPECT_EQ(Score(), 1200);
  // The planner arriving at the fixed event's object later fixes nothing.
  mLevel->mBriselEvents.FixDynamicBriselEvent(scripted);
  EXPECT_EQ(Score(), 1200);
}

}  // namespace

namespace {

TEST_F(LevelEvents, ATapOnTheFullMeterSpendsItAndRoutesOnATapOnTheTippedCakeSendsThePlanner) {
  mLevel->mBoostMeter = TWeddingAnimSprite::Create(10513);
  mLevel->mBoostMeter->SetTexture(CV40::TAnimatedTexture40::Get(str("objects/boostmeter"), str(), str()));
  mLevel->mBoostMeter->SetSpritePos(150.0f, 470.0f, -1);
  mLevel->mBoostMeterActive = true;
  CV52::TRect meter;
  mLevel->mBoostMeter->GetSpriteRect(&meter, -1);
  ASSERT_GT(meter.right, meter.left);
  const TPoint onMeter((meter.left + meter.right) / 2, (meter.top + meter.bottom) / 2);
  // One update of 20 ms short of full, so the same tap can be tried just before and just after the
  // meter fills. It returns false both times, so the sound and the emptied meter are what tell the
  // two apart.
  mLevel->mBoostMeterTime = TGameLevel::kBoostMeterFull - 20;
  EXPECT_FALSE(mLevel->OnEventTouchDown(onMeter));
  EXPECT_EQ(SoundCount("confetti_blaster"), 0u) << "not full yet";
  mLevel->UpdateBoostMeter(20);
  EXPECT_FALSE(mLevel->OnEventTouchDown(onMeter)) << "the tap routes on";
  EXPECT_EQ(SoundCount("confetti_blaster"), 1u);
  EXPECT_EQ(mLevel->mBoostMeterTime, 0);

  // The cake table tips and registers its event; a tap on it sends the
  // planner to the event's object.
  mLevel->mCakeTable = TCakeTable::Create(6);
  mLevel->mCakeTable->SetOptions(0, 100, mLevel);
  mLevel->mRootSprite->AddChild(mLevel->mCakeTable);
  mLevel->mCakeTable->SetSpritePos(480.0f, 122.0f, -1);
  // The table's update returns 1 when it tips. The search ends after 1000 updates, 20 seconds of
  // game time, so a table that does not tip fails the test instead of hanging it.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 1000; ++i)
      if (mLevel->mCakeTable->Update(20) == 1) return true;
    return false;
  }());
  // Tipping only registers the event. It comes on, and can be answered by a tap, with the
  // manager's next update.
  mLevel->mBriselEvents.Update(20);
  ASSERT_TRUE(mLevel->mBriselEvents.IsBriselEventOnNow(1002));
  const BriselEvent* cake = mLevel->mBriselEvents.GetEvents().back();
  CV52::TRect bubble;
  cake->alertBubble->GetSpriteRect(&bubble, -1);
  EXPECT_TRUE(mLevel->OnEventTouchDown(TPoint(bubble.left + TUnit(20), bubble.top + TUnit(20))));
  EXPECT_EQ(PlannerTargets(), (std::vector<const TSprite*>{cake->object.get()}));
  EXPECT_FALSE(mLevel->mBriselEvents.IsBriselEventOnNow(1002));
}

TEST_F(LevelEvents, TheDepthResetKeepsThePanelAt505AndAHeldGuestOnTop) {
  G& front = SeatedGuest(2, 0);
  G& back = SeatedGuest(3, 1);
  front.SetSpritePos(100.0f, 400.0f, -1);
  back.SetSpritePos(100.0f, 300.0f, -1);
  mLevel->mStatusWidget = TStatusWidget::Create(1);
  mLevel->mRootSprite->AddChild(mLevel->mStatusWidget);
  // The guest lower on the screen is listed first, so the list's own order would give the wrong
  // result. Sorted by height on the screen, the back one gets 506 and the front one 556, fifty
  // apart, with the panel just under both at 505.
  mLevel->mDepthSprites = {&front, &back};
  mLevel->ResetAllDepth(false);
  EXPECT_EQ(back.mLayer, 506);
  EXPECT_EQ(front.mLayer, 556);
  EXPECT_EQ(mLevel->mStatusWidget->mLayer, 505);
  // Unchanged order: no layer written, but every icon is put back over its
  // guest, the head table's asking guest's too.
  TScoreTable& head = mLevel->GetScoreTable();
  head.mRequester = head.mBride;
  head.mBride->mPatience = head.mBride->mMaxPatience = 30000;
  G* const withIcons[] = {&front, &back, head.mBride.get()};
  std::vector<TVec2> placed;
  for (G* g : withIcons) {
    // Each icon is placed properly once, its position noted, and then pushed 40 away to both
    // sides. Finding it at the noted position again can then only be the work of the depth reset.
    g->SetCurIcon(TMovingParticle::Create(10515));
    g->UpdateIconPosition(false);
    placed.push_back(g->mCurIcon->mPos);
    g->mCurIcon->SetSpritePos(placed.back().x - 40.0f, placed.back().y - 40.0f, -1);
  }
  // A layer the reset would not choose, used as a marker. It survives the reset below because the
  // order has not changed and false does not force a rewrite; the forced reset at the end of the
  // test puts 506 back.
  back.SetLayer(1);
  mLevel->ResetAllDepth(false);
  EXPECT_EQ(back.mLayer, 1);
  EXPECT_EQ(front.mLayer, 556);
  for (size_t i = 0; i < std::size(withIcons); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(withIcons[i]->mCurIcon->mPos.x, placed[i].x);
    EXPECT_FLOAT_EQ(withIcons[i]->mCurIcon->mPos.y, placed[i].y);
  }
  head.mRequester.reset();
  // A held guest is lifted over everything.
  mLevel->mHeldGuest = &front;
  mLevel->ResetAllDepth(false);
  EXPECT_EQ(front.mLayer, 10517);
  mLevel->mHeldGuest = nullptr;
  mLevel->ResetAllDepth(true);
  EXPECT_EQ(back.mLayer, 506);
  EXPECT_EQ(front.mLayer, 556);
}

}  // namespace

namespace {

TEST_F(LevelEvents, TheCoupleIsStackedAsIfStandingFortyUnitsLower) {
  TScoreTable& head = mLevel->GetScoreTable();
  G& guest = SeatedGuest(2, 0);
  for (TWeddingGuest* one : {head.mBride.get(), head.mGroom.get()}) {
    one->mLevel = mLevel;
    // With the couple at height 300, they count as standing at 300 plus forty units. A guest 30
    // units below them is thus still behind, one 50 units below is in front, and one 30 units
    // above is behind.
    const struct {
      const char* what;
      int below;  // how far the guest's foot line is below the bride's or groom's
      bool guestInFront;
    } cases[] = {
        {"just below: still behind", TUnit(30), false},
        {"below the forty units and the line's width: in front", TUnit(40) + TUnit(10), true},
        {"above: behind", -TUnit(30), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(one == head.mBride.get() ? "bride, " : "groom, ") + c.what);
      one->SetSpritePos(300.0f, 300.0f, -1);
      // The guest stands left of them: on one line it would come first.
      guest.SetSpritePos(200.0f, 300.0f + static_cast<float>(c.below), -1);
      mLevel->mDepthSprites = {&guest, one};
      // Forced, because two rows in a row can leave the order as it was, and the layers compared
      // next must come from this row.
      mLevel->ResetAllDepth(true);
      EXPECT_EQ(guest.mLayer > one->mLayer, c.guestInFront);
    }
  }
  mLevel->mDepthSprites.clear();
}

}  // namespace

namespace {

TEST_F(LevelEvents, EachUnansweredPenaltySpreadsTheRowdinessTableByTableAndSeatBySeat) {
  // The second table is made here and not by the fixture, so this test has to take it out of the
  // level again at its end.
  auto other = TWeddingTable::Create(0);
  ASSERT_TRUE(other->LoadTable(str("tables/table"), 4, 500, 200, str("tables/chair")));
  mLevel->mTables.push_back(other);
  G& leader = SeatedGuest(6, 0, G::kNeedRowdy);
  G& plain = SeatedGuest(2, 1);
  // The types run against the seats on purpose: seat 2 has type 8 and seat 3 has type 7, so
  // turning rowdy in seat order cannot be mistaken for an order by type. The guest at the second
  // table has seat 0 and still comes last, because tables go before seats.
  G& thirdSeat = SeatedGuest(8, 2);
  G& lastSeat = SeatedGuest(7, 3);
  G& nextTable = MakeGuest(6, 30000);
  nextTable.SetCurrentTable(other.get(), 0);
  nextTable.SetCurrentNeed(G::kNeedDinner);
  leader.mRowdy = true;
  leader.PlayStateInfinite(G::kStateSpecial);
  leader.RegisterBriselEvent(1007, 10);
  mLevel->mActiveGuests = {&leader, &plain, &thirdSeat, &lastSeat, &nextTable};
  mLevel->mBriselEvents.Update(20);
  ASSERT_TRUE(mLevel->mBriselEvents.IsBriselEventByKeyOnNow(leader.mBriselEventId));
  // One penalty each: the bridesmaids of the first table in seat order, then
  // the next table's; never a guest of another kind.
  for (G* next : {&thirdSeat, &lastSeat, &nextTable}) {
    // Each update of 8001 ms lets one penalty of the leader fall due, and each penalty turns one
    // more bridesmaid rowdy.
    mLevel->mBriselEvents.Update(8001);
    EXPECT_EQ(next->GetCurrentNeed(), G::kNeedRowdy) << next->GetSeatIndex();
  }
  EXPECT_EQ(plain.GetCurrentNeed(), G::kNeedDinner);
  // Put back to an ordinary need, so that a bridesmaid turned rowdy after the answer would be
  // noticed.
  for (G* g : {&thirdSeat, &lastSeat, &nextTable}) g->SetCurrentNeed(G::kNeedDinner);
  // Answered, the leader spreads nothing more, though the penalty runs on.
  mLevel->OnSpriteAction(&leader, 1500);
  const int score = Score();
  mLevel->mBriselEvents.Update(8001);
  // An answer stops the spreading but not the cost: until the problem is settled, the penalty
  // still takes 50 points.
  EXPECT_EQ(Score(), score - 50);
  EXPECT_EQ(thirdSeat.GetCurrentNeed(), G::kNeedDinner);
  // The guest was given a plain pointer to the second table, and that table goes away with this
  // test while the fixture still holds the guest. It therefore leaves its seat first, and the
  // level's lists are cleared of both.
  nextTable.SetCurrentTable(nullptr, -1);
  mLevel->mActiveGuests.clear();
  mLevel->mTables.pop_back();
}

}  // namespace
