// The application bundle on Linux: a content folder (the bundle's resource
// folder) holding the "assets" folder and an "Info.plist" in the plist XML
// form, which gives the display name, identifier, version, localisations,
// interface orientation and launch image. Also the user's preferred
// localisation, which the platform works out from the bundle's localisations
// and the environment's language settings.
//
// Which content folder the process uses (TBundle::Main):
// 1. the folder handed to SetMainContentDir, when one was;
// 2. else the environment variable JX_CONTENT_DIR, when set and not empty,
//    counted from the launch folder when relative (jxPathFromEnvironment; a
//    wrong value is logged and not replaced by a guess);
// 3. else the first folder named "content" that holds an "Info.plist" file or
//    an "assets" folder, looked for beside the executable and in its
//    kContentSearchDepth parent folders, then in the working directory and
//    its parents, so the project's sample content is found from a build
//    folder and from the project root alike.
// The folder is kept as an absolute path, so a later change of the working
// directory does not move the bundle.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"

namespace CV52 {

class TBundle {
 public:
  // Parents of the executable's folder and of the working directory that the
  // content search also looks in.
  static constexpr int kContentSearchDepth = 4;
  // An Info.plist above this size is refused unread.
  static constexpr long kMaxInfoPlistBytes = 256 * 1024;
  // Element nesting refused before the XML reader sees it (a plist needs 4).
  static constexpr int kMaxInfoPlistDepth = 32;

  TBundle() = default;

  // Takes `contentDir` as the bundle's resource folder and reads its
  // Info.plist. False, with one log line, when the folder does not exist; a
  // missing or unreadable Info.plist is logged and leaves the bundle open but
  // without Info.plist values (so the folders and assets still work).
  bool Open(const str& contentDir);
  bool IsOpen() const { return !mResourceDir.empty(); }

  // The absolute path of the resource folder ("" when not open).
  const str& GetResourceDir() const { return mResourceDir; }
  // The resource folder followed by "/assets" ("" when not open): the file
  // system's active folder.
  str GetAssetsDir() const;
  // Makes the resource folder the process's working directory; false with a
  // log line when the bundle is not open or the change fails.
  bool MakeResourceDirCurrent() const;

  // A string value of the Info.plist; `fallback` when the key is missing or
  // holds something other than a string.
  str GetInfoPlistString(const str& key, const str& fallback = str()) const;
  // The string items of an array value, in order; empty when the key is
  // missing or holds no array.
  std::vector<str> GetInfoPlistArray(const str& key) const;

  // "CFBundleDisplayName", else "CFBundleName".
  str GetDisplayName() const;
  // "CFBundleIdentifier".
  str GetIdentifier() const;
  // "CFBundleVersion", else "CFBundleShortVersionString".
  str GetVersion() const;
  // "CFBundleLocalizations".
  std::vector<str> GetLocalizations() const;
  // The language the texts are shown in: of the localisations, the one the
  // user prefers (jxGetPreferredLocalization); "en" when none is preferred.
  str GetPreferredLocalization() const;

  // The process's bundle, opened on first use by the rule above.
  static const TBundle& Main();
  // Chooses the process's content folder and opens it at once; an empty text
  // returns to the default rule at the next Main(). Start-up only: a bundle
  // reference taken earlier from Main() is replaced.
  static bool SetMainContentDir(const str& contentDir);
  // The folder the default rule picks ("" when none); `exeDir` and `workDir`
  // are where the search starts.
  static str FindContentDir(const str& exeDir, const str& workDir);
  static str DefaultContentDir();

 private:
  bool ReadInfoPlist(const str& path);

  str mResourceDir;
  std::map<str, str> mStrings;
  std::map<str, std::vector<str>> mArrays;
};

// The folder the process was started in: its working folder before the
// bundle made the resource folder current. Paths a person gives (on the
// command line, in a scenario given as text) count from here, never from the
// content folder.
str jxLaunchDir();
// `path` made absolute against `base`, or against the launch folder when
// `base` is empty; an absolute or empty path is answered as it is.
str jxAbsolutePath(const str& path, const str& base = str());
// The environment variable `name`, a path a person gave (JX_CONTENT_DIR,
// JX_USER_ROOT, HOME), made absolute against the launch folder; "" when it
// is unset or empty. Every path the engine takes from the environment is read
// through this, so none of them moves when the bundle changes the working
// folder.
str jxPathFromEnvironment(const char* name);

// The language part of a locale name, lower case: "de_DE.UTF-8" gives "de",
// "pt-BR" gives "pt". "" for "C", "POSIX", an empty name and anything that is
// not a language code of two or three letters.
str jxLanguageFromLocaleName(const str& name);

// The user's languages in order of preference: each entry of LANGUAGE (a
// colon-separated list), then the language of the first set one of LC_ALL,
// LC_MESSAGES and LANG. "C", "POSIX" and unusable entries count as "en"; the
// list is never empty and holds no repeats.
std::vector<str> jxGetUserLanguages();

// Of `bundleLocalizations`, the first that the user prefers (compared by
// language); when the user prefers none of them, the bundle's first; when the
// bundle names none, the user's first language; "en" when that leaves
// nothing.
str jxGetPreferredLocalization(const std::vector<str>& bundleLocalizations);

}  // namespace CV52
