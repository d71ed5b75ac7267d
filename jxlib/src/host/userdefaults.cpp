/*
 * Keeps a store's values as one JSON object in memory and moves that object to and from a single
 * file. Load replaces the object with what ReadStore parsed, the setters change it and mark it
 * dirty, and Synchronize writes the whole of it and clears the mark. Loading, reading, changing
 * and writing hold the store's own mutex from start to end, so none of them may call another. The
 * process-wide store is made and dropped under a second mutex.
 */
#include "host/userdefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The JSON reader's headers sit in a "jsoncpp" folder that only the core
// library's compile flags name.
#include <json/json.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "base/debug.h"
#include "host/appfolders.h"
#include "host/bundle.h"
#include "host/safewrite.h"

namespace CV52 {

struct TUserDefaults::TImpl {
  mutable std::mutex mLock;
  str mPath;
  // Stays a JSON object at all times: Load takes over only a root that passed isObject and
  // otherwise leaves an empty object. The lookups by name depend on this.
  Json::Value mRoot{Json::objectValue};
  // Set by a change, cleared by Load and by a successful write. A failed write leaves it set, so
  // the next Synchronize tries again.
  bool mDirty = false;
  // The unreadable file could not be moved aside; writing would destroy it.
  bool mBlocked = false;
};

namespace {

// The byte count is passed along, so the copy does not end at a zero byte inside the text.
std::string Text(const str& s) { return std::string(s.get_utf8(), static_cast<size_t>(s.bytes())); }

// Reads the store file. 1: parsed into `root`; 0: no file; -1: present but
// unusable (`why` says how).
int ReadStore(const std::string& path, Json::Value* root, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as a normal empty store; another error, such as a denied
    // permission, makes Load try to set the file aside.
    if (errno == ENOENT) return 0;
    *why = std::strerror(errno);
    return -1;
  }
  struct stat st;
  // Opening a directory for reading succeeds, so the type is checked here, on the descriptor that
  // is then read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *why = "not a regular file";
    return -1;
  }
  // Checked before the buffer is allocated: 1048576 bytes are still read, 1048577 are refused.
  if (st.st_size > TUserDefaults::kMaxFileBytes) {
    close(fd);
    *why = "larger than " + std::to_string(TUserDefaults::kMaxFileBytes) + " bytes";
    return -1;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  // A read may deliver less than was asked or be interrupted by a signal, so it is repeated until
  // the buffer is full. If the file shrank since fstat, read answers 0 early and the resize below
  // cuts the unused tail.
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);

  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Text after the closing brace makes the parse fail instead of being dropped silently at the
  // next write.
  builder["failIfExtra"] = true;
  // Nesting beyond this makes the reader throw rather than recurse further; the catch in Load
  // turns that into an unreadable file.
  builder["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), root, &errors)) {
    *why = "not JSON";
    return -1;
  }
  // A bare array or number is valid JSON but has no keys.
  if (!root->isObject()) {
    *why = "not a JSON object";
    return -1;
  }
  return 1;
}

// The mutex guards the creation and the reset of the pointer, not the values, which the store's
// own mutex covers.
struct TStandardStore {
  std::mutex mLock;
  std::unique_ptr<TUserDefaults> mStore;
};

TStandardStore& StandardState() {
  static TStandardStore state;
  return state;
}

}  // namespace

TUserDefaults::TUserDefaults() : mImpl(std::make_unique<TImpl>()) {}

TUserDefaults::TUserDefaults(const str& path) : mImpl(std::make_unique<TImpl>()) {
  mImpl->mPath = path;
  Load();
}

TUserDefaults::~TUserDefaults() = default;

const str& TUserDefaults::GetPath() const { return mImpl->mPath; }

// The object and both flags are reset before the file is touched, so an early return leaves an
// empty, unchanged store that may be written.
bool TUserDefaults::Load() {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  mImpl->mRoot = Json::Value(Json::objectValue);
  mImpl->mDirty = false;
  mImpl->mBlocked = false;
  if (mImpl->mPath.empty()) return true;
  const std::string path = Text(mImpl->mPath);
  // Whatever a write killed before its rename left beside the file.
  jxRemoveStaleTemporaries(mImpl->mPath);
  std::string why;
  int state;
  // Parsing goes into a local value, so a parse that fails or throws halfway leaves nothing of
  // itself in the store.
  Json::Value root;
  try {
    state = ReadStore(path, &root, &why);
  } catch (const std::exception& error) {
    state = -1;
    why = error.what();
  }
  if (state == 1) {
    mImpl->mRoot = root;
    return true;
  }
  if (state == 0) return true;
  const TSetAside aside = jxSetAsideDamaged(mImpl->mPath);
  if (aside.mResult == TSetAside::kMoved) {
    jxWriteDbg(str::getFormatted("TUserDefaults: %s is unreadable (%s); set aside as %s, starting empty",
                                 path.c_str(), why.c_str(), aside.mAside.c_str()));
  } else if (aside.mResult == TSetAside::kGone) {
    // Removed meanwhile: nothing is left that a write could destroy.
    jxWriteDbg(str::getFormatted("TUserDefaults: %s was unreadable (%s) and is gone now; starting empty",
                                 path.c_str(), why.c_str()));
  } else {
    mImpl->mBlocked = true;
    jxWriteDbg(str::getFormatted("TUserDefaults: %s is unreadable (%s) and cannot be set aside (%s); it will "
                                 "not be written",
                                 path.c_str(), why.c_str(), std::strerror(aside.mError)));
  }
  return false;
}

