// The utilities that need no window: identifiers, random ranges, coordinate
// scaling for the device, date ranges and time stamps at fixed instants in a
// fixed time zone, the system version, secret settings, the host's URL
// opener and keyboard, copying folders.
#include "mobile/utilities/uiutilities.h"

#include <gtest/gtest.h>
#include <time.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "host/timesource.h"
#include "support/scratch.h"
#include "support/test_platform_services.h"
#include "support/time_zone_scope.h"

using namespace CV52;

namespace {

// Binary mode keeps the bytes as written, so the copies can be compared exactly. A file that
// cannot be opened reads as an empty string, which makes a comparison with expected contents fail
// instead of throwing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seconds since 1970 of a time given in UTC.
int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
  // The empty braces zero the fields that are not set below, among them the summer time flag.
  struct tm t {};
  // struct tm counts years from 1900 and months from 0: December 2026 is stored as 126 and 11.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as UTC whatever the process's zone is; mktime would add the zone that
  // LocalTimeTest sets and shift every expected value by five hours.
  return static_cast<int64_t>(timegm(&t));
}

// Settings and the kept scale factor live in the engine's services, so a reset on both sides keeps
// one test's values out of the next.
class UtilitiesTest : public testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override { TEngineServices::Reset(); }
};

// A fixed instant in a zone five hours behind UTC without summer time, so
// that local time and UTC fall on different days near midnight.
class LocalTimeTest : public UtilitiesTest {
 protected:
  // `local` is given as the zone's local time.
  void At(int year, int month, int day, int hour, int minute, int second = 0) {
    // Local time here is UTC minus five hours, so the local fields are read as if they were UTC
    // and five hours are added. Local 2026-12-31 23:59:30 becomes 2027-01-01 04:59:30 UTC, already
    // another year.
    mClock.SetWallSeconds(Utc(year, month, day, hour, minute, second) + 5 * 3600);
  }
  // In a POSIX zone string a positive number lies west of Greenwich, and with no second name there
  // is no summer time.
  TTimeZoneScope mZone{"EST5"};
  // The clock stands at the epoch until a test calls At, which has to come before anything that
  // reads the current time.
  TManualTimeScope mClock{0};
};

}  // namespace

// Random version 4 identifiers in the upper-case 8-4-4-4-12 form, never
// repeated.
TEST(UIUtilities, GenerateUuidGivesDistinctVersion4Identifiers) {
  // The third group starts with the version digit 4. The fourth starts with 8, 9, A or B because
  // the variant fixes its top two bits at binary 10.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = UIUtilities::GenerateUuid().get_utf8();
    ASSERT_EQ(id.size(), 36u) << id;
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so one repeated identifier would leave fewer than 1000.
  EXPECT_EQ(seen.size(), 1000u);
}

// Both ends included; one value for a range of one; bounds given the wrong
// way round swapped; a seed gives its sequence again; the widest range
// does not overflow.
TEST_F(UtilitiesTest, GetRandomRangeIncludesBothEndsAndSwapsReversedBounds) {
  std::srand(12345);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Utilities::GetRandomRange(3, 3), 3);

  // Both orders of the bounds must satisfy the same limits, 1 to 6, so the checks below name the
  // numbers rather than low and high.
  for (const auto& [low, high] : std::vector<std::pair<int, int>>{{1, 6}, {6, 1}}) {
    std::srand(777);
    std::map<int, int> counts;
    std::vector<int> drawn;
    for (int i = 0; i < 600; ++i) {
      const int v = Utilities::GetRandomRange(low, high);
      ASSERT_GE(v, 1) << low << ".." << high;
      ASSERT_LE(v, 6) << low << ".." << high;
      ++counts[v];
      drawn.push_back(v);
    }
    // With 600 draws each face is expected about 100 times, and the fixed seed makes the outcome
    // repeatable, so a face that is missing points to an end left out.
    EXPECT_EQ(counts.size(), 6u) << "every face of " << low << ".." << high;
    // Seeding again must replay all 600 values, which ties GetRandomRange to the generator that
    // srand seeds.
    std::srand(777);
    for (int v : drawn) ASSERT_EQ(Utilities::GetRandomRange(low, high), v) << "the seed's sequence again";
  }

  for (int i = 0; i < 100; ++i) {
    // This range holds 4294967296 values, one more than 32 bits can count, so its width cannot be
    // worked out in int.
    const int v = Utilities::GetRandomRange(INT_MIN, INT_MAX);
    ASSERT_GE(v, INT_MIN);
  }
  EXPECT_EQ(Utilities::GetRandomRange(INT_MAX, INT_MAX), INT_MAX);
}

