// The local side: construction, properties, tables, medals and the store.
// The server client is in jxhiscores_server.cpp.
#include "core/hiscores/jxhiscores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "core/byteorder.h"
#include "core/config.h"
#include "core/encrypt.h"
#include "core/hiscores/hiscoretext.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/guid.h"
#include "core/xml.h"
#include "host/bundle.h"
#include "host/safewrite.h"

namespace CV52 {

namespace {

constexpr size_t kCheckBytes = 8;
// The XML layer's size limit bounds the text; the file adds its padding and
// check value.
constexpr int64_t kMaxStoreBytes = static_cast<int64_t>(kZxmlMaxUnpacked) + 2 * kCheckBytes;

// ` name="value"`: `lead` is the text before the value, ` name="`.
template <size_t N>
void AppendStoreAttribute(std::string* out, const char (&lead)[N], const str& value) {
  out->append(lead, N - 1);
  jxAppendXmlEscaped(out, value.get_utf8(), static_cast<size_t>(value.bytes()));
  out->push_back('"');
}

template <size_t N>
void AppendStoreAttribute(std::string* out, const char (&lead)[N], int32_t value) {
  out->append(lead, N - 1);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, static_cast<size_t>(end - digits));
  out->push_back('"');
}

// The byte at offset k of eight bytes read as one word, in any byte order.
uint8_t ByteAt(uint64_t word, int k) {
  uint8_t bytes[8];
  std::memcpy(bytes, &word, 8);
  return bytes[k];
}

const char* TypeText(TJxHiscores::EMedalType type) { return type == TJxHiscores::kMedalPerMode ? "type" : "game"; }

// Why a score file whose bytes are all there is not whole: its check.
const char* const kFailsCheck = "fails its check value";

// A line of the score text that came out whole: it parses as the element
// it begins (with its closing tag added for a table or medal list).
bool ScoreLineParses(const std::string& line, const char* closing) {
  TiXmlDocument doc;
  doc.Parse((line + closing).c_str());
  return !doc.Error() && doc.FirstChildElement() != nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }
bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The score text of a damaged body, from the lines that deciphered whole.
// The store writes one element a line, so a garbled block costs the lines
// it touches; rows and medals whose table or list line is lost go with it,
// as nobody can tell whose they are. `kept` counts the rows, medals and
// remembered entries kept.
std::string SalvageScoreText(const TEncrypt& cipher, const uint8_t* body, size_t bodyBytes, size_t* kept) {
  constexpr char kGarbled = '\x01';
  std::string plain(bodyBytes, '\0');
  if (bodyBytes == 0 || !cipher.DecryptBlocks(body, bodyBytes, plain.data())) return kHiscoresXmlHeader;
  for (size_t at = 0; at < bodyBytes; at += kCheckBytes)
    if (!jxIsStoreTextBlock(reinterpret_cast<const uint8_t*>(plain.data()) + at))
      std::memset(plain.data() + at, kGarbled, kCheckBytes);
  plain.resize(std::min(plain.size(), plain.find('\0')));

  std::string out = kHiscoresXmlHeader;
  // The open table or medal list: its line, its closing tag and the lines
  // kept in it; `lost` while a garbled line may have hidden where one
  // begins.
  std::string open;
  const char* closing = "";
  std::string children;
  bool lost = false;
  auto close = [&] {
    if (!open.empty()) out += open + children + "\n" + closing + "\n";
    open.clear();
    children.clear();
  };
  *kept = 0;
  size_t from = 0;
  while (from < plain.size()) {
    size_t to = plain.find('\n', from);
    if (to == std::string::npos) to = plain.size();
    const std::string line = plain.substr(from, to - from);
    from = to + 1;
    size_t lead = line.find_first_not_of(' ');
    const std::string text = lead == std::string::npos ? std::string() : line.substr(lead);
    if (line.find(kGarbled) != std::string::npos) {
      // Inside a table a lost row is only that row, unless what is left
      // of the line may be where one table ends or another begins.
      const bool row = !open.empty() && text.find("</") == std::string::npos &&
                       text.find("<score") == std::string::npos && text.find("<medals") == std::string::npos &&
                       EndsWith(text, "/>");
      if (!row) {
        close();
        lost = true;
      }
      continue;
    }
    const bool element = EndsWith(text, "/>");
    if (StartsWith(text, "<score ") || StartsWith(text, "<medals ")) {
      close();
      lost = false;
      const bool table = StartsWith(text, "<score ");
      if (!element && EndsWith(text, ">") && ScoreLineParses(text, table ? "</score>" : "</medals>")) {
        open = text;
        closing = table ? "</score>" : "</medals>";
      }
    } else if (text == "</score>" || text == "</medals>") {
      close();
      lost = false;
    } else if (StartsWith(text, "<user ") && element && open.empty() && ScoreLineParses(text, "")) {
      out += text + "\n";
      ++*kept;
    } else if ((StartsWith(text, "<row ") || StartsWith(text, "<medal ")) && element && !open.empty() && !lost &&
               ScoreLineParses(text, "")) {
      children += "\n    " + text;
      ++*kept;
    }
  }
  close();
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TJxHiscores::TJxHiscores(bool saveEnabled) : mData(std::make_unique<TJxHiscoresData>()) {
  TJxHiscoresData& d = *mData;
  d.mEncryptionKey = TConfig::Get(TConfig::kEncryptionKey);
  d.mEncrypt = std::make_unique<TEncrypt>(d.mEncryptionKey);
  d.mClient = std::make_unique<TSimpleHttp>();
  d.mSaveEnabled = saveEnabled;
  // Without the key the store cannot be read, and one written with another
  // key would be unreadable with the right one: the file stays as it is and
  // nothing is saved.
  if (d.mEncryptionKey.empty()) {
    jxWriteDbg(str::getFormatted("ERROR: No encryption key set before TJxHiscores construction! (configuration "
                                 "\"%s\" is empty: %s is left as it is and nothing is saved)",
                                 TConfig::kEncryptionKey, kStoreName));
    d.mSaveEnabled = false;
  }
  d.mServerAddress = kDefaultServerAddress;
  d.mGameHandle = TConfig::Get(kGameHandleKey);
  if (d.mGameHandle.empty()) d.mGameHandle = TConfig::Get(TConfig::kGameName);
  d.mVersion = TConfig::Get(TConfig::kGameVersion);
  d.mLanguage = "en";
  LoadPreferences();
  LoadSettings();
  ReadServerAddress();
}

TJxHiscores::~TJxHiscores() {
  // The request goes first: nothing may arrive for a half-freed object.
  mData->mClient.reset();
  mData->mServerTable.Clear();
  mData->mCategories.clear();
}

void TJxHiscores::SetProperty(EProperty kind, const str& value) {
  switch (kind) {
    case kLanguage:
      if (!mData->mLanguageFixed) mData->mLanguage = value;
      break;
    case kProfileName:
      mData->mUserName = value;
      mData->mServerUserName = str();
      break;
    case kTableName:
      mData->mTableName = value;
      break;
  }
}

void TJxHiscores::LoadSettings() {
  mData->mLanguageFixed = false;
  mData->mDefaultError = str();
  TXmlDocument doc;
  if (!doc.LoadFile(str(kSettingsName))) return;
  const TiXmlElement* settings = doc.FirstChildElement("settings");
  if (!settings) return;
  if (const TiXmlElement* language = settings->FirstChildElement("hiscorelanguage")) {
    mData->mLanguage = jxHiscoreText(language->GetText());
    mData->mLanguageFixed = true;
  }
  if (const TiXmlElement* error = settings->FirstChildElement("hiscoredefaulterror"))
    mData->mDefaultError = jxHiscoreText(error->GetText());
}

void TJxHiscores::ReadServerAddress() {
  // The bundle's own file: a download in the user's folders cannot send
  // the scores, and the password inside them, elsewhere.
  const TBundle& bundle = TBundle::Main();
  if (!bundle.IsOpen()) return;
  const str path = bundle.GetResourceDir() + "/" + kServerFile;
  const int fd = open(path.get_utf8(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  char line[kMaxServerAddressBytes];
  size_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < sizeof line) {
      const ssize_t n = read(fd, line + got, sizeof line - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  close(fd);
  if (got == 0) return;
  size_t end = 0;
  while (end < got && line[end] != '\n' && line[end] != '\r' && line[end] != 0) ++end;
  mData->mServerAddress = str(line, static_cast<unsigned long>(end));
}

// ---------------------------------------------------------------------------
// Tables and medals

TJxHiscoreTable* TJxHiscores::CurrentTable() const {
  const auto it = mData->mLocalTables.find(mData->mTableName);
  return it == mData->mLocalTables.end() ? nullptr : it->second.get();
}

TJxMedalsTable* TJxHiscores::MedalsOf(const str& profile) const {
  const auto it = mData->mMedals.find(profile);
  return it == mData->mMedals.end() ? nullptr : it->second.get();
}

void TJxHiscores::KeepScore(int32_t score, bool onePerProfile, const str& gameData) {
  RecordScore(score, onePerProfile, gameData);
}

void TJxHiscores::RecordScore(int32_t score, bool onePerProfile, const str& gameData) {
  TJxHiscoresData& d = *mData;
  TJxHiscoreRow row;
  row.mGuid = jxGenerateGUIDStr();
  row.mRank = 1;
  row.mScore = score;
  row.mName = d.mUserName;
  row.mGameData = gameData;
  row.mVersion = d.mVersion;
  row.mAnonymous = true;
  row.mSubmitted = false;
  std::unique_ptr<TJxHiscoreTable>& table = d.mLocalTables[d.mTableName];
  if (!table) {
    table = std::make_unique<TJxHiscoreTable>();
    table->mName = d.mTableName;
  }
  table->Insert(std::move(row), onePerProfile);
  SavePreferences();
}

void TJxHiscores::KeepMedal(const str& name, EMedalType type, const str& gameData) {
  TJxHiscoresData& d = *mData;
  std::unique_ptr<TJxMedalsTable>& medals = d.mMedals[d.mUserName];
  if (!medals) medals = std::make_unique<TJxMedalsTable>();
  const char* typeText = TypeText(type);
  for (const TJxMedal& medal : medals->mMedals)
    if (medal.mName == name && medal.mType == typeText && (type != kMedalPerMode || medal.mMode == d.mTableName))
      return;
  TJxMedal medal;
  medal.mName = name;
  medal.mType = typeText;
  medal.mMode = d.mTableName;
  medal.mGameData = gameData;
  medals->mMedals.push_back(std::move(medal));
  SavePreferences();
}

int32_t TJxHiscores::GetNumMedalsEarned() const {
  const TJxMedalsTable* medals = MedalsOf(mData->mUserName);
  return medals ? medals->GetCount() : 0;
}

bool TJxHiscores::GetRememberedUserInfo(str* name, str* password) const {
  const auto it = mData->mUsers.find(mData->mUserName);
  if (it == mData->mUsers.end()) return false;
  if (name) *name = it->second->mName;
  if (password) *password = it->second->mPassword;
  return true;
}

int32_t TJxHiscores::GetScoreCount(bool local) const {
  if (!local) return mData->mServerTable.GetCount();
  const TJxHiscoreTable* table = CurrentTable();
  return table ? table->GetCount() : 0;
}

bool TJxHiscores::GetScore(bool local, int32_t index, int32_t* rank, str* name, bool* anonymous, int32_t* score,
                           str* gameData) const {
  const TJxHiscoreTable* table = local ? CurrentTable() : &mData->mServerTable;
  if (!table || index < 0 || index >= table->GetCount()) return false;
  const TJxHiscoreRow& row = table->mRows[static_cast<size_t>(index)];
  if (rank) *rank = row.mRank;
  if (name) *name = row.mName;
  if (anonymous) *anonymous = row.mAnonymous;
  if (score) *score = row.mScore;
  if (gameData) *gameData = row.mGameData;
  return true;
}

bool TJxHiscores::GetUserScore(bool unsubmittedOnly, int32_t* score, int32_t* rank, str* gameData) const {
  const TJxHiscoreTable* table = CurrentTable();
  if (!table) return false;
  for (const TJxHiscoreRow& row : table->mRows) {
    if (row.mName != mData->mUserName || (unsubmittedOnly && row.mSubmitted)) continue;
    if (score) *score = row.mScore;
    if (rank) *rank = row.mRank;
    if (gameData) *gameData = row.mGameData;
    return true;
  }
  return false;
}

bool TJxHiscores::GetUserBestScore(int32_t kind, int32_t* score, int32_t* rank, str* gameData) const {
  switch (kind) {
    case kBestUnsubmitted: return GetUserScore(true, score, rank, gameData);
    case kServerScore: return GetUserGlobalScore(score, rank, gameData);
    case kBestLocal: return GetUserScore(false, score, rank, gameData);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// The store

uint32_t TJxHiscores::StoreCheckValue(const uint8_t* data, size_t size) {
  // Byte i goes to lane i mod 4, so bytes four apart share a lane: eight
  // bytes at a time, folded to four at the end.
  uint64_t wide = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    wide ^= word;
  }
  uint8_t lanes[4];
  for (int k = 0; k < 4; ++k)
    lanes[k] = static_cast<uint8_t>(kStoreCheckSeed >> (8 * k)) ^ ByteAt(wide, k) ^ ByteAt(wide, k + 4);
  for (; i < size; ++i) lanes[i % 4] ^= data[i];
  return static_cast<uint32_t>(lanes[0]) | static_cast<uint32_t>(lanes[1]) << 8 |
         static_cast<uint32_t>(lanes[2]) << 16 | static_cast<uint32_t>(lanes[3]) << 24;
}

std::string TJxHiscores::BuildStoreText() const {
  const TJxHiscoresData& d = *mData;
  std::string out = kHiscoresXmlHeader;
  size_t rows = 0;
  for (const auto& [name, table] : d.mLocalTables) rows += table->mRows.size();
  out.reserve(256 + rows * 160);
  for (const auto& [player, user] : d.mUsers) {
    out += "<user";
    AppendStoreAttribute(&out, " player=\"", player);
    AppendStoreAttribute(&out, " name=\"", user->mName);
    AppendStoreAttribute(&out, " pass=\"", user->mPassword);
    out += " />\n";
  }
  for (const auto& [name, table] : d.mLocalTables) {
    out += "<score";
    AppendStoreAttribute(&out, " name=\"", name);
    if (table->mRows.empty()) {
      out += " />\n";
      continue;
    }
    out += '>';
    for (const TJxHiscoreRow& row : table->mRows) {
      out += "\n    <row";
      AppendStoreAttribute(&out, " rank=\"", row.mRank);
      AppendStoreAttribute(&out, " score=\"", row.mScore);
      AppendStoreAttribute(&out, " submit=\"", row.mSubmitted ? 1 : 0);
      if (!row.mGuid.empty()) AppendStoreAttribute(&out, " guid=\"", row.mGuid);
      if (!row.mName.empty()) AppendStoreAttribute(&out, " name=\"", row.mName);
      if (!row.mGameData.empty()) AppendStoreAttribute(&out, " gameData=\"", row.mGameData);
      if (!row.mVersion.empty()) AppendStoreAttribute(&out, " version=\"", row.mVersion);
      out += " />";
    }
    out += "\n</score>\n";
  }
  for (const auto& [user, medals] : d.mMedals) {
    out += "<medals";
    AppendStoreAttribute(&out, " user=\"", user);
    if (medals->mMedals.empty()) {
      out += " />\n";
      continue;
    }
    out += '>';
    for (const TJxMedal& medal : medals->mMedals) {
      out += "\n    <medal";
      AppendStoreAttribute(&out, " medalname=\"", medal.mName);
      AppendStoreAttribute(&out, " type=\"", medal.mType);
      AppendStoreAttribute(&out, " mode=\"", medal.mMode);
      AppendStoreAttribute(&out, " gameData=\"", medal.mGameData);
      AppendStoreAttribute(&out, " submit=\"", medal.mSubmitted ? 1 : 0);
      out += " />";
    }
    out += "\n</medals>\n";
  }
  return out;
}

bool TJxHiscores::ReadStoreText(const char* text, size_t size, bool fillIn) {
  TXmlDocument doc;
  if (!doc.LoadBytes(text, size, str(kStoreName))) return false;
  TJxHiscoresData& d = *mData;
  size_t dropped = 0;
  for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* kind = e->Value();
    if (std::strcmp(kind, "user") == 0) {
      auto user = std::make_unique<TJxHiscoreUserInfo>();
      user->mPlayer = jxHiscoreText(e->Attribute("player"));
      user->mName = jxHiscoreText(e->Attribute("name"));
      user->mPassword = jxHiscoreText(e->Attribute("pass"));
      const str player = user->mPlayer;
      if (fillIn && d.mUsers.count(player)) continue;
      d.mUsers[player] = std::move(user);
    } else if (std::strcmp(kind, "score") == 0) {
      auto table = std::make_unique<TJxHiscoreTable>();
      table->mName = jxHiscoreText(e->Attribute("name"));
      for (const TiXmlElement* r = e->FirstChildElement("row"); r; r = r->NextSiblingElement("row")) {
        // A table never holds more; a file that claims more is cut there.
        if (table->GetCount() == TJxHiscoreTable::kMaxRows) {
          ++dropped;
          continue;
        }
        TJxHiscoreRow row;
        row.mRank = jxHiscoreInt(r->Attribute("rank"));
        row.mScore = jxHiscoreInt(r->Attribute("score"));
        row.mSubmitted = jxHiscoreInt(r->Attribute("submit")) > 0;
        row.mGuid = jxHiscoreText(r->Attribute("guid"));
        row.mName = jxHiscoreText(r->Attribute("name"));
        row.mGameData = jxHiscoreText(r->Attribute("gameData"));
        row.mVersion = jxHiscoreText(r->Attribute("version"));
        row.mAnonymous = true;
        table->mRows.push_back(std::move(row));
      }
      if (table->mRows.empty()) continue;
      const str name = table->mName;
      const auto there = d.mLocalTables.find(name);
      if (fillIn && there != d.mLocalTables.end()) {
        FillInRows(there->second.get(), *table);
        continue;
      }
      d.mLocalTables[name] = std::move(table);
    } else if (std::strcmp(kind, "medals") == 0) {
      const str user = jxHiscoreText(e->Attribute("user"));
      if (user.empty()) continue;
      auto medals = std::make_unique<TJxMedalsTable>();
      for (const TiXmlElement* m = e->FirstChildElement("medal"); m; m = m->NextSiblingElement("medal")) {
        TJxMedal medal;
        medal.mName = jxHiscoreText(m->Attribute("medalname"));
        medal.mType = jxHiscoreText(m->Attribute("type"));
        medal.mMode = jxHiscoreText(m->Attribute("mode"));
        medal.mGameData = jxHiscoreText(m->Attribute("gameData"));
        medal.mSubmitted = jxHiscoreInt(m->Attribute("submit")) > 0;
        medals->mMedals.push_back(std::move(medal));
      }
      const auto there = d.mMedals.find(user);
      if (fillIn && there != d.mMedals.end()) {
        for (TJxMedal& medal : medals->mMedals) {
          const bool held = std::any_of(there->second->mMedals.begin(), there->second->mMedals.end(),
                                        [&](const TJxMedal& m) {
                                          return m.mName == medal.mName && m.mType == medal.mType &&
                                                 m.mMode == medal.mMode;
                                        });
          if (!held) there->second->mMedals.push_back(std::move(medal));
        }
        continue;
      }
      d.mMedals[user] = std::move(medals);
    }
  }
  if (dropped)
    jxWriteDbg(str::getFormatted("TJxHiscores: %s: %d rows past the %d a table holds were dropped", kStoreName,
                                 static_cast<int32_t>(dropped), TJxHiscoreTable::kMaxRows));
  return true;
}

void TJxHiscores::FillInRows(TJxHiscoreTable* into, const TJxHiscoreTable& from) {
  for (const TJxHiscoreRow& row : from.mRows) {
    const bool held = std::any_of(into->mRows.begin(), into->mRows.end(), [&](const TJxHiscoreRow& r) {
      return row.mGuid.empty() ? r.mName == row.mName && r.mScore == row.mScore : r.mGuid == row.mGuid;
    });
    if (held) continue;
    // Below every row whose score is not lower, as a new score goes.
    const auto at = std::find_if(into->mRows.begin(), into->mRows.end(),
                                 [&](const TJxHiscoreRow& r) { return r.mScore < row.mScore; });
    into->mRows.insert(at, row);
  }
  if (into->GetCount() > TJxHiscoreTable::kMaxRows) into->mRows.resize(TJxHiscoreTable::kMaxRows);
  into->Rank();
}

bool TJxHiscores::SetStoreAside(const str& path) {
  TJxHiscoresData& d = *mData;
  // A store that never writes cannot overwrite the file: it stays.
  if (!d.mSaveEnabled) return true;
  const TSetAside aside = jxSetAsideDamaged(path);
  if (aside.mResult == TSetAside::kMoved) {
    // Named the way the store's own name is: what the path adds to the
    // store's, and the suffix the aside name got.
    const str store = TFile::TranslateLocation(str(kStoreName), false).mPath;
    const str asideName = str(kStoreName) + str(aside.mAside.c_str() + store.bytes());
    jxWriteDbg(str::getFormatted("TJxHiscores: the damaged %s was moved aside to %s", kStoreName, asideName));
    d.mStoreBlocked = false;
    return true;
  }
  if (aside.mResult == TSetAside::kGone) {
    d.mStoreBlocked = false;
    return true;
  }
  if (!d.mStoreBlocked)
    jxWriteDbg(str::getFormatted("TJxHiscores: the damaged %s cannot be moved aside (%s); it will not be overwritten",
                                 kStoreName, str(std::strerror(aside.mError))));
  d.mStoreBlocked = true;
  return false;
}

TJxHiscores::SStoreRead TJxHiscores::ReadStoreFile(const str& path) const {
  SStoreRead read;
  read.mPath = path;
  std::string image;
  switch (jxReadStoreFile(path.get_utf8(), kMaxStoreBytes, &image)) {
    case EStoreFileRead::kMissing: return read;
    case EStoreFileRead::kRead: break;
    case EStoreFileRead::kUnopened: read.mWhy = "cannot be opened"; return read;
    case EStoreFileRead::kTooLarge:
      read.mWhy = str::getFormatted("has more than the %d bytes a store may have", kMaxStoreBytes).get_utf8();
      return read;
    case EStoreFileRead::kShortRead: read.mWhy = "could not be read whole"; return read;
  }
  read.mThere = true;
  // An empty file holds nothing to lose; the next save replaces it.
  if (image.empty()) {
    read.mEmpty = true;
    return read;
  }
  const TEncrypt& cipher = *mData->mEncrypt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  if (image.size() > kCheckBytes && image.size() % kCheckBytes == 0) {
    // The check value over the enciphered body, then the body's padding and
    // its terminating NUL.
    const size_t bodyBytes = image.size() - kCheckBytes;
    uint8_t check[kCheckBytes];
    std::string plain(bodyBytes, '\0');
    // Deciphered as whole blocks, their padding checked here: a damaged file
    // writes no line of the cipher's.
    read.mWhole = cipher.DecryptBlocks(bytes + bodyBytes, kCheckBytes, check) &&
                  TBlowfish::PlainLength(check, kCheckBytes) == 4 &&
                  ReadLe32(check) == StoreCheckValue(bytes, bodyBytes) &&
                  cipher.DecryptBlocks(bytes, bodyBytes, plain.data());
    const int64_t textBytes =
        read.mWhole ? TBlowfish::PlainLength(reinterpret_cast<const uint8_t*>(plain.data()) + bodyBytes - 8, bodyBytes)
                    : -1;
    read.mWhole = textBytes >= 1;
    read.mWhy = kFailsCheck;
    if (read.mWhole) {
      plain.resize(static_cast<size_t>(textBytes));
      read.mWhole = plain.back() == 0;
      plain.pop_back();
      TXmlDocument doc;
      if (read.mWhole && !doc.LoadBytes(plain.data(), plain.size(), str(kStoreName))) {
        read.mWhole = false;
        read.mWhy = "holds text that is not a score list";
      }
    }
    if (read.mWhole) {
      read.mText = std::move(plain);
      read.mHeld = SIZE_MAX;
      read.mWhy.clear();
      return read;
    }
  } else {
    read.mWhy = image.size() <= kCheckBytes ? "has too few bytes for a store" : kFailsCheck;
  }
  // Every whole block but a last one that may be the check block.
  const size_t whole = image.size() - image.size() % kCheckBytes;
  const size_t body = whole == image.size() && whole > kCheckBytes ? whole - kCheckBytes : whole;
  read.mText = SalvageScoreText(cipher, bytes, body, &read.mHeld);
  return read;
}

void TJxHiscores::LoadPreferences() {
  // A store no key deciphers is not damaged for that: it is not read.
  if (mData->mEncryptionKey.empty()) return;
  const TFileLocation where = TFile::TranslateLocation(str(kStoreName), false);
  if (where.mKind != TFileLocation::kPath || where.mPath.empty()) return;
  jxRemoveStaleTemporaries(where.mPath);
  // Whether the key is the files' was judged before any store was made
  // (WeighFiles): what does not decipher now is damage.
  SStoreRead live = ReadStoreFile(where.mPath);
  if (live.mWhole) {
    ReadStoreText(live.mText.data(), live.mText.size());
    return;
  }
  LoadFullest(std::move(live), ReadStoreFile(where.mPath + kStoreBackupSuffix));
}

void TJxHiscores::LoadFullest(SStoreRead&& live, SStoreRead&& backup) {
  const str path = TFile::TranslateLocation(str(kStoreName), false).mPath;
  const std::string store(path.get_utf8());
  // What is wrong with the file, then what was made of it; the check
  // value's line is the one every version of the store writes.
  if (live.mWhy == kFailsCheck)
    jxWriteDbg("HiScores: Checksum did not match! Ignoring saved score data.");
  else if (!live.mWhy.empty() || live.mEmpty)
    jxWriteDbg(str::getFormatted("TJxHiscores: %s %s", kStoreName, str(live.mEmpty ? "is empty" : live.mWhy.c_str())));
  // A whole backup first; else whatever holds most of the damaged file,
  // the backup and the copies earlier starts set aside, which stay
  // sources.
  std::vector<SStoreRead> copies;
  if (!backup.mWhole) {
    const std::vector<std::string> files = jxStoreFilesOf(store, kStoreBackupSuffix);
    // Past the store and its backup.
    for (size_t i = 2; i < files.size(); ++i) copies.push_back(ReadStoreFile(str(files[i].c_str())));
  }
  SStoreRead* fullest = &live;
  if (backup.mHeld > fullest->mHeld) fullest = &backup;
  for (SStoreRead& copy : copies)
    if (copy.mHeld > fullest->mHeld) fullest = &copy;
  if (fullest->mHeld > 0) {
    if (!ReadStoreText(fullest->mText.data(), fullest->mText.size())) {
      mData->mLocalTables.clear();
      mData->mMedals.clear();
      mData->mUsers.clear();
    }
    // What another holds that the fullest lost (a row one lost, the other
    // kept) is added: rows by their GUID, so none is counted twice.
    for (const SStoreRead* other : {&live, &backup})
      if (other != fullest && other->mHeld > 0) ReadStoreText(other->mText.data(), other->mText.size(), true);
    for (const SStoreRead& copy : copies)
      if (&copy != fullest && copy.mHeld > 0) ReadStoreText(copy.mText.data(), copy.mText.size(), true);
    const std::string from = fullest->mPath.get_utf8();
    const str name = str(kStoreName) + str(from.c_str() + store.size());
    if (fullest->mWhole)
      jxWriteDbg(str::getFormatted("TJxHiscores: %s is whole and was loaded instead", name));
    else
      jxWriteDbg(str::getFormatted("TJxHiscores: %s: %d rows, medals and entries that decipher were kept", name,
                                   static_cast<int64_t>(fullest->mHeld)));
  }
  // Neither the file nor a backup that is not whole may be replaced by a
  // save: each goes aside, its bytes kept.
  if (live.mThere || !live.mWhy.empty()) SetStoreAside(path);
  if ((backup.mThere || !backup.mWhy.empty()) && !backup.mWhole) SetStoreAside(path + kStoreBackupSuffix);
}

TKeyEvidence TJxHiscores::WeighImage(const TEncrypt& cipher, const uint8_t* image, size_t size) {
  TKeyEvidence evidence;
  // A file of whole blocks ends in its check block: four bytes of check
  // value and four of padding. A file cut anywhere else has lost it, and
  // its whole blocks from the start are all body; one cut at a block's end
  // ends in body text, which is weighed as such.
  size_t body = size - size % kCheckBytes;
  if (body == size && size >= 2 * kCheckBytes) {
    const uint8_t* last = image + size - kCheckBytes;
    uint8_t check[kCheckBytes];
    if (cipher.DecryptBlocks(last, kCheckBytes, check) && check[4] == 4 && check[5] == 4 && check[6] == 4 &&
        check[7] == 4) {
      evidence.Add(last, kCheckBlockBits, true);
      body -= kCheckBytes;
    }
  }
  jxWeighTextBlocks(cipher, image, body, &evidence);
  return evidence;
}

void TJxHiscores::WeighFiles(const TEncrypt& cipher, TStoreKeyJudge* judge) {
  const TFileLocation where = TFile::TranslateLocation(str(kStoreName), false);
  if (where.mKind != TFileLocation::kPath || where.mPath.empty()) return;
  judge->Weigh(jxStoreFilesOf(where.mPath.get_utf8(), kStoreBackupSuffix), kMaxStoreBytes,
               [&cipher](const std::string& image) {
                 return WeighImage(cipher, reinterpret_cast<const uint8_t*>(image.data()), image.size());
               });
}

bool TJxHiscores::SavePreferences() {
  TJxHiscoresData& d = *mData;
  if (!d.mSaveEnabled) return true;
  const TFileLocation where = TFile::TranslateLocation(str(kStoreName), false);
  if (where.mKind != TFileLocation::kPath || where.mPath.empty()) {
    jxWriteDbg(str::getFormatted("TJxHiscores: %s has no place on disk (no user folder); not saved", kStoreName));
    return false;
  }
  if (d.mStoreBlocked && !SetStoreAside(where.mPath)) {
    jxWriteDbg(str::getFormatted("TJxHiscores: %s not saved: the damaged file there is kept", kStoreName));
    return false;
  }
  const std::string text = BuildStoreText();
  // The text and its NUL, then its padding; then the check value's 8 bytes.
  const unsigned textBytes = static_cast<unsigned>(text.size() + 1);
  const unsigned bodyBytes = d.mEncrypt->EncryptBinary(text.c_str(), textBytes, nullptr, 0, false);
  if (bodyBytes == 0 || text.size() + 1 > kZxmlMaxUnpacked) {
    jxWriteDbg(str::getFormatted("TJxHiscores: %s not saved: its %d bytes cannot be enciphered", kStoreName,
                                 static_cast<int64_t>(text.size())));
    return false;
  }
  // Every byte is written below: no need to clear them first.
  const size_t imageBytes = bodyBytes + kCheckBytes;
  const std::unique_ptr<uint8_t[]> image(new uint8_t[imageBytes]);
  if (d.mEncrypt->EncryptBinary(text.c_str(), textBytes, image.get(), bodyBytes, false) != 0) {
    jxWriteDbg(str::getFormatted("TJxHiscores: %s not saved: it cannot be enciphered", kStoreName));
    return false;
  }
  const uint32_t value = StoreCheckValue(image.get(), bodyBytes);
  const uint8_t check[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  if (d.mEncrypt->EncryptBinary(check, 4, image.get() + bodyBytes, kCheckBytes, false) != 0) {
    jxWriteDbg(str::getFormatted("TJxHiscores: %s not saved: it cannot be enciphered", kStoreName));
    return false;
  }
  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TJxHiscores: %s not saved", kStoreName);
  // One writer: one temporary name, and an interrupted save's leftover is
  // replaced by the next.
  options.mFixedTempName = true;
  // The file before keeps its place as the backup, as the preference
  // store's does.
  options.mBackupSuffix = kStoreBackupSuffix;
  return jxSafeWriteFile(where.mPath, image.get(), imageBytes, options);
}

}  // namespace CV52
