// The score server's client against a server on 127.0.0.1
// (tests/support/http_server.h), on a manual clock: the fields of each
// request, the submissions deciphered with the test's own codec, every kind
// of answer and every way a request fails.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/hiscores_fixture.h"
#include "core/hiscores/jxhiscores.h"
#include "core/net/pump.h"
#include "host/httptransport.h"
#include "host/timesource.h"
#include "support/http_server.h"
#include "support/str_text.h"

using namespace CV52;
using namespace hiscores_test;

namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

using jxtest::S;

// name=value per attribute, in order.
TFields Attributes(const TiXmlElement* e) {
  // A null element yields an empty list, so a missing root shows up as a failed comparison and not
  // as a crash. The list keeps document order, so comparing it also checks the order of the
  // attributes.
  TFields out;
  for (const TiXmlAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next())
    out.emplace_back(a->Name(), a->Value());
  return out;
}

// Two categories, so the valid indexes are 0 ("t1", "Daily") and 1 ("t2", "All time"). A request
// for category 1 sends "t2", the table's handle, and not its name.
const char* const kCategories =
    "<hiscore><tables><table table=\"t1\" name=\"Daily\"/><table table=\"t2\" name=\"All time\"/></tables></hiscore>";

// Runs a real local server beside the client under test. A test sets the next reply with Answer,
// starts a request through TJxHiscores, pumps it to its end with Settle, then looks at what
// arrived with Last or Document.
class HiscoresServerThreaded : public HiscoresFixture {
 protected:
  void SetUp() override {
    HiscoresFixture::SetUp();
    // Time stands still until a test advances it, so the stall case decides by itself when its 15
    // seconds have passed.
    mClock = std::make_unique<TManualTimeScope>(1000);
    mServer = std::make_unique<TTestHttpServer>(mRoutes);
    ASSERT_TRUE(mServer->Ok());
    // The reply a test gets if it sets none: a well-formed root with nothing in it.
    Answer("<hiscore/>");
    // The address comes from the running server, so the file can be written only after it is up,
    // and must be there before a test calls Make.
    Put("hiscoreserver.txt", mServer->Url("/go/hiscore") + "\n");
  }
  void TearDown() override {
    // The order matters. Answers still held are released first, the transport is then pumped until
    // no request runs, and only then does the server go. The clock outlives both, and the base
    // fixture is torn down last.
    mServer->Release();
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    mServer.reset();
    mClock.reset();
    HiscoresFixture::TearDown();
  }

  // Replaces the reply for every later request to this path, so a test calls it again before each
  // request that needs another answer.
  void Answer(const std::string& body, int status = 200) {
    mRoutes.On("POST", "/go/hiscore", THttpReply::Text(body, status));
  }
  void Answer(THttpReply reply) { mRoutes.On("POST", "/go/hiscore", std::move(reply)); }

  // Polls until the request is no longer pending.
  int32_t Settle(TJxHiscores& h, str* message = nullptr, bool* accepted = nullptr) {
    // 1 means pending, 0 done and 2 failed. Starting at 1 means that a wait that runs out also
    // returns 1, which matches neither outcome the tests expect. Each turn of the pump makes one
    // poll, and message and accepted hold what the last poll wrote.
    int32_t status = 1;
    EXPECT_TRUE(PumpUntil([&] { return (status = h.GetServerRequestStatus(message, accepted)) != 1; }));
    return status;
  }

  // Returns a copy of the newest request, or an empty capture if none arrived, because back() on
  // an empty vector is undefined.
  THttpCapture Last() const {
    const auto all = mServer->Requests();
    return all.empty() ? THttpCapture() : all.back();
  }

  // The deciphered document of the last submission's field.
  std::string Document(const char* field) const { return mCodec.Unarmour(Last().Form(field)); }

  // Ann with two scores in "arcade" and two medals.
  std::unique_ptr<TJxHiscores> Player() {
    // The 70 is recorded first and stays above the 40, so row 0 is the best score and the one with
    // "lvl=2" as its data. The medals are one of each kind, because the two are written
    // differently in a submission.
    auto h = Make();
    h->RecordScore(70, false, "lvl=2");
    h->RecordScore(40, false, "");
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    h->KeepMedal("Ace", TJxHiscores::kMedalPerMode, "");
    return h;
  }

  std::unique_ptr<TManualTimeScope> mClock;
  // Answer changes the routes while the server is running, so both work on the same object. It is
  // declared before mServer so that it is destroyed after it.
  TRoutes mRoutes;
  std::unique_ptr<TTestHttpServer> mServer;
};

}  // namespace

