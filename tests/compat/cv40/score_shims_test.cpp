// The older interface's score calls: the medal text read into KeepMedal
// calls, the logged score, and the submission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/hiscores/jxhiscores.h"
#include "support/hiscores_fixture.h"
#include "support/str_text.h"

using namespace CV52;
using namespace hiscores_test;

namespace {

using jxtest::S;

// "name/type/mode" per medal of the current profile.
std::vector<std::string> Medals(const TJxHiscores& h) {
  std::vector<std::string> out;
  const auto it = h.GetData().mMedals.find(h.GetData().mUserName);
  // A user without medals may have no entry in the map, so the iterator is checked before it is
  // dereferenced.
  if (it == h.GetData().mMedals.end()) return out;
  for (const TJxMedal& m : it->second->mMedals) out.push_back(S(m.mName) + "/" + S(m.mType) + "/" + S(m.mMode));
  return out;
}

using ScoreShims = HiscoresFixture;

}  // namespace

TEST_F(ScoreShims, MedalTextBecomesKeepMedalCalls) {
  // per='game' is kept as type "game" with mode "arcade"; per='mode' is kept as "type" and takes
  // its mode from the type attribute, as 'zen' shows. A medal listed twice is kept once. Reading
  // stops at the first medal that cannot be interpreted: with per='week' in second place, A stays
  // and C after it is not recorded.
  const struct {
    const char* what;
    const char* text;
    std::vector<std::string> medals;
    bool unreadable;
  } cases[] = {
      {"apostrophes", "<medal name='Fast' per='game'/>", {"Fast/game/arcade"}, false},
      {"per mode", "<medal name=\"Ace\" per=\"mode\" type=\"arcade\"/>", {"Ace/type/arcade"}, false},
      {"several, tabs and text between",
       "<medals>\t<medal name='A'\tper='game'/> x <medal name='B' per='mode' type='zen'/><medal name='A' "
       "per='game'/></medals>",
       {"A/game/arcade", "B/type/arcade"},
       false},
      {"nothing", "", {}, false},
      {"mode without its type", "<medal name='Ace' per='mode'/>", {}, true},
      {"unclosed type", "<medal name='Ace' per='mode' type='arc", {}, true},
      {"unknown per", "<medal name='A' per='game'/><medal name='B' per='week'/><medal name='C' per='game'/>",
       {"A/game/arcade"},
       true},
      {"no per", "<medal name='A'/>", {}, true},
      {"unclosed per", "<medal name='A' per='game", {}, true},
      {"unclosed name", "<medal name='A", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = Make(false);
    TDbgCapture log;
    CV40::ComputeMedalDataFromServerData(h.get(), c.text);
    EXPECT_EQ(Medals(*h), c.medals);
    EXPECT_EQ(log.Count("Unable to interpret medal data [" + std::string(c.text) + "]"), c.unreadable ? 1u : 0u);
  }
  // A null store must be tolerated even when the text holds a valid medal.
  CV40::ComputeMedalDataFromServerData(nullptr, "<medal name='A' per='game'/>");
}

TEST_F(ScoreShims, LogScoreRecordsTheMedalsThenTheScore) {
  auto h = Make();
  CV40::TJxHiscores_LogScore(h.get(), 70, true, "lvl=1", "<medal name='Fast' per='game'/>");
  // The second call repeats the medal with a lower score: the medal stays single, and 70 with its
  // own data "lvl=1" remains the best.
  CV40::TJxHiscores_LogScore(h.get(), 60, true, "lvl=2", "<medal name='Fast' per='game'/>");
  EXPECT_EQ(Medals(*h), std::vector<std::string>{"Fast/game/arcade"});
  ASSERT_EQ(h->GetScoreCount(true), 1);
  int32_t score = 0;
  str data;
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kBestLocal, &score, nullptr, &data));
  EXPECT_EQ(score, 70);
  EXPECT_EQ(data, "lvl=1");
  // A second store finds the score without having recorded it, so the first one must have written
  // it out.
  EXPECT_EQ(Make(false)->GetScoreCount(true), 1);  // saved
  CV40::TJxHiscores_LogScore(nullptr, 1, false, "", "");
}

// True only when a request started: not without anything to send, nor
// without a server address that has a host.
TEST_F(ScoreShims, SubmitScoreAnswersWhetherARequestStarted) {
  auto h = Make(false);
  h->RecordScore(10, false, "");
  EXPECT_FALSE(CV40::TJxHiscores_SubmitScore(h.get(), "ann_online", "pw", false));
  // Port 1 of this machine: the request starts (and later fails).
  Put("hiscoreserver.txt", "http://127.0.0.1:1/go/hiscore\n");
  // The store is made again once the address file exists. The address alone is not enough: the
  // answer stays false until the medal below gives it something to send.
  h = Make(false);
  EXPECT_FALSE(CV40::TJxHiscores_SubmitScore(h.get(), "ann_online", "pw", false));
  EXPECT_FALSE(CV40::TJxHiscores_SubmitScore(nullptr, "ann_online", "pw", false));
  EXPECT_FALSE(CV40::TJxHiscores_SubmitScore(h.get(), "\xC3\xA9", "pw", false));
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
  EXPECT_TRUE(CV40::TJxHiscores_SubmitScore(h.get(), "ann_online", "pw", false));
  // Compared by address: the pending medals are the very list of the local profile "ann", not a
  // copy, although the submission goes out under the name "ann_online".
  EXPECT_EQ(h->GetData().mPendingMedals, h->GetData().mMedals.at(str("ann")).get());
  h->RecordScore(10, false, "");
  // With true as the last argument the user's details are remembered, which the next line
  // confirms; its null outputs only ask whether there are any.
  EXPECT_TRUE(CV40::TJxHiscores_SubmitScore(h.get(), "ann_online", "pw", true));
  EXPECT_TRUE(h->GetRememberedUserInfo(nullptr, nullptr));
}
