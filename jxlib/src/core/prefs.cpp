#include "core/prefs.h"

#include <cstring>
#include <utility>
#include <vector>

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
// Reading a store file's chunks

namespace {

// What a chunk is. Its tag says so; a tag garbled in place is told by the
// chunk's shape (an index is 2 plain bytes, the end mark 4, an enciphered
// payload whole blocks), so that one byte changed there ends nothing.
enum class EPrefsChunk { kInstall, kProfile, kValue, kEnd, kUntagged, kForeign };

EPrefsChunk PrefsChunkKind(const char* tag, uint32_t length) {
  if (std::memcmp(tag, "IKEY", 4) == 0) return EPrefsChunk::kInstall;
  if (std::memcmp(tag, "USER", 4) == 0) return EPrefsChunk::kProfile;
  if (std::memcmp(tag, "KVPR", 4) == 0) return EPrefsChunk::kValue;
  if (std::memcmp(tag, kEndTag, 4) == 0) return EPrefsChunk::kEnd;
  if (length == 2) return EPrefsChunk::kProfile;
  if (length == 4) return EPrefsChunk::kEnd;
  return length % 8 == 0 ? EPrefsChunk::kUntagged : EPrefsChunk::kForeign;
}

// A value chunk's plaintext: n, the name, its zero byte, the value.
bool IsValuePlain(const std::string& plain) {
  if (plain.size() < 3) return false;
  const size_t n = ReadLe16(plain.data());
  return n >= 1 && plain.size() >= n + 2 && plain[n + 1] == 0;
}

// An install key chunk's plaintext: the key's bytes and one zero byte; no
// key has a zero byte of its own, so a block garbled in place (which keeps
// its padding) shows here, as a rule.
bool IsInstallPlain(const std::string& plain) {
  return !plain.empty() && plain.back() == 0 && std::memchr(plain.data(), 0, plain.size() - 1) == nullptr;
}

struct SPrefsChunk {
  EPrefsChunk mKind = EPrefsChunk::kForeign;
  size_t mAt = 0;
  uint32_t mLength = 0;
  // The plain payload, or the deciphered one without its padding; empty
  // when it does not decipher.
  std::string mPlain;
  bool mDeciphered = false;
  // The tag is one of the four; else the kind was told by the shape.
  bool mTagged = false;
};

// Walks a store image chunk by chunk, as far as the chunk frame runs.
class TPrefsChunkReader {
 public:
  TPrefsChunkReader(const TEncrypt& cipher, const std::string& image) : mCipher(cipher), mImage(image) {}

  // The next chunk; false at the end: a clean one with Broken() empty, else
  // where the frame breaks.
  bool Next(SPrefsChunk* chunk) {
    const size_t left = mImage.size() - mPos;
    chunk->mAt = mPos;
    if (left == 0) return false;
    if (left < kChunkHeader) return Break("the chunk header is cut off");
    const char* head = mImage.data() + mPos;
    const uint32_t length = ReadLe32(head + 4);
    if (length == 0 || length > kPrefsMaxChunk)
      return Break(str::getFormatted("the chunk length %d is out of range", length).get_utf8());
    if (length > left - kChunkHeader)
      return Break(
          str::getFormatted("the chunk claims %d bytes but %d follow", length, left - kChunkHeader).get_utf8());
    chunk->mKind = PrefsChunkKind(head, length);
    chunk->mTagged = std::memcmp(head, "IKEY", 4) == 0 || std::memcmp(head, "USER", 4) == 0 ||
                     std::memcmp(head, "KVPR", 4) == 0 || std::memcmp(head, kEndTag, 4) == 0;
    chunk->mLength = length;
    const char* payload = head + kChunkHeader;
    mPos += kChunkHeader + length;
    chunk->mDeciphered = true;
    if (chunk->mKind == EPrefsChunk::kProfile || chunk->mKind == EPrefsChunk::kEnd) {
      chunk->mPlain.assign(payload, length);
      return true;
    }
    // Whole blocks deciphered as they are and the padding checked here, so
    // that a damaged payload writes no line of the cipher's.
    chunk->mPlain.resize(length);
    const int64_t plainBytes =
        length % 8 == 0 && mCipher.DecryptBlocks(payload, length, chunk->mPlain.data())
            ? TBlowfish::PlainLength(reinterpret_cast<const uint8_t*>(chunk->mPlain.data()) + length - 8, length)
            : -1;
    chunk->mDeciphered = plainBytes >= 1;
    chunk->mPlain.resize(chunk->mDeciphered ? static_cast<size_t>(plainBytes) : 0);
    if (chunk->mKind == EPrefsChunk::kUntagged && chunk->mDeciphered)
      chunk->mKind = IsValuePlain(chunk->mPlain)     ? EPrefsChunk::kValue
                     : IsInstallPlain(chunk->mPlain) ? EPrefsChunk::kInstall
                                                     : EPrefsChunk::kUntagged;
    return true;
  }
  const std::string& Broken() const { return mBroken; }
  size_t Pos() const { return mPos; }

