// The application's writable folders on Linux, in the XDG data and cache
// homes and named after the bundle identifier:
//
//   <data home>/<identifier>/                            application data (the user defaults file)
//   <data home>/<identifier>/Documents                   user folder ("user:", the documents folder)
//   <data home>/<identifier>/Preferences/Vantrel/<name>  common folder ("common:")
//   <cache home>/<identifier>/Vantrel/<name>             cache folder ("cache:")
//
// <name> is the bundle's name (its display name). The data home is
// $XDG_DATA_HOME (default ~/.local/share), the cache home $XDG_CACHE_HOME
// (default ~/.cache); a relative XDG value is ignored, as the XDG rules say.
// JX_USER_ROOT, when set, replaces both: the homes become $JX_USER_ROOT/data
// and $JX_USER_ROOT/cache. A relative JX_USER_ROOT or HOME counts from the
// folder the program was started in (host/bundle.h, jxPathFromEnvironment),
// whatever the working folder is when the folders are asked for.
//
// Every folder this code creates gets permissions 0700 exactly, whatever the
// process's creation mask; folders that already exist are left as they are.
#pragma once

#include "base/str.h"

namespace CV52 {

struct TAppFolders {
  str mAppData;
  str mUser;
  str mCommon;
  str mCache;
};

// The maker's folder between the library folders and the bundle name.
inline constexpr const char* kMakerFolderName = "Vantrel";

// The data and cache homes by the rule above; "" (with a log line) when no
// home folder can be found.
str jxGetDataHome();
str jxGetCacheHome();

// Works out the folders for the bundle and creates every one that is missing.
// An identifier that cannot be a folder name (empty, ".", "..", longer than
// 255 bytes) fails with a log line; a "/" in either name becomes "_"; an
// unusable bundle name is replaced by the identifier. False, with a log line,
// when a folder cannot be made; `folders` is filled in any case where the
// names were usable.
bool jxMakeAppFolders(const str& identifier, const str& bundleName, TAppFolders* folders);

// Creates the absolute `path` and its missing parents (0700 each). False,
// with a log line, for a relative path or when a part exists and is not a
// folder or cannot be created.
bool jxMakeFolders(const str& path);

}  // namespace CV52
