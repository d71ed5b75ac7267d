#include "core/prefs.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/byteorder.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/hiscores/jxhiscores.h"
#include "core/xml.h"
#include "host/safewrite.h"

namespace CV52 {

namespace {

const char* const kStoreName = "user:prefs.dat";
const char* const kInstallFile = "install.txt";
// The previous content of the store, kept by every save.
const char* const kBackupSuffix = ".bak";
const char* const kDefaultInstallKey = "unknown";
// An install key is a short identifier; a bigger file is not one.
constexpr int64_t kMaxInstallTextBytes = 4096;
constexpr size_t kChunkHeader = 8;
// The last chunk of a store as written (plain, 4 bytes: its own offset).
// Readers that know only the other tags stop there, as at any tag they do
// not know, having read everything.
constexpr char kEndTag[] = "ENDS";
// n in a value chunk is 16 bits and counts the name's zero byte.
constexpr size_t kMaxNameBytes = 0xFFFE;

str LowerKey(const str& s) {
  str r = s;
  r.downcase();
  return r;
}

// The bytes of a text up to its first zero byte.
std::string CText(const str& s) { return std::string(s.get_utf8()); }

str TextOf(const char* bytes, size_t n) {
  const void* zero = std::memchr(bytes, 0, n);
  const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : n;
  return str(bytes, static_cast<unsigned long>(end));
}

void PutLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendLe16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The plaintext of a value chunk: n, the name, its zero byte, the value.
size_t ValuePlainBytes(size_t nameBytes, size_t valueBytes) { return 2 + nameBytes + 1 + valueBytes; }

// Enciphering adds 1 to 8 bytes of padding, so a plaintext fits a chunk only
// when it is shorter than the chunk limit.
bool FitsChunk(size_t plainBytes) { return plainBytes < kPrefsMaxChunk; }

// The older form's check: every byte as a signed byte widened to 32 bits,
// shifted by 0, 8, 16 or 24 bits as its position goes round, all combined
// by exclusive or.
uint32_t LegacyChecksum(const char* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i]))) << (8 * (i % 4));
  return sum;
}

// A decimal number, signed or not, taken to 32 bits: the older writers
// printed the checksum as a signed int.
bool ParseChecksum(const char* text, uint32_t* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t v = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 10) return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
  }
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  if (digits == 0 || *p != 0 || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(negative ? (0 - v) : v);
  return true;
}

