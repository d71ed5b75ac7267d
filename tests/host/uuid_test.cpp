// Random UUIDs for the install identifier.
#include "host/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/hostfacts_support.h"

using namespace CV52;

TEST(Uuid, TextFormVersionAndVariant) {
  // Upper-case hex 8-4-4-4-12, version 4, the standard variant.
  for (int i = 0; i < 64; ++i) {
    // The second argument asks for upper-case digits, and 64 draws make a wrongly set version or
    // variant digit unlikely to pass by chance.
    const std::string id = jxCreateUUIDString().get_utf8();
    EXPECT_TRUE(IsUuidText(id, true)) << id;
  }
  EXPECT_FALSE(IsUuidText("00112233-4455-6677-8899-aabbccddeeff", false));
}

TEST(Uuid, FormatsBytesInOrder) {
  // All sixteen values differ, so a byte written in the wrong place changes the text.
  const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_STREQ(jxFormatUUIDBytes(bytes).get_utf8(), "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Uuid, NoRepeats) {
  std::set<std::string> seen;
  // The set drops duplicates, so a single repeat leaves fewer than 10000 entries.
  for (int i = 0; i < 10000; ++i) seen.insert(jxCreateUUIDString().get_utf8());
  EXPECT_EQ(seen.size(), 10000u);
}