// ---------------------------------------------------------------------------
// Requests

TEST_F(HiscoresServerThreaded, EachRequestSendsItsFieldsInOrder) {
  auto h = Player();
  // The language is changed from its start value so that the "lang" field can be seen to follow
  // the property.
  h->SetProperty(TJxHiscores::kLanguage, "de");
  Answer(kCategories);
  h->RequestCategoryInformation();
  ASSERT_EQ(Settle(*h), 0);
  THttpCapture r = Last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.Path(), "/go/hiscore");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  // The fields are compared as a list, so a changed order fails too. "ver" here is "1.0" in each
  // request, while the "ver" inside a score document is the game's own "1.4".
  EXPECT_EQ(r.FormFields(), (TFields{{"lang", "de"}, {"ver", "1.0"}, {"action", "tables"}, {"game", "Bakery"}}));

  Answer("<hiscore><scores/></hiscore>");
  // A negative index names no category, so the request goes out without "table". It still carries
  // the game mode as "type".
  h->RequestScores(-1);
  ASSERT_EQ(Settle(*h), 0);
  EXPECT_EQ(Last().FormFields(), (TFields{{"lang", "de"},
                                          {"ver", "1.0"},
                                          {"action", "get"},
                                          {"game", "Bakery"},
                                          {"type", "arcade"},
                                          {"numScores", "500"}}));
  h->RequestScores(2);  // no such category: no "table" either
  ASSERT_EQ(Settle(*h), 0);
  EXPECT_FALSE(Last().HasForm("table"));

  Answer("<hiscore><score/></hiscore>");
  // This also sets the user name that the next score request sends. A name with a space in it is
  // accepted.
  ASSERT_TRUE(h->SubmitData("ann online", "pw", false, TJxHiscores::kSubmitAll));
  ASSERT_EQ(Settle(*h), 0);
  r = Last();
  // The fifth field is enciphered, so only its name is compared here. The size is asserted first
  // because the range up to begin() + 4 needs at least four entries.
  TFields fields = r.FormFields();
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(TFields(fields.begin(), fields.begin() + 4),
            (TFields{{"lang", "de"}, {"ver", "1.0"}, {"game", "Bakery"}, {"action", "submit"}}));
  EXPECT_EQ(fields[4].first, "score");

  Answer("<hiscore><scores/></hiscore>");
  // The categories from the first answer are still held after the requests in between, so index 1
  // becomes "t2". "username" appears now because a submission with a password came before.
  h->RequestScores(1);
  ASSERT_EQ(Settle(*h), 0);
  EXPECT_EQ(Last().FormFields(), (TFields{{"lang", "de"},
                                          {"ver", "1.0"},
                                          {"action", "get"},
                                          {"game", "Bakery"},
                                          {"type", "arcade"},
                                          {"table", "t2"},
                                          {"numScores", "500"},
                                          {"username", "ann online"}}));

  Answer("<hiscore><medals/></hiscore>");
  // With only the medals asked for, the action and the name of the last field both become
  // "medals", although the table holds scores as well.
  ASSERT_TRUE(h->SubmitData("ann online", "pw", false, TJxHiscores::kSubmitMedals));
  ASSERT_EQ(Settle(*h), 0);
  r = Last();
  fields = r.FormFields();
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(TFields(fields.begin(), fields.begin() + 4),
            (TFields{{"lang", "de"}, {"ver", "1.0"}, {"game", "Bakery"}, {"action", "medals"}}));
  EXPECT_EQ(fields[4].first, "medals");
  // One request for the tables, three for scores and two submissions. None was sent twice and none
  // was left out.
  EXPECT_EQ(mServer->RequestCount(), 6u);
}

