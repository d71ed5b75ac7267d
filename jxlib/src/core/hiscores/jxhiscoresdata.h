// What the high-score object keeps: its settings, the local tables, medals
// and remembered credentials, and the state of the score server's one
// request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/encrypt.h"
#include "core/hiscores/jxhiscoretable.h"
#include "core/hiscores/jxhiscoreuserinfo.h"
#include "core/hiscores/jxmedalstable.h"
#include "core/net/simplehttp.h"
#include "base/str.h"

namespace CV52 {

class TJxHiscoresData {
 public:
  // The game's identifier on the score server.
  str mGameHandle;
  // The key text given at construction.
  str mEncryptionKey;
  // Sent with every server request; "en" unless set.
  str mLanguage;
  // The game's version, stored with every new local score.
  str mVersion;
  // The current profile (property 1) and table (property 2).
  str mUserName;
  str mTableName;

  // The pending request: 0 a submission, 1 a score table, 2 the categories.
  int32_t mRequestKind = 0;
  std::unique_ptr<TSimpleHttp> mClient;
  // Server categories: (id, display name).
  std::vector<std::pair<str, str>> mCategories;
  str mServerAddress;
  // The last message text from the server.
  str mServerMessage;
  // The body of the last answer.
  str mResponse;
  // The name of the last submission; cleared when the profile changes.
  str mServerUserName;
  // The last table the server sent, and the index of the row it marked as
  // the account's own (-1 for none).
  TJxHiscoreTable mServerTable;
  int32_t mAccountRow = -1;

  // Table name -> local table; profile -> medals; profile -> credentials.
  std::map<str, std::unique_ptr<TJxHiscoreTable>> mLocalTables;
  std::map<str, std::unique_ptr<TJxMedalsTable>> mMedals;
  std::map<str, std::unique_ptr<TJxHiscoreUserInfo>> mUsers;

  // The local table of the score being submitted and the medals sent with
  // the submission (neither owned; tables and medal lists live as long as
  // the object). The row itself is not kept: rows move as scores are
  // recorded, and the answer marks the profile's rows by name.
  TJxHiscoreTable* mSubmitTable = nullptr;
  TJxMedalsTable* mPendingMedals = nullptr;

  // The language came from "settings.xml": property 0 is then ignored.
  bool mLanguageFixed = false;
  // Shown when a request fails without a message of the server's.
  str mDefaultError;
  // The cipher of the store and of submissions.
  std::unique_ptr<TEncrypt> mEncrypt;
  // The store file is written.
  bool mSaveEnabled = false;
  // The store file could not be read and could not be moved aside: no save
  // may replace it.
  bool mStoreBlocked = false;

  // The outcome of the request, kept once handled: later polls answer it
  // again without handling the answer a second time.
  bool mAnswered = false;
  int32_t mAnswerStatus = 2;
  str mAnswerMessage;
  bool mAnswerHasAccepted = false;
  bool mAnswerAccepted = false;
};

}  // namespace CV52
