// The game's high scores on the device and online. Locally: one table per
// game mode (the current table name, property 2) holding the best scores of
// every profile (property 1), the medals each profile has earned and the
// score-server credentials a profile asked to remember, all kept in the
// enciphered store "user:hiscore.dat". Online: the client of the score
// server, which lists its categories, sends its tables and takes a
// profile's best score and medals; one request at a time, polled by the
// windows that wait for it (GetServerRequestStatus).
//
// Store file: the body, then 8 bytes of check value.
//   body  the XML text below with its terminating NUL, enciphered by the
//         store's TEncrypt in its binary form (no armour; a multiple of 8
//         bytes);
//   check the check value, 4 bytes little-endian, enciphered the same way.
// The check value is 32 bits in four one-byte lanes: starting from
// kStoreCheckSeed, byte i of the enciphered body is combined by exclusive or
// into lane i mod 4, lane 0 the lowest byte.
// The XML text: "<?xml version=\"1.0\"?>\n", then one top-level element a
// line, laid out as the XML library prints them:
//   <user player="P" name="N" pass="W" />             each remembered entry
//   <score name="T"> <row rank= score= submit= [guid= name= gameData=
//        version=] /> ... </score>                     each local table
//   <medals user="P"> <medal medalname= type= mode= gameData= submit= />
//        ... </medals>                                 each profile's medals
// in byte order of the maps' keys; a row's texts only when not empty;
// "submit" is 1 or 0. The file is written with the host's crash-safe write,
// the file before kept as "hiscore.dat.bak". One that fails its check value
// (or cannot be a store) is set aside as "hiscore.dat.corrupt", never
// overwritten, and gives way to a whole backup; where there is none, the
// rows, medals and entries whose lines still decipher are kept from it,
// the backup or a copy an earlier start set aside, whichever holds most.
// Whether the key is the files' is judged before any store is made
// (WeighFiles, core/storekey.h), and a start whose files prove it wrong
// makes none.
//
// Server requests are form POSTs to the server address; submissions carry
// their XML enciphered by the same cipher, armoured as Base64. Only a 2xx
// answer completes a request. An answer is handled at the first poll after
// it arrived; later polls answer the same outcome again.
//
// Configuration read: "encryptionkey" (the key, never logged), "jxgamehandle"
// (else "gamename"), "version", "hiscoreverbose" ("1": a protocol error's
// text is shown). Files read: "settings.xml" through the file system
// ("hiscorelanguage", "hiscoredefaulterror" under "settings"), and
// "hiscoreserver.txt" from the bundle's own folder only (its first line,
// without its line end, is the server address; without it the address has
// no host and every request fails).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/hiscores/jxhiscoresdata.h"
#include "core/storekey.h"
#include "base/str.h"

class TiXmlElement;

namespace CV52 {

class TEncrypt;
class TXmlDocument;

class TJxHiscores {
 public:
  static constexpr const char* kStoreName = "user:hiscore.dat";
  static constexpr const char* kStoreBackupSuffix = ".bak";
  static constexpr const char* kSettingsName = "settings.xml";
  static constexpr const char* kServerFile = "hiscoreserver.txt";
  // The server address when "hiscoreserver.txt" gives none: a path on no
  // host, so an unconfigured game asks nobody.
  static constexpr const char* kDefaultServerAddress = "/go/hiscore";
  static constexpr const char* kGameHandleKey = "jxgamehandle";
  static constexpr const char* kVerboseKey = "hiscoreverbose";
  static constexpr const char* kDefaultFailureText = "Unable to connect to server. Please try again later.";
  // The check value's starting lanes ("JXHS", lane 0 first); a store
  // written with another seed is not loaded.
  static constexpr uint32_t kStoreCheckSeed = 0x5348584Au;
  // The longest first line of "hiscoreserver.txt" that is read.
  static constexpr size_t kMaxServerAddressBytes = 511;
  // Rows asked of the server per table.
  static constexpr int32_t kServerScores = 500;

  enum EProperty { kLanguage = 0, kProfileName = 1, kTableName = 2 };
  enum EMedalType { kMedalPerGame = 0, kMedalPerMode = 1 };
  enum EUserScore { kBestUnsubmitted = 0, kServerScore = 1, kBestLocal = 2 };
  // Bits: the profile's best score, its medals.
  enum ESubmitMode { kSubmitScore = 1, kSubmitMedals = 2, kSubmitAll = 255 };
  // GetServerRequestStatus.
  enum { kRequestDone = 0, kRequestPending = 1, kRequestFailed = 2 };

  // Reads the key ("encryptionkey"), the game's handle and version, the
  // store, "settings.xml" and the server address. With `saveEnabled` false
  // the store is read but never written (nor moved aside). Without a key
  // the store is neither read nor written nor moved, whatever
  // `saveEnabled` says (one line says so).
  explicit TJxHiscores(bool saveEnabled);
  // Frees everything without writing the store.
  ~TJxHiscores();
  TJxHiscores(const TJxHiscores&) = delete;
  TJxHiscores& operator=(const TJxHiscores&) = delete;

  // 0 the language (ignored when "settings.xml" fixed it), 1 the profile
  // (which also forgets the last submission's server name), 2 the table.
  void SetProperty(EProperty kind, const str& value);

