/*
 * Finds the content folder, reads its Info.plist into string and array maps, and answers questions
 * about names, versions and languages from them. Main opens the process's bundle on first use,
 * from JX_CONTENT_DIR or by a search upwards from the executable and the working folder, unless
 * SetMainContentDir chose one before. The launch folder is remembered early, because
 * MakeResourceDirCurrent changes the working folder and relative paths from the environment must
 * still count from where the program started. The language functions reduce locale names to bare
 * codes and match the user's list against the bundle's.
 */
#include "host/bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "base/debug.h"
#include "host/tinyxmldepth.h"

namespace CV52 {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b" gives "/a" and "/a" gives "/", but "/" gives "/" again, so a loop that climbs must stop
// there itself. A name without a slash gives "".
std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Absolute(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence the free below. It also
  // resolves links and fails for a path that does not exist.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string out(real);
  std::free(real);
  return out;
}

std::string ExecutableDir() {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink adds no NUL and cuts a long path without an error, so a completely filled buffer is
  // treated as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  buf.resize(static_cast<size_t>(n));
  return Parent(buf);
}

std::string WorkingDir() {
  std::string buf(PATH_MAX, '\0');
  if (!getcwd(buf.data(), buf.size())) return std::string();
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// Taken when the library is loaded, before anything changes the working
// folder; the bundle takes it again before its first change, should a
// loader have run this later.
const std::string& LaunchDirState() {
  // The first call fixes the value for good; later changes of the working folder do not show here.
  static const std::string sDir = WorkingDir();
  return sDir;
}
[[maybe_unused]] const bool sLaunchDirTaken = !LaunchDirState().empty();

// Reads a whole regular file of at most maxBytes; false when it is missing,
// not a regular file, too large or unreadable (`why` says which).
bool ReadSmallFile(const std::string& path, long maxBytes, std::string* out, const char** why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "missing or unreadable";
    return false;
  }
  struct stat st;
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read
  // below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *why = "not a regular file";
    return false;
  }
  // Tested before the buffer is sized, so an oversized file costs no memory.
  if (st.st_size > maxBytes) {
    close(fd);
    *why = "too large";
    return false;
  }
  out->assign(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < out->size()) {
    // read may deliver less than was asked for, so the loop goes on at the offset reached; a call
    // interrupted by a signal is simply repeated.
    const ssize_t n = read(fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      *why = "read error";
      return false;
    }
    if (n == 0) break;  // shrank while being read: take what is there
    got += static_cast<size_t>(n);
  }
  out->resize(got);
  close(fd);
  return true;
}

str ElementText(const TiXmlElement* e) {
  // GetText gives null for an element without leading text, such as <string/>; that becomes an
  // empty string.
  const char* t = e->GetText();
  return str(t ? t : "");
}

// Compares ASCII ranges, so the result does not depend on the C locale.
bool IsLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The process's bundle and the content folder chosen for it.
struct TMainBundle {
  std::mutex mLock;
  bool mOpened = false;
  str mChosenDir;
  TBundle mBundle;
};

// A function-local static is built on first use, so Main also works when called during static
// initialisation.
TMainBundle& MainState() {
  static TMainBundle state;
  return state;
}

}  // namespace

bool TBundle::Open(const str& contentDir) {
  // The old contents go first, so after a failed Open nothing of the former bundle is left.
  mResourceDir = str();
  mStrings.clear();
  mArrays.clear();
  const std::string dir = contentDir.get_utf8();
  if (dir.empty() || !IsFolder(dir)) {
    jxWriteDbg(str::getFormatted("TBundle: content folder \"%s\" is missing or not a folder", contentDir));
    return false;
  }
  const std::string absolute = Absolute(dir);
  if (absolute.empty()) {
    jxWriteDbg(str::getFormatted("TBundle: content folder \"%s\" cannot be resolved", contentDir));
    return false;
  }
  mResourceDir = str(absolute.c_str());
  // The result is ignored on purpose: a folder without a readable Info.plist still opens, and
  // lookups then give their fallbacks.
  ReadInfoPlist(mResourceDir + "/Info.plist");
  return true;
}