 private:
  bool Break(std::string why) {
    mBroken = std::move(why);
    return false;
  }

  const TEncrypt& mCipher;
  const std::string& mImage;
  size_t mPos = 0;
  std::string mBroken;
};


}  // namespace

// What one store file's chunks give, taken in one at a time after the
// first: the values that decipher under the install key and slot they
// stand under, and what is damaged.
class TPrefs::TChunkLoader {
 public:
  // The damaged places met while the frame still ran: how many, and the first.
  struct SDamage {
    size_t mCount = 0;
    size_t mFirstAt = 0;
    const char* mFirst = "";
    void Note(size_t at, const char* what) {
      if (mCount++ == 0) {
        mFirstAt = at;
        mFirst = what;
      }
    }
  };

  // `lead`: the first chunk, an install key chunk, which names the key
  // current when the store was written (every save writes that key's slots
  // too, under its own chunk).
  TChunkLoader(std::map<std::string, TSlots>* data, const SPrefsChunk& lead) : mData(data) {
    mLeadKnown = lead.mDeciphered && IsInstallPlain(lead.mPlain);
    if (mLeadKnown) {
      mLead = CText(LowerKey(TextOf(lead.mPlain.data(), lead.mPlain.size())));
      mSlots = &(*mData)[mLead];
    } else {
      mDamage.Note(lead.mAt, "the first chunk's install key does not decipher");
      mSlots = &mOrphans.emplace_back();
    }
    mAnyDeciphered = mLeadKnown;
  }

  // Takes a chunk in; false where the reading ends: at the end mark, or
  // where the chunks stop making sense (Why() says why).
  bool Take(const SPrefsChunk& chunk, size_t next, size_t fileSize) {
    mStopAt = chunk.mAt;
    const bool enciphered = chunk.mKind != EPrefsChunk::kProfile && chunk.mKind != EPrefsChunk::kEnd;
    mAnyDeciphered = mAnyDeciphered || (chunk.mDeciphered && enciphered);
    if (!chunk.mTagged && chunk.mKind != EPrefsChunk::kUntagged && chunk.mKind != EPrefsChunk::kForeign)
      mDamage.Note(chunk.mAt, "a chunk tag is garbled");
    switch (chunk.mKind) {
      case EPrefsChunk::kInstall: Install(chunk); return true;
      case EPrefsChunk::kProfile: return Profile(chunk);
      case EPrefsChunk::kValue: Value(chunk); return true;
      case EPrefsChunk::kEnd: End(chunk, next, fileSize); return false;
      case EPrefsChunk::kUntagged: mDamage.Note(chunk.mAt, "a chunk has an unknown tag"); return true;
      case EPrefsChunk::kForeign: break;
    }
    mWhy = "a chunk has an unknown tag";
    return false;
  }

  // Where the frame broke, when it did.
  void Broken(size_t at, const std::string& why) {
    if (!mWhy.empty() || mEnded || why.empty()) return;
    mStopAt = at;
    mWhy = why;
  }