const char* Reason(int error) { return std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and loading

TPrefs::TPrefs(bool save)
    : mKeyText(TConfig::Get(TConfig::kEncryptionKey)), mEncrypt(mKeyText), mFileName(kStoreName),
      mSave(save) {
  // Without the key the file cannot be read, and a store written with
  // another key would be unreadable with the right one: the file stays as
  // it is and nothing is saved.
  if (mKeyText.empty()) {
    jxWriteDbg(str::getFormatted("ERROR: No encryption key set before TPrefs construction! (configuration \"%s\" is "
                                 "empty: %s is left as it is and nothing is saved)",
                                 TConfig::kEncryptionKey, mFileName));
    mSave = false;
  }
  mInstallKey = TConfig::Get(TConfig::kInstallKey);
  if (mInstallKey.empty()) mInstallKey = kDefaultInstallKey;
  Load();
}

TPrefs::~TPrefs() = default;

void TPrefs::UseInstallKey(const str& key) {
  mInstallKey = key;
  mCurrent = &mData[std::string(key.get_utf8(), static_cast<size_t>(key.bytes()))];
}

bool TPrefs::ReadInstallText(str* text) const {
  if (!TFile::Exists(kInstallFile)) return false;
  TFile file;
  if (!file.Open(kInstallFile, kFileRead)) return false;
  const int64_t size = file.Size();
  if (size > kMaxInstallTextBytes) {
    jxWriteDbg(str::getFormatted("TPrefs: %s has %d bytes, more than an install key; it is ignored", kInstallFile,
                                 size));
    return false;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
    jxWriteDbg(str::getFormatted("TPrefs: %s could not be read; it is ignored", kInstallFile));
    return false;
  }
  *text = TextOf(bytes.data(), bytes.size());
  return true;
}

TPrefs::EImage TPrefs::ReadImage(const str& name, std::string* image, std::string* why) const {
  // Missing is normal (a first start); a file that is there but cannot be
  // read whole is damaged and must survive the next save.
  const TFileLocation where = TFile::TranslateLocation(name, false);
  struct stat st;
  if (where.mKind != TFileLocation::kPath || lstat(where.mPath.get_utf8(), &st) != 0) return EImage::kMissing;
  TFile file;
  if (!file.Open(name, kFileRead)) {
    *why = "cannot be opened";
    return EImage::kUnreadable;
  }
  const int64_t size = file.Size();
  if (size > kPrefsMaxFileBytes) {
    *why = str::getFormatted("has %d bytes, more than the %d a store may have", size, kPrefsMaxFileBytes).get_utf8();
    return EImage::kUnreadable;
  }
  image->resize(static_cast<size_t>(size));
  if (file.Read(image->data(), image->size()) != image->size()) {
    *why = "could not be read whole";
    return EImage::kUnreadable;
  }
  return EImage::kRead;
}

TPrefs::SStoreImage TPrefs::ReadStoreImage(const str& name, std::string* why) const {
  SStoreImage image;
  image.mGot = ReadImage(name, &image.mBytes, why);
  if (image.mGot != EImage::kRead) return image;
  // A chunk store begins with a tag; only the older XML form begins with
  // markup, and its own reader judges it.
  image.mLegacy = !image.mBytes.empty() && image.mBytes[0] == '<';
  image.mVotes = VotesUnderKey(image.mBytes, image.mLegacy);
  return image;
}

TPrefs::ERead TPrefs::JudgeStore(const SStoreImage& image, const str& name, bool installExists,
                                 bool installFromFile, std::string* why, std::string* kept) {
  switch (image.mGot) {
    case EImage::kMissing: return ERead::kMissing;
    case EImage::kUnreadable: return ERead::kUnreadable;
    case EImage::kRead: break;
  }
  if (image.mLegacy) return LoadLegacy(image.mBytes, name, installExists, installFromFile, why);
  // Without a key the chunks cannot be deciphered, which says nothing of
  // the file: it is not read at all.
  if (mKeyText.empty()) return ERead::kNothing;
  // The store files did not prove the key wrong, so a file that mostly
  // does not decipher is damage; said once rather than as a damaged chunk.
  if (image.mVotes.Verdict() == SKeyVotes::EVerdict::kWrong) {
    *why = "does not decipher under the configured key";
    return ERead::kForeignKey;
  }
  return LoadChunks(image.mBytes, installFromFile, why, kept);
}

SKeyVotes TPrefs::VotesUnderKey(const std::string& image, bool legacy) const {
  SKeyVotes votes;
  if (legacy) {
    // Parsed quietly: the reader says what is wrong with markup that does
    // not parse.
    TiXmlDocument outer;
    outer.Parse(image.c_str());
    const TiXmlElement* data1 = outer.Error() ? nullptr : outer.FirstChildElement("data1");
    const char* text = data1 ? data1->Attribute("data") : nullptr;
    if (!text) return votes;
    const size_t digits = std::strlen(text);
    std::string cipher(Base64DecodeGetLength(digits), '\0');
    cipher.resize(Base64Decode(cipher.data(), text, digits));
    jxVoteTextBlocks(mEncrypt, reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size(), &votes);
    return votes;
  }
  const char* const base = image.data();
  const size_t size = image.size();
  // As far as the frame runs: a cut or a broken header ends it, and every
  // payload before votes.
  for (size_t pos = 0; size - pos >= kChunkHeader;) {
    const char tag = base[pos];
    const uint32_t length = ReadLe32(base + pos + 4);
    if (length == 0 || length > kPrefsMaxChunk || length > size - pos - kChunkHeader) break;
    const auto* last = reinterpret_cast<const uint8_t*>(base + pos + kChunkHeader + length) - 8;
    uint8_t plain[8];
    if (tag != 'U' && tag != kEndTag[0] && length % sizeof plain == 0 && !jxIsZeroBlock(last) &&
        mEncrypt.DecryptBlocks(last, sizeof plain, plain))
      votes.Add(TBlowfish::PlainLength(plain, length) >= 1);
    pos += kChunkHeader + length;
  }
  return votes;
}

bool TPrefs::KeyProvenWrongBy(const SKeyVotes& store, const SKeyVotes& backup) {
  const str backupName = mFileName + kBackupSuffix;
  const str scoresName(TJxHiscores::kStoreName);
  const std::pair<const str*, SKeyVotes> files[] = {
      {&mFileName, store}, {&backupName, backup}, {&scoresName, TJxHiscores::KeyVotesOfStore(mEncrypt)}};
  std::vector<str> wrong;
  for (const auto& [name, votes] : files) {
    if (votes.Verdict() == SKeyVotes::EVerdict::kRight) return false;
    if (votes.Verdict() == SKeyVotes::EVerdict::kWrong) wrong.push_back(TFile::TranslateLocation(*name, false).mPath);
  }
  if (wrong.empty()) return false;
  // The key is what is wrong (a changed or shortened "encryptionkey"), an
  // error of the build, not of the player: setting the files aside and
  // saving a fresh store would lose the player at the next start with the
  // right key. Named by their paths on disk, so that whoever reads the line
  // can find them.
  str names = wrong[0];
  for (size_t i = 1; i < wrong.size(); ++i) names += str(i + 1 == wrong.size() ? " and " : ", ") + wrong[i];
  const bool one = wrong.size() == 1;
  jxWriteDbg(str::getFormatted("TPrefs: %s %s not decipher under the configured key (configuration \"%s\"), which is "
                               "not the one %s written with: nothing is moved, replaced or saved; set \"%s\" to the "
                               "key %s written with, or move %s away to start afresh",
                               names, one ? "does" : "do", TConfig::kEncryptionKey, one ? "it was" : "they were",
                               TConfig::kEncryptionKey, one ? "it was" : "they were", one ? "it" : "them"));
  mSave = false;
  mKeyProvenWrong = true;
  return true;
}

void TPrefs::Load() {
  str installText;
  const bool installExists = ReadInstallText(&installText);
  const bool installFromFile = installExists && installText.empty();
  if (installExists && !installText.empty()) mInstallKey = installText;
  UseInstallKey(LowerKey(mInstallKey));
  const str startKey = mInstallKey;
  // A file not found, or found damaged, leaves the install key as
  // "install.txt" has it.
  auto keyOfMissingFile = [&] {
    if (installExists && !installText.empty()) UseInstallKey(installText);
  };

  std::string why;
  std::string kept;
  const SStoreImage store = ReadStoreImage(mFileName, &why);
  const bool legacy = store.mLegacy;
  const str backupName = mFileName + kBackupSuffix;
  std::string backupWhy;
  SStoreImage backupImage;
  // Without a key nothing is judged, moved or written: the construction
  // said why.
  if (mKeyText.empty()) {
    JudgeStore(store, mFileName, installExists, installFromFile, &why, &kept);
    if (!legacy) keyOfMissingFile();
    return;
  }
  // Every file votes on the key before any is judged under it: a wrong key
  // would make each of them look damaged.
  backupImage = ReadStoreImage(backupName, &backupWhy);
  if (KeyProvenWrongBy(store.mVotes, backupImage.mVotes)) {
    keyOfMissingFile();
    return;
  }
  const ERead read = JudgeStore(store, mFileName, installExists, installFromFile, &why, &kept);
  if (read == ERead::kWhole) {
    if (legacy) SavePrefs();
    return;
  }

  // The store is missing or not whole: a whole backup (the store as it was
  // one save before) is worth more than what could be read, and a fresh
  // store must not replace it.
  std::map<std::string, TSlots> readValues = std::move(mData);
  const str readKey = mInstallKey;
  mData.clear();
  UseInstallKey(startKey);
  std::string backupKept;
  const ERead backup = JudgeStore(backupImage, backupName, installExists, installFromFile, &backupWhy, &backupKept);
  if (backup == ERead::kWhole) {
    if (read == ERead::kMissing) {
      // No save leaves this (the backup is linked before the rename): the
      // file was removed, and the backup is all that is left.
      jxWriteDbg(str::getFormatted("TPrefs: %s is missing; its backup %s is whole and was loaded instead", mFileName,
                                   backupName));
    } else {
      jxWriteDbg(str::getFormatted("TPrefs: %s %s; its backup %s is whole and was loaded instead", mFileName,
                                   why.c_str(), backupName));
      SetAside();
    }
    if (backupImage.mLegacy) SavePrefs();
    return;
  }
  std::map<std::string, TSlots> backupValues = std::move(mData);
  const str backupKey = mInstallKey;
  mData.clear();
  UseInstallKey(startKey);

  // Neither is whole: the newer one's values, unless the backup holds more
  // profiles, or as many and more values (a save drops neither unless the
  // player deletes a profile, so fewer is the damage's doing).
  auto held = [](const std::map<std::string, TSlots>& data, const str& key) {
    const auto it = data.find(CText(key));
    size_t values = 0;
    if (it != data.end())
      for (const TSlot& slot : it->second) values += slot.size();
    return std::make_pair(it == data.end() || it->second.empty() ? size_t{0} : it->second.size() - 1, values);
  };
  const bool storeHolds = (read == ERead::kPartial || read == ERead::kUnended) && held(readValues, readKey).second;
  const bool backupHolds = (backup == ERead::kPartial || backup == ERead::kUnended) && held(backupValues, backupKey).second;
  const bool fromBackup = backupHolds && (!storeHolds || held(backupValues, backupKey) > held(readValues, readKey));
  // A backup that is not whole must not be replaced by the second save,
  // whatever it holds: it goes aside as a damaged store does.
  std::string backupLine;
  if (backup != ERead::kMissing)
    backupLine = str::getFormatted("its backup %s %s; %s%s%s", backupName, backupWhy.c_str(),
                                   fromBackup ? backupKept.c_str() : "", fromBackup ? "; " : "",
                                   SetAsideBackup().c_str())
                     .get_utf8();
  if (fromBackup) {
    mData = std::move(backupValues);
    UseInstallKey(backupKey);
  } else if (read == ERead::kPartial || read == ERead::kUnended) {
    mData = std::move(readValues);
    UseInstallKey(readKey);
  } else if (read == ERead::kMissing || read == ERead::kUnreadable) {
    keyOfMissingFile();
  }
  // No store is a first start (or one the player asked for by removing
  // it).
  if (read == ERead::kMissing) {
    if (!backupLine.empty())
      jxWriteDbg(str::getFormatted("TPrefs: %s is missing and %s%s", mFileName, backupLine.c_str(),
                                   fromBackup ? "" : "; the store starts empty"));
    return;
  }
  const char* storeKept = !storeHolds  ? "nothing was read from it"
                          : fromBackup ? "what was read from it gives way to its backup, which holds more"
                                       : kept.c_str();
  jxWriteDbg(str::getFormatted("TPrefs: %s %s; %s%s%s", mFileName, why.c_str(), storeKept,
                               backupLine.empty() ? "" : "; ", backupLine.c_str()));
  // A store cut exactly between two chunks holds nothing damaged: it stays
  // until the next save replaces it.
  if (read != ERead::kUnended) SetAside();
  if (legacy) SavePrefs();
}

TPrefs::ERead TPrefs::LoadChunks(const std::string& image, bool installFromFile, std::string* problem,
                                 std::string* kept) {
  const char* const base = image.data();
  const size_t size = image.size();
  size_t pos = 0;
  std::string plain;
  std::string why;

  // Reads the chunk at pos: false with `why` set where the frame breaks,
  // false with `why` empty at a clean end. A payload that does not
  // decipher is read all the same, `undeciphered` set: the frame still
  // tells where the next chunk begins.
  char tag = 0;
  size_t chunkAt = 0;
  bool undeciphered = false;
  auto readChunk = [&]() -> bool {
    why.clear();
    undeciphered = false;
    chunkAt = pos;
    const size_t left = size - pos;
    if (left == 0) return false;
    if (left < kChunkHeader) {
      why = "the chunk header is cut off";
      return false;
    }
    tag = base[pos];
    const uint32_t length = ReadLe32(base + pos + 4);
    if (length == 0 || length > kPrefsMaxChunk) {
      why = str::getFormatted("the chunk length %d is out of range", length).get_utf8();
      return false;
    }
    if (length > left - kChunkHeader) {
      why = str::getFormatted("the chunk claims %d bytes but %d follow", length, left - kChunkHeader).get_utf8();
      return false;
    }
    const char* payload = base + pos + kChunkHeader;
    pos += kChunkHeader + length;
    if (tag == 'U' || tag == kEndTag[0]) {
      plain.assign(payload, length);
      return true;
    }
    // Whole blocks deciphered as they are and the padding checked here, so
    // that a damaged payload writes no line of the cipher's.
    plain.resize(length);
    const int64_t plainBytes =
        length % 8 == 0 && mEncrypt.DecryptBlocks(payload, length, plain.data())
            ? TBlowfish::PlainLength(reinterpret_cast<const uint8_t*>(plain.data()) + length - 8, length)
            : -1;
    if (plainBytes < 1) {
      undeciphered = true;
      plain.clear();
    } else {
      plain.resize(static_cast<size_t>(plainBytes));
    }
    return true;
  };

  // An install key chunk holds the key's bytes and one zero byte, and no
  // key has a zero byte of its own: a block garbled in place (which keeps
  // its padding) shows here, as a rule.
  auto installKeyWhole = [&] {
    return !undeciphered && !plain.empty() && plain.back() == 0 &&
           std::memchr(plain.data(), 0, plain.size() - 1) == nullptr;
  };
  const char* const kGarbledInstallKey = "an install key chunk does not end in its one zero byte";
  if (!readChunk() || tag != 'I' || !installKeyWhole()) {
    if (why.empty())
      why = size == 0         ? "the file is empty"
            : tag != 'I'      ? "the first chunk is not an install key"
            : undeciphered    ? "the first chunk cannot be deciphered"
                              : kGarbledInstallKey;
    *problem = str::getFormatted("is damaged (%s)", why.c_str()).get_utf8();
    return ERead::kNothing;
  }
  const str fileKey = LowerKey(TextOf(plain.data(), plain.size()));
  if (installFromFile) UseInstallKey(fileKey);

  TSlots* slots = &mData[CText(fileKey)];
  size_t slot = 0;
  bool ended = false;
  // The first chunk names the install key current when the store was
  // written, and every save writes that key's slots too: a whole store
  // whose other install keys do not name it again had one of its install
  // keys garbled, and its profiles stand under a key nobody asks for.
  bool leadNamedAgain = false;
  // The chunks passed over (their payload garbled) and the first of them.
  size_t passed = 0;
  size_t firstPassedAt = 0;
  const char* firstPassed = "";
  auto passOver = [&](const char* what) {
    if (passed++ == 0) {
      firstPassedAt = chunkAt;
      firstPassed = what;
    }
  };
  while (readChunk()) {
    if (tag == 'I') {
      if (!installKeyWhole()) {
        // Whose values follow nobody can tell: they are passed over up to
        // the next install key.
        passOver(undeciphered ? "an install key chunk cannot be deciphered" : kGarbledInstallKey);
        slots = nullptr;
        continue;
      }
      const str key = LowerKey(TextOf(plain.data(), plain.size()));
      leadNamedAgain = leadNamedAgain || key == fileKey;
      slots = &mData[CText(key)];
    } else if (tag == 'U') {
      if (plain.size() < 2) {
        why = "a profile chunk is shorter than its index";
        break;
      }
      const uint32_t index = ReadLe16(plain.data());
      if (index > static_cast<uint32_t>(kPrefsMaxSlot)) {
        why = str::getFormatted("the profile index %d is above %d", index, kPrefsMaxSlot).get_utf8();
        break;
      }
      slot = index;
      if (slots && slots->size() < slot + 1) slots->resize(slot + 1);
    } else if (tag == 'K') {
      const uint32_t n = plain.size() >= 2 ? ReadLe16(plain.data()) : 0;
      if (undeciphered || n == 0 || plain.size() < static_cast<size_t>(n) + 2) {
        passOver(undeciphered ? "a value chunk cannot be deciphered" : "a value chunk is shorter than its name");
        continue;
      }
      if (!slots) continue;
      const char* name = plain.data() + 2;
      if (slots->size() < slot + 1) slots->resize(slot + 1);
      // Written in byte order of the names, so each one goes last.
      TSlot& values = (*slots)[slot];
      values.insert_or_assign(values.end(), std::string(name, strnlen(name, n - 1)),
                              plain.substr(2 + static_cast<size_t>(n)));
    } else if (tag == kEndTag[0]) {
      if (plain.size() != 4 || ReadLe32(plain.data()) != chunkAt) {
        why = "the end mark does not match its place";
      } else if (pos != size) {
        why = "bytes follow the end mark";
      } else {
        ended = true;
      }
      break;
    } else {
      why = "a chunk has an unknown tag";
      break;
    }
  }
  if (passed) {
    *problem = str::getFormatted("is damaged at offset %d (%s", firstPassedAt, firstPassed).get_utf8();
    if (passed > 1) *problem += str::getFormatted(", and %d more chunks so", passed - 1).get_utf8();
    if (!why.empty()) *problem += str::getFormatted("; reading stops at offset %d: %s", chunkAt, why.c_str()).get_utf8();
    *problem += ")";
    *kept = why.empty() ? "every other value is kept"
                        : str::getFormatted("every other value before offset %d is kept", chunkAt).get_utf8();
    return ERead::kPartial;
  }
  *kept = "the values before it are kept";
  if (why.empty() && ended && !leadNamedAgain) {
    *problem = "is damaged (the install key its first chunk names has no chunk of its own: an install key was garbled)";
    *kept = "what it holds is kept";
    return ERead::kPartial;
  }
  if (why.empty()) {
    if (ended) return ERead::kWhole;
    // A file cut exactly between two chunks reads cleanly to its end: only
    // the missing end mark tells.
    *problem = str::getFormatted("ends at offset %d without its end mark: it was cut short (or written before stores "
                                 "had one)",
                                 size)
                   .get_utf8();
    return ERead::kUnended;
  }
  *problem = str::getFormatted("is damaged at offset %d (%s)", chunkAt, why.c_str()).get_utf8();
  return ERead::kPartial;
}

TPrefs::ERead TPrefs::LoadLegacy(const std::string& image, const str& name, bool installExists,
                                 bool installFromFile, std::string* problem) {
  std::string innerText;
  if (!mKeyText.empty()) {
    TXmlDocument outer;
    if (!outer.LoadBytes(image.data(), image.size(), name)) {
      *problem = "is an XML store that cannot be parsed";
      return ERead::kNothing;
    }
    const TiXmlElement* data1 = outer.FirstChildElement("data1");
    const TiXmlElement* data2 = outer.FirstChildElement("data2");
    if (!data1 || !data2) {
      *problem = "is an XML store without its enciphered data";
      return ERead::kNothing;
    }
    const char* cipherText = data1->Attribute("data");
    const char* sumText = data2->Attribute("data");
    const str inner = mEncrypt.DecryptStr(str(cipherText ? cipherText : ""));
    innerText.assign(inner.get_utf8(), static_cast<size_t>(inner.bytes()));
    uint32_t expected = 0;
    if (!ParseChecksum(sumText ? sumText : "", &expected) ||
        LegacyChecksum(innerText.data(), innerText.size()) != expected) {
      *problem = "fails its checksum";
      return ERead::kNothing;
    }
  } else {
    innerText = image;
  }
  TXmlDocument doc;
  if (!doc.LoadBytes(innerText.data(), innerText.size(), name)) {
    *problem = "holds XML that cannot be parsed";
    return ERead::kNothing;
  }

  const char* const kInstall = "install";
  const char* const kKeyAttribute = "jxinstallkey";
  if (installExists && installFromFile) {
    if (const TiXmlElement* first = doc.FirstChildElement(kInstall)) {
      const char* key = first->Attribute(kKeyAttribute);
      mInstallKey = LowerKey(str(key ? key : ""));
    }
  }
  size_t dropped = 0;
  for (const TiXmlElement* install = doc.FirstChildElement(kInstall); install;
       install = install->NextSiblingElement(kInstall)) {
    const char* key = install->Attribute(kKeyAttribute);
    TSlots& slots = mData[CText(LowerKey(str(key ? key : "")))];
    size_t slot = 0;
    for (const TiXmlElement* child = install->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (slot > static_cast<size_t>(kPrefsMaxSlot)) {
        ++dropped;
        break;
      }
      if (slots.size() < slot + 1) slots.resize(slot + 1);
      for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next()) {
        const std::string name = a->Name();
        std::string value = a->Value();
        value.push_back('\0');
        // What could not be written back as a chunk is not taken in.
        if (name.size() > kMaxNameBytes || !FitsChunk(ValuePlainBytes(name.size(), value.size()))) {
          ++dropped;
          continue;
        }
        slots[slot][name] = std::move(value);
      }
      ++slot;
    }
  }
  if (dropped)
    jxWriteDbg(str::getFormatted("TPrefs: %s: %d profiles or values of the XML store are too large and were dropped",
                                 name, dropped));
  UseInstallKey(mInstallKey);
  return ERead::kWhole;
}

