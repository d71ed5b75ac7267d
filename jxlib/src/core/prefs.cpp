#include "core/prefs.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "core/byteorder.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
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
  image.mFrame = image.mLegacy ? EFrame::kWhole : FrameUnderKey(image.mBytes);
  return image;
}

TPrefs::ERead TPrefs::JudgeStore(const SStoreImage& image, const str& name, bool installExists,
                                 bool installFromFile, std::string* why) {
  switch (image.mGot) {
    case EImage::kMissing: return ERead::kMissing;
    case EImage::kUnreadable: return ERead::kUnreadable;
    case EImage::kRead: break;
  }
  if (image.mLegacy) return LoadLegacy(image.mBytes, name, installExists, installFromFile, why);
  // Without a key the chunks cannot be deciphered, which says nothing of
  // the file: it is not read at all.
  if (mKeyText.empty()) return ERead::kNothing;
  // Told before anything is deciphered in earnest, so that a key that is
  // not the file's says so once rather than as a damaged chunk.
  if (image.mFrame == EFrame::kForeign) {
    *why = "does not decipher under the configured key";
    return ERead::kForeignKey;
  }
  return LoadChunks(image.mBytes, installFromFile, why);
}

TPrefs::EFrame TPrefs::FrameUnderKey(const std::string& image) const {
  const char* const base = image.data();
  const size_t size = image.size();
  if (size == 0) return EFrame::kBroken;
  size_t pos = 0;
  size_t enciphered = 0;
  size_t failed = 0;
  while (pos < size) {
    if (size - pos < kChunkHeader) return EFrame::kBroken;
    const char tag = base[pos];
    const uint32_t length = ReadLe32(base + pos + 4);
    if (length == 0 || length > kPrefsMaxChunk || length > size - pos - kChunkHeader) return EFrame::kBroken;
    if (tag != 'U' && tag != kEndTag[0]) {
      // Only the padding of a payload's last block tells: under another key
      // it is right about once in 256 payloads, under this one always
      // unless that payload is damaged.
      uint8_t last[8];
      if (length % sizeof last != 0 ||
          !mEncrypt.DecryptBlocks(base + pos + kChunkHeader + length - sizeof last, sizeof last, last))
        return EFrame::kBroken;
      ++enciphered;
      if (TBlowfish::PlainLength(last, length) < 1) ++failed;
    }
    pos += kChunkHeader + length;
  }
  // Two install-key chunks begin every store as written: one payload damaged
  // under the right key is never most of them.
  return enciphered >= 2 && failed * 2 > enciphered ? EFrame::kForeign : EFrame::kWhole;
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

  // Said when a store proves the key wrong, or its backup does (`proof`
  // names what proves it): the key is what is wrong (a changed or shortened
  // "encryptionkey"), an error of the build, not of the player. Setting the
  // store aside and saving a fresh one would lose the player at the next
  // start with the right key, so nothing is moved or written, and the owner
  // learns it (KeyProvenWrong).
  auto keyProvenWrong = [&](const str& proof) {
    jxWriteDbg(str::getFormatted("TPrefs: %s does not decipher under the configured key (configuration \"%s\"), which "
                                 "is not the one it was written with: nothing there is moved or replaced, and nothing "
                                 "is saved",
                                 proof, TConfig::kEncryptionKey));
    mSave = false;
    mKeyProvenWrong = true;
    keyOfMissingFile();
  };
  const str backupName = mFileName + kBackupSuffix;
  auto backupProof = [&](bool missing) {
    return str::getFormatted(missing ? "%s is missing, and its backup %s" : "%s is not whole, and its backup %s",
                             mFileName, backupName);
  };

  std::string why;
  const SStoreImage store = ReadStoreImage(mFileName, &why);
  const bool legacy = store.mLegacy;
  // The backup is read when it is needed, once.
  std::string backupWhy;
  std::optional<SStoreImage> backupImage;
  auto backupRead = [&]() -> const SStoreImage& {
    if (!backupImage) backupImage = ReadStoreImage(backupName, &backupWhy);
    return *backupImage;
  };
  // Beside a store that is missing or whose chunks do not make a whole
  // frame, the backup is the player's last whole copy: when its chunks are
  // all there but do not decipher, the key is wrong, and the store is not
  // judged under it (a wrong key would make its every chunk look damaged).
  if (!mKeyText.empty() && store.mFrame == EFrame::kBroken && backupRead().mFrame == EFrame::kForeign) {
    keyProvenWrong(backupProof(store.mGot == EImage::kMissing));
    return;
  }
  const ERead read = JudgeStore(store, mFileName, installExists, installFromFile, &why);
  // Without a key nothing is judged, moved or written: the construction
  // said why.
  if (mKeyText.empty()) {
    if (!legacy) keyOfMissingFile();
    return;
  }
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
  const ERead backup = JudgeStore(backupRead(), backupName, installExists, installFromFile, &backupWhy);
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
    if (backupRead().mLegacy) SavePrefs();
    return;
  }
  mData.clear();
  UseInstallKey(startKey);

  // A store whose chunks are all there but do not decipher was written
  // under another key, and its backup is not whole under this one. A backup
  // so beside a store damaged within a chunk proves the same.
  if (read == ERead::kForeignKey || backup == ERead::kForeignKey) {
    keyProvenWrong(read == ERead::kForeignKey ? mFileName : backupProof(read == ERead::kMissing));
    return;
  }
  // A backup that is not whole must not be replaced by the second save,
  // whatever it holds: it goes aside as a damaged store does.
  std::string backupLine;
  if (backup != ERead::kMissing)
    backupLine =
        str::getFormatted("its backup %s %s; %s", backupName, backupWhy.c_str(), SetAsideBackup().c_str()).get_utf8();
  // No store is a first start (or one the player asked for by removing
  // it): an empty store.
  if (read == ERead::kMissing) {
    if (!backupLine.empty())
      jxWriteDbg(str::getFormatted("TPrefs: %s is missing and %s; the store starts empty", mFileName,
                                   backupLine.c_str()));
    keyOfMissingFile();
    return;
  }

  mData = std::move(readValues);
  UseInstallKey(readKey);
  const bool valuesKept = read == ERead::kPartial || read == ERead::kUnended;
  jxWriteDbg(str::getFormatted("TPrefs: %s %s; %s%s%s", mFileName, why.c_str(),
                               valuesKept ? "the values before it are kept" : "nothing was read from it",
                               backupLine.empty() ? "" : "; ", backupLine.c_str()));
  // A store cut exactly between two chunks holds nothing damaged: it stays
  // until the next save replaces it.
  if (read != ERead::kUnended) SetAside();
  if (read == ERead::kUnreadable) keyOfMissingFile();
  if (legacy) SavePrefs();
}

