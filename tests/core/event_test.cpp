#include <gtest/gtest.h>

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
