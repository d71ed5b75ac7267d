// The wrapping station: a card at the first update that reaches the
// interval, with the pick-up sound; no new card while one waits or
// travels, though the time keeps running; a full interval after the
// favours were laid down; a card brought back showing at once and
// silently; the hit test's edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/wrappingstation.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"
#include "support/source_tree.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

std::filesystem::path SampleSound(const char* name) {
  return jxTestSampleContentDir() / "assets" / "audio" / "sfx" / name;
}

class WrappingStation : public GameplayTest {
 protected:
  void WriteFiles() override {
    Put("objects/card_box.png", jxtestimg::SolidPng(60, 40, 0xC0A060FF));
    Put("objects/card.png", jxtestimg::SolidPng(20, 14, 0xFFFFFFFF));
    // The station names its sound without an extension; the file has one.
    std::ifstream in(SampleSound("pickup_up_gift.caf"), std::ios::binary);
    Put("audio/sfx/pickup_up_gift.caf",
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  void SetUp() override {
    GameplayTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::exists(SampleSound("pickup_up_gift.caf")));
    TConfig::Set(str(TGameLevel::kSeedKey), str("5"));
    mLevel = std::make_unique<TGameLevel>();
    if (TSoundManager* sound = TSoundManager::GetInstance())
      sound->SetStartObserver([this](const std::shared_ptr<TSoundInstance>& instance) {
        const std::shared_ptr<TSound> s = instance ? instance->GetSound() : nullptr;
        mSounds.push_back(s ? s->GetFile().get_utf8() : std::string());
      });
  }
  void TearDown() override {
    if (TSoundManager* sound = TSoundManager::GetInstance()) sound->SetStartObserver(nullptr);
    mLevel.reset();
    GameplayTest::TearDown();
  }

  std::shared_ptr<TWrappingStation> Station() {
    auto station = TWrappingStation::Create(10508);
    station->mLevel = mLevel.get();
    station->LoadImage(str("objects/card_box"));
    station->SetSpritePos(100, 100, -1);
    return station;
  }
  // `n` updates of 20 ms; the number of the first that made a card (0 for
  // none).
  static int UpdatesUntilCard(TWrappingStation& station, int n) {
    std::shared_ptr<TWeddingObject> before = station.mFavor;
    for (int i = 1; i <= n; ++i) {
      station.Update(20);
      if (station.mFavor != before && station.mFavor) return i;
    }
    return 0;
  }
  bool IsChild(TWrappingStation& station, const std::shared_ptr<TWeddingObject>& card) {
    for (const auto& child : station.mChildren)
      if (child == card) return true;
    return false;
  }

  std::unique_ptr<TGameLevel> mLevel;
  std::vector<std::string> mSounds;
};

TEST_F(WrappingStation, IsCentredByDefaultWithItsCodeAndStartsWaiting) {
  TDbgCapture log;
  auto station = Station();
  EXPECT_EQ(station->mLayer, 10508);
  EXPECT_EQ(station->mAnchor, 8);
  EXPECT_EQ(station->mObjectType, 1308);
  EXPECT_EQ(station->mTexture, TTexture::Get(str("objects/card_box")));
  EXPECT_FLOAT_EQ(station->mPos.x, 70.0f) << "centred on its position";
  EXPECT_FLOAT_EQ(station->mPos.y, 80.0f);
  EXPECT_EQ(station->mInterval, 5000);
  EXPECT_EQ(station->mElapsed, 0);
  EXPECT_FALSE(station->mFavorReady);
  EXPECT_FALSE(station->mFavorsTraveling);
  EXPECT_EQ(station->mFavor, nullptr);
  EXPECT_NE(station->mPickUpSound, nullptr);
  EXPECT_EQ(str(station->GetTypeName()), str("TWrappingStation"));
  EXPECT_TRUE(station->IsKindOf(TWeddingObject::ClassId()));
  std::shared_ptr<TSprite> plain = TWeddingObject::Create(0);
  EXPECT_EQ(plain->GetCast<TWrappingStation>(), nullptr);
}

TEST_F(WrappingStation, ACardComesAtTheIntervalAndTheNextAFullIntervalAfterTheFavoursAreLaidDown) {
  auto station = Station();
  // The 250th update of 20 ms reaches 5000 ms.
  EXPECT_EQ(UpdatesUntilCard(*station, 300), 250);
  EXPECT_EQ(station->mElapsed, 5000);
  ASSERT_EQ(mSounds.size(), 1u);
  EXPECT_NE(mSounds[0].find("audio/sfx/pickup_up_gift"), std::string::npos) << mSounds[0];
  // The card: on the station, centred (25, 17) design units from its
  // corner, owned by the station's level.
  const std::shared_ptr<TWeddingObject> card = station->mFavor;
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(station->mFavorReady);
  EXPECT_TRUE(station->HasWaitingFavor());
  EXPECT_TRUE(IsChild(*station, card));
  EXPECT_EQ(card->mLayer, 1);
  EXPECT_EQ(card->mObjectType, 1309);
  EXPECT_EQ(card->mTexture, TTexture::Get(str("objects/card")));
  EXPECT_EQ(card->mAnchor, 8);
  EXPECT_TRUE(card->mVisible);
  EXPECT_EQ(card->mLevel, mLevel.get());
  TRect r;
  card->GetSpriteRect(&r, 0);
  EXPECT_EQ((r.left + r.right) / 2, static_cast<int>(TUnit(25)));
  EXPECT_EQ((r.top + r.bottom) / 2, static_cast<int>(TUnit(17)));

  // While the card waits, the time runs on and no other card comes.
  EXPECT_EQ(UpdatesUntilCard(*station, 100), 0);
  EXPECT_EQ(station->mElapsed, 7000);
  EXPECT_EQ(station->mFavor, card);

  // Taken, the card leaves the station; still none comes while it travels.
  station->SetFavorsInTraveling();
  EXPECT_TRUE(station->mFavorsTraveling);
  EXPECT_TRUE(station->mFavorReady);
  EXPECT_FALSE(station->HasWaitingFavor());
  EXPECT_EQ(station->mFavor, nullptr);
  EXPECT_FALSE(IsChild(*station, card));
  EXPECT_EQ(card->mParent, nullptr);
  EXPECT_EQ(card->mLevel, nullptr);
  EXPECT_EQ(UpdatesUntilCard(*station, 100), 0);
  EXPECT_EQ(station->mElapsed, 9000);
  EXPECT_EQ(station->mFavor, nullptr);
  EXPECT_EQ(mSounds.size(), 1u);

  // Laid on a chair: the next card needs the whole interval again.
  station->DropFavorsOnGuestTable();
  EXPECT_FALSE(station->mFavorReady);
  EXPECT_FALSE(station->mFavorsTraveling);
  EXPECT_EQ(station->mElapsed, 0);
  EXPECT_EQ(UpdatesUntilCard(*station, 300), 250);
  EXPECT_EQ(mSounds.size(), 2u);

  // A longer interval, as the level file sets it.
  auto slow = Station();
  slow->mInterval = 8000;
  EXPECT_EQ(UpdatesUntilCard(*slow, 500), 400);
}

TEST_F(WrappingStation, ACardBroughtBackShowsAtOnceWithoutTheSound) {
  auto station = Station();
  ASSERT_EQ(UpdatesUntilCard(*station, 300), 250);
  const std::shared_ptr<TWeddingObject> first = station->mFavor;
  station->SetFavorsInTraveling();
  station->Update(500);
  const size_t sounds = mSounds.size();
  station->LeaveFavorOnWrapping();
  EXPECT_FALSE(station->mFavorsTraveling);
  EXPECT_TRUE(station->mFavorReady);
  ASSERT_NE(station->mFavor, nullptr);
  EXPECT_NE(station->mFavor, first) << "a new card";
  EXPECT_TRUE(IsChild(*station, station->mFavor));
  EXPECT_EQ(station->mFavor->mObjectType, 1309);
  EXPECT_TRUE(station->HasWaitingFavor());
  EXPECT_EQ(mSounds.size(), sounds);
  EXPECT_EQ(station->mElapsed, 5500) << "the time is not started again";
  EXPECT_EQ(UpdatesUntilCard(*station, 300), 0);
  EXPECT_EQ(mSounds.size(), sounds);
  // Only one card is ever on the station.
  size_t cards = 0;
  for (const auto& child : station->mChildren) {
    auto* object = dynamic_cast<TWeddingObject*>(child.get());
    cards += object && object->mObjectType == 1309 ? 1 : 0;
  }
  EXPECT_EQ(cards, 1u);
}

TEST_F(WrappingStation, TheHitTestKeepsTheLeftAndTopEdgesOnly) {
  auto station = Station();
  // 60 x 40 centred on (100, 100): (70, 80) to (130, 120), right and bottom
  // excluded.
  const struct {
    int x, y;
    bool hit;
  } cases[] = {
      {70, 80, true},   {129, 119, true}, {100, 100, true}, {130, 100, false},
      {100, 120, false}, {69, 100, false}, {100, 79, false}, {130, 120, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(station->HitTest(TPoint(c.x, c.y)), c.hit) << c.x << ", " << c.y;
  // Its own rectangle only: a card reaching past its corner is no hit.
  station->AddNewFavor();
  station->mFavor->SetSpritePos(70, 50, 0);
  EXPECT_FALSE(station->HitTest(TPoint(145, 135)));
  EXPECT_TRUE(station->HitTest(TPoint(129, 119)));
}

}  // namespace