  // Values under a garbled install key are the lead's when the lead is the
  // one key with no chunk of its own (a store of one install key, the
  // common case), or `current`'s when no key deciphers at all.
  void SettleOrphans(const std::string& current) {
    TSlots* orphaned = nullptr;
    size_t held = 0;
    for (TSlots& group : mOrphans)
      if (!group.empty()) {
        orphaned = &group;
        ++held;
      }
    if (held != 1 || !((mLeadKnown && !mLeadNamedAgain) || (!mLeadKnown && mNamed.empty()))) return;
    TSlots& into = (*mData)[mLeadKnown ? mLead : current];
    if (into.size() < orphaned->size()) into.resize(orphaned->size());
    for (size_t i = 0; i < orphaned->size(); ++i) into[i].merge((*orphaned)[i]);
    mLeadNamedAgain = true;
  }

  bool mLeadKnown = false;
  std::string mLead;
  bool mLeadNamedAgain = false;
  bool mAnyDeciphered = false;
  bool mEnded = false;
  std::vector<std::string> mNamed;
  SDamage mDamage;
  std::string mWhy;
  size_t mStopAt = 0;

 private:
  void Install(const SPrefsChunk& chunk) {
    if (chunk.mDeciphered && IsInstallPlain(chunk.mPlain)) {
      const std::string key = CText(LowerKey(TextOf(chunk.mPlain.data(), chunk.mPlain.size())));
      mLeadNamedAgain = mLeadNamedAgain || (mLeadKnown && key == mLead);
      mNamed.push_back(key);
      mSlots = &(*mData)[key];
    } else {
      // Whose values follow is settled at the end.
      mDamage.Note(chunk.mAt, chunk.mDeciphered ? "an install key chunk does not end in its one zero byte"
                                                : "an install key chunk cannot be deciphered");
      mSlots = &mOrphans.emplace_back();
    }
    mSlot = mNextSlot = 0;
  }

  bool Profile(const SPrefsChunk& chunk) {
    if (chunk.mPlain.size() < 2) {
      mWhy = "a profile chunk is shorter than its index";
      return false;
    }
    // Every slot is written, from 0 up, after its install key: an index out
    // of its turn was garbled (to another slot's, as a rule), and its turn
    // is what it was. Past the last slot a store may have, the reading ends.
    const uint32_t index = ReadLe16(chunk.mPlain.data());
    if (mNextSlot > static_cast<size_t>(kPrefsMaxSlot)) {
      mWhy = str::getFormatted("the profile index %d is above %d", index, kPrefsMaxSlot).get_utf8();
      return false;
    }
    if (index != mNextSlot)
      mDamage.Note(chunk.mAt, index > static_cast<uint32_t>(kPrefsMaxSlot) ? "a profile index is above 1024"
                                                                          : "a profile index is out of its turn");
    mSlot = mNextSlot++;
    if (mSlots->size() < mSlot + 1) mSlots->resize(mSlot + 1);
    return true;
  }

  void Value(const SPrefsChunk& chunk) {
    if (!chunk.mDeciphered || !IsValuePlain(chunk.mPlain)) {
      mDamage.Note(chunk.mAt, chunk.mDeciphered ? "a value chunk is shorter than its name"
                                                : "a value chunk cannot be deciphered");
      return;
    }
    const size_t n = ReadLe16(chunk.mPlain.data());
    if (mSlots->size() < mSlot + 1) mSlots->resize(mSlot + 1);
    // Written in byte order of the names, so each one goes last.
    auto& values = (*mSlots)[mSlot];
    values.insert_or_assign(values.end(), std::string(chunk.mPlain.data() + 2, n - 1), chunk.mPlain.substr(2 + n));
  }

  void End(const SPrefsChunk& chunk, size_t next, size_t fileSize) {
    if (chunk.mPlain.size() != 4 || ReadLe32(chunk.mPlain.data()) != chunk.mAt)
      mWhy = "the end mark does not match its place";
    else if (next != fileSize)
      mWhy = "bytes follow the end mark";
    else
      mEnded = true;
  }

  std::map<std::string, TSlots>* mData;
  TSlots* mSlots = nullptr;
  std::vector<TSlots> mOrphans;
  size_t mSlot = 0;
  size_t mNextSlot = 0;
};