bool TBundle::ReadInfoPlist(const str& path) {
  std::string text;
  const char* why = "";
  if (!ReadSmallFile(path.get_utf8(), kMaxInfoPlistBytes, &text, &why)) {
    jxWriteDbg(str::getFormatted("TBundle: cannot read %s: %s", path, why));
    return false;
  }
  // Measured the way the parser will read it (a pre-scan of its own would
  // disagree with the parser somewhere, and a file could hide its nesting
  // there). The parser ends at the first NUL and may look a few bytes past
  // it: zeros keep it inside the text.
  text.resize(std::char_traits<char>::length(text.c_str()));
  text.append(kXmlPadding, '\0');
  // TinyXML descends into nested elements by recursion, so the depth has to be checked before
  // Parse runs; an error check afterwards would come too late for the stack.
  if (jxTinyXmlDepth(text.data(), TIXML_ENCODING_UTF8, kMaxInfoPlistDepth) > kMaxInfoPlistDepth) {
    jxWriteDbg(str::getFormatted("TBundle: cannot read %s: elements nested deeper than %d", path,
                                 kMaxInfoPlistDepth));
    return false;
  }
  // Filled apart from the members and swapped in at the end, so every early return leaves the
  // members as they were.
  std::map<str, str> strings;
  std::map<str, std::vector<str>> arrays;
  try {
    TiXmlDocument doc;
    doc.Parse(text.data(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
      jxWriteDbg(str::getFormatted("TBundle: cannot read %s: %s at line %d", path, doc.ErrorDesc(),
                                   doc.ErrorRow()));
      return false;
    }
    const TiXmlElement* root = doc.RootElement();
    const TiXmlElement* dict = root ? root->FirstChildElement() : nullptr;
    if (!root || std::string(root->Value()) != "plist" || !dict || std::string(dict->Value()) != "dict") {
      jxWriteDbg(str::getFormatted("TBundle: cannot read %s: no <plist><dict> at the top", path));
      return false;
    }
    // The dictionary alternates <key> and value elements; a value without a
    // key or a key without a value is stepped over. A repeated key keeps its
    // last value.
    for (const TiXmlElement* e = dict->FirstChildElement(); e; e = e->NextSiblingElement()) {
      if (std::string(e->Value()) != "key") continue;
      const TiXmlElement* value = e->NextSiblingElement();
      if (!value) break;
      const str key = ElementText(e);
      const std::string kind = value->Value();
      // In <key>A</key><key>B</key><string>x</string> A has no value. e stays on A, so the loop
      // moves on to B, which gets "x".
      if (kind == "key") continue;
      // Cleared from both maps because a repeated key may change its kind: a string followed by an
      // array must not stay in mStrings. A value of another kind, such as <integer>, leaves the
      // key absent.
      strings.erase(key);
      arrays.erase(key);
      if (kind == "string") {
        strings[key] = ElementText(value);
      } else if (kind == "array") {
        std::vector<str>& items = arrays[key];
        for (const TiXmlElement* item = value->FirstChildElement(); item; item = item->NextSiblingElement())
          if (std::string(item->Value()) == "string") items.push_back(ElementText(item));
      }
      e = value;
    }
  } catch (const std::exception& error) {
    jxWriteDbg(str::getFormatted("TBundle: cannot read %s: %s", path, error.what()));
    return false;
  }
  mStrings.swap(strings);
  mArrays.swap(arrays);
  return true;
}

str TBundle::GetAssetsDir() const { return IsOpen() ? mResourceDir + "/assets" : str(); }

// The working folder belongs to the whole process, so relative paths used on any thread count from
// the content folder afterwards.
bool TBundle::MakeResourceDirCurrent() const {
  if (!IsOpen()) {
    jxWriteDbg("TBundle: no content folder to make the working directory");
    return false;
  }
  (void)LaunchDirState();
  if (chdir(mResourceDir.get_utf8()) != 0) {
    jxWriteDbg(str::getFormatted("TBundle: cannot change the working directory to %s: errno %d", mResourceDir,
                                 errno));
    return false;
  }
  return true;
}

str TBundle::GetInfoPlistString(const str& key, const str& fallback) const {
  // Only an absent key gives the fallback; a key present with empty text gives "".
  const auto it = mStrings.find(key);
  return it == mStrings.end() ? fallback : it->second;
}

std::vector<str> TBundle::GetInfoPlistArray(const str& key) const {
  const auto it = mArrays.find(key);
  return it == mArrays.end() ? std::vector<str>() : it->second;
}

str TBundle::GetDisplayName() const {
  return GetInfoPlistString("CFBundleDisplayName", GetInfoPlistString("CFBundleName"));
}

str TBundle::GetIdentifier() const { return GetInfoPlistString("CFBundleIdentifier"); }

str TBundle::GetVersion() const {
  return GetInfoPlistString("CFBundleVersion", GetInfoPlistString("CFBundleShortVersionString"));
}

std::vector<str> TBundle::GetLocalizations() const { return GetInfoPlistArray("CFBundleLocalizations"); }

str TBundle::GetPreferredLocalization() const {
  const str preferred = jxGetPreferredLocalization(GetLocalizations());
  return preferred.empty() ? str("en") : preferred;
}

str TBundle::FindContentDir(const str& exeDir, const str& workDir) {
  // The whole climb from the executable's folder comes before the working folder is tried, so a
  // match there wins.
  for (const str& start : {exeDir, workDir}) {
    std::string dir = start.get_utf8();
    // Level 0 is the start folder itself: from /opt/game/bin the candidates are
    // /opt/game/bin/content, then /opt/game/content, and so on for up to kContentSearchDepth
    // parents.
    for (int level = 0; level <= kContentSearchDepth && !dir.empty(); ++level) {
      const std::string candidate = (dir == "/" ? std::string() : dir) + "/content";
      // A folder called "content" is a common thing, so it must also hold an Info.plist file or an
      // assets folder to count.
      if (IsFolder(candidate) && (IsFile(candidate + "/Info.plist") || IsFolder(candidate + "/assets")))
        return str(candidate.c_str());
      if (dir == "/") break;
      dir = Parent(dir);
    }
  }
  return str();
}

str TBundle::DefaultContentDir() {
  const str chosen = jxPathFromEnvironment("JX_CONTENT_DIR");
  // Returned without a check, so a mistyped JX_CONTENT_DIR is reported by Main and not hidden by
  // the search finding another folder.
  if (!chosen.empty()) return chosen;
  return FindContentDir(str(ExecutableDir().c_str()), str(WorkingDir().c_str()));
}

const TBundle& TBundle::Main() {
  TMainBundle& state = MainState();
  std::lock_guard<std::mutex> hold(state.mLock);
  if (!state.mOpened) {
    // Set before the attempt, so a failure is logged once and later calls return the closed bundle
    // without searching again.
    state.mOpened = true;
    const str dir = state.mChosenDir.empty() ? DefaultContentDir() : state.mChosenDir;
    if (dir.empty())
      jxWriteDbg("TBundle: no content folder (set JX_CONTENT_DIR or run beside the project's content folder)");
    else if (state.mChosenDir.empty() && !jxPathFromEnvironment("JX_CONTENT_DIR").empty() &&
             !IsFolder(dir.get_utf8()))
      // The person chose it: say where the name came from.
      jxWriteDbg(str::getFormatted("TBundle: content folder \"%s\" (JX_CONTENT_DIR) is missing or not a folder", dir));
    else
      state.mBundle.Open(dir);
  }
  return state.mBundle;
}

bool TBundle::SetMainContentDir(const str& contentDir) {
  TMainBundle& state = MainState();
  std::lock_guard<std::mutex> hold(state.mLock);
  state.mChosenDir = contentDir;
  // Assigned in place, so references handed out by Main still refer to the bundle, now with its
  // new contents.
  state.mBundle = TBundle();
  // An empty folder name withdraws the choice: the next Main call looks for a folder afresh. A
  // given one is opened here and Main does not open it again.
  state.mOpened = !contentDir.empty();
  return state.mOpened ? state.mBundle.Open(contentDir) : true;
}

str jxLaunchDir() { return str(LaunchDirState().c_str()); }

str jxAbsolutePath(const str& path, const str& base) {
  if (path.empty() || path.get_utf8()[0] == '/') return path;
  const str from = base.empty() ? jxLaunchDir() : base;
  // Without a known launch folder the path stays relative.
  if (from.empty()) return path;
  // "saves" with base "/opt" gives "/opt/saves"; base "/" is handled apart to avoid "//saves".
  // Parts such as ".." are kept as written.
  return from == "/" ? "/" + path : from + "/" + path;
}

str jxPathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as not set.
  return value && *value ? jxAbsolutePath(str(value)) : str();
}