TPrefs::ERead TPrefs::LoadChunks(const std::string& image, bool installFromFile, std::string* problem) {
  const char* const base = image.data();
  const size_t size = image.size();
  size_t pos = 0;
  std::string plain;
  std::string why;

  // Reads the chunk at pos: false with `why` set when it is damaged, false
  // with `why` empty at a clean end.
  char tag = 0;
  size_t chunkAt = 0;
  auto readChunk = [&]() -> bool {
    why.clear();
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
    if (tag == 'U' || tag == kEndTag[0]) {
      plain.assign(payload, length);
    } else {
      // The plaintext is shorter than the payload, so one call with room
      // for the payload deciphers it (a size query would decipher the last
      // block twice).
      plain.resize(length);
      if (mEncrypt.DecryptBinary(payload, length, plain.data(), length, false) != 0 || mEncrypt.GetLastSize() <= 0) {
        why = "the chunk cannot be deciphered";
        return false;
      }
      plain.resize(static_cast<size_t>(mEncrypt.GetLastSize()));
    }
    pos += kChunkHeader + length;
    return true;
  };

  // An install key chunk holds the key's bytes and one zero byte, and no
  // key has a zero byte of its own: a block garbled in place (which keeps
  // its padding) shows here, as a rule.
  auto installKeyWhole = [&] {
    if (!plain.empty() && plain.back() == 0 && std::memchr(plain.data(), 0, plain.size() - 1) == nullptr) return true;
    why = "an install key chunk does not end in its one zero byte";
    return false;
  };
  if (!readChunk() || tag != 'I' || !installKeyWhole()) {
    if (why.empty()) why = size == 0 ? "the file is empty" : "the first chunk is not an install key";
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
  while (readChunk()) {
    if (tag == 'I') {
      if (!installKeyWhole()) break;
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
      if (slots->size() < slot + 1) slots->resize(slot + 1);
    } else if (tag == 'K') {
      const uint32_t n = plain.size() >= 2 ? ReadLe16(plain.data()) : 0;
      if (n == 0 || plain.size() < static_cast<size_t>(n) + 2) {
        why = "a value chunk is shorter than its name";
        break;
      }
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
  if (why.empty() && ended && !leadNamedAgain) {
    *problem = "is damaged (the install key its first chunk names has no chunk of its own: an install key was garbled)";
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
