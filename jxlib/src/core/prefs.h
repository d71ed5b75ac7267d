// The preference store: named values in slots (slot 0 the global values,
// slot n + 1 those of profile n), kept per install key and written whole to
// the enciphered, chunked file "user:prefs.dat".
//
// File: a sequence of chunks, each a 4-byte tag, a payload length (uint32
// little-endian, 1 to kPrefsMaxChunk) and the payload:
//   "IKEY" enciphered: the install key's bytes and one zero byte;
//   "USER" plain, 2 bytes: the slot index, uint16 little-endian;
//   "KVPR" enciphered: uint16 little-endian n = name bytes + 1, the name,
//          one zero byte, then the value's bytes to the end of the payload.
// Enciphered payloads are TEncrypt's binary form (no armour), so their length
// is the plaintext length rounded up to the next multiple of 8, never equal
// to it. Written order: an "IKEY" with the current install key; then for
// every install key in byte order its "IKEY" and, for every slot from 0 up, a
// "USER" followed by one "KVPR" per value in byte order of the names; last, a
// plain "ENDS" chunk of 4 bytes, its own offset (uint32 little-endian). A
// store without it (cut exactly between two chunks, or written before there
// was one) keeps what it read, and the missing end is logged.
//
// An older XML form (optionally enciphered and check-summed) is still read
// and rewritten in the chunk form.
//
// Configuration read: "encryptionkey", "installkey". Files read besides the
// store's own: its backup "user:prefs.dat.bak" and the copies of either
// that damage set aside ("<name>.corrupt", "<name>.corrupt-N").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/encrypt.h"
#include "core/storekey.h"
#include "base/str.h"

namespace CV52 {

// Limits on what a store file may claim, and so on what the store writes: a
// chunk longer than this is refused on reading, and a slot index above
// kPrefsMaxSlot ends the reading.
constexpr uint32_t kPrefsMaxChunk = 0x400000;
constexpr int32_t kPrefsMaxSlot = 1024;
// A store file larger than this is not read (the real ones are a few
// kilobytes).
constexpr int64_t kPrefsMaxFileBytes = 64ll << 20;

// What the profiles module, the game settings and the online code use of the
// store. A profile of -1 is the global slot; profiles count from 0.
class TPrefsBase {
 public:
  virtual ~TPrefsBase() = default;

  virtual int32_t GetNumUsers() const = 0;
  virtual void DeleteUser(unsigned profile) = 0;
  virtual int32_t GetInt(const str& key, int32_t defaultValue, int32_t profile) const = 0;
  virtual bool SetInt(const str& key, int32_t value, int32_t profile, bool save) = 0;
  virtual str GetStr(const str& key, const str& defaultValue, int32_t profile) const = 0;
  virtual bool SetStr(const str& key, const str& value, int32_t profile, bool save) = 0;
  virtual int32_t GetBinary(const str& key, void* destination, unsigned size, int32_t profile) const = 0;
  virtual bool SetBinary(const str& key, const void* data, unsigned length, int32_t profile, bool save) = 0;
  virtual bool SavePrefs() = 0;
};

class TPrefs : public TPrefsBase {
 public:
  // Keys the cipher with the configuration value "encryptionkey", takes the
  // install key from "installkey" (or "install.txt") and loads the file.
  // With `save` clear the store never writes, nor moves, any file. Without
  // a key it is such a store whatever `save` says: a file it cannot
  // decipher is not damaged for that, and is neither read nor touched (one
  // line says so).
  //
  // Whether the key is the files' own is judged before any store is made
  // (WeighFiles, core/storekey.h): here every file is read under the key,
  // and what does not decipher is damage. Reading takes in every value
  // that deciphers while the chunk frame runs: a chunk whose payload does
  // not decipher is passed over, a garbled tag is told by the chunk's
  // shape, a profile index out of its turn by its turn, and the values
  // under a garbled install key are the key's the file names nowhere else.
  // It stops only where the frame breaks.
  //
  // A file that is whole loads. One that is there but not whole gives way
  // to a whole backup, which is loaded instead (one line says so), and is
  // set aside (".corrupt"). Not whole is what reading sees: a file that
  // cannot be read, a damaged place, a missing or misplaced end mark. A
  // value chunk with a block garbled before its last deciphers to other
  // bytes, as a rule unnoticed: the format has no check of its own. A
  // missing file beside a whole backup (no save leaves that: the backup is
  // linked before the new file is renamed over the old one; the file was
  // removed) loads the backup too, with one line.
  //
  // Where neither is whole, what holds most is taken in: the file's values,
  // unless the backup or a copy set aside by an earlier start holds more
  // profiles, or as many and more values. A set-aside copy is never
  // removed and stays a source, so what one start set aside a later one
  // can still load. The file and the backup, when not whole, are set aside
  // once read (a file cut exactly between two chunks that was loaded stays:
  // it holds nothing damaged), so that no save replaces them; one line says
  // so.
  explicit TPrefs(bool save);
  ~TPrefs() override;
  TPrefs(const TPrefs&) = delete;
  TPrefs& operator=(const TPrefs&) = delete;

  // What the store's files weigh on the key `cipher` holds: the store, its
  // backup and every copy of either set aside, each by the padding of its
  // enciphered payloads as far as the chunk frame runs (the older XML form
  // by its enciphered text). Reads and writes nothing else, and no line.
  static void WeighFiles(const TEncrypt& cipher, TStoreKeyJudge* judge);
  static TKeyEvidence WeighImage(const TEncrypt& cipher, const std::string& image);