// The device scale and the configuration as a table of cases; each case is
// a new process as far as the kept factor goes.
TEST_F(UtilitiesTest, ScaleCoordinateFollowsTheDeviceScaleAndTheConfiguration) {
  struct SCase {
    float deviceScale;
    std::map<std::string, std::string> config;
    int in;
    int out;
  };
  // Without settings the factor is half the device scale, and a device of scale 2 halves the
  // result again: 960 * 0.5 = 480 at scale 1, 960 * 1 / 2 = 480 at scale 2. "dualresolution" skips
  // that last halving, "kludgedoublescaling" doubles the factor, and "scaling_disabled" returns
  // the input. Halves round away from zero: 3 gives 1.5 and then 2, -3 gives -2.
  const SCase cases[] = {
      {1.0f, {}, 960, 480},
      {1.0f, {}, -3, -2},
      {1.0f, {}, 3, 2},
      {1.0f, {}, 0, 0},
      {2.0f, {}, 960, 480},
      {2.0f, {{"dualresolution", "1"}}, 960, 960},
      {2.0f, {{"dualresolution", "1"}}, -3, -3},
      {1.0f, {{"scaling_disabled", "1"}}, 960, 960},
      {2.0f, {{"scaling_disabled", "1"}}, 960, 960},
      {2.0f, {{"scaling_disabled", "1"}, {"dualresolution", "1"}}, 960, 960},
      {1.0f, {{"kludgedoublescaling", "1"}}, 960, 960},
      {2.0f, {{"kludgedoublescaling", "1"}}, 960, 960},
      {2.0f, {{"kludgedoublescaling", "1"}, {"dualresolution", "1"}}, 960, 1920},
  };
  for (const SCase& c : cases) {
    // Without this reset every row would go on using the factor 0.5 that the first row fixed.
    TEngineServices::Reset();
    TTestPlatformServices services;
    services.displayFacts = [&c] {
      TDisplayFacts facts;
      facts.deviceScale = c.deviceScale;
      return facts;
    };
    std::string what = "scale " + std::to_string(c.deviceScale);
    for (const auto& [key, value] : c.config) {
      // Settings go in after the reset, which drops them, and before the first scaling call, which
      // fixes the factor.
      TConfig::Set(str(key.c_str()), str(value.c_str()));
      what += " " + key;
    }
    EXPECT_EQ(Utilities::ScaleCoordinate(c.in), c.out) << what << ", " << c.in;
    EXPECT_EQ(Utilities::ScaleX(c.in), c.out) << what << ", " << c.in;
    EXPECT_EQ(Utilities::ScaleY(c.in), c.out) << what << ", " << c.in;
  }
}

// The factor is read on the first use and kept; the halving on a device of
// scale 2 and the switches are read at every use.
TEST_F(UtilitiesTest, ScaleCoordinateKeepsTheFactorOfItsFirstUse) {
  // The callback below captures this by reference, so assigning to it changes the scale the device
  // reports from then on.
  float scale = 1.0f;
  TTestPlatformServices services;
  services.displayFacts = [&scale] {
    TDisplayFacts facts;
    facts.deviceScale = scale;
    return facts;
  };
  EXPECT_EQ(Utilities::ScaleCoordinate(960), 480);
  scale = 2.0f;
  EXPECT_EQ(Utilities::ScaleCoordinate(960), 240) << "the first factor (0.5), then halved";
  TConfig::Set(str("kludgedoublescaling"), str("1"));
  // Had the switch been read again, the factor would have doubled and the result would be larger
  // than 240.
  EXPECT_EQ(Utilities::ScaleCoordinate(960), 240) << "the base scale is kept too";
  TConfig::Set(str("scaling_disabled"), str("1"));
  EXPECT_EQ(Utilities::ScaleCoordinate(960), 960);
  TEngineServices::Reset();
  // Scale 2 now gives the factor 1, then the halving. The reset has dropped both switches as well:
  // either one still set would give 960.
  EXPECT_EQ(Utilities::ScaleCoordinate(960), 480) << "a reset forgets the factor";
}

