#include "mobile/utilities/uiutilities.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

// Random version 4 identifiers in the upper-case 8-4-4-4-12 form, never
// repeated.
TEST(UIUtilities, GenerateUuidGivesDistinctVersion4Identifiers) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = UIUtilities::GenerateUuid().get_utf8();
    ASSERT_EQ(id.size(), 36u) << id;
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}