// The score document deciphered with the test's key, attribute by
// attribute; the profile's medals inside it only when it is not anonymous.
TEST_F(HiscoresServerThreaded, ASubmissionCarriesTheBestScoreAndTheMedals) {
  auto h = Player();
  // The GUID is made when the score is recorded, so the expected value has to be read from the
  // row. This is a copy, so the later calls cannot change it.
  const TJxHiscoreRow best = h->GetData().mLocalTables[str("arcade")]->mRows[0];
  Answer("<hiscore><score/></hiscore>");
  // The password holds an ampersand and a quote. It comes back whole from the parser only if the
  // document escapes both.
  ASSERT_TRUE(h->SubmitData("ann_online", "pw&\"x", true, TJxHiscores::kSubmitAll));
  ASSERT_EQ(Settle(*h), 0);
  std::string text = Document("score");
  // rfind with position 0 matches only at the very start, so the declaration must be the first
  // thing in the deciphered text.
  ASSERT_EQ(text.rfind("<?xml version=\"1.0\"?>\n", 0), 0u) << text;
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  ASSERT_FALSE(doc.Error()) << text;
  const TiXmlElement* score = doc.RootElement();
  ASSERT_STREQ(score->Value(), "score");
  // Of the scores 70 and 40 only the 70 is sent, with its own data and version.
  EXPECT_EQ(Attributes(score), (TFields{{"guid", S(best.mGuid)},
                                        {"name", "ann_online"},
                                        {"password", "pw&\"x"},
                                        {"type", "arcade"},
                                        {"game", "Bakery"},
                                        {"score", "70"},
                                        {"data", "lvl=2"},
                                        {"ver", "1.4"}}));
  std::vector<TFields> medals;
  // Inside a score document a per-mode medal has no "type" of its own, since the enclosing score
  // already names the mode. A medals document has to add it.
  for (const TiXmlElement* m = score->FirstChildElement(); m; m = m->NextSiblingElement()) {
    EXPECT_STREQ(m->Value(), "medal");
    medals.push_back(Attributes(m));
  }
  EXPECT_EQ(medals, (std::vector<TFields>{{{"name", "Fast"}, {"per", "game"}}, {{"name", "Ace"}, {"per", "type"}}}));
  str name, password;
  // The third argument of SubmitData was true, so the name and password are kept for the current
  // profile, in their unescaped form.
  ASSERT_TRUE(h->GetRememberedUserInfo(&name, &password));
  EXPECT_EQ(name, "ann_online");
  EXPECT_EQ(password, "pw&\"x");

  // An empty password: anonymous, no password, no medals, and the next
  // table request carries no user name; the remembered entry goes.
  ASSERT_TRUE(h->SubmitData("ann_online", "", false, TJxHiscores::kSubmitAll));
  ASSERT_EQ(Settle(*h), 0);
  text = Document("score");
  TiXmlDocument anonymous;
  anonymous.Parse(text.c_str());
  ASSERT_FALSE(anonymous.Error()) << text;
  // The same row goes out again with the same GUID, although the first answer has already marked
  // it as submitted. Only the password attribute is gone.
  EXPECT_EQ(Attributes(anonymous.RootElement()), (TFields{{"guid", S(best.mGuid)},
                                                    {"name", "ann_online"},
                                                    {"type", "arcade"},
                                                    {"game", "Bakery"},
                                                    {"score", "70"},
                                                    {"data", "lvl=2"},
                                                    {"ver", "1.4"}}));
  // FirstChild sees nodes of every kind, so not even stray text may stand where the medals were.
  EXPECT_EQ(anonymous.RootElement()->FirstChild(), nullptr);
  EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
  EXPECT_EQ(h->GetData().mServerUserName, "");
}

// Medals can go out without a score, and then each per-mode medal must name its mode itself. The
// second medal's name holds a quote, a tag end and the start of a new element, which would add an
// element of its own if it were written unescaped.
TEST_F(HiscoresServerThreaded, MedalsSentAloneCarryTheirModeAndCannotBreakTheDocument) {
  auto h = Make();
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
  h->KeepMedal("A\"/><evil x=\"", TJxHiscores::kMedalPerMode, "");
  Answer("<hiscore><medals/></hiscore>");
  // No score in the table: every bit set sends the medals alone.
  ASSERT_TRUE(h->SubmitData("ann_online", "pw", false, TJxHiscores::kSubmitAll));
  ASSERT_EQ(Settle(*h), 0);
  // The mode asked for was kSubmitAll, but with an empty table the request turns into a medal
  // submission.
  EXPECT_EQ(Last().Form("action"), "medals");
  const std::string text = Document("medals");
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  ASSERT_FALSE(doc.Error()) << text;
  const TiXmlElement* root = doc.RootElement();
  ASSERT_STREQ(root->Value(), "medals");
  EXPECT_EQ(Attributes(root), (TFields{{"name", "ann_online"}, {"password", "pw"}, {"game", "Bakery"}}));
  std::vector<TFields> medals;
  for (const TiXmlElement* m = root->FirstChildElement(); m; m = m->NextSiblingElement())
    medals.push_back(Attributes(m));
  // The awkward name comes back as one attribute value, and there are exactly two children. Only
  // the per-mode medal has "type".
  EXPECT_EQ(medals, (std::vector<TFields>{{{"name", "Fast"}, {"per", "game"}},
                                          {{"name", "A\"/><evil x=\""}, {"per", "type"}, {"type", "arcade"}}}));
  // Items that are not elements are refused.
  EXPECT_FALSE(h->SubmitMedalsToServer("</medals><x>", "ann_online", "pw", false));
  EXPECT_FALSE(h->SubmitMedalsToServer(nullptr, "ann_online", "pw", false));
  // The count is still the 1 from the submission above, so both refusals happened before anything
  // was sent.
  EXPECT_EQ(mServer->RequestCount(), 1u);
}