// One store file's chunks read into `read`, every value that deciphers
// taken in while the frame runs.
void TPrefs::ReadChunks(const std::string& image, SStoreRead* read) const {
  TPrefsChunkReader reader(mEncrypt, image);
  SPrefsChunk chunk;
  if (!reader.Next(&chunk) || chunk.mKind != EPrefsChunk::kInstall) {
    const std::string& broken = reader.Broken();
    read->mWhy = str::getFormatted("is damaged (%s)", image.empty()    ? "the file is empty"
                                                      : !broken.empty() ? broken.c_str()
                                                                        : "the first chunk is not an install key")
                     .get_utf8();
    read->mRead = ERead::kNothing;
    return;
  }
  TChunkLoader loader(&read->mData, chunk);
  while (reader.Next(&chunk) && loader.Take(chunk, reader.Pos(), image.size())) {
  }
  loader.Broken(chunk.mAt, reader.Broken());
  loader.SettleOrphans(CText(LowerKey(mInstallKey)));
  // The key made current when "install.txt" asks the file for it.
  read->mInstallKey = LowerKey(mInstallKey);
  if (mInstallFromFile && loader.mLeadKnown) read->mInstallKey = str(loader.mLead.c_str());
  if (mInstallFromFile && !loader.mLeadKnown && loader.mNamed.size() == 1)
    read->mInstallKey = str(loader.mNamed[0].c_str());
  JudgeChunks(loader, image.size(), read);
}

// What a file's chunks amount to: nothing, damage beside the values kept,
// no end mark, or the whole store; with the words a line says it in.
void TPrefs::JudgeChunks(const TChunkLoader& loader, size_t fileSize, SStoreRead* read) {
  const TChunkLoader::SDamage& damage = loader.mDamage;
  const std::string& why = loader.mWhy;
  const size_t stopAt = loader.mStopAt;
  if (!loader.mAnyDeciphered) {
    read->mWhy = "does not decipher under the configured key";
    read->mData.clear();
    read->mRead = ERead::kNothing;
  } else if (damage.mCount) {
    std::string text = str::getFormatted("is damaged at offset %d (%s", damage.mFirstAt, damage.mFirst).get_utf8();
    if (damage.mCount > 1) text += str::getFormatted(", and %d more chunks so", damage.mCount - 1).get_utf8();
    if (!why.empty()) text += str::getFormatted("; reading stops at offset %d: %s", stopAt, why.c_str()).get_utf8();
    read->mWhy = text + ")";
    read->mKept = why.empty() ? "every other value is kept"
                              : str::getFormatted("every other value before offset %d is kept", stopAt).get_utf8();
    read->mRead = ERead::kPartial;
  } else if (!why.empty()) {
    read->mWhy = str::getFormatted("is damaged at offset %d (%s)", stopAt, why.c_str()).get_utf8();
    read->mKept = "the values before it are kept";
    read->mRead = ERead::kPartial;
  } else if (loader.mEnded && !loader.mLeadNamedAgain) {
    read->mWhy = "is damaged (the install key its first chunk names has no chunk of its own: an install key was "
                 "garbled)";
    read->mKept = "what it holds is kept";
    read->mRead = ERead::kPartial;
  } else if (!loader.mEnded) {
    // A file cut exactly between two chunks reads cleanly to its end: only
    // the missing end mark tells.
    read->mWhy = str::getFormatted("ends at offset %d without its end mark: it was cut short (or written before "
                                   "stores had one)",
                                   fileSize)
                     .get_utf8();
    read->mKept = "the values before it are kept";
    read->mRead = ERead::kUnended;
  } else {
    read->mRead = ERead::kWhole;
  }
}

// ---------------------------------------------------------------------------
// What the store's files weigh on the key

