// Opening addresses on the desktop: which ones leave the program and how the
// handler is asked. The handler's start is recorded, never made.
#include "host/urlopen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"

using namespace CV52;

namespace {

// Checks which addresses are passed to the desktop's handler and what is reported when one is not.
// The fixture swaps the launcher for a recorder that stores program and address as one string and
// returns mAnswer, so a test can play a handler that fails to start. TearDown takes the recorder
// out again, which matters because the lambda holds a pointer to the fixture.
class UrlOpen : public testing::Test {
 protected:
  void SetUp() override {
    jxSetUrlLauncher([this](const char* program, const char* url) {
      mStarted.push_back(std::string(program) + " " + url);
      return mAnswer;
    });
  }
  void TearDown() override { jxSetUrlLauncher(nullptr); }

  std::vector<std::string> mStarted;
  bool mAnswer = true;
};

}  // namespace

TEST_F(UrlOpen, OnlyWebAndMailAddressesLeaveTheProgram) {
  const struct {
    const char* url;
    bool opened;
  } kCases[] = {
      {"http://example.invalid/", true},
      {"https://example.invalid/a%20b?q=1#top", true},
      {"HTTPS://EXAMPLE.INVALID", true},
      {"mailto:someone@example.invalid", true},
      {"MailTo:someone@example.invalid?subject=Hi", true},
      {"http://", false},
      {"https:///etc/passwd", false},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.invalid/", false},
      {"--help", false},
      {"-http://example.invalid", false},
      {" http://example.invalid", false},
      {"http://example.invalid/a b", false},
      {"http://example.invalid/\tx", false},
      {"http://example.invalid/\x7f", false},
      {"http://example.invalid/\nx", false},
      {"", false},
  };
  TDbgCapture log;
  size_t refused = 0;
  for (const auto& c : kCases) {
    mStarted.clear();
    EXPECT_EQ(jxIsOpenableUrl(c.url), c.opened) << c.url;
    EXPECT_EQ(jxOpenUrl(c.url), c.opened) << c.url;
    if (c.opened)
      EXPECT_EQ(mStarted, std::vector<std::string>{std::string("xdg-open ") + c.url});
    else
      EXPECT_TRUE(mStarted.empty()) << c.url;
    // Both functions see every address, yet the log must hold one line per refused row, so the
    // plain check stays silent and jxOpenUrl does the logging.
    refused += c.opened ? 0 : 1;
  }
  EXPECT_EQ(log.Count("Address not opened: only http, https and mailto"), refused);
  // The refused address itself never reaches the log.
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("passwd"), std::string::npos) << line;
}

TEST_F(UrlOpen, TooLongOrNotStartedIsAFailure) {
  // The prefix has 23 characters, so 9023 in total is refused while 8023 below is accepted; the
  // limit lies somewhere between.
  EXPECT_FALSE(jxOpenUrl(("http://example.invalid/" + std::string(9000, 'a')).c_str()));
  EXPECT_TRUE(mStarted.empty());
  EXPECT_TRUE(jxOpenUrl(("http://example.invalid/" + std::string(8000, 'a')).c_str()));
  EXPECT_EQ(mStarted.size(), 1u);

  // The address is acceptable this time, so the failure has to come from the launcher's answer and
  // carries its own message.
  mAnswer = false;
  TDbgCapture log;
  EXPECT_FALSE(jxOpenUrl("https://example.invalid/"));
  EXPECT_TRUE(log.Contains("Address not opened: xdg-open could not be started."));
}