// Covers a profile with nothing to send, a profile without medals, a mode with no bit set and a
// name outside the accepted characters. Each must be refused by the return value alone.
TEST_F(HiscoresServerThreaded, WhatCannotBeSubmittedStartsNoRequest) {
  auto h = Make();
  EXPECT_FALSE(h->SubmitData("ann_online", "pw", true, TJxHiscores::kSubmitAll));
  EXPECT_FALSE(h->SubmitData("ann_online", "pw", true, TJxHiscores::kSubmitMedals));
  // From here there is a score to send, so the next refusals can only come from the mode and the
  // name.
  h->RecordScore(10, false, "");
  EXPECT_FALSE(h->SubmitData("ann_online", "pw", true, 0));
  {
    TDbgCapture log;
    // The two escaped bytes are one accented letter in UTF-8. The refused name is logged as it was
    // given.
    EXPECT_FALSE(h->SubmitData("Zo\xC3\xAB", "pw", true, TJxHiscores::kSubmitAll));
    EXPECT_EQ(log.Count("ERROR -------- ERROR -------- Invalid User name Zo\xC3\xAB"), 1u);
  }
  // Every call above asked for the entry to be remembered, but a refused submission stores
  // nothing.
  EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
  // Lets any work already queued run first. Otherwise the count of 0 could be read before a
  // wrongly started request had a chance to arrive.
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(mServer->RequestCount(), 0u);
  // No request was ever made: failed, with the default text.
  str message;
  EXPECT_EQ(h->GetServerRequestStatus(&message, nullptr), 2);
  EXPECT_EQ(message, TJxHiscores::kDefaultFailureText);
}

// ---------------------------------------------------------------------------
// Answers

TEST_F(HiscoresServerThreaded, CategoryAndScoreAnswersFillTheirTables) {
  auto h = Player();
  Answer(kCategories);
  h->RequestCategoryInformation();
  ASSERT_EQ(Settle(*h), 0);
  ASSERT_EQ(h->GetCategoryCount(), 2);
  str name;
  ASSERT_TRUE(h->GetCategoryName(1, &name));
  EXPECT_EQ(name, "All time");
  // With two categories 2 is one past the end. A null destination is refused as well, even for a
  // valid index.
  EXPECT_FALSE(h->GetCategoryName(2, &name));
  EXPECT_FALSE(h->GetCategoryName(-1, &name));
  EXPECT_FALSE(h->GetCategoryName(0, nullptr));

  // An empty "tables" element is a valid answer that clears the list. An answer without the
  // element at all is a failure, as the error cases show.
  Answer("<hiscore><tables/></hiscore>");
  h->RequestCategoryInformation();
  EXPECT_EQ(Settle(*h), 0);
  EXPECT_EQ(h->GetCategoryCount(), 0);

  Answer(
      "<hiscore><scores>"
      "<score name=\"zed\" data=\"d1\" ver=\"1.0\" guid=\"g1\" anonymous=\"true\" score=\"900\" rank=\"1\"/>"
      "<score name=\"ann_online\" data=\"d2\" ver=\"1.4\" guid=\"g2\" anonymous=\"false\" score=\"70\" rank=\"2\" "
      "account=\"true\"/>"
      "<score name=\"x\"/>"
      "</scores></hiscore>");
  h->RequestScores(-1);
  ASSERT_EQ(Settle(*h), 0);
  // False selects the server's table. The third row has only a name and is still counted.
  ASSERT_EQ(h->GetScoreCount(false), 3);
  int32_t rank = -1, score = -1;
  bool anonymous = false;
  str data;
  ASSERT_TRUE(h->GetScore(false, 0, &rank, &name, &anonymous, &score, &data));
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(score, 900);
  EXPECT_EQ(name, "zed");
  EXPECT_TRUE(anonymous);
  EXPECT_EQ(data, "d1");
  // The variables still hold 1, 900 and true from row 0, so the zeros and the false below show
  // that missing attributes are written as defaults and not skipped.
  ASSERT_TRUE(h->GetScore(false, 2, &rank, &name, &anonymous, &score, &data));
  EXPECT_EQ(rank, 0);
  EXPECT_EQ(score, 0);
  EXPECT_FALSE(anonymous);
  EXPECT_EQ(h->GetData().mServerTable.mRows[1].mGuid, "g2");
  EXPECT_EQ(h->GetData().mServerTable.mRows[1].mVersion, "1.4");
  // An index from 0, not a rank: the row with account="true" is the second one.
  EXPECT_EQ(h->GetData().mAccountRow, 1);
  // The server score is taken from the account row, so it is 70 at rank 2 and not the 900 at the
  // top.
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kServerScore, &score, &rank, &data));
  EXPECT_EQ(score, 70);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(data, "d2");
}