  // Slots minus one: the number of profiles (0 for an empty store).
  int32_t GetNumUsers() const override;
  // Removes a profile's slot; later profiles move down by one. Nothing is
  // written.
  void DeleteUser(unsigned profile) override;
  // The stored text as a number (leading digits, 0 when there are none).
  int32_t GetInt(const str& key, int32_t defaultValue, int32_t profile) const override;
  // The stored bytes up to their first zero byte, or the default.
  str GetStr(const str& key, const str& defaultValue, int32_t profile) const override;
  // -1 when the slot or the name is missing; the value's length when the
  // destination is null or smaller than the value (nothing copied);
  // otherwise the value is copied and 0 returned.
  int32_t GetBinary(const str& key, void* destination, unsigned size, int32_t profile) const override;
  // Each stores its value (SetInt and SetStr as text and one zero byte,
  // SetBinary the bytes as given), growing the slots to hold the profile,
  // and with `save` writes the file. False, with a log line, for a profile
  // below -1 or above kPrefsMaxSlot - 1, a name or value too long for a
  // chunk, or a failed save (the value is then kept in memory).
  bool SetInt(const str& key, int32_t value, int32_t profile, bool save) override;
  bool SetStr(const str& key, const str& value, int32_t profile, bool save) override;
  bool SetBinary(const str& key, const void* data, unsigned length, int32_t profile, bool save) override;
  // Writes the whole store through the host's crash-safe write
  // (host/safewrite.h), with the temporary file "user:prefs.dat.tmp" and the
  // previous content kept as "user:prefs.dat.bak" (a backup with no store
  // file beside it stays). A store file that cannot be read is first set
  // aside as "user:prefs.dat.corrupt" (or ".corrupt-1", ... when that name
  // is taken). True when written, or when the store does not save; false
  // with one log line when anything failed (the old file is then
  // untouched).
  bool SavePrefs() override;

  // Sees every value stored (its name, its bytes as stored, its profile),
  // after the store took it and before any save; null for none. Test
  // harnesses record the writes of a run with it.
  using TWriteObserver = std::function<void(const str& key, const std::string& value, int32_t profile)>;
  void SetWriteObserver(TWriteObserver observer) { mWriteObserver = std::move(observer); }

 private:
  // Value name -> value bytes (values may hold zero bytes).
  using TSlot = std::map<std::string, std::string>;
  using TSlots = std::vector<TSlot>;

  // What reading a store file gave: nothing (no file; a file that cannot
  // be read, or from which nothing deciphers), the values that decipher
  // beside damaged places, every chunk but no end mark, or the whole store.
  enum class ERead { kMissing, kUnreadable, kNothing, kPartial, kUnended, kWhole };
  // One store file as read under the key, apart from the store's data.
  struct SStoreRead {
    str mName;
    ERead mRead = ERead::kMissing;
    bool mLegacy = false;
    std::map<std::string, TSlots> mData;
    // The install key it makes current.
    str mInstallKey;
    // What is wrong with a file that is not whole, the way "is damaged
    // (...)" continues its name, and what of it was kept, the way "the
    // values before it are kept" says it.
    std::string mWhy;
    std::string mKept;
    // Profiles and values under its install key; none for a file not read.
    std::pair<size_t, size_t> Holds() const;
  };

  void Load();
  SStoreRead ReadStore(const str& name);
  void ReadChunks(const std::string& image, SStoreRead* read) const;
  // Takes a file's chunks in, one at a time.
  class TChunkLoader;
  static void JudgeChunks(const TChunkLoader& loader, size_t fileSize, SStoreRead* read);
  void ReadLegacy(const std::string& image, SStoreRead* read);
  std::vector<SStoreRead> ReadSetAsideCopies();
  void LoadWholeBackup(SStoreRead&& live, SStoreRead&& backup);
  void LoadFullest(SStoreRead&& live, SStoreRead&& backup);
  static void FillIn(const SStoreRead* from, SStoreRead* into);
  void TakeIn(SStoreRead&& read);
  void UseInstallTextKey();
  bool ReadInstallText(str* text) const;
  void UseInstallKey(const str& key);
  bool SetAside();
  // Moves "<store>.bak" aside as SetAside moves the store; says what became
  // of it, the way "it was moved aside to ..." ends a line. A backup that
  // cannot be moved blocks every save until it can.
  std::string SetAsideBackup();
  bool Store(const str& key, std::string value, int32_t profile, bool save, const char* what);
  const TSlot* FindSlot(int32_t profile) const;
  const std::string* FindValue(const str& key, int32_t profile) const;
  bool AppendEnciphered(std::string* image, const char* tag, const std::string& plain);
  bool BuildImage(std::string* image);
  bool WriteImage(const std::string& image);

  // The key text comes first: the cipher is keyed from it.
  str mKeyText;
  TEncrypt mEncrypt;
  // Install key bytes -> its slots, in byte order of the keys.
  std::map<std::string, TSlots> mData;
  TSlots* mCurrent = nullptr;
  str mFileName;
  str mInstallKey;
  TWriteObserver mWriteObserver;
  bool mSave;
  // The store file could not be read and could not be moved aside either:
  // no save may replace it.
  bool mBlocked = false;
  bool mBackupBlocked = false;
  // "install.txt": whether it is there and what it says.
  bool mInstallExists = false;
  bool mInstallFromFile = false;
  str mInstallText;
};

}  // namespace CV52