bool TPrefs::SetAside() {
  // A store that never writes cannot overwrite the file: leave it where it
  // is.
  if (!mSave) return true;
  const TFileLocation where = TFile::TranslateLocation(mFileName, false);
  // No place on disk any more: nothing there for a save to overwrite.
  const TSetAside aside = where.mKind == TFileLocation::kPath ? jxSetAsideDamaged(where.mPath)
                                                              : TSetAside{TSetAside::kGone, {}, 0};
  if (aside.mResult == TSetAside::kMoved) {
    // Named the way the store's own name is: the suffix the aside name got.
    const str asideName = mFileName + str(aside.mAside.c_str() + where.mPath.bytes());
    jxWriteDbg(str::getFormatted("TPrefs: the damaged %s was moved aside to %s", mFileName, asideName));
    mBlocked = false;
    return true;
  }
  if (aside.mResult == TSetAside::kGone) {
    // Gone meanwhile: nothing is left to protect.
    mBlocked = false;
    return true;
  }
  // Said once; a save that meets the file again reports itself.
  if (!mBlocked)
    jxWriteDbg(str::getFormatted("TPrefs: the damaged %s cannot be moved aside (%s); it will not be overwritten",
                                 mFileName, Reason(aside.mError)));
  mBlocked = true;
  return false;
}

