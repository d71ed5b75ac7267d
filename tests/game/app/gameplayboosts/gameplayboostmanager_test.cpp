// The boost inventory: its definitions file, the counts in the settings'
// store (on disk as soon as they change), the look-up by external
// identifier and the failures of the definitions reader.
#include "app/gameplayboosts/gameplayboostmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameplayboosts/jsonutil.h"
#include "base/debug.h"
#include "core/encrypt.h"
#include "core/file/file.h"
#include "core/prefs.h"
#include "game/app/settings_fixture.h"
#include "support/str_text.h"

using CV52::str;

namespace {

using jxtest::S;

// The lines of a definitions file that gives no boost: the file, then what
// is wrong with it.
std::string ReadFailure(const std::string& why) {
  return "TGameplayBoostManager: Failed to read boost definitions JSON: gameplayboosts.json " + why +
         "; no boost is defined";
}
std::string ParseFailure(const std::string& why) {
  return "TGameplayBoostManager: Failed to parse boost definitions: gameplayboosts.json: " + why +
         "; no boost is defined";
}

std::string Boost(const std::string& id, const std::string& suffix, const std::string& icon = "icon.png") {
  return "{\"ID\": \"" + id + "\", \"iconPath\": \"" + icon +
         "\", \"prerequisiteBoostID\": \"\", \"metricsCategory\": \"cat\", \"iTunesIDPostFix\": \"" + suffix + "\"}";
}

class Boosts : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    if (HasFatalFailure()) return;
    mManager = TGameplayBoostManager::Create();
  }
  void TearDown() override {
    TGameplayBoostManager::Destroy();
    SettingsFixture::TearDown();
  }

  // Writes the definitions file into the bundle and loads it.
  bool Load(const std::string& json) {
    Put("assets/gameplayboosts.json", json);
    CV52::TFile::ScanForResources();
    return mManager->LoadBoosts();
  }
  // The store as it is on disk now, read by a store that never writes.
  int OnDisk(const char* key) {
    CV52::TPrefs disk(false);
    return disk.GetInt(key, -99, -1);
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& [id, boost] : mManager->GetBoosts()) ids.push_back(S(id));
    return ids;
  }

  TGameplayBoostManager* mManager = nullptr;
};

}  // namespace

// Only object elements define boosts; of two with one ID the first stays; a
// member that is missing or no string reads as empty.
TEST_F(Boosts, DefinitionsTakeObjectsOnlyAndTheFirstOfAnId) {
  ASSERT_TRUE(Load("{\"boosts\": [12, \"text\", " + Boost("b.one", "currency.one") + "]}"));
  EXPECT_EQ(Ids(), std::vector<std::string>{"b.one"});

  ASSERT_TRUE(Load("{\"boosts\": [" + Boost("b.two", "currency.two", "first.png") + ", " +
                   Boost("b.two", "currency.other", "second.png") + ", " +
                   "{\"ID\": \"b.odd\", \"iconPath\": 7, \"metricsCategory\": null, \"iTunesIDPostFix\": [1]}, " +
                   Boost("a.zero", "currency.zero") + "]}"));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"a.zero", "b.odd", "b.two"})) << "byte order, and a reload replaces";
  const TGameplayBoost& two = mManager->GetBoosts().at(str("b.two"));
  EXPECT_EQ(S(two.GetIconPath()), "first.png");
  EXPECT_EQ(S(two.GetExternalIdSuffix()), "currency.two");
  EXPECT_EQ(S(two.GetMetricsCategory()), "cat");
  const TGameplayBoost& odd = mManager->GetBoosts().at(str("b.odd"));
  EXPECT_EQ(S(odd.GetIconPath()), "");
  EXPECT_EQ(S(odd.GetPrerequisiteBoostID()), "");
  EXPECT_EQ(S(odd.GetMetricsCategory()), "");
  EXPECT_EQ(S(odd.GetExternalIdSuffix()), "");
  EXPECT_EQ(S(odd.GetDisplayName()), "#####") << "no string table: the missing-text mark";
  EXPECT_EQ(odd.GetCount(), 0);
}