TKeyEvidence TPrefs::WeighImage(const TEncrypt& cipher, const std::string& image) {
  TKeyEvidence evidence;
  if (!image.empty() && image[0] == '<') {
    // The older XML form: its enciphered text, block by block. Parsed
    // quietly: the reader says what is wrong with markup that does not
    // parse.
    TiXmlDocument outer;
    outer.Parse(image.c_str());
    const TiXmlElement* data1 = outer.Error() ? nullptr : outer.FirstChildElement("data1");
    const char* text = data1 ? data1->Attribute("data") : nullptr;
    if (!text) return evidence;
    const size_t digits = std::strlen(text);
    std::string bytes(Base64DecodeGetLength(digits), '\0');
    bytes.resize(Base64Decode(bytes.data(), text, digits));
    jxWeighTextBlocks(cipher, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &evidence);
    return evidence;
  }
  // Each enciphered payload by the padding of its last block, as far as the
  // frame runs; a tag does not matter here, only where the next chunk is.
  const char* const base = image.data();
  for (size_t pos = 0; image.size() - pos >= kChunkHeader;) {
    const uint32_t length = ReadLe32(base + pos + 4);
    if (length == 0 || length > kPrefsMaxChunk || length > image.size() - pos - kChunkHeader) break;
    const auto* last = reinterpret_cast<const uint8_t*>(base + pos + kChunkHeader + length) - 8;
    uint8_t plain[8];
    if (length % 8 == 0 && cipher.DecryptBlocks(last, sizeof plain, plain))
      evidence.Add(last, kPaddingBits, TBlowfish::PlainLength(plain, length) >= 1);
    pos += kChunkHeader + length;
  }
  return evidence;
}

void TPrefs::WeighFiles(const TEncrypt& cipher, TStoreKeyJudge* judge) {
  const TFileLocation where = TFile::TranslateLocation(str(kStoreName), false);
  if (where.mKind != TFileLocation::kPath) return;
  judge->Weigh(jxStoreFilesOf(where.mPath.get_utf8(), kBackupSuffix), kPrefsMaxFileBytes,
               [&cipher](const std::string& image) { return WeighImage(cipher, image); });
}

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

TPrefs::SStoreRead TPrefs::ReadStore(const str& name) {
  SStoreRead read;
  read.mName = name;
  read.mInstallKey = LowerKey(mInstallKey);
  const TFileLocation where = TFile::TranslateLocation(name, false);
  if (where.mKind != TFileLocation::kPath) return read;
  std::string image;
  switch (jxReadStoreFile(where.mPath.get_utf8(), kPrefsMaxFileBytes, &image)) {
    case EStoreFileRead::kMissing: return read;
    case EStoreFileRead::kUnopened: read.mWhy = "cannot be opened"; break;
    case EStoreFileRead::kTooLarge:
      read.mWhy =
          str::getFormatted("has more than the %d bytes a store may have", kPrefsMaxFileBytes).get_utf8();
      break;
    case EStoreFileRead::kShortRead: read.mWhy = "could not be read whole"; break;
    case EStoreFileRead::kRead:
      // A chunk store begins with a tag; only the older XML form begins
      // with markup.
      read.mLegacy = !image.empty() && image[0] == '<';
      if (read.mLegacy)
        ReadLegacy(image, &read);
      else if (!mKeyText.empty())
        ReadChunks(image, &read);
      else
        read.mRead = ERead::kNothing;  // without a key a chunk store says nothing of itself
      return read;
  }
  read.mRead = ERead::kUnreadable;
  return read;
}

std::pair<size_t, size_t> TPrefs::SStoreRead::Holds() const {
  if (mRead != ERead::kWhole && mRead != ERead::kPartial && mRead != ERead::kUnended) return {0, 0};
  const auto it = mData.find(CText(mInstallKey));
  size_t values = 0;
  if (it != mData.end())
    for (const TSlot& slot : it->second) values += slot.size();
  if (values == 0) return {0, 0};
  return {it->second.empty() ? 0 : it->second.size() - 1, values};
}

void TPrefs::TakeIn(SStoreRead&& read) {
  mData = std::move(read.mData);
  UseInstallKey(read.mInstallKey);
}

// A file not found, or found without values, leaves the install key as
// "install.txt" has it, as read.
void TPrefs::UseInstallTextKey() {
  if (mInstallExists && !mInstallText.empty()) UseInstallKey(mInstallText);
}

