// The score server's client: requests, submissions and their answers.
#include "core/hiscores/jxhiscores.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/hiscores/hiscoretext.h"
#include "base/debug.h"
#include "core/xml.h"

namespace CV52 {

namespace {

// Goes out as the "ver" field of every request built below. It is separate from a row's own
// mVersion, which travels inside the score document as that element's "ver" attribute.
const char* const kProtocolVersion = "1.0";
// This text and the next are searched for in the raw answer, not in a parsed element, so
// HandleAnswer finds them wherever the server puts them.
const char* const kInvalidCredentials = "hiscore.error.invalidUsernameOrPassword";
const char* const kMissingType = "Missing required parameter: type";

// The value is escaped, so quotes or angle brackets in a name cannot end the attribute; the
// attribute name goes in as it is. The value must not be null, since strlen reads it.
void AppendServerAttribute(std::string* out, const char* name, const char* value) {
  *out += ' ';
  *out += name;
  *out += "=\"";
  jxAppendXmlEscaped(out, value, std::strlen(value));
  *out += '"';
}

// A missing attribute arrives as null and counts as false, as does any spelling other than exactly
// "true".
bool IsTrue(const char* text) { return text && std::strcmp(text, "true") == 0; }

// Medal items as the children of a document: well-formed elements only, so
// the items cannot end the element they go into.
bool ItemsAreElements(const char* items) {
  // A wrapper element turns the list into one document that can be parsed. Items such as
  // "</items><items>" then yield two top-level elements, which the sibling check below refuses.
  const std::string wrapped = std::string("<items>") + items + "</items>";
  TXmlDocument doc;
  if (!doc.LoadBytes(wrapped.data(), wrapped.size(), str("medal items"))) return false;
  const TiXmlElement* root = doc.RootElement();
  if (!root || root->NextSibling()) return false;
  // Every direct child has to be an element: loose text between the items, or a comment the parser
  // keeps as a node, fails the whole list.
  for (const TiXmlNode* child = root->FirstChild(); child; child = child->NextSibling())
    if (!child->ToElement()) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Requests

bool TJxHiscores::StartRequest(int32_t kind, const std::vector<std::pair<str, str>>& fields) {
  TJxHiscoresData& d = *mData;
  if (!d.mClient) return false;
  d.mClient->Init(d.mServerAddress, true, str());
  for (const auto& [name, value] : fields) d.mClient->AddArg(name, value);
  d.mClient->DoRequest();
  d.mRequestKind = kind;
  // Without this reset GetServerRequestStatus would go on giving the outcome of the request before
  // and never look at the new answer.
  d.mAnswered = false;
  d.mAnswerMessage = str();
  d.mAnswerHasAccepted = false;
  // A request the transport refused to start (an address without a host)
  // has failed already; anything else is on its way.
  return d.mClient->GetStatus() != 2;
}

void TJxHiscores::RequestCategoryInformation() {
  const TJxHiscoresData& d = *mData;
  StartRequest(2, {{"lang", d.mLanguage}, {"ver", kProtocolVersion}, {"action", "tables"}, {"game", d.mGameHandle}});
}

void TJxHiscores::RequestScores(int32_t categoryIndex) {
  const TJxHiscoresData& d = *mData;
  std::vector<std::pair<str, str>> fields = {
      {"lang", d.mLanguage}, {"ver", kProtocolVersion}, {"action", "get"}, {"game", d.mGameHandle},
      {"type", d.mTableName}};
  // An index outside the list, such as -1 or any index before the categories arrived, is no error
  // here: the request goes out without a "table" field.
  if (categoryIndex >= 0 && categoryIndex < GetCategoryCount())
    fields.emplace_back("table", d.mCategories[static_cast<size_t>(categoryIndex)].first);
  fields.emplace_back("numScores", str::getFormatted("%d", kServerScores));
  // Set by a submission that carried credentials, and empty after an anonymous one, in which case
  // no user name is sent.
  if (!d.mServerUserName.empty()) fields.emplace_back("username", d.mServerUserName);
  StartRequest(1, fields);
}

// Works in two passes: a call without a buffer gives the size needed, a second fills a buffer of
// that size. A size of 0 from the first or anything but 0 from the second means failure, which
// callers see as an empty string and then send nothing.
str TJxHiscores::EncipherDocument(const std::string& document) {
  TEncrypt& cipher = *mData->mEncrypt;
  const unsigned length = static_cast<unsigned>(document.size());
  const unsigned need = cipher.EncryptBinary(document.data(), length, nullptr, 0, true);
  if (need == 0) return str();
  std::string armoured(need, '\0');
  if (cipher.EncryptBinary(document.data(), length, armoured.data(), need, true) != 0) return str();
  // The armour ends in a zero byte that is no part of the text.
  return str(armoured.c_str());
}

// Entries are keyed by the local profile, not by the server name, so each profile has at most one.
// Only memory changes here; the store gets it at the next SavePreferences, for instance when a
// score answer is applied.
void TJxHiscores::Remember(const char* name, const char* password, bool remember) {
  TJxHiscoresData& d = *mData;
  if (!remember) {
    d.mUsers.erase(d.mUserName);
    return;
  }
  std::unique_ptr<TJxHiscoreUserInfo>& user = d.mUsers[d.mUserName];
  // The lookup above creates an empty pointer for a new profile. It has to be filled at once,
  // because GetUserGlobalScore reads through a found entry without a null check.
  if (!user) user = std::make_unique<TJxHiscoreUserInfo>();
  user->mPlayer = d.mUserName;
  user->mName = jxHiscoreText(name);
  user->mPassword = jxHiscoreText(password);
}

bool TJxHiscores::SubmitData(const str& name, const str& password, bool remember, int32_t mode) {
  if (!name.is_ascii()) {
    jxWriteDbg(str::getFormatted("ERROR -------- ERROR -------- Invalid User name %s", jxLogExcerpt(name)));
    return false;
  }
  // The score goes first when both bits are set, with the medals bit passed on as a flag. With
  // kSubmitAll (255) one request can thus carry the score and the medals together.
  if (mode & kSubmitScore) return SubmitDataToServer(name.get_utf8(), password.get_utf8(), remember, mode & kSubmitMedals);
  if (mode & kSubmitMedals) {
    TJxMedalsTable* medals = MedalsOf(mData->mUserName);
    if (medals && medals->GetCount() > 0) {
      const str items = medals->GenerateServerString(true);
      // SubmitMedalsToServer does not set the pending list itself. The caller names it here so
      // that ApplySubmissionAnswer knows which medals to mark as submitted.
      mData->mPendingMedals = medals;
      return SubmitMedalsToServer(items.get_utf8(), name.get_utf8(), password.get_utf8(), remember);
    }
  }
  return false;
}

bool TJxHiscores::SubmitDataToServer(const char* name, const char* password, bool remember, bool includeMedals) {
  TJxHiscoresData& d = *mData;
  // Drops the list of an earlier submission, so this answer cannot mark medals that were not sent
  // with it.
  d.mPendingMedals = nullptr;
  d.mSubmitTable = CurrentTable();
  const TJxHiscoreRow* row = nullptr;
  if (d.mSubmitTable) {
    const int32_t at = d.mSubmitTable->FindName(d.mUserName);
    if (at >= 0) row = &d.mSubmitTable->mRows[static_cast<size_t>(at)];
  }
  // Without a score of this profile in the current table the submission becomes a medals-only one,
  // provided medals were asked for and exist. Otherwise nothing is sent.
  if (!row) {
    TJxMedalsTable* medals = MedalsOf(d.mUserName);
    if (!includeMedals || !medals || medals->GetCount() == 0) return false;
    const str items = medals->GenerateServerString(true);
    d.mPendingMedals = medals;
    return SubmitMedalsToServer(items.get_utf8(), name, password, remember);
  }
  // A null or empty password makes the score anonymous: no password attribute is written, no
  // medals are attached and mServerUserName is emptied. A name that was given is still sent.
  const bool anonymous = !password || !*password;
  std::string document = kHiscoresXmlHeader;
  document += "<score";
  AppendServerAttribute(&document, "guid", row->mGuid.get_utf8());
  if (name && *name) AppendServerAttribute(&document, "name", name);
  if (!anonymous) AppendServerAttribute(&document, "password", password);
  AppendServerAttribute(&document, "type", d.mTableName.get_utf8());
  if (!d.mGameHandle.empty()) AppendServerAttribute(&document, "game", d.mGameHandle.get_utf8());
  AppendServerAttribute(&document, "score", std::to_string(row->mScore).c_str());
  if (!row->mGameData.empty()) AppendServerAttribute(&document, "data", row->mGameData.get_utf8());
  if (!row->mVersion.empty()) AppendServerAttribute(&document, "ver", row->mVersion.get_utf8());
  d.mServerUserName = anonymous ? str() : jxHiscoreText(name);
  str items;
  if (!anonymous && includeMedals) {
    if (TJxMedalsTable* medals = MedalsOf(d.mUserName)) {
      items = medals->GenerateServerString(false);
      if (!items.empty()) d.mPendingMedals = medals;
    }
  }
  // The start tag is still open at this point. It is closed as an empty element, or ended with '>'
  // so that the medal items become children of the score.
  if (items.empty()) {
    document += " />\n";
  } else {
    document += '>';
    document.append(items.get_utf8(), static_cast<size_t>(items.bytes()));
    document += "</score>\n";
  }
  const str armoured = EncipherDocument(document);
  if (armoured.empty()) {
    jxWriteDbg("TJxHiscores: the score cannot be enciphered; nothing is sent");
    d.mPendingMedals = nullptr;
    return false;
  }
  const bool started = StartRequest(0, {{"lang", d.mLanguage},
                                        {"ver", kProtocolVersion},
                                        {"game", d.mGameHandle},
                                        {"action", "submit"},
                                        {"score", armoured}});
  // The credentials are kept or forgotten whether or not the transport could start the request;
  // only an enciphering failure returns before this.
  Remember(name, password, remember);
  return started;
}

bool TJxHiscores::SubmitMedalsToServer(const char* medalItems, const char* name, const char* password,
                                       bool remember) {
  TJxHiscoresData& d = *mData;
  // SubmitData has checked the name already, but this method is public and can be called directly.
  // The null test comes first because a str is made from the pointer.
  if (name && !str(name).is_ascii()) {
    jxWriteDbg(str::getFormatted("ERROR -------- ERROR -------- Invalid User name %s", jxLogExcerpt(str(name))));
    return false;
  }
  if (!medalItems || !name || !password) return false;
  // The items are pasted into the document unescaped, so they must prove to be whole elements
  // first. An empty string is allowed and gives a medals element without children.
  if (*medalItems && !ItemsAreElements(medalItems)) {
    jxWriteDbg(str::getFormatted("TJxHiscores: medal items \"%s\" are not XML elements; nothing is sent",
                                 jxLogExcerpt(str(medalItems))));
    return false;
  }
  // A medal answer marks no score.
  d.mSubmitTable = nullptr;
  std::string document = kHiscoresXmlHeader;
  document += "<medals";
  AppendServerAttribute(&document, "name", name);
  AppendServerAttribute(&document, "password", password);
  if (!d.mGameHandle.empty()) AppendServerAttribute(&document, "game", d.mGameHandle.get_utf8());
  if (*medalItems) {
    document += '>';
    document += medalItems;
    document += "</medals>\n";
  } else {
    document += " />\n";
  }
  d.mServerUserName = jxHiscoreText(name);
  const str armoured = EncipherDocument(document);
  if (armoured.empty()) {
    jxWriteDbg("TJxHiscores: the medals cannot be enciphered; nothing is sent");
    return false;
  }
  const bool started = StartRequest(0, {{"lang", d.mLanguage},
                                        {"ver", kProtocolVersion},
                                        {"game", d.mGameHandle},
                                        {"action", "medals"},
                                        {"medals", armoured}});
  Remember(name, password, remember);
  return started;
}

// ---------------------------------------------------------------------------
// Answers

str TJxHiscores::DefaultFailureText() const {
  return mData->mDefaultError.empty() ? str(kDefaultFailureText) : mData->mDefaultError;
}

str TJxHiscores::FailureText() const {
  return mData->mServerMessage.empty() ? DefaultFailureText() : mData->mServerMessage;
}

// The returned root belongs to `doc`, so the caller's document must outlive every use of it. A
// null result covers both unreadable answers and well-formed ones that report an error.
const TiXmlElement* TJxHiscores::ReadAnswer(const str& text, TXmlDocument* doc) {
  TJxHiscoresData& d = *mData;
  // Cleared before parsing, so that FailureText cannot show the message of an earlier answer when
  // this one brings none.
  d.mServerMessage = str();
  const TiXmlElement* root = nullptr;
  if (doc->LoadBytes(text.get_utf8(), static_cast<size_t>(text.bytes()), str("score server answer"))) {
    root = doc->RootElement();
    if (root && std::strcmp(root->Value(), "hiscore") != 0) root = nullptr;
  }
  if (!root) {
    jxWriteDbg("HiScore XML parsing error!");
    return nullptr;
  }
  // A message makes the answer a failure even if results stand beside it, and it is looked at
  // before a protocol error. Its text is what the player gets to see.
  if (const TiXmlElement* message = root->FirstChildElement("message")) {
    d.mServerMessage = jxHiscoreText(message->GetText());
    jxWriteDbg(str::getFormatted("HiScore User Message: %s", jxLogExcerpt(d.mServerMessage)));
    return nullptr;
  }
  if (const TiXmlElement* error = root->FirstChildElement("protocolError")) {
    const str text = jxHiscoreText(error->GetText());
    jxWriteDbg(str::getFormatted("HiScore Protocol Error: %s", jxLogExcerpt(text)));
    // Without the verbose setting the text goes to the log only, and the player sees the default
    // failure text.
    if (TConfig::Get(kVerboseKey) == "1" && !text.empty()) d.mServerMessage = text;
    return nullptr;
  }
  return root;
}

bool TJxHiscores::ParseReturnForErrors(const str& text) {
  TXmlDocument doc;
  return ReadAnswer(text, &doc) != nullptr;
}

bool TJxHiscores::ParseCategoryData(const str& text) {
  TJxHiscoresData& d = *mData;
  // The old list goes before the answer is read, so after a failed answer there are no categories
  // rather than outdated ones.
  d.mCategories.clear();
  TXmlDocument doc;
  const TiXmlElement* root = ReadAnswer(text, &doc);
  if (!root) return false;
  const TiXmlElement* tables = root->FirstChildElement("tables");
  if (!tables) return false;
  for (const TiXmlElement* t = tables->FirstChildElement("table"); t; t = t->NextSiblingElement("table"))
    d.mCategories.emplace_back(jxHiscoreText(t->Attribute("table")), jxHiscoreText(t->Attribute("name")));
  return true;
}

bool TJxHiscores::ParseScoreData(const str& text) {
  TJxHiscoresData& d = *mData;
  // The table and the account row are reset together, because mAccountRow is an index into exactly
  // this table.
  d.mServerTable.Clear();
  d.mAccountRow = -1;
  TXmlDocument doc;
  const TiXmlElement* root = ReadAnswer(text, &doc);
  if (!root) return false;
  const TiXmlElement* scores = root->FirstChildElement("scores");
  if (!scores) {
    jxWriteDbg("HiScores parsed incorrectly");
    return false;
  }
  for (const TiXmlElement* s = scores->FirstChildElement("score"); s; s = s->NextSiblingElement("score")) {
    TJxHiscoreRow row;
    row.mName = jxHiscoreText(s->Attribute("name"));
    row.mGameData = jxHiscoreText(s->Attribute("data"));
    row.mVersion = jxHiscoreText(s->Attribute("ver"));
    row.mGuid = jxHiscoreText(s->Attribute("guid"));
    row.mAnonymous = IsTrue(s->Attribute("anonymous"));
    row.mScore = jxHiscoreInt(s->Attribute("score"));
    row.mRank = jxHiscoreInt(s->Attribute("rank"));
    // Taken before the row is appended, the count is the index the row will get: with two rows
    // stored, a marked third one gives 2. Only the first marked row counts.
    if (d.mAccountRow < 0 && IsTrue(s->Attribute("account"))) d.mAccountRow = d.mServerTable.GetCount();
    d.mServerTable.mRows.push_back(std::move(row));
  }
  return true;
}

bool TJxHiscores::GetCategoryName(int32_t index, str* name) const {
  if (!name || index < 0 || index >= GetCategoryCount()) return false;
  *name = mData->mCategories[static_cast<size_t>(index)].second;
  return true;
}

// An answer without a "medals" element is taken as a score answer, and is accepted when it holds a
// "score" element. The outcome is kept in mData so that later polls can repeat it.
void TJxHiscores::ApplySubmissionAnswer(const TiXmlElement* root, bool* accepted) {
  TJxHiscoresData& d = *mData;
  bool save = false;
  if (!root->FirstChildElement("medals")) {
    // Null after a medals-only submission, so no row is marked then.
    if (d.mSubmitTable) {
      for (TJxHiscoreRow& row : d.mSubmitTable->mRows)
        if (row.mName == d.mUserName) row.mSubmitted = true;
    }
    save = true;
    d.mAnswerAccepted = root->FirstChildElement("score") != nullptr;
  } else {
    d.mAnswerAccepted = false;
  }
  d.mAnswerHasAccepted = true;
  if (d.mPendingMedals) {
    for (TJxMedal& medal : d.mPendingMedals->mMedals) medal.mSubmitted = true;
    d.mPendingMedals = nullptr;
    save = true;
  }
  if (save) SavePreferences();
  if (accepted) *accepted = d.mAnswerAccepted;
}

// Has two kinds of failure. A 404 returns kRequestFailed and the default text is shown; a 200
// whose answer carries a message returns -1, and the poll takes that message through FailureText.
int32_t TJxHiscores::HandleAnswer(bool* accepted) {
  TJxHiscoresData& d = *mData;
  const int32_t code = d.mClient->GetHttpStatusCode();
  const char* body = d.mClient->GetContents();
  const int32_t bytes = body ? d.mClient->GetBytesReceived() : 0;
  if (code < 200 || code > 299) {
    jxWriteDbg(str::getFormatted("TJxHiscores: the score server answered HTTP %d; the request failed", code));
    d.mServerMessage = str();
    return kRequestFailed;
  }
  // The answer as text: up to its first NUL, as the parser reads it.
  d.mResponse = body ? str(body, static_cast<unsigned long>(strnlen(body, static_cast<size_t>(bytes)))) : str();
  switch (d.mRequestKind) {
    case 2:
      if (ParseCategoryData(d.mResponse)) return kRequestDone;
      break;
    case 1:
      if (ParseScoreData(d.mResponse)) return kRequestDone;
      // This text replaces even a message the server sent, while the hint about missing categories
      // is used only when there is no other message.
      if (d.mResponse.find(kMissingType) >= 0)
        d.mServerMessage = "Score request failed because game mode is not valid";
      else if (GetCategoryCount() < 1 && d.mServerMessage.empty())
        d.mServerMessage = "Score request failed because no category information has been received yet";
      break;
    case 0: {
      TXmlDocument doc;
      if (const TiXmlElement* root = ReadAnswer(d.mResponse, &doc)) {
        ApplySubmissionAnswer(root, accepted);
        return kRequestDone;
      }
      // Credentials the server refused are dropped from the remembered entries, so they are not
      // offered again for this profile.
      if (d.mResponse.find(kInvalidCredentials) >= 0) d.mUsers.erase(d.mUserName);
      break;
    }
    default:
      return kRequestDone;
  }
  return -1;
}

int32_t TJxHiscores::GetServerRequestStatus(str* message, bool* accepted) {
  TJxHiscoresData& d = *mData;
  if (!d.mClient) return kRequestFailed;
  // The answer was handled by an earlier poll. Handling it again would repeat its effects, such as
  // marking rows and writing the store, so only the kept outcome is given.
  if (d.mAnswered) {
    if (d.mAnswerStatus == kRequestFailed && message) *message = d.mAnswerMessage;
    if (d.mAnswerHasAccepted && accepted) *accepted = d.mAnswerAccepted;
    return d.mAnswerStatus;
  }
  const int32_t status = d.mClient->GetStatus();
  // Nothing is recorded while the request is under way, so the next poll asks the client again.
  if (status == 0) return kRequestPending;
  int32_t outcome;
  if (status == 1) {
    outcome = HandleAnswer(accepted);
    // The -1 of HandleAnswer stays internal; callers get only the three public status values.
    if (outcome < 0) {
      outcome = kRequestFailed;
      d.mAnswerMessage = FailureText();
    } else if (outcome == kRequestFailed) {
      d.mAnswerMessage = DefaultFailureText();
    }
  } else {
    outcome = kRequestFailed;
    d.mAnswerMessage = DefaultFailureText();
  }
  d.mAnswered = true;
  d.mAnswerStatus = outcome;
  if (outcome == kRequestFailed && message) *message = d.mAnswerMessage;
  return outcome;
}

bool TJxHiscores::GetUserGlobalScore(int32_t* score, int32_t* rank, str* gameData) const {
  const TJxHiscoresData& d = *mData;
  const TJxHiscoreTable& server = d.mServerTable;
  if (server.mRows.empty()) return false;
  auto give = [&](const TJxHiscoreRow& row) {
    if (rank) *rank = row.mRank;
    if (score) *score = row.mScore;
    if (gameData) *gameData = row.mGameData;
    return true;
  };
  // The server's own mark wins and needs no name or GUID match. The upper bound guards the index
  // against a table with fewer rows.
  if (d.mAccountRow >= 0 && d.mAccountRow < server.GetCount()) return give(server.mRows[static_cast<size_t>(d.mAccountRow)]);
  str name;
  const auto user = d.mUsers.find(d.mUserName);
  // The name is taken from the remembered entry first, then from the last submission, and last
  // from the local profile name.
  if (user != d.mUsers.end())
    name = user->second->mName;
  else if (!d.mServerUserName.empty())
    name = d.mServerUserName;
  else
    name = d.mUserName;
  const TJxHiscoreTable* local = CurrentTable();
  if (!local) return false;
  for (const TJxHiscoreRow& row : server.mRows) {
    if (row.mName != name) continue;
    for (const TJxHiscoreRow& mine : local->mRows) {
      // Relies on local rows running from the highest score down. For a server row of 500 and
      // local scores 900, 500 and 300, the GUIDs of the first two are compared and the search
      // stops at 300.
      if (mine.mScore < row.mScore) break;
      if (mine.mGuid == row.mGuid) return give(row);
    }
  }
  return false;
}

}  // namespace CV52