// Each error answer: the status, the text shown and what is logged.
TEST_F(HiscoresServerThreaded, ErrorAnswersGiveTheServersTextOrTheDefault) {
  // A protocol error is always logged but is shown to the player only in verbose mode, while a
  // user message is shown either way. A null in the last column means that the log is not checked
  // for that case.
  const struct {
    const char* what;
    const char* body;
    bool verbose;
    const char* message;
    const char* logged;
  } cases[] = {
      {"message", "<hiscore><message>Name taken</message></hiscore>", false, "Name taken",
       "HiScore User Message: Name taken"},
      {"protocol error", "<hiscore><protocolError>bad field</protocolError></hiscore>", false,
       TJxHiscores::kDefaultFailureText, "HiScore Protocol Error: bad field"},
      {"protocol error, verbose", "<hiscore><protocolError>bad field</protocolError></hiscore>", true, "bad field",
       "HiScore Protocol Error: bad field"},
      {"empty protocol error, verbose", "<hiscore><protocolError/></hiscore>", true, TJxHiscores::kDefaultFailureText,
       "HiScore Protocol Error: "},
      {"another root", "<scores/>", false, TJxHiscores::kDefaultFailureText, "HiScore XML parsing error!"},
      {"no tables", "<hiscore/>", false, TJxHiscores::kDefaultFailureText, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in both directions, because the setting outlives the case that made it.
    TConfig::Set(TJxHiscores::kVerboseKey, c.verbose ? "1" : "0");
    auto h = Make(false);
    Answer(c.body);
    // The capture starts after construction, so the counts cover just the request and its answer.
    TDbgCapture log;
    h->RequestCategoryInformation();
    str message;
    EXPECT_EQ(Settle(*h, &message), 2);
    EXPECT_EQ(message, c.message);
    if (c.logged) {
      EXPECT_EQ(log.Count(c.logged), 1u);
    }
  }
}

// A score request that fails without a server message gets a more exact text where the cause is
// known: no categories received yet, or a protocol error about the missing "type". A message from
// the server comes before these.
TEST_F(HiscoresServerThreaded, ScoreRequestsExplainAFailureThatHasNoMessage) {
  const struct {
    const char* what;
    const char* body;
    bool withCategories;
    const char* message;
  } cases[] = {
      {"before the categories", "<hiscore/>", false,
       "Score request failed because no category information has been received yet"},
      {"after the categories", "<hiscore/>", true, TJxHiscores::kDefaultFailureText},
      {"the server's own message", "<hiscore><message>Closed</message></hiscore>", false, "Closed"},
      {"no game mode", "<hiscore><protocolError>Missing required parameter: type</protocolError></hiscore>", true,
       "Score request failed because game mode is not valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = Make(false);
    // The first two cases send the same answer, so this step alone makes the difference between
    // their texts.
    if (c.withCategories) {
      Answer(kCategories);
      h->RequestCategoryInformation();
      ASSERT_EQ(Settle(*h), 0);
    }
    Answer(c.body);
    // The request is sent even when no categories are known, as the "Closed" case shows by getting
    // its text from the server.
    h->RequestScores(0);
    str message;
    EXPECT_EQ(Settle(*h, &message), 2);
    EXPECT_EQ(message, c.message);
  }
}

// A score answer marks the profile's rows as submitted and saves, with or
// without its "score"; a medal answer marks the medals sent.
TEST_F(HiscoresServerThreaded, SubmissionAnswersMarkWhatWasSent) {
  // "accepted" tells only whether the answer held a "score" element. The two marks depend on what
  // was sent, so "<hiscore/>" still marks rows and medals while accepted is false.
  const struct {
    const char* what;
    int mode;
    const char* body;
    bool accepted;
    bool rowsMarked;
    bool medalsMarked;
  } cases[] = {
      {"score with its rank", TJxHiscores::kSubmitAll, "<hiscore><score rank=\"3\"/></hiscore>", true, true, true},
      {"score without one", TJxHiscores::kSubmitAll, "<hiscore/>", false, true, true},
      {"score only", TJxHiscores::kSubmitScore, "<hiscore><score/></hiscore>", true, true, false},
      {"medals", TJxHiscores::kSubmitMedals, "<hiscore><medals/></hiscore>", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Player saves its scores, so a store left by the case before would add its rows to this one.
    std::remove(StorePath().c_str());
    auto h = Player();
    // Bob's row shows that only the submitting profile is marked. The profile must be ann again
    // before SubmitData, which works on the current one.
    h->SetProperty(TJxHiscores::kProfileName, "bob");
    h->RecordScore(50, false, "");
    h->SetProperty(TJxHiscores::kProfileName, "ann");
    Answer(c.body);
    ASSERT_TRUE(h->SubmitData("ann_online", "pw", false, c.mode));
    // Starts as the opposite of what is expected, so the check fails if the poll never writes it.
    bool accepted = !c.accepted;
    ASSERT_EQ(Settle(*h, nullptr, &accepted), 0);
    EXPECT_EQ(accepted, c.accepted);
    // What was marked is in the store too.
    h.reset();
    auto again = Make(false);
    // The stored rows are 70 ann, 50 bob and 40 ann. After a score answer both of ann's are
    // marked, although only the 70 was sent, and bob's is not.
    for (const TJxHiscoreRow& r : again->GetData().mLocalTables.at(str("arcade"))->mRows)
      EXPECT_EQ(r.mSubmitted, c.rowsMarked && r.mName == "ann") << S(r.mName) << " " << r.mScore;
    for (const TJxMedal& m : again->GetData().mMedals.at(str("ann"))->mMedals)
      EXPECT_EQ(m.mSubmitted, c.medalsMarked) << S(m.mName);
  }
}

TEST_F(HiscoresServerThreaded, InvalidCredentialsForgetTheRememberedEntry) {
  auto h = Player();
  Answer("<hiscore><protocolError>hiscore.error.invalidUsernameOrPassword</protocolError></hiscore>");
  ASSERT_TRUE(h->SubmitData("ann_online", "wrong", true, TJxHiscores::kSubmitAll));
  // The entry is stored as soon as the submission starts, before any poll has seen the answer.
  // Null pointers just ask whether there is one.
  EXPECT_TRUE(h->GetRememberedUserInfo(nullptr, nullptr));
  str message;
  EXPECT_EQ(Settle(*h, &message), 2);
  EXPECT_EQ(message, TJxHiscores::kDefaultFailureText);
  EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
  // The rejected score keeps its unsubmitted state, so it still counts as one to send.
  EXPECT_FALSE(h->GetData().mLocalTables.at(str("arcade"))->mRows[0].mSubmitted);
}

// Only a 2xx answer completes a request; everything else fails with the
// default text, or with "hiscoredefaulterror" from "settings.xml".
TEST_F(HiscoresServerThreaded, FailuresGiveTheDefaultText) {
  // kAnswer replies in full, kStall stops partway, kRefused uses a port where nobody listens and
  // kClosed takes the request but sends no reply.
  enum EWay { kAnswer, kStall, kRefused, kClosed };
  const struct {
    const char* what;
    EWay way;
    int status;
    const char* body;
  } cases[] = {
      {"500 with an XML message", kAnswer, 500, "<hiscore><message>Overloaded</message></hiscore>"},
      {"404", kAnswer, 404, kCategories},
      {"not XML", kAnswer, 200, "<html>oops"},
      {"held past the stall", kStall, 200, kCategories},
      {"closed without an answer", kClosed, 200, ""},
      {"refused", kRefused, 200, ""},
  };
  // The pass without a configured text has to come first, because settings.xml stays in place once
  // it is written.
  for (const char* configured : {"", "Try later"}) {
    if (*configured) {
      Put("assets/settings.xml", std::string("<settings><hiscoredefaulterror>") + configured +
                                     "</hiscoredefaulterror></settings>");
      TFile::ScanForResources();
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " / " + configured);
      // The address is written anew for each case, and before Make, because the refused case
      // points it away from the server.
      if (c.way == kRefused)
        Put("hiscoreserver.txt", "http://127.0.0.1:" + std::to_string(jxTestClosedPort()) + "/go/hiscore\n");
      else
        Put("hiscoreserver.txt", mServer->Url("/go/hiscore") + "\n");
      THttpReply reply = THttpReply::Text(c.body, c.status);
      // The reply stops after 4 bytes, the number the wait below looks for.
      if (c.way == kStall) reply.holdAt = 4;
      if (c.way == kClosed) reply = THttpReply::NoAnswer();
      Answer(reply);
      auto h = Make(false);
      h->RequestCategoryInformation();
      if (c.way == kStall) {
        // The clock may move only once the 4 bytes are in, so that what fails is an answer that
        // has begun. Until the time is advanced the request must still be pending.
        ASSERT_TRUE(PumpUntil([&] { return h->GetData().mClient->GetBytesReceived() == 4; }));
        EXPECT_EQ(h->GetServerRequestStatus(nullptr, nullptr), 1);
        mClock->AdvanceMs(15000);
      }
      str message;
      EXPECT_EQ(Settle(*h, &message), 2);
      EXPECT_EQ(message, *configured ? configured : TJxHiscores::kDefaultFailureText);
      // The 404 and the stalled reply both carry a valid category list as their body, and neither
      // may be taken over.
      EXPECT_EQ(h->GetCategoryCount(), 0);
    }
  }
}

// Without "hiscoreserver.txt" the address has no host: nobody is asked.
TEST_F(HiscoresServerThreaded, AnUnconfiguredGameAsksNobody) {
  // SetUp wrote this file for every test. It must be gone before Player constructs the object.
  std::remove("hiscoreserver.txt");
  auto h = Player();
  EXPECT_EQ(h->GetData().mServerAddress, "/go/hiscore");
  // The call reports nothing itself. The failure is seen through the status, like that of a
  // request that did reach a server.
  h->RequestCategoryInformation();
  str message;
  EXPECT_EQ(Settle(*h, &message), 2);
  EXPECT_EQ(message, TJxHiscores::kDefaultFailureText);
  // No request can start: the submission says so, and has failed.
  EXPECT_FALSE(h->SubmitData("ann_online", "pw", false, TJxHiscores::kSubmitAll));
  EXPECT_EQ(Settle(*h, &message), 2);
  EXPECT_EQ(message, TJxHiscores::kDefaultFailureText);
  EXPECT_EQ(mServer->RequestCount(), 0u);
}

// The answer is handled once: a score recorded after it stays unsubmitted
// however often the windows poll, and each poll answers the same.
TEST_F(HiscoresServerThreaded, LaterPollsRepeatTheOutcomeWithoutHandlingTheAnswerAgain) {
  auto h = Player();
  Answer("<hiscore><score/></hiscore>");
  ASSERT_TRUE(h->SubmitData("ann_online", "pw", false, TJxHiscores::kSubmitAll));
  bool accepted = false;
  ASSERT_EQ(Settle(*h, nullptr, &accepted), 0);
  EXPECT_TRUE(accepted);
  // This row comes after the answer was handled. If a later poll handled it again, all of ann's
  // rows would be marked, this one too.
  h->RecordScore(99, false, "later");
  for (int poll = 0; poll < 3; ++poll) {
    // Cleared before each poll, so the true below must come from that poll.
    accepted = false;
    EXPECT_EQ(h->GetServerRequestStatus(nullptr, &accepted), 0);
    EXPECT_TRUE(accepted);
  }
  const TJxHiscoreTable& table = *h->GetData().mLocalTables.at(str("arcade"));
  // The 99 has moved above the submitted 70, so row 0 is the new score and row 1 the sent one.
  EXPECT_EQ(table.mRows[0].mScore, 99);
  EXPECT_FALSE(table.mRows[0].mSubmitted);
  EXPECT_TRUE(table.mRows[1].mSubmitted);
  int32_t score = 0;
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kBestUnsubmitted, &score, nullptr, nullptr));
  EXPECT_EQ(score, 99);
  // The same holds in the store, read here by a second object that does not write.
  EXPECT_FALSE(Make(false)->GetData().mLocalTables.at(str("arcade"))->mRows[0].mSubmitted);

  // A failure repeats its text the same way.
  Answer("<hiscore><message>Closed</message></hiscore>");
  // A new request replaces the finished one, so the status goes from 0 to 2.
  h->RequestCategoryInformation();
  str message;
  ASSERT_EQ(Settle(*h, &message), 2);
  for (int poll = 0; poll < 2; ++poll) {
    // Emptied each time, so the text must be given out again by every poll.
    message = str();
    EXPECT_EQ(h->GetServerRequestStatus(&message, nullptr), 2);
    EXPECT_EQ(message, "Closed");
  }
}