  // Records a score of the current profile in the current table (see
  // TJxHiscoreTable::Insert) and saves the store.
  void KeepScore(int32_t score, bool onePerProfile, const str& gameData);
  void RecordScore(int32_t score, bool onePerProfile, const str& gameData);
  // Records a medal of the current profile unless it has it: a per-game
  // medal once, a per-mode medal once per table name. Saves when recorded.
  void KeepMedal(const str& name, EMedalType type, const str& gameData);

  int32_t GetNumMedalsEarned() const;
  bool GetRememberedUserInfo(str* name, str* password) const;

  // The current local table (`local`) or the last server table.
  int32_t GetScoreCount(bool local) const;
  bool GetScore(bool local, int32_t index, int32_t* rank, str* name, bool* anonymous, int32_t* score,
                str* gameData) const;
  // The first row of the current table of the current profile (with
  // `unsubmittedOnly`, not yet accepted by the server).
  bool GetUserScore(bool unsubmittedOnly, int32_t* score, int32_t* rank, str* gameData) const;
  bool GetUserBestScore(int32_t kind, int32_t* score, int32_t* rank, str* gameData) const;
  // The profile's row in the server table: the row the server marked as
  // the account's, else a row of the profile's server name whose GUID is a
  // local score of the current table.
  bool GetUserGlobalScore(int32_t* score, int32_t* rank, str* gameData) const;

  // The store (construction only) and "settings.xml".
  void LoadPreferences();
  // Writes the store; true when written or when the store does not save,
  // false with one log line when the write failed (the old file then stays).
  bool SavePreferences();
  void LoadSettings();

  // Server requests. Each replaces the request before it. A submission
  // answers whether its request started.
  void RequestCategoryInformation();
  void RequestScores(int32_t categoryIndex);
  bool SubmitData(const str& name, const str& password, bool remember, int32_t mode);
  bool SubmitDataToServer(const char* name, const char* password, bool remember, bool includeMedals);
  bool SubmitMedalsToServer(const char* medalItems, const char* name, const char* password, bool remember);
  // 0 done, 1 pending, 2 failed (also when no request was made); on failure
  // `message` gets the text to show; `accepted` (may be null) is set by a
  // submission's answer.
  int32_t GetServerRequestStatus(str* message, bool* accepted);

  int32_t GetCategoryCount() const { return static_cast<int32_t>(mData->mCategories.size()); }
  bool GetCategoryName(int32_t index, str* name) const;

  // The answer readers. Each is false for a text that is not XML with the
  // root "hiscore" (logged), or that carries a message or protocol error.
  bool ParseReturnForErrors(const str& text);
  bool ParseCategoryData(const str& text);
  bool ParseScoreData(const str& text);

  // Reads a store's deciphered XML text into the tables, medals and
  // credentials (what LoadPreferences does once the file checked out).
  // False, logged, when the text is not XML. With `fillIn` it only adds
  // what is not there yet: a row whose GUID (else name and score) no row of
  // its table has, placed by its score; a medal, a list or an entry.
  bool ReadStoreText(const char* text, size_t size, bool fillIn = false);
  // The store's XML text, and the check value of enciphered bytes.
  std::string BuildStoreText() const;
  static uint32_t StoreCheckValue(const uint8_t* data, size_t size);

  // What the score files weigh on the key `cipher` holds (core/storekey.h):
  // the store, its backup and every copy of either set aside, each by its
  // check block's padding and the text its body blocks decipher to (each
  // block enciphered on its own, so damage or a cut leaves the rest
  // weighing). Reads the files and nothing else, writes no line.
  static void WeighFiles(const TEncrypt& cipher, TStoreKeyJudge* judge);
  static TKeyEvidence WeighImage(const TEncrypt& cipher, const uint8_t* image, size_t size);

  TJxHiscoresData& GetData() { return *mData; }
  const TJxHiscoresData& GetData() const { return *mData; }

 private:
  TJxHiscoreTable* CurrentTable() const;
  TJxMedalsTable* MedalsOf(const str& profile) const;
  // One score file as read under the key.
  struct SStoreRead {
    str mPath;
    bool mThere = false;
    bool mEmpty = false;
    bool mWhole = false;
    // Its text: whole, or what of it deciphered; and the rows, medals and
    // entries that holds (all of them for a whole one).
    std::string mText;
    size_t mHeld = 0;
    std::string mWhy;
  };
  SStoreRead ReadStoreFile(const str& path) const;
  void LoadFullest(SStoreRead&& live, SStoreRead&& backup);
  static void FillInRows(TJxHiscoreTable* into, const TJxHiscoreTable& from);
  bool SetStoreAside(const str& path);
  void ReadServerAddress();
  // Starts the request with its fields and sets its kind; false when the
  // transport could not start it (it has then failed).
  bool StartRequest(int32_t kind, const std::vector<std::pair<str, str>>& fields);
  // The text armoured for a form field, or empty when it cannot be.
  str EncipherDocument(const std::string& document);
  void Remember(const char* name, const char* password, bool remember);
  // Parses an answer and checks it for errors; the "hiscore" root, or null.
  const TiXmlElement* ReadAnswer(const str& text, TXmlDocument* doc);
  void ApplySubmissionAnswer(const TiXmlElement* root, bool* accepted);
  // Handles a completed request: 0 done; 2 failed with the default text (an
  // answer that is not 2xx); -1 failed with the answer's failure text.
  int32_t HandleAnswer(bool* accepted);
  str DefaultFailureText() const;
  str FailureText() const;

  std::unique_ptr<TJxHiscoresData> mData;
};

}  // namespace CV52