// True for a value of another type too: with a number under the key this answers true while
// GetString gives the fallback.
bool TUserDefaults::HasKey(const str& key) const {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  const Json::Value* value = mImpl->mRoot.find(key.get_utf8(), key.get_utf8() + key.bytes());
  return value != nullptr;
}

str TUserDefaults::GetString(const str& key, const str& fallback) const {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  const Json::Value* value = mImpl->mRoot.find(key.get_utf8(), key.get_utf8() + key.bytes());
  if (!value || !value->isString()) return fallback;
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!value->getString(&begin, &end)) return fallback;
  // The two pointers lead into the value's own storage, so the text is copied while the lock is
  // still held.
  return str(begin, static_cast<unsigned long>(end - begin));
}

void TUserDefaults::SetString(const str& key, const str& value) {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  // Adds the key or replaces its value, whatever type that had.
  mImpl->mRoot[Text(key)] = Json::Value(Text(value));
  mImpl->mDirty = true;
}

std::map<str, str> TUserDefaults::GetDictionary(const str& key) const {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  std::map<str, str> entries;
  const Json::Value* value = mImpl->mRoot.find(key.get_utf8(), key.get_utf8() + key.bytes());
  if (!value || !value->isObject()) return entries;
  for (auto it = value->begin(); it != value->end(); ++it) {
    const char* begin = nullptr;
    const char* end = nullptr;
    // Skipped entries remain in the store, but writing the returned map back with SetDictionary
    // drops them, as that replaces the whole object.
    if (!it->isString() || !it->getString(&begin, &end)) continue;
    const std::string name = it.name();
    entries[str(name.data(), static_cast<unsigned long>(name.size()))] =
        str(begin, static_cast<unsigned long>(end - begin));
  }
  return entries;
}

void TUserDefaults::SetDictionary(const str& key, const std::map<str, str>& entries) {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  Json::Value object(Json::objectValue);
  for (const auto& [name, value] : entries) object[Text(name)] = Json::Value(Text(value));
  mImpl->mRoot[Text(key)] = std::move(object);
  mImpl->mDirty = true;
}

void TUserDefaults::RemoveKey(const str& key) {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  // Removing an absent key leaves the store unmarked and so causes no write.
  if (mImpl->mRoot.isMember(Text(key))) {
    mImpl->mRoot.removeMember(Text(key));
    mImpl->mDirty = true;
  }
}

bool TUserDefaults::Synchronize() {
  std::lock_guard<std::mutex> hold(mImpl->mLock);
  // Comes before the other checks, so a store without a file, or a blocked one, still answers true
  // while nothing has changed.
  if (!mImpl->mDirty) return true;
  if (mImpl->mPath.empty()) {
    jxWriteDbg("TUserDefaults: no store file (the bundle has no identifier); values are not kept");
    return false;
  }
  const std::string path = Text(mImpl->mPath);
  if (mImpl->mBlocked) {
    jxWriteDbg(str::getFormatted("TUserDefaults: not writing %s over the unreadable file there", path.c_str()));
    return false;
  }
  std::string bytes;
  try {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // Writes characters outside ASCII as they are instead of as escapes.
    builder["emitUTF8"] = true;
    bytes = Json::writeString(builder, mImpl->mRoot) + "\n";
  } catch (const std::exception& error) {
    jxWriteDbg(str::getFormatted("TUserDefaults: cannot write %s: %s", path.c_str(), error.what()));
    return false;
  }

  TSafeWriteOptions options;
  options.mLogPrefix = str::getFormatted("TUserDefaults: cannot write %s", path.c_str());
  if (!jxSafeWriteFile(mImpl->mPath, bytes.data(), bytes.size(), options)) return false;
  mImpl->mDirty = false;
  return true;
}

// The first call decides between a file and memory alone, and that choice lasts until
// ResetStandard. Failing to make the folders gives a store without a file, just as a missing
// identifier does.
TUserDefaults& TUserDefaults::Standard() {
  TStandardStore& state = StandardState();
  std::lock_guard<std::mutex> hold(state.mLock);
  if (!state.mStore) {
    const TBundle& bundle = TBundle::Main();
    TAppFolders folders;
    if (!bundle.GetIdentifier().empty() && jxMakeAppFolders(bundle.GetIdentifier(), bundle.GetDisplayName(), &folders))
      state.mStore = std::make_unique<TUserDefaults>(folders.mAppData + "/" + kFileName);
    else
      state.mStore = std::make_unique<TUserDefaults>();
  }
  return *state.mStore;
}

// Destroys the store without writing it: changes not synchronised are lost, and references
// obtained from Standard must no longer be used.
void TUserDefaults::ResetStandard() {
  TStandardStore& state = StandardState();
  std::lock_guard<std::mutex> hold(state.mLock);
  state.mStore.reset();
}

}  // namespace CV52
