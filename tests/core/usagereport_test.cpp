// The usage report: the opt-out file and its dates, and the two requests
// against a real server on 127.0.0.1.
#include "core/usagereport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"
#include "host/httptransport.h"
#include "host/timesource.h"
#include "support/fs_fixture.h"
#include "support/http_server.h"

using namespace CV52;

namespace {

// Base fixture for the report tests: it gives each test an empty configuration, a calendar day it
// can choose and a way to write the opt-out file. It holds no server, so a test built on it alone
// has no site unless it sets one.
class UsageReportBase : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    TConfig::Clear();
  }
  // TConfig is static state, so it is cleared here as well as in SetUp, before the base fixture is
  // taken down; otherwise settings such as the site would reach the next test.
  void TearDown() override {
    TConfig::Clear();
    TFsFixture::TearDown();
  }
  // Sets the wall clock to local noon of the day written YYYYMMDD (a manual
  // clock from then on).
  void SetToday(int32_t day) {
    // The scope is made on the first call and reused after that, so a loop over several days moves
    // one clock. A test that never calls SetToday does not get this clock.
    if (!mDateClock) mDateClock.emplace();
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: 20240615 becomes year 124, month 5, day
    // 15.
    local.tm_year = day / 10000 - 1900;
    local.tm_mon = day / 100 % 100 - 1;
    local.tm_mday = day % 100;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies on that day, so the
    // hour stays local noon in summer and winter.
    local.tm_isdst = -1;
    mDateClock->SetWallSeconds(static_cast<int64_t>(std::mktime(&local)));
    // Checks that the code under test sees the same local day. A failed ASSERT leaves only this
    // helper, so the calling test runs on.
    ASSERT_EQ(jxPostSettingsToday(), day);
  }
  std::optional<TManualTimeScope> mDateClock;
  // The value goes into the attribute unescaped, so it must not hold a quote, "<" or "&". Each
  // call writes the whole document again.
  static void OptOut(const std::string& until) {
    Put("home/user/postsettings.xml",
        "<postsettings><disablepostmetrics until=\"" + until + "\"/></postsettings>");
  }
};

using UsageReport = UsageReportBase;

// Undoes percent escapes only: "%26" gives "&", while "+" stays "+", so a space sent as "+" would
// not match "web store". A "%" with fewer than two characters after it is copied as it stands; two
// characters that do not start a hex number make std::stoi throw.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A form body as (name, decoded value) pairs, in order.
std::vector<std::pair<std::string, std::string>> Form(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  // "<=" lets the loop run once more at the very end, so "a=1&" gives a last empty field and an
  // empty body gives one empty pair. When no "&" is left, end is the size and start moves one past
  // it, which ends the loop.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(start, end - start);
    const size_t eq = field.find('=');
    // Splits at the first "=" only, so later ones stay in the value; "b" without "=" gives ("b",
    // ""). Names are not decoded.
    fields.emplace_back(field.substr(0, eq), eq == std::string::npos ? "" : Decode(field.substr(eq + 1)));
    start = end + 1;
  }
  return fields;
}

}  // namespace

TEST_F(UsageReport, UntilDates) {
  const struct {
    const char* until;
    int32_t today;
    bool disabled;
  } kCases[] = {
      // Up to the day before, not on the day itself.
      {"20300101", 20291231, true},
      {"20300101", 20300101, false},
      {"20300101", 20300102, false},
      {"20240616", 20240615, true},
      {"-1", 20240615, true},
      {"-1", 22611231, true},  // the last year the wall clock holds
      {"0", 20240615, false},
      {"0", 19700101, false},
      // Read as C reads a number: blanks and a sign, digits up to the first
      // other character, nothing at all as 0; far too large saturates.
      {"  +20300101 and more", 20291231, true},
      {"-5days", 20240615, true},
      {"soon", 20240615, false},
      {"", 20240615, false},
      {"99999999999999999999", 20240615, true},
  };
  // File and clock are both replaced before each call, so a row passes only if the function reads
  // them afresh and keeps no earlier result.
  for (const auto& c : kCases) {
    OptOut(c.until);
    SetToday(c.today);
    EXPECT_EQ(IsPostMetricsDisabledByPostSettings(), c.disabled) << "until " << c.until << " on " << c.today;
  }
}

