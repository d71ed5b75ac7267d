// The user defaults: the platform's small key-value store of text values,
// kept as one JSON object in a file of the application's data folder
// ("userdefaults.json", see host/appfolders.h).
//
// Changes stay in memory until Synchronize, which writes the whole store
// through the crash-safe write (host/safewrite.h): a temporary file in the
// same folder, flushed and renamed over the old file, so a process killed at
// any moment leaves either the old or the new file, never a broken one; the
// temporary file such a write leaves is removed when the store next loads
// or writes. A
// file that does not parse is set aside as "<file>.corrupt" (or
// "<file>.corrupt-1", ... when that name is taken) and the store starts
// empty; it is never written over. Values other than text that the file
// holds are kept as they are.
//
// Values are never written to the log (the store holds identifiers).
#pragma once

#include <map>
#include <memory>

#include "base/str.h"

namespace CV52 {

class TUserDefaults {
 public:
  // A store file above this size is not read (and is set aside).
  static constexpr long kMaxFileBytes = 1024 * 1024;
  static constexpr const char* kFileName = "userdefaults.json";

  // A store with no file: values live in memory and Synchronize fails.
  TUserDefaults();
  // A store kept in the file `path`, read at once (see Load).
  explicit TUserDefaults(const str& path);
  virtual ~TUserDefaults();
  TUserDefaults(const TUserDefaults&) = delete;
  TUserDefaults& operator=(const TUserDefaults&) = delete;

  // Reads the file again, dropping changes not yet synchronised. A missing
  // file gives an empty store. A file that cannot be read, is too large or
  // does not hold a JSON object is set aside under the first free
  // ".corrupt" name with one log line and the store starts empty; the answer
  // is then false. When even that fails, Synchronize refuses to write until
  // a Load succeeds.
  bool Load();

  const str& GetPath() const;
  bool HasKey(const str& key) const;
  // The text stored under `key`; `fallback` when there is none or the value
  // is not text.
  str GetString(const str& key, const str& fallback = str()) const;
  void SetString(const str& key, const str& value);
  // A dictionary of texts stored under `key` (a JSON object of strings):
  // its entries in key order; entries whose value is not text are left
  // out. Empty when there is none or the value is no dictionary.
  std::map<str, str> GetDictionary(const str& key) const;
  // Stores the dictionary under `key`, replacing what was there.
  void SetDictionary(const str& key, const std::map<str, str>& entries);
  void RemoveKey(const str& key);

  // Writes the store when it changed since the last load or write; true when
  // the file now holds the store. A failure is logged and answered false, and
  // the old file stays as it was.
  bool Synchronize();

  // The process's store, in the data folder named after the main bundle's
  // identifier (host/bundle.h); opened on first use. Without an identifier
  // it is a store with no file.
  static TUserDefaults& Standard();
  // Forgets the process's store, so the next Standard() opens it again from
  // the current bundle and environment (tests; a start-up that changed the
  // content folder).
  static void ResetStandard();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace CV52
