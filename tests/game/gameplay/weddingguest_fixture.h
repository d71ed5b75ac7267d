// Guests on their own level: the gameplay fixture with a level window made
// beside it (no screen, loaded only as far as its sounds), a four-seat
// table, guests with every state on the three-frame fixture animation, the
// pictures the guest shows, and the sounds the guest and the level play
// recorded by name. The platform generator is seeded for each test and can
// be read ahead, so a test knows the roll a request will be drawn with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/random.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"
#include "support/source_tree.h"

namespace guesttest {

using namespace CV52;

inline std::filesystem::path SampleSoundDir() { return jxTestSampleContentDir() / "assets" / "audio" / "sfx"; }

class GuestTest : public gameplaytest::GameplayTest {
 protected:
  static constexpr int kTick = 20;

  void WriteFiles() override {
    Put("tables/table.png", jxtestimg::SolidPng(200, 100, 0xFF0000FF));
    Put("tables/chair.png", jxtestimg::SolidPng(30, 40, 0x00FF00FF));
    Put("objects/item_gift.png", jxtestimg::SolidPng(16, 12, 0xFF00FFFF));
    Put("objects/item_gift_glow.png", jxtestimg::SolidPng(24, 20, 0xFFFF00FF));
    Put("objects/item_list.png", jxtestimg::SolidPng(14, 18, 0x00FFFFFF));
    for (const char* name : {"food/app_full", "food/app_empty", "food/dinner_full", "food/dinner_empty",
                             "food/cake_full", "food/cake_empty"})
      Put(std::string(name) + ".png", jxtestimg::SolidPng(20, 10, 0x808080FF));
    Put("guests/hi.png", jxtestimg::SolidPng(40, 60, 0xFFFFFFFF));
    Put("guests/hi_sit.png", jxtestimg::SolidPng(30, 50, 0xFFFFFFFF));
    // Every sound the guest and the level play here, with one sample
    // file's bytes.
    std::ifstream in(SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"guest_happy", "guest_done_eating", "aunt_sobs", "ready_to_switch_seats"})
      Put(std::string("audio/sfx/") + name + ".caf", bytes);
  }

  void SetUp() override {
    gameplaytest::GameplayTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(SoundSampleMissing());
    TConfig::Set(str(TGameLevel::kSeedKey), str("5"));
    mLevel = new TGameLevel();
    mLevel->LoadSoundEffects();
    Seed(1234);
    mTable = TWeddingTable::Create(0);
    ASSERT_TRUE(mTable->LoadTable(str("tables/table"), 4, 100, 200, str("tables/chair")));
    mLevel->mTables.push_back(mTable);
    if (TSoundManager* sound = TSoundManager::GetInstance())
      sound->SetStartObserver([this](const std::shared_ptr<TSoundInstance>& instance) {
        const std::shared_ptr<TSound> s = instance ? instance->GetSound() : nullptr;
        if (!s) return;
        const std::string file = s->GetFile().get_utf8();
        mSounds.push_back(std::filesystem::path(file).stem().string());
      });
  }
  void TearDown() override {
    if (TSoundManager* sound = TSoundManager::GetInstance()) sound->SetStartObserver(nullptr);
    mGuests.clear();
    mTable.reset();
    delete mLevel;
    mLevel = nullptr;
    gameplaytest::GameplayTest::TearDown();
  }

  bool SoundSampleMissing() const { return !std::filesystem::exists(SampleSoundDir() / "main_click.caf"); }

  // A guest of `type` on the level, standing, unfrozen, with the waits 100
  // to 500 ms and `patience` as its patience and largest patience.
  TWeddingGuest& MakeGuest(int type, int patience = 500) {
    auto guest = TWeddingGuest::Create(507);
    guest->mLevel = mLevel;
    str files[9] = {str("guests/guest.png")};
    for (int i = 1; i < 9; ++i) files[i] = str("anims/three.xml");
    guest->LoadImage(files, type);
    const int waits[5] = {100, 200, 300, 400, 500};
    guest->SetWaitTime(waits);
    guest->mPatience = patience;
    guest->mMaxPatience = patience;
    const str food[3][4] = {{str("food/app_full"), str("food/app_empty"), str(), str()},
                            {str("food/dinner_full"), str("food/dinner_empty"), str(), str()},
                            {str("food/cake_full"), str("food/cake_empty"), str(), str()}};
    guest->SetFoodFile(food);
    mLevel->mGuests.push_back(guest.get());
    mGuests.push_back(guest);
    return *guest;
  }

  // Seats the guest as the level does and judges its seat as settled: the
  // gift comes next.
  void Seat(TWeddingGuest& guest, int seat) {
    guest.SetCurrentTable(mTable.get(), seat);
    guest.PlayStateInfinite(TWeddingGuest::kStateIdle);
    guest.SetNextNeed(1);
    guest.ResetNeed();
  }

  // Ticks until the guest answers anything but -3 (at most `limit` ticks);
  // the code and the number of ticks taken.
  struct SCode {
    int code;
    int ticks;
  };
  static SCode UntilCode(TWeddingGuest& guest, int limit = 1000) {
    for (int tick = 1; tick <= limit; ++tick) {
      const int code = guest.UpdateGuest(kTick);
      if (code != TWeddingGuest::kCodeNothing) return {code, tick};
    }
    return {TWeddingGuest::kCodeNothing, limit};
  }

  // The roll the next request draw will make.
  static int NextRoll() {
    TRandom copy = *TEngineServices::Get().GetSharedRandom();
    return static_cast<int>(copy.Rand32() % 101);
  }
  // Draws from the platform generator until the next roll is `roll`.
  static bool AdvanceToRoll(int roll) {
    for (int i = 0; i < 100000; ++i) {
      if (NextRoll() == roll) return true;
      TEngineServices::Get().GetSharedRandom()->Rand32();
    }
    return false;
  }
  // Draws until the next six rolls are all below 100, so that chances of
  // 100 fire.
  static bool AdvanceToFiringRolls() {
    for (int i = 0; i < 100000; ++i) {
      TRandom copy = *TEngineServices::Get().GetSharedRandom();
      bool all = true;
      for (int k = 0; k < 6; ++k) all = all && copy.Rand32() % 101 < 100;
      if (all) return true;
      TEngineServices::Get().GetSharedRandom()->Rand32();
    }
    return false;
  }

  size_t SoundCount(const std::string& name) const {
    size_t n = 0;
    for (const std::string& s : mSounds) n += s == name;
    return n;
  }

  TGameLevel* mLevel = nullptr;
  std::shared_ptr<TWeddingTable> mTable;
  std::vector<std::shared_ptr<TWeddingGuest>> mGuests;
  std::vector<std::string> mSounds;
};

}  // namespace guesttest
