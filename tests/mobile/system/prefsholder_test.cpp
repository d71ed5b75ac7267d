#include "mobile/system/prefsholder.h"

#include <gtest/gtest.h>

#include "core/services.h"

namespace {

// A store that holds nothing: the holder only hands it on.
class TEmptyPrefs : public CV52::TPrefsBase {
 public:
  int32_t GetNumUsers() const override { return 0; }
  void DeleteUser(unsigned) override {}
  int32_t GetInt(const CV52::str&, int32_t value, int32_t) const override { return value; }
  bool SetInt(const CV52::str&, int32_t, int32_t, bool) override { return false; }
  CV52::str GetStr(const CV52::str&, const CV52::str& value, int32_t) const override { return value; }
  bool SetStr(const CV52::str&, const CV52::str&, int32_t, bool) override { return false; }
  int32_t GetBinary(const CV52::str&, void*, unsigned, int32_t) const override { return -1; }
  bool SetBinary(const CV52::str&, const void*, unsigned, int32_t, bool) override { return false; }
  bool SavePrefs() override { return true; }
};

}  // namespace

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