// Bounds of a year, a day and a minute against the first and the last
// minute of a day, in the zone's local time.
TEST_F(LocalTimeTest, IsTimeInRangeComparesBoundsOfAnyPrecisionWithTheLocalTime) {
  struct SCase {
    const char* begin;
    const char* end;
    bool in;
  };
  struct SInstant {
    int year, month, day, hour, minute;
    std::vector<SCase> cases;
  };
  // Each bound counts at its own precision, so an end of "20261231" covers that whole day and an
  // end of "202612312359" that whole minute. An empty bound sets no limit. The first instant is
  // already 2027 in UTC, so its rows for 2026 hold only if local time is compared.
  const SInstant instants[] = {
      {2026,
       12,
       31,
       23,
       59,
       {{"2026", "2026", true},
        {"2025", "2025", false},
        {"2027", "2027", false},
        {"2025", "2027", true},
        {"20261231", "20261231", true},
        {"20261230", "20261230", false},
        {"20270101", "20271231", false},
        {"202612312359", "202612312359", true},
        {"202612312358", "202612312358", false},
        {"202701010000", "202701010000", false},
        {"20261231", "202612312359", true},
        {"2026", "202612312358", false},
        {"", "", true}}},
      {2026,
       1,
       1,
       0,
       0,
       {{"2026", "2026", true},
        {"2025", "2025", false},
        {"20260101", "20260101", true},
        {"20251231", "20251231", false},
        {"202601010000", "202601010000", true},
        {"202512312359", "202512312359", false},
        {"202601010001", "2026", false},
        {"2025", "202601010000", true}}},
  };
  for (const SInstant& at : instants) {
    // Thirty seconds into the minute, so a bound naming that very minute matches only if seconds
    // are left out of the comparison.
    At(at.year, at.month, at.day, at.hour, at.minute, 30);
    for (const SCase& c : at.cases)
      EXPECT_EQ(UIUtilities::IsTimeInRange(str(c.begin), str(c.end)), c.in)
          << at.year << "-" << at.month << "-" << at.day << " " << at.hour << ":" << at.minute << " in [" << c.begin
          << ", " << c.end << "]";
  }
}

