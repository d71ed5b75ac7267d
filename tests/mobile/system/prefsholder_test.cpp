#include "mobile/system/prefsholder.h"

#include <gtest/gtest.h>

#include "core/services.h"
#include "support/empty_prefs.h"

using jxtest::TEmptyPrefs;

// The holder is one of the game's services: it lives until the context is
// reset.
TEST(PrefsHolder, TheFirstStoreIsKeptAndLaterCallsAnswerTheSameHolder) {
  CV52::TEngineServices::Reset();
  static TEmptyPrefs first, second;
  TPrefsHolder* holder = TPrefsHolder::Create(&first);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetPrefs(), &first);
  EXPECT_EQ(TPrefsHolder::Create(&second), holder);
  EXPECT_EQ(TPrefsHolder::Create(nullptr), holder);
  EXPECT_EQ(holder->GetPrefs(), &first);
  CV52::TEngineServices::Reset();
}
