#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/event.h"

using CV52::TEvent;

TEST(Event, KeyNames) {
  const struct {
    int key;
    const char* name;
  } cases[] = {
      {13, "Enter"}, {14, "Escape"}, {127, "Backspace"}, {65, "A"}, {'z', "z"}, {0xE9, "\xC3\xA9"},
      // The keys this device lacks share one value; the first name of it wins.
      {TEvent::kTab, "Tab"}, {TEvent::kFnBase, "Tab"}, {TEvent::kFnBase + 3, "F4"}, {TEvent::kFnBase + 11, "F12"},
  };
  for (const auto& c : cases) EXPECT_EQ(TEvent::GetKeyName(c.key), CV52::str(c.name)) << c.key;
  EXPECT_EQ(TEvent::GetKeyName(TEvent::kFnBase + 12).bytes(), 0);  // no code point of that value
}

TEST(Event, KindNamesFollowTheEnumeration) {
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {
      {TEvent::kTickEvent, "kTickEvent"},          {TEvent::kKeyDownEvent, "kKeyDownEvent"},
      {TEvent::kCharEvent, "kCharEvent"},          {TEvent::kActivateEvent, "kActivateEvent"},
      {TEvent::kTouchEvent, "kTouchEvent"},        {TEvent::kLowMemoryEvent, "kLowMemoryEvent"},
      {TEvent::kAppStartedEvent, "kAppStartedEvent"}, {TEvent::kOpenURLEvent, "kOpenURLEvent"},
      // The gaps of the enumeration and numbers beyond it name nothing.
      {10, "unknown"}, {19, "unknown"}, {23, "unknown"}, {-1, "unknown"},
  };
  for (const auto& c : cases) EXPECT_STREQ(TEvent::GetTypeName(c.type), c.name) << c.type;
  // Every kind from 0 to 22 but the two gaps has a name of its own.
  std::set<std::string> names;
  for (int32_t type = 0; type <= 22; ++type)
    if (type != 10 && type != 19) names.insert(TEvent::GetTypeName(type));
  EXPECT_EQ(names.size(), 21u);
  EXPECT_EQ(names.count("unknown"), 0u);
}