std::string TPrefs::SetAsideBackup() {
  const str backupName = mFileName + kBackupSuffix;
  if (!mSave) return "it is left where it is";
  const TFileLocation where = TFile::TranslateLocation(backupName, false);
  const TSetAside aside = where.mKind == TFileLocation::kPath ? jxSetAsideDamaged(where.mPath)
                                                              : TSetAside{TSetAside::kGone, {}, 0};
  mBackupBlocked = aside.mResult == TSetAside::kFailed;
  switch (aside.mResult) {
    case TSetAside::kMoved:
      return str::getFormatted("it was moved aside to %s", backupName + str(aside.mAside.c_str() + where.mPath.bytes()))
          .get_utf8();
    case TSetAside::kGone: return "it is gone";
    case TSetAside::kFailed: break;
  }
  return str::getFormatted("it cannot be moved aside (%s), and nothing is saved while it is there",
                           Reason(aside.mError))
      .get_utf8();
}

// ---------------------------------------------------------------------------
// Values

const TPrefs::TSlot* TPrefs::FindSlot(int32_t profile) const {
  if (profile < -1) {
    jxWriteDbg(str::getFormatted("TPrefs: profile %d does not exist (-1 is the global slot)", profile));
    return nullptr;
  }
  const size_t slot = static_cast<size_t>(profile + 1);
  return slot < mCurrent->size() ? &(*mCurrent)[slot] : nullptr;
}