str jxLanguageFromLocaleName(const str& name) {
  // The language is what comes before the territory, code set or modifier.
  const std::string text = name.get_utf8();
  // "pt_BR.UTF-8" is cut to "pt" and "zh-Hans" to "zh"; without a separator, end is npos and the
  // whole name is kept.
  const size_t end = text.find_first_of("_-.@");
  const std::string language = text.substr(0, end);
  if (language.size() < 2 || language.size() > 3) return str();  // also "C"
  std::string lower;
  for (const char c : language) {
    if (!IsLetter(static_cast<unsigned char>(c))) return str();
    // Setting bit 0x20 lowers an ASCII letter, 'D' (0x44) to 'd' (0x64); it holds only because the
    // line above let nothing but letters through.
    lower += static_cast<char>(c | 0x20);
  }
  return str(lower.c_str());
}

// The list keeps the order of preference without duplicates and is not empty, since the last add
// always supplies an entry. LANGUAGE=de:fr:de with LANG=en_US.UTF-8 gives de, fr, en.
std::vector<str> jxGetUserLanguages() {
  std::vector<str> languages;
  auto add = [&languages](const std::string& entry) {
    str language = jxLanguageFromLocaleName(str(entry.c_str()));
    // Names without a language code, such as "C" or "POSIX", stand for English.
    if (language.empty()) language = "en";
    for (const str& known : languages)
      if (known == language) return;
    languages.push_back(language);
  };
  const char* list = std::getenv("LANGUAGE");
  if (list && *list) {
    const std::string all = list;
    size_t from = 0;
    // The <= lets a trailing colon end cleanly: for "de:" from becomes 3, the size, the last entry
    // is empty and is skipped, and the loop breaks.
    while (from <= all.size()) {
      const size_t colon = all.find(':', from);
      const std::string entry = all.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
      if (!entry.empty()) add(entry);
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
  }
  // The locale that messages use: LC_ALL overrides LC_MESSAGES, which
  // overrides LANG.
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  add(locale ? locale : "");
  return languages;
}

str jxGetPreferredLocalization(const std::vector<str>& bundleLocalizations) {
  const std::vector<str> user = jxGetUserLanguages();
  // The user's order is the outer loop, so it outweighs the bundle's: a user list of de, en
  // against an offer of en, de gives "de". The bare code is returned, "pt" even when "pt-BR" was
  // offered.
  for (const str& language : user)
    for (const str& offered : bundleLocalizations)
      if (jxLanguageFromLocaleName(offered) == language) return language;
  // With no match the bundle's own first usable language is taken, since its content exists at
  // least in that one.
  for (const str& offered : bundleLocalizations) {
    const str language = jxLanguageFromLocaleName(offered);
    if (!language.empty()) return language;
  }
  // A bundle that lists nothing rules nothing out, so the user's first choice stands; a list with
  // no usable name ends in "en".
  if (bundleLocalizations.empty() && !user.empty()) return user.front();
  return str("en");
}

}  // namespace CV52