void TPrefs::Load() {
  mInstallExists = ReadInstallText(&mInstallText);
  mInstallFromFile = mInstallExists && mInstallText.empty();
  if (mInstallExists && !mInstallText.empty()) mInstallKey = mInstallText;
  UseInstallKey(LowerKey(mInstallKey));

  SStoreRead live = ReadStore(mFileName);
  // Without a key nothing is judged, moved or written: the construction
  // said why. Only a plain XML store reads.
  if (mKeyText.empty()) {
    if (live.mRead == ERead::kWhole) TakeIn(std::move(live));
    else UseInstallTextKey();
    return;
  }
  if (live.mRead == ERead::kWhole) {
    const bool legacy = live.mLegacy;
    TakeIn(std::move(live));
    if (legacy) SavePrefs();
    return;
  }
  // The store is missing or not whole: a whole backup (the store as it was
  // one save before) is worth more than what could be read, and a fresh
  // store must not replace it.
  SStoreRead backup = ReadStore(mFileName + kBackupSuffix);
  if (backup.mRead == ERead::kWhole) {
    LoadWholeBackup(std::move(live), std::move(backup));
    return;
  }
  LoadFullest(std::move(live), std::move(backup));
}

void TPrefs::LoadWholeBackup(SStoreRead&& live, SStoreRead&& backup) {
  if (live.mRead == ERead::kMissing) {
    // No save leaves this (the backup is linked before the rename): the
    // file was removed, and the backup is all that is left.
    jxWriteDbg(str::getFormatted("TPrefs: %s is missing; its backup %s is whole and was loaded instead", mFileName,
                                 backup.mName));
  } else {
    jxWriteDbg(str::getFormatted("TPrefs: %s %s; its backup %s is whole and was loaded instead", mFileName,
                                 live.mWhy.c_str(), backup.mName));
    SetAside();
  }
  const bool legacy = backup.mLegacy;
  // A value the backup lacks (one set since) is taken from what the file
  // still gives.
  FillIn(&live, &backup);
  TakeIn(std::move(backup));
  if (legacy) SavePrefs();
}

void TPrefs::LoadFullest(SStoreRead&& live, SStoreRead&& backup) {
  // Neither is whole: the newer one's values, unless the backup, or a copy
  // an earlier start set aside, holds more profiles, or as many and more
  // values (a save drops neither unless the player deletes a profile, so
  // fewer is the damage's doing). A copy set aside is still a source, so a
  // start that misjudged a file is undone by the next one.
  std::vector<SStoreRead> copies = ReadSetAsideCopies();
  SStoreRead* fullest = &live;
  if (backup.Holds() > fullest->Holds()) fullest = &backup;
  for (SStoreRead& copy : copies)
    if (copy.Holds() > fullest->Holds()) fullest = &copy;
  const bool liveHolds = live.Holds().second > 0;
  const bool fromLive = fullest == &live && liveHolds;
  const bool fromBackup = fullest == &backup && backup.Holds().second;
  const bool fromCopy = !fromLive && !fromBackup && fullest->Holds().second;

  std::string backupLine;
  if (backup.mRead != ERead::kMissing)
    // A backup that is not whole must not be replaced by the second save,
    // whatever it holds: it goes aside as a damaged store does.
    backupLine = str::getFormatted("its backup %s %s; %s%s%s", backup.mName, backup.mWhy.c_str(),
                                   fromBackup ? backup.mKept.c_str() : "", fromBackup ? "; " : "",
                                   SetAsideBackup().c_str())
                     .get_utf8();
  if (fromCopy)
    backupLine += str::getFormatted("%sits copy %s set aside before holds more, and was loaded",
                                    backupLine.empty() ? "" : "; ", fullest->mName)
                      .get_utf8();
  // An older XML store is rewritten in the chunk form at once, as when it
  // reads whole.
  const bool legacy = live.mLegacy || (fullest->mLegacy && fullest->Holds().second);
  if (fromLive || fromBackup || fromCopy) {
    // What the fullest lacks and another holds of the same profiles (one
    // lost a value chunk, the other another) is filled in from the newest
    // that holds it: a value is kept as the fullest has it.
    for (const SStoreRead* other : {&live, &backup}) FillIn(other, fullest);
    for (const SStoreRead& copy : copies) FillIn(&copy, fullest);
    TakeIn(std::move(*fullest));
  } else {
    UseInstallTextKey();
  }
  // No store is a first start (or one the player asked for by removing
  // it).
  if (live.mRead == ERead::kMissing) {
    if (!backupLine.empty())
      jxWriteDbg(str::getFormatted("TPrefs: %s is missing and %s%s", mFileName, backupLine.c_str(),
                                   fromBackup || fromCopy ? "" : "; the store starts empty"));
    if (legacy) SavePrefs();
    return;
  }
  const char* liveKept = !liveHolds ? "nothing was read from it"
                         : fromLive  ? live.mKept.c_str()
                                     : "what was read from it gives way to a file that holds more";
  jxWriteDbg(str::getFormatted("TPrefs: %s %s; %s%s%s", mFileName, live.mWhy.c_str(), liveKept,
                               backupLine.empty() ? "" : "; ", backupLine.c_str()));
  // A store cut exactly between two chunks holds nothing damaged: it stays
  // until the next save replaces it, when it is what was loaded.
  if (live.mRead != ERead::kUnended || !fromLive) SetAside();
  if (legacy) SavePrefs();
}