const std::string* TPrefs::FindValue(const str& key, int32_t profile) const {
  const TSlot* slot = FindSlot(profile);
  if (!slot) return nullptr;
  const auto it = slot->find(CText(key));
  return it == slot->end() ? nullptr : &it->second;
}

int32_t TPrefs::GetNumUsers() const {
  return mCurrent->empty() ? 0 : static_cast<int32_t>(mCurrent->size() - 1);
}

void TPrefs::DeleteUser(unsigned profile) {
  if (profile < static_cast<unsigned>(GetNumUsers())) mCurrent->erase(mCurrent->begin() + profile + 1);
}

int32_t TPrefs::GetInt(const str& key, int32_t defaultValue, int32_t profile) const {
  const std::string* value = FindValue(key, profile);
  if (!value) return defaultValue;
  return TextOf(value->data(), value->size()).to_int();
}

str TPrefs::GetStr(const str& key, const str& defaultValue, int32_t profile) const {
  const std::string* value = FindValue(key, profile);
  return value ? TextOf(value->data(), value->size()) : defaultValue;
}

int32_t TPrefs::GetBinary(const str& key, void* destination, unsigned size, int32_t profile) const {
  const std::string* value = FindValue(key, profile);
  if (!value) return -1;
  if (!destination || size < value->size()) return static_cast<int32_t>(value->size());
  if (!value->empty()) std::memcpy(destination, value->data(), value->size());
  return 0;
}