// Every failure: one line naming the file and what is wrong with it, the
// first time only; an empty inventory (also after an earlier load), false.
TEST_F(Boosts, EachFailureLogsItsLineOnceAndLeavesNoBoosts) {
  struct SCase {
    const char* what;
    std::string json;  // "<none>": no file
    std::string line;
  };
  const std::vector<SCase> cases = {
      {"no file", "<none>", ReadFailure("cannot be opened")},
      {"malformed", "{\"boosts\": [",
       ReadFailure("does not parse: Line 1, Column 13: Syntax error: value, object or array expected.")},
      {"too deep", std::string(200, '[') + std::string(200, ']'),
       ReadFailure("does not parse: Exceeded stackLimit in readValue().")},
      {"larger than the cap", "{\"boosts\": []}" + std::string(JsonUtil::kMaxFileBytes, ' '),
       ReadFailure("holds 1048590 bytes, more than the 1048576 a file may")},
      {"no boosts member", "{\"boost\": []}", ParseFailure("it has no member \"boosts\"")},
      {"boosts no array", "{\"boosts\": {\"ID\": \"x\"}}", ParseFailure("its \"boosts\" is an object, not an array")},
      {"root no object", "[1, 2]", ParseFailure("its root is an array, not an object")},
  };
  for (const SCase& c : cases) {
    ASSERT_TRUE(Load("{\"boosts\": [" + Boost("b.one", "currency.one") + "]}"));
    ASSERT_EQ(Ids().size(), 1u);
    CV52::TDbgCapture log;
    if (c.json == "<none>") {
      std::remove("assets/gameplayboosts.json");
      CV52::TFile::ScanForResources();
      EXPECT_FALSE(mManager->LoadBoosts()) << c.what;
    } else {
      EXPECT_FALSE(Load(c.json)) << c.what;
    }
    EXPECT_TRUE(Ids().empty()) << c.what;
    EXPECT_FALSE(mManager->LoadBoosts()) << c.what << ", again";
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.what;
  }
}

// Definitions that load but are wrong: an element that is no object, a
// member that is no string, prerequisites that lead round to themselves.
// Each is one line naming the file and the entry, once; the boosts load as
// the definitions say (the cycle's too), and a boost whose prerequisite is
// a boost with none, or no boost at all, is no cycle.
TEST_F(Boosts, WrongTypesAndCyclicPrerequisitesAreNamedOnce) {
  const auto withPrerequisite = [](const std::string& id, const std::string& prerequisite) {
    return "{\"ID\": \"" + id + "\", \"prerequisiteBoostID\": \"" + prerequisite + "\"}";
  };
  const std::string json =
      "{\"boosts\": [12, \"text\", {\"ID\": \"b.odd\", \"iconPath\": 7, \"metricsCategory\": null, "
      "\"iTunesIDPostFix\": [1]}, " +
      withPrerequisite("c.one", "c.two") + ", " + withPrerequisite("c.two", "c.three") + ", " +
      withPrerequisite("c.three", "c.one") + ", " + withPrerequisite("d.self", "d.self") + ", " +
      withPrerequisite("e.chain", "c.one") + ", " + withPrerequisite("f.plain", "b.odd") + ", " +
      withPrerequisite("g.gone", "no.such") + "]}";
  const std::string at = "TGameplayBoostManager: gameplayboosts.json: ";
  const std::vector<std::string> expected = {
      at + "boosts[0] is a number, not an object; skipped",
      at + "boosts[1] is a string, not an object; skipped",
      at + "boosts[2] \"iconPath\" is a number, not a string; read as empty",
      at + "boosts[2] \"metricsCategory\" is null, not a string; read as empty",
      at + "boosts[2] \"iTunesIDPostFix\" is an array, not a string; read as empty",
      at + "the prerequisites form a cycle, c.one -> c.two -> c.three -> c.one; no boost of it can be reached first",
      at + "the prerequisites form a cycle, d.self -> d.self; no boost of it can be reached first",
  };
  {
    CV52::TDbgCapture log;
    ASSERT_TRUE(Load(json));
    EXPECT_EQ(log.Lines(), expected);
  }
  EXPECT_EQ(Ids(), (std::vector<std::string>{"b.odd", "c.one", "c.three", "c.two", "d.self", "e.chain", "f.plain",
                                             "g.gone"}));
  CV52::TDbgCapture again;
  ASSERT_TRUE(Load(json));
  EXPECT_TRUE(again.Lines().empty()) << again.Lines().front();
}