TEST_F(UsageReport, OnlyTheFirstElementsDisablePostMetricsAttributeCounts) {
  const struct {
    const char* document;
    bool disabled;
  } kCases[] = {
      {"<x><disablepostmetrics until=\"-1\"/></x>", true},
      {"<?xml version=\"1.0\"?><x><other/><disablepostmetrics until=\"-1\"/></x>", true},
      {"<x><disablepostmetrics until=\"0\"/><disablepostmetrics until=\"-1\"/></x>", false},
      {"<x><disablepostmetrics/></x>", false},
      {"<x><disablepostmetrics until=\"-1\"/></x><y/>", true},
      {"<x/><y><disablepostmetrics until=\"-1\"/></y>", false},
      {"<x><y><disablepostmetrics until=\"-1\"/></y></x>", false},
      {"<disablepostmetrics until=\"-1\"/>", false},
      {"not xml at all", false},
      {"", false},
  };
  // The rows use only -1 and 0, whose results do not depend on the date, so no day is set.
  for (const auto& c : kCases) {
    Put("home/user/postsettings.xml", c.document);
    EXPECT_EQ(IsPostMetricsDisabledByPostSettings(), c.disabled) << c.document;
  }
  std::remove("home/user/postsettings.xml");
  EXPECT_FALSE(IsPostMetricsDisabledByPostSettings());
}

TEST_F(UsageReport, EnabledOnlyWithPostMetricsAndNoOptOut) {
  EXPECT_FALSE(IsPostMetricsEnabled(false));  // off unless set
  TPlatform::SetConfig(TPlatform::kPostMetrics, "true");  // not a number: off
  EXPECT_FALSE(IsPostMetricsEnabled(false));
  TPlatform::SetConfig(TPlatform::kPostMetrics, "1");
  EXPECT_TRUE(IsPostMetricsEnabled(false));
  OptOut("-1");
  EXPECT_FALSE(IsPostMetricsEnabled(false));
  OptOut("0");
  EXPECT_TRUE(IsPostMetricsEnabled(false));

  // Without a site nothing can be sent.
  TDbgCapture log;
  EXPECT_FALSE(IsPostMetricsEnabled(true));
  Put("home/user/metrics.txt", "data");
  PostMetrics();
  // One line from IsPostMetricsEnabled(true) and one from PostMetrics. The opt-out is "0" and the
  // usage file exists, so only the missing site is left to stop them.
  EXPECT_EQ(log.Count("no statistics server is configured"), 2u);
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
}

// ---------------------------------------------------------------------------
// Against a server

namespace {

// Adds a local server whose handler reads mAnswer, mStatus and mCut at each request, so a test
// changes them between calls to choose the next answer. mServer is declared last: it is built
// after the members its handler reads and destroyed before them.
class UsageReportThreaded : public UsageReportBase {
 protected:
  void SetUp() override {
    UsageReportBase::SetUp();
    ASSERT_TRUE(mServer.Ok());
    TPlatform::SetConfig("site", ("http://127.0.0.1:" + std::to_string(mServer.Port())).c_str());
    // The space and the "&" show whether the name is escaped in the query.
    TPlatform::SetConfig(TPlatform::kGameName, "My Game&Co");
  }

  TManualTimeScope mClock{1000};
  std::string mAnswer = "<postsettings><disablepostmetrics until=\"-1\"/></postsettings>";
  int mStatus = 200;
  bool mCut = false;
  TTestHttpServer mServer{[this](const THttpCapture&) {
    THttpReply reply = THttpReply::Text(mAnswer, mStatus);
    // Breaks the reply off partway, so the request fails even though mStatus is still 200.
    if (mCut) {
      reply.holdAt = 10;
      reply.dropAtHold = true;
    }
    return reply;
  }};
};

}  // namespace

TEST_F(UsageReportThreaded, PostMetricsOffSendsNothingAtAll) {
  Put("home/user/metrics.txt", "data");
  EXPECT_FALSE(IsPostMetricsEnabled(true));
  TPlatform::SetConfig(TPlatform::kPostMetrics, "0");
  EXPECT_FALSE(IsPostMetricsEnabled(true));
  // The default answer is an opt-out, which would give false as well; the zero counts show that
  // the setting alone decided, before any connection.
  EXPECT_EQ(mServer.RequestCount(), 0u);
  EXPECT_EQ(mServer.AcceptedConnections(), 0u);
}