bool TPrefs::Store(const str& key, std::string value, int32_t profile, bool save, const char* what) {
  const std::string name = CText(key);
  if (profile < -1 || profile >= kPrefsMaxSlot) {
    jxWriteDbg(str::getFormatted("TPrefs: %s of '%s' refused: profile %d is outside -1 to %d", what, name.c_str(),
                                 profile, kPrefsMaxSlot - 1));
    return false;
  }
  if (name.size() > kMaxNameBytes || !FitsChunk(ValuePlainBytes(name.size(), value.size()))) {
    jxWriteDbg(str::getFormatted("TPrefs: %s of a %d-byte value under a %d-byte name refused: it would not fit a "
                                 "chunk of the store",
                                 what, value.size(), name.size()));
    return false;
  }
  const size_t slot = static_cast<size_t>(profile + 1);
  if (mCurrent->size() < slot + 1) mCurrent->resize(slot + 1);
  std::string& stored = (*mCurrent)[slot][name];
  stored = std::move(value);
  if (mWriteObserver) mWriteObserver(key, stored, profile);
  return save ? SavePrefs() : true;
}

bool TPrefs::SetInt(const str& key, int32_t value, int32_t profile, bool save) {
  const str text = str::getFormatted("%d", value);
  return Store(key, std::string(text.get_utf8(), static_cast<size_t>(text.bytes()) + 1), profile, save, "SetInt");
}