TEST_F(LocalTimeTest, StringToTimeReadsLocalTimeAndIsCurrentTimeInRangeIncludesItsBounds) {
  // Noon in the zone is 17:00 UTC.
  EXPECT_EQ(UIUtilities::StringToTime(str("2026-06-15 12:00")), Utc(2026, 6, 15, 17, 0));
  EXPECT_EQ(UIUtilities::StringToTime(str("1970-01-01 00:00")), 5 * 3600);
  // The failure value 0 is also the epoch itself, so a caller cannot tell the two apart by the
  // result.
  EXPECT_EQ(UIUtilities::StringToTime(str("tomorrow")), 0) << "not a time";

  At(2026, 6, 15, 12, 0);
  // Reversed bounds are not swapped here, unlike in GetRandomRange: 12:01 to 11:59 would contain
  // 12:00 if they were, yet the answer is false.
  const struct {
    const char* begin;
    const char* end;
    bool in;
  } cases[] = {
      {"2026-06-15 12:00", "2026-06-15 12:00", true},
      {"2026-06-15 11:59", "2026-06-15 12:01", true},
      {"2026-01-01 00:00", "2026-06-15 11:59", false},
      {"2026-06-15 12:01", "2026-12-31 23:59", false},
      {"2026-06-15 12:01", "2026-06-15 11:59", false},
      {"2026-12-31 23:59", "2026-01-01 00:00", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UIUtilities::IsCurrentTimeInRange(str(c.begin), str(c.end)), c.in) << c.begin << " .. " << c.end;
}

TEST_F(LocalTimeTest, TimeStampIsTheLocalTimeInAsctimeFormAndEpochTimeTheWallClock) {
  At(2026, 12, 15, 11, 55, 21);
  // The asctime form ends in a newline, which is part of the returned string.
  EXPECT_EQ(std::string(UIUtilities::GetCurrentTimeStamp().get_utf8()), "Tue Dec 15 11:55:21 2026\n");
  // The epoch time does not depend on the zone: local 11:55:21 is 16:55:21 UTC.
  EXPECT_EQ(UIUtilities::GetCurrentEpochTime(), static_cast<double>(Utc(2026, 12, 15, 16, 55, 21)));
  At(2027, 1, 1, 0, 0, 5);
  // asctime pads the day to two places with a space, hence the two spaces before the 1.
  EXPECT_EQ(std::string(UIUtilities::GetCurrentTimeStamp().get_utf8()), "Fri Jan  1 00:00:05 2027\n");
}

TEST_F(UtilitiesTest, SystemVersionIsReadFromTheDeviceFacts) {
  // The two numbers are read independently: "x.5" has no leading number but still gives minor 5. A
  // part that is absent counts as 0, as in "7" and "3.".
  const struct {
    const char* version;
    int major;
    int minor;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1}, {"7", 7, 0}, {"", 0, 0}, {"12.4", 12, 4}, {"x.5", 0, 5}, {"3.", 3, 0},
  };
  for (const auto& c : cases) {
    TConfig::Set(str(TConfig::kDeviceSystemVersion), str(c.version));
    EXPECT_EQ(UIUtilities::GetMajorSystemVersion(), c.major) << '"' << c.version << '"';
    EXPECT_EQ(UIUtilities::GetMinorSystemVersion(), c.minor) << '"' << c.version << '"';
  }
  // Removes the key altogether, which differs from the empty version string in the table.
  TConfig::Clear();
  EXPECT_EQ(UIUtilities::GetMajorSystemVersion(), 0) << "no version at all";
}

// Ordinary keys read through; secret ones answer the default and false
// however they are spelt.
TEST_F(UtilitiesTest, SettingsRefuseTheSecretKeys) {
  TConfig::Set(str("sound"), str("1"));
  TConfig::Set(str("title"), str("Guest"));
  // The secret keys do hold values, so a default answer below comes from the refusal and not from
  // a missing key. Those set to "1" would count as enabled, as "sound" does, if they were
  // ordinary.
  TConfig::Set(str("encryptionkey"), str("s3cr3t"));
  TConfig::Set(str("installkey"), str("1"));
  TConfig::Set(str("device.secureUDID"), str("1234"));
  TConfig::Set(str("HasOffersAdvertiserKey"), str("abcd"));
  TConfig::Set(str("serverpassword"), str("1"));
  TConfig::Set(str("ChartboostAppSignature"), str("abcd"));
  TConfig::Set(str("devicehashsalt"), str("abcd"));
  EXPECT_TRUE(UIUtilities::IsSettingEnabled(str("sound")));
  EXPECT_FALSE(UIUtilities::IsSettingEnabled(str("missing")));
  EXPECT_EQ(std::string(UIUtilities::GetSetting(str("title"), str("none")).get_utf8()), "Guest");
  EXPECT_EQ(std::string(UIUtilities::GetSetting(str("missing"), str("none")).get_utf8()), "none");
  // "EncryptionKey" differs from the key set above only in case and must be refused just the same.
  for (const char* secret : {"encryptionkey", "EncryptionKey", "installkey", "device.secureUDID",
                             "HasOffersAdvertiserKey", "serverpassword", "ChartboostAppSignature",
                             "devicehashsalt"}) {
    EXPECT_EQ(std::string(UIUtilities::GetSetting(str(secret), str("none")).get_utf8()), "none") << secret;
    EXPECT_FALSE(UIUtilities::IsSettingEnabled(str(secret))) << secret;
  }
}