TEST_F(UsageReportThreaded, TheOptOutIsFetchedThenRead) {
  TPlatform::SetConfig(TPlatform::kPostMetrics, "1");
  mAnswer = "<postsettings><disablepostmetrics until=\"0\"/></postsettings>";
  EXPECT_TRUE(IsPostMetricsEnabled(true));
  ASSERT_EQ(mServer.RequestCount(), 1u);
  EXPECT_EQ(mServer.Requests()[0].method, "GET");
  EXPECT_EQ(mServer.Requests()[0].target, "/servlet/postSettings?game=My%20Game%26Co");

  // A failed request leaves the earlier file in force, and so does an
  // error answer, whatever it holds.
  mAnswer = "<postsettings><disablepostmetrics until=\"-1\"/></postsettings>";
  mCut = true;
  EXPECT_TRUE(IsPostMetricsEnabled(true));
  mCut = false;
  mStatus = 500;
  EXPECT_TRUE(IsPostMetricsEnabled(true));
  mStatus = 200;
  // One good answer, one cut off and one with status 500. The last two carried "-1", yet the file
  // still holds the "0" of the first.
  EXPECT_EQ(mServer.RequestCount(), 3u);
  EXPECT_EQ(Slurp("user:postsettings.xml"), "<postsettings><disablepostmetrics until=\"0\"/></postsettings>");

  // A query of the game's own; the site may end in "/". The answer switches
  // the report off ...
  TPlatform::SetConfig("postsettingsparam", "?id=7");
  TPlatform::SetConfig("site", ("http://127.0.0.1:" + std::to_string(mServer.Port()) + "/").c_str());
  // Status 200 again, so the "-1" answer now replaces the stored file and is read in the same
  // call.
  EXPECT_FALSE(IsPostMetricsEnabled(true));
  ASSERT_EQ(mServer.RequestCount(), 4u);
  EXPECT_EQ(mServer.Requests()[3].target, "/servlet/postSettings?id=7");
  // ... and from then on not even the opt-out is asked for.
  EXPECT_FALSE(IsPostMetricsEnabled(true));
  EXPECT_EQ(mServer.RequestCount(), 4u);
}

TEST_F(UsageReportThreaded, MetricsFileIsPostedTruncatedWithTheFieldsInOrder) {
  std::string metrics;
  // The text holds "=", "&", "%", "/", spaces and line ends, which a form body must escape, and
  // the line numbers make a shifted or repeated stretch show up. The loop overshoots, then resize
  // cuts to exactly 70000.
  for (int i = 0; metrics.size() < 70000; ++i) metrics += "line " + std::to_string(i) + ": a=b&c d/e%\n";
  metrics.resize(70000);
  Put("home/user/metrics.txt", metrics);
  TPlatform::SetConfig(TPlatform::kJXGameHandle, "wedding");
  TPlatform::SetConfig(TPlatform::kGameVersion, "1.2");
  TPlatform::SetConfig("portalname", "web store");
  TPlatform::SetConfig(TPlatform::kComputerId, "ABCDEFGH");
  TDbgCapture log;
  // Posts although kPostMetrics is not set in this test: PostMetrics does not check it, so a
  // caller must ask IsPostMetricsEnabled first.
  PostMetrics();
  ASSERT_EQ(mServer.RequestCount(), 1u);
  const THttpCapture post = mServer.Requests()[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, "/servlet/exitStats");
  EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
  const auto fields = Form(post.body);
  // An unescaped "&" in the metrics would split game_data and give more than six fields.
  ASSERT_EQ(fields.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> head(fields.begin(), fields.begin() + 5);
  // "game" carries the handle "wedding", not the "My Game&Co" that SetUp stored under kGameName.
  EXPECT_EQ(head, (std::vector<std::pair<std::string, std::string>>{{"game", "wedding"},
                                                                    {"game_version", "1.2"},
                                                                    {"game_variant", "macintosh"},
                                                                    {"portalname", "web store"},
                                                                    {"guid", "ABCDEFGH"}}));
  EXPECT_EQ(fields[5].first, "game_data");
  // The limit counts bytes before escaping: 65536 of the 70000 are kept and the last 4464 dropped.
  EXPECT_EQ(fields[5].second.size(), 65536u);
  EXPECT_TRUE(fields[5].second == metrics.substr(0, 65536));
  EXPECT_TRUE(log.Contains("PostMetrics{ game = 'wedding', game_version = '1.2', game_variant = 'macintosh', "
                           "portalname = 'web store', guid = 'ABCDEFGH' }"));

  // "postmetricsid" names the sender when set; a short file goes whole.
  TPlatform::SetConfig("postmetricsid", "PM-1");
  Put("home/user/metrics.txt", "short");
  PostMetrics();
  ASSERT_EQ(mServer.RequestCount(), 2u);
  const auto again = Form(mServer.Requests()[1].body);
  ASSERT_EQ(again.size(), 6u);
  // The computer id is still set, so this shows that "postmetricsid" takes precedence over it.
  EXPECT_EQ(again[4], (std::pair<std::string, std::string>{"guid", "PM-1"}));
  EXPECT_EQ(again[5], (std::pair<std::string, std::string>{"game_data", "short"}));

  // No usage file: no request.
  std::remove("home/user/metrics.txt");
  PostMetrics();
  EXPECT_EQ(mServer.RequestCount(), 2u);
}