bool TPrefs::SetStr(const str& key, const str& value, int32_t profile, bool save) {
  return Store(key, std::string(value.get_utf8(), static_cast<size_t>(value.bytes()) + 1), profile, save, "SetStr");
}

bool TPrefs::SetBinary(const str& key, const void* data, unsigned length, int32_t profile, bool save) {
  if (length && !data) {
    jxWriteDbg("TPrefs: SetBinary without data refused");
    return false;
  }
  std::string bytes;
  if (length) bytes.assign(static_cast<const char*>(data), length);
  return Store(key, std::move(bytes), profile, save, "SetBinary");
}

// ---------------------------------------------------------------------------
// Saving

bool TPrefs::AppendEnciphered(std::string* image, const char* tag, const std::string& plain) {
  if (!FitsChunk(plain.size())) {
    jxWriteDbg(str::getFormatted("TPrefs: a %d-byte %s chunk does not fit the store; nothing written", plain.size(),
                                 tag));
    return false;
  }
  const unsigned length = static_cast<unsigned>(plain.size());
  const unsigned need = mEncrypt.EncryptBinary(plain.data(), length, nullptr, 0, false);
  if (need == 0) {
    jxWriteDbg("TPrefs: the store cannot be enciphered; nothing written");
    return false;
  }
  const size_t at = image->size();
  image->resize(at + kChunkHeader + need);
  char* chunk = image->data() + at;
  std::memcpy(chunk, tag, 4);
  PutLe32(chunk + 4, need);
  std::memcpy(chunk + kChunkHeader, plain.data(), plain.size());
  // Enciphered in place, in the image itself.
  if (mEncrypt.EncryptBinary(chunk + kChunkHeader, length, chunk + kChunkHeader, need, false) != 0 ||
      mEncrypt.GetLastSize() != static_cast<int32_t>(need)) {
    jxWriteDbg("TPrefs: the store cannot be enciphered; nothing written");
    return false;
  }
  return true;
}