TEST_F(UtilitiesTest, OpenUrlAndEmailKeysGoToTheHost) {
  TTestPlatformServices services;
  std::vector<std::string> opened;
  std::vector<std::pair<int, int>> keyboard;
  services.openUrl = [&](const str& url) {
    opened.push_back(url.get_utf8());
    return true;
  };
  services.keyboardRequest = [&](int request, const str&, int value) { keyboard.emplace_back(request, value); };
  UIUtilities::OpenUrl(str("https://example.invalid/a?b=1"));
  UIUtilities::EnableEmailKeys(true);
  EnableKeyboardEmailKeys(false);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/a?b=1"});
  // The member function and the free function end in the same host request: 7 when switched on, 0
  // when switched off. The vectors are compared in order, so exactly one request per call is
  // expected.
  const std::vector<std::pair<int, int>> expected{{TPlatformServices::kKeyboardSetType, 7},
                                                  {TPlatformServices::kKeyboardSetType, 0}};
  EXPECT_EQ(keyboard, expected);
}

TEST_F(UtilitiesTest, CopyFolderCopiesATreeOnlyToANewName) {
  namespace fs = std::filesystem;
  const fs::path root = jxTestMakeTempDir("copyfolder");
  fs::create_directories(root / "from" / "inner");
  jxTestWriteFile((root / "from" / "a.txt").string(), "alpha");
  jxTestWriteFile((root / "from" / "inner" / "b.txt").string(), "beta");
  const auto s = [](const fs::path& p) { return str(p.string().c_str()); };

  EXPECT_TRUE(UIUtilities::CopyFolder(s(root / "from"), s(root / "to")));
  EXPECT_EQ(ReadAll((root / "to" / "a.txt").string()), "alpha");
  EXPECT_EQ(ReadAll((root / "to" / "inner" / "b.txt").string()), "beta");
  // A single file is accepted as the source too.
  EXPECT_TRUE(UIUtilities::CopyFolder(s(root / "from" / "a.txt"), s(root / "single.txt")));
  EXPECT_EQ(ReadAll((root / "single.txt").string()), "alpha");

  // An existing target is left as it was.
  jxTestWriteFile((root / "taken.txt").string(), "mine");
  EXPECT_FALSE(UIUtilities::CopyFolder(s(root / "from"), s(root / "taken.txt")));
  EXPECT_EQ(ReadAll((root / "taken.txt").string()), "mine");
  // A folder that already exists is refused like a file. The next check makes sure the source was
  // not put inside it, as a recursive copy command would do.
  EXPECT_FALSE(UIUtilities::CopyFolder(s(root / "from"), s(root / "to")));
  EXPECT_FALSE(fs::exists(root / "to" / "from"));
  // Nothing to copy, or nowhere to put it: nothing is made.
  EXPECT_FALSE(UIUtilities::CopyFolder(s(root / "absent"), s(root / "made")));
  EXPECT_FALSE(fs::exists(root / "made"));
  // Missing parent folders of the target are not created; the call fails and leaves none of them
  // behind.
  EXPECT_FALSE(UIUtilities::CopyFolder(s(root / "from"), s(root / "no" / "such" / "folder")));
  EXPECT_FALSE(fs::exists(root / "no"));
  // No entry with ".copying" in its name may remain beside the targets, neither after the copies
  // that succeeded nor after the refused ones.
  for (const auto& entry : fs::directory_iterator(root))
    EXPECT_EQ(entry.path().string().find(".copying"), std::string::npos) << entry.path();
  // The checks above are EXPECTs, which let the test run on after a failure, so the scratch tree
  // is still removed; a failing ASSERT would return before this line.
  jxTestRemoveTree(root.string());
}