// Counts: a stored negative count loads as 0, no change goes below 0, and
// every change is on disk at once, without a deactivation.
TEST_F(Boosts, CountsStayAtOrAboveZeroAndReachTheDiskAtOnce) {
  mSettings->SetGameplayBoostCount("b.neg", -4);
  mSettings->SetGameplayBoostCount("b.one", 3);
  ASSERT_TRUE(Load("{\"boosts\": [" + Boost("b.one", "currency.one") + ", " + Boost("b.neg", "currency.neg") + "]}"));
  EXPECT_EQ(mManager->GetBoostCount("b.neg"), 0);
  EXPECT_EQ(mManager->GetBoostCount("b.one"), 3);

  mManager->IncrementBoostCount("b.one", -5);
  EXPECT_EQ(mManager->GetBoostCount("b.one"), 0);
  EXPECT_EQ(OnDisk("b.one_count"), 0);
  mManager->DecrementBoostCount("b.one", 1);
  EXPECT_EQ(mManager->GetBoostCount("b.one"), 0);
  mManager->IncrementBoostCount("b.one", 4);
  mManager->DecrementBoostCount("b.one", 1);
  EXPECT_EQ(mManager->GetBoostCount("b.one"), 3);
  // Spent, then the process ends without a deactivation: the store on disk
  // has the count.
  EXPECT_EQ(OnDisk("b.one_count"), 3);
  EXPECT_EQ(OnDisk("b.neg_count"), -4) << "a count not changed is not written";

  mManager->SaveState();
  EXPECT_EQ(OnDisk("b.neg_count"), 0);
  Reload();
  mManager = TGameplayBoostManager::Create();
  ASSERT_TRUE(mManager->LoadBoosts());
  EXPECT_EQ(mManager->GetBoostCount("b.one"), 3);
}

// The part of the external identifier from its first "currency" on names
// the boost, whatever comes before it; an identifier that names none is
// answered 0 and changes nothing.
TEST_F(Boosts, ExternalIdentifiersMatchFromTheirFirstCurrency) {
  ASSERT_TRUE(Load("{\"boosts\": [" + Boost("b.two", "currency.shared") + ", " + Boost("a.one", "currency.shared") +
                   ", " + Boost("c.three", "currency.three.currency") + "]}"));
  struct SCase {
    const char* external;
    const char* id;  // "": none
  };
  const SCase cases[] = {
      {"currency.shared", "a.one"},
      {"com.example.game.currency.shared", "a.one"},
      {"xcurrency.three.currency", "c.three"},
      {"currency.three", ""},
      {"shared", ""},
      {"com.example.currency.shared.extra", ""},
      {"", ""},
  };
  for (const SCase& c : cases) {
    const TGameplayBoost* boost = mManager->GetBoostFromITunesID(c.external);
    EXPECT_EQ(boost ? S(boost->GetID()) : std::string(), c.id) << c.external;
  }

  CV52::TDbgCapture log;
  mManager->IncrementBoostCount("no.such", 2);
  mManager->DecrementBoostCount("no.such", 2);
  mManager->AwardFreeBoost("com.example.currency.none");
  EXPECT_EQ(mManager->GetBoostCount("no.such"), 0);
  EXPECT_EQ(OnDisk("no.such_count"), -99);
  EXPECT_FALSE(mSettings->GetFreeBoostReceived());
  EXPECT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Count("nothing"), 3u);
}

TEST_F(Boosts, JsonStringsAndEncipheredFiles) {
  Json::Value value;
  ASSERT_TRUE(JsonUtil::GetJsonFromString("// a comment\n{\"a\": \"x\", \"b\": 2}", value));
  EXPECT_EQ(S(JsonUtil::GetString(value, "a", "d")), "x");
  EXPECT_EQ(S(JsonUtil::GetString(value, "b", "d")), "d");
  EXPECT_EQ(S(JsonUtil::GetString(value, "c", nullptr)), "");
  EXPECT_EQ(S(JsonUtil::GetString(Json::Value("a"), "a", "d")), "d");

  // The enciphered form: armoured text under a key of the caller's.
  const char* key = "Qm9vc3RLZXk=";
  const std::string plain = "{\"boosts\": [" + Boost("b.one", "currency.one") + "]}";
  CV52::TEncrypt cipher{str(key)};
  const unsigned size = cipher.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), nullptr, 0, true);
  ASSERT_GT(size, 0u);
  std::string armoured(size, '\0');
  ASSERT_EQ(cipher.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), armoured.data(), size, true), 0u);
  armoured.resize(static_cast<size_t>(cipher.GetLastSize()));
  while (!armoured.empty() && armoured.back() == '\0') armoured.pop_back();
  Put("assets/secret.json", armoured);
  CV52::TFile::ScanForResources();
  Json::Value read;
  ASSERT_TRUE(JsonUtil::LoadJsonFile(read, "secret.json", key));
  EXPECT_EQ(S(JsonUtil::GetString(read["boosts"][0], "ID", "")), "b.one");
  EXPECT_FALSE(JsonUtil::LoadJsonFile(read, "secret.json", "")) << "the armoured text is no JSON";
}