bool TPrefs::BuildImage(std::string* image) {
  std::string plain;
  auto installChunk = [&](const char* key, size_t n) {
    plain.assign(key, n);
    plain.push_back('\0');
    return AppendEnciphered(image, "IKEY", plain);
  };
  if (!installChunk(mInstallKey.get_utf8(), static_cast<size_t>(mInstallKey.bytes()))) return false;
  for (const auto& [installKey, slots] : mData) {
    if (!installChunk(installKey.data(), installKey.size())) return false;
    for (size_t index = 0; index < slots.size(); ++index) {
      image->append("USER", 4);
      char length[4];
      PutLe32(length, 2);
      image->append(length, 4);
      AppendLe16(image, static_cast<uint32_t>(index));
      for (const auto& [name, value] : slots[index]) {
        plain.clear();
        AppendLe16(&plain, static_cast<uint32_t>(name.size() + 1));
        plain.append(name);
        plain.push_back('\0');
        plain.append(value);
        if (!AppendEnciphered(image, "KVPR", plain)) return false;
      }
    }
  }
  // The end mark: its payload is its own offset, so a file cut between two
  // chunks, or joined to another, is told from a whole one.
  char end[kChunkHeader + 4];
  std::memcpy(end, kEndTag, 4);
  PutLe32(end + 4, 4);
  PutLe32(end + kChunkHeader, static_cast<uint32_t>(image->size()));
  image->append(end, sizeof end);
  return true;
}

bool TPrefs::WriteImage(const std::string& image) {
  const TFileLocation where = TFile::TranslateLocation(mFileName, false);
  if (where.mKind != TFileLocation::kPath) {
    jxWriteDbg(str::getFormatted("TPrefs: %s has no place on disk (no user folder); not saved", mFileName));
    return false;
  }
  // The store has one writer, so one temporary name serves, and an
  // interrupted save's leftover is replaced by the next save.
  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TPrefs: %s not saved", mFileName);
  options.mFixedTempName = true;
  options.mBackupSuffix = kBackupSuffix;
  return jxSafeWriteFile(where.mPath, image.data(), image.size(), options);
}

bool TPrefs::SavePrefs() {
  if (!mSave) return true;
  if (mBlocked && !SetAside()) {
    jxWriteDbg(str::getFormatted("TPrefs: %s not saved: the damaged file there is kept", mFileName));
    return false;
  }
  // A save would put the store's previous content in the backup's place.
  if (mBackupBlocked) {
    const std::string result = SetAsideBackup();
    if (mBackupBlocked) {
      jxWriteDbg(str::getFormatted("TPrefs: %s not saved: its backup %s%s cannot be moved aside, and is kept",
                                   mFileName, mFileName, kBackupSuffix));
      return false;
    }
    jxWriteDbg(str::getFormatted("TPrefs: the backup %s%s: %s", mFileName, kBackupSuffix, result.c_str()));
  }
  std::string image;
  // 5 profiles of a few hundred short values is some tens of kilobytes.
  image.reserve(64 * 1024);
  if (!BuildImage(&image)) return false;
  return WriteImage(image);
}

}  // namespace CV52
