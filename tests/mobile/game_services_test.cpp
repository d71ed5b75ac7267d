// The services beside the game live among the game's services in the
// services context: a reset of the context finds each as a new process has
// it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/prefs.h"
#include "core/services.h"
#include "mobile/profiles/profilesmodule.h"
#include "mobile/system/prefsholder.h"
#include "support/empty_prefs.h"
#include "support/fs_fixture.h"

namespace {

using jxtest::TEmptyPrefs;

class MobileServicesReset : public TFsFixture {
 protected:
  void SetUp() override {
    CV52::TEngineServices::Reset();
    TFsFixture::SetUp();
    CV52::TConfig::Set("encryptionkey", "abcdefghiAAA");
  }
  void TearDown() override {
    CV52::TEngineServices::Reset();
    TFsFixture::TearDown();
  }
};

TEST_F(MobileServicesReset, FindsEachServiceAsANewProcessHasIt) {
  struct SCase {
    const char* name;
    std::function<void()> change;
    std::function<bool()> isFresh;
  };
  TEmptyPrefs first, second;
  const std::vector<SCase> cases = {
      {"profiles module", [] { ASSERT_NE(TProfilesModule::Create(), nullptr); },
       [] { return TProfilesModule::GetInstance() == nullptr; }},
      // A new process's holder takes the store of its first call.
      {"preference holder", [&] { ASSERT_EQ(TPrefsHolder::Create(&first)->GetPrefs(), &first); },
       // The holder the look made goes again; one made before stays.
       [&] {
         const bool fresh = TPrefsHolder::Create(&second)->GetPrefs() == &second;
         if (fresh) CV52::TEngineServices::Get().mGameServices.Remove<TPrefsHolder>();
         return fresh;
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.isFresh()) << "fresh before the change";
    c.change();
    EXPECT_FALSE(c.isFresh()) << "the change shows";
    CV52::TEngineServices::Reset();
    EXPECT_TRUE(c.isFresh()) << "fresh after a reset";
  }
}

}  // namespace