void TPrefs::FillIn(const SStoreRead* from, SStoreRead* into) {
  // Slots are profiles by their place, filled in as far as both have them.
  if (from == into || !from->Holds().second) return;
  for (const auto& [key, slots] : from->mData) {
    const auto it = into->mData.find(key);
    if (it == into->mData.end()) continue;
    for (size_t slot = 0; slot < slots.size() && slot < it->second.size(); ++slot)
      for (const auto& [name, value] : slots[slot]) it->second[slot].emplace(name, value);
  }
}

std::vector<TPrefs::SStoreRead> TPrefs::ReadSetAsideCopies() {
  std::vector<SStoreRead> copies;
  const TFileLocation where = TFile::TranslateLocation(mFileName, false);
  if (where.mKind != TFileLocation::kPath) return copies;
  const std::string store(where.mPath.get_utf8());
  const std::vector<std::string> files = jxStoreFilesOf(store, kBackupSuffix);
  // Past the store and its backup.
  for (size_t i = 2; i < files.size(); ++i)
    copies.push_back(ReadStore(mFileName + str(files[i].c_str() + store.size())));
  return copies;
}

void TPrefs::ReadLegacy(const std::string& image, SStoreRead* read) {
  read->mRead = ERead::kNothing;
  std::string innerText;
  if (!mKeyText.empty()) {
    TXmlDocument outer;
    if (!outer.LoadBytes(image.data(), image.size(), read->mName)) {
      read->mWhy = "is an XML store that cannot be parsed";
      return;
    }
    const TiXmlElement* data1 = outer.FirstChildElement("data1");
    const TiXmlElement* data2 = outer.FirstChildElement("data2");
    if (!data1 || !data2) {
      read->mWhy = "is an XML store without its enciphered data";
      return;
    }
    const char* cipherText = data1->Attribute("data");
    const char* sumText = data2->Attribute("data");
    const str inner = mEncrypt.DecryptStr(str(cipherText ? cipherText : ""));
    innerText.assign(inner.get_utf8(), static_cast<size_t>(inner.bytes()));
    uint32_t expected = 0;
    if (!ParseChecksum(sumText ? sumText : "", &expected) ||
        LegacyChecksum(innerText.data(), innerText.size()) != expected) {
      read->mWhy = "fails its checksum";
      return;
    }
  } else {
    innerText = image;
  }
  TXmlDocument doc;
  if (!doc.LoadBytes(innerText.data(), innerText.size(), read->mName)) {
    read->mWhy = "holds XML that cannot be parsed";
    return;
  }

  const char* const kInstall = "install";
  const char* const kKeyAttribute = "jxinstallkey";
  if (mInstallFromFile) {
    if (const TiXmlElement* first = doc.FirstChildElement(kInstall)) {
      const char* key = first->Attribute(kKeyAttribute);
      read->mInstallKey = LowerKey(str(key ? key : ""));
    }
  }
  size_t dropped = 0;
  for (const TiXmlElement* install = doc.FirstChildElement(kInstall); install;
       install = install->NextSiblingElement(kInstall)) {
    const char* key = install->Attribute(kKeyAttribute);
    TSlots& slots = read->mData[CText(LowerKey(str(key ? key : "")))];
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
                                 read->mName, dropped));
  read->mRead = ERead::kWhole;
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