// The capture opens before the object is made, so its construction is covered as well. Verbose
// mode and four kinds of answer (credential error, message, unreadable text, success) take the
// code through its different log lines.
TEST_F(HiscoresServerThreaded, NeitherTheKeyNorAPasswordReachesTheLog) {
  TDbgCapture log;
  auto h = Player();
  TConfig::Set(TJxHiscores::kVerboseKey, "1");
  for (const char* body : {"<hiscore><protocolError>hiscore.error.invalidUsernameOrPassword</protocolError></hiscore>",
                           "<hiscore><message>Hello</message></hiscore>", "not xml", "<hiscore><score/></hiscore>"}) {
    Answer(body);
    ASSERT_TRUE(h->SubmitData("ann_online", "Pa55word", true, TJxHiscores::kSubmitAll));
    Settle(*h);
  }
  h.reset();
  std::string bad = jxTestReadFile(StorePath());
  // One flipped bit makes the store fail its check, so that the next construction also writes the
  // lines about a damaged file.
  bad[0] ^= 1;
  Put(StorePath(), bad);
  Make();
  // Without this an empty log would pass the loop below without testing anything.
  ASSERT_FALSE(log.Lines().empty());
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find(kKeyText), std::string::npos) << line;
    EXPECT_EQ(line.find("Pa55word"), std::string::npos) << line;
  }
}

