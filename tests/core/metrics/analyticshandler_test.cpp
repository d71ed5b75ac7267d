// The analytics handler as the analytics client's stand-in records it: each
// finished status block sent as one event named by the block, its values
// paired with the parameter names of the event's descriptor.
#include <gtest/gtest.h>

#include <map>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/metrics/flurrygamestatehandler.h"
#include "core/services.h"
#include "host/analytics.h"
#include "host/timesource.h"

using namespace CV52;

namespace {

using TParams = std::map<std::string, std::string>;

struct SSent {
  std::string name;
  TParams parameters;
  bool operator==(const SSent& o) const { return name == o.name && parameters == o.parameters; }
};

void PrintTo(const SSent& s, std::ostream* os) {
  *os << s.name << " {";
  for (const auto& [k, v] : s.parameters) *os << " " << k << "=" << v;
  *os << " }";
}

std::vector<SSent> Sent() {
  std::vector<SSent> out;
  for (const auto& e : THostAnalytics::Record().events) {
    SSent s{e.name.get_utf8(), {}};
    for (const auto& [k, v] : e.parameters) s.parameters[k.get_utf8()] = v.get_utf8();
    out.push_back(s);
  }
  return out;
}

class AnalyticsHandler : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    THostAnalytics::Reset();
    mHandler = std::make_unique<TFlurryGameStateHandler>(str("GAME7"));
    mHandler->AddFlurryEventDescriptor(str("levelEnd"), {str("stars"), str("score")});
    mHandler->AddFlurryEventDescriptor(str("level*"), {str("which")});
    mHandler->AddFlurryEventDescriptor(str("lev*"), {str("never")});
    mHandler->AddFlurryEventDescriptor(str("shop*x"), {str("item"), str("price"), str("unused")});
    mHandler->AddFlurryEventDescriptor(str("a"), {str("p")});
  }
  void TearDown() override {
    mHandler.reset();
    THostAnalytics::Reset();
    TEngineServices::Reset();
  }

  // A status block with the given values.
  void Block(const std::string& name, const std::vector<std::string>& values) {
    EXPECT_FALSE(mHandler->SetState("begin-status", name.c_str()));
    for (const auto& v : values) EXPECT_FALSE(mHandler->SetState("add-value", v.c_str()));
    EXPECT_FALSE(mHandler->SetState("end-status", name.c_str()));
  }

  TManualTimeScope mClock{0};
  std::unique_ptr<TFlurryGameStateHandler> mHandler;
};

}  // namespace

TEST_F(AnalyticsHandler, TheSessionStartsWithTheGameId) {
  EXPECT_TRUE(THostAnalytics::Record().sessionStarted);
  EXPECT_EQ(THostAnalytics::Record().gameId, str("GAME7"));
}

// An exception nobody catches is reported as "Uncaught" / "Crash!" before
// the process ends.
TEST_F(AnalyticsHandler, AnUncaughtExceptionIsReportedBeforeTheProcessEnds) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        try {
          throw std::runtime_error("the level broke");
        } catch (...) {
          std::terminate();
        }
      },
               "error Uncaught: Crash! \\(the level broke\\)");
}

// The exact name first, then the first "prefix*" descriptor in name order;
// the event carries the block's name; surplus names or values are dropped.
TEST_F(AnalyticsHandler, BlocksBecomeEventsThroughTheirDescriptor) {
  const struct {
    const char* block;
    std::vector<std::string> values;
    std::vector<SSent> sent;  // empty: dropped
  } cases[] = {
      {"levelEnd", {"3", "1200"}, {{"levelEnd", {{"stars", "3"}, {"score", "1200"}}}}},
      // "lev*" comes before "level*" in name order.
      {"levelStart", {"4"}, {{"levelStart", {{"never", "4"}}}}},
      {"lev", {"1", "2"}, {{"lev", {{"never", "1"}}}}},
      // Surplus names are dropped.
      {"levelEnd", {"2"}, {{"levelEnd", {{"stars", "2"}}}}},
      {"shop", {"hat"}, {{"shop", {{"item", "hat"}}}}},
      {"shopping", {"hat", "3", "x", "y"}, {{"shopping", {{"item", "hat"}, {"price", "3"}, {"unused", "x"}}}}},
      {"a", {}, {{"a", {}}}},
      {"le", {"1"}, {}},
      {"ab", {"1"}, {}},
      {"Shop", {"1"}, {}},
      {"", {"1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    THostAnalytics::Reset();
    Block(c.block, c.values);
    EXPECT_EQ(Sent(), c.sent);
  }
}

// A later descriptor of the same name replaces the earlier one.
TEST_F(AnalyticsHandler, ALaterDescriptorReplacesTheEarlierOne) {
  mHandler->AddFlurryEventDescriptor(str("levelEnd"), {str("time")});
  Block("levelEnd", {"9", "8"});
  EXPECT_EQ(Sent(), (std::vector<SSent>{{"levelEnd", {{"time", "9"}}}}));
}

// Session blocks go when the handler shuts down.
TEST_F(AnalyticsHandler, SessionBlocksAreSentAtShutDown) {
  EXPECT_FALSE(mHandler->SetState("begin-session", "a"));
  EXPECT_FALSE(mHandler->SetState("add-value", "v"));
  EXPECT_FALSE(mHandler->SetState("end-session", "a"));
  EXPECT_TRUE(Sent().empty());
  mHandler->ShutdownHandler();
  EXPECT_EQ(Sent(), (std::vector<SSent>{{"a", {{"p", "v"}}}}));
}

// "EnableMetricsLogging" says whether the events and the unknown blocks are
// logged; nothing else changes.
TEST_F(AnalyticsHandler, LoggingFollowsTheSetting) {
  const struct {
    const char* value;
    bool enabled;
  } cases[] = {
      {nullptr, false}, {"", false},   {"true", true}, {"TRUE", true}, {"FALSE", false}, {"false", false},
      {"0", false},     {"3", true},   {"-2", false},  {"abc", false}, {"007", true},    {"3x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    TConfig::mConfigMap.clear();
    if (c.value) TConfig::Set(TFlurryGameStateHandler::kLoggingKey, c.value);
    EXPECT_EQ(mHandler->IsFlurryLoggingEnabled(), c.enabled);
    THostAnalytics::Reset();
    TDbgCapture log;
    Block("unknownBlock", {"1"});
    Block("levelEnd", {"3", "1200"});
    EXPECT_EQ(Sent(), (std::vector<SSent>{{"levelEnd", {{"stars", "3"}, {"score", "1200"}}}}));
    EXPECT_EQ(log.Count("[FLURRY] Flurry Event not found: unknownBlock\nAttempt to log an unrecognized type of "
                        "Flurry metric event which is not defined for this game! (in flurryevents.xml)\nThe given "
                        "metric event will be ignored, and NOT logged!"),
              c.enabled ? 1u : 0u);
    EXPECT_EQ(log.Count("[FLURRY] Logging Event: levelEnd\n\tParameter: stars\n\t\tValue: 3\n\tParameter: score\n\t\t"
                        "Value: 1200\n"),
              c.enabled ? 1u : 0u);
  }
}