// ---------------------------------------------------------------------------
// The profile's global score

TEST_F(HiscoresServerThreaded, GlobalScoreFindsTheAccountRowElseTheProfilesNameAndGuid) {
  auto h = Make(false);
  h->RecordScore(80, false, "");
  h->RecordScore(60, false, "");
  // A reference into the live table, so the GUIDs are copied out as text on the next line.
  const auto& local = h->GetData().mLocalTables.at(str("arcade"))->mRows;
  const std::string g80 = S(local[0].mGuid), g60 = S(local[1].mGuid);
  auto table = [](const std::string& rows) { return "<hiscore><scores>" + rows + "</scores></hiscore>"; };
  // The data is made from the rank, so rank 9 gives "r9" and the data returned shows which row was
  // picked.
  auto row = [](const char* name, const std::string& guid, int score, int rank, const char* extra = "") {
    return "<score name=\"" + std::string(name) + "\" guid=\"" + guid + "\" score=\"" + std::to_string(score) +
           "\" rank=\"" + std::to_string(rank) + "\" data=\"r" + std::to_string(rank) + "\" " + extra + "/>";
  };
  int32_t score = 0, rank = 0;
  str data;
  EXPECT_FALSE(h->GetUserGlobalScore(&score, &rank, &data));  // no server table

  // The account row, whatever its name.
  ASSERT_TRUE(h->ParseScoreData(str(table(row("zed", "x", 99, 1) + row("other", "y", 5, 9, "account=\"true\"")).c_str())));
  // Neither the name "other" nor the GUID "y" belongs to the profile. The account mark alone
  // decides, even against a higher score above it.
  ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, &data));
  EXPECT_EQ(score, 5);
  EXPECT_EQ(rank, 9);
  EXPECT_EQ(data, "r9");

  // Without one: the profile's name (ann), its GUID among the local rows.
  const std::string rows = row("zed", g80, 99, 1) + row("ann", "nope", 80, 2) + row("ann", g60, 60, 3) +
                           row("ann_online", g80, 80, 4) + row("pat", g80, 80, 5);
  ASSERT_TRUE(h->ParseScoreData(str(table(rows).c_str())));
  // Rank 1 has a known GUID but the wrong name, and rank 2 the right name but an unknown GUID.
  // Rank 3 is the first row where both fit.
  ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, &data));
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(score, 60);
  // The last submission's name comes before it, the remembered name first.
  h->GetData().mServerUserName = "ann_online";
  ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, nullptr));
  EXPECT_EQ(rank, 4);
  // The entry is keyed by the profile, ann, and remembers the name pat. mServerUserName is still
  // "ann_online", so rank 5 instead of 4 shows which name is tried first.
  h->GetData().mUsers[str("ann")] =
      std::make_unique<TJxHiscoreUserInfo>(TJxHiscoreUserInfo{str("ann"), str("pat"), str("pw")});
  ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, nullptr));
  EXPECT_EQ(rank, 5);
  // The scan stops at the first local row below the server's score.
  ASSERT_TRUE(h->ParseScoreData(str(table(row("pat", g60, 70, 1)).c_str())));
  // The local rows are 80 and 60 and the server's score is 70. The 80 has another GUID, and the 60
  // is already below 70, so its matching GUID is never compared.
  EXPECT_FALSE(h->GetUserGlobalScore(&score, &rank, nullptr));
  // No current local table: nothing to match.
  h->SetProperty(TJxHiscores::kTableName, "puzzle");
  ASSERT_TRUE(h->ParseScoreData(str(table(row("pat", g80, 80, 1)).c_str())));
  EXPECT_FALSE(h->GetUserGlobalScore(&score, &rank, nullptr));
}
