/*
 * Works out where the application may write and creates those folders. The data and cache homes
 * both come from one lookup that tries the override root, then the XDG variable, then the home
 * folder. jxMakeAppFolders turns the bundle's two names into safe path parts, joins them to the
 * homes and has jxMakeFolders create each path from the top down. Failures are logged where they
 * are found, so callers only pass the false on.
 */
#include "host/appfolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "host/bundle.h"

namespace CV52 {

namespace {

std::string EnvString(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeDir() {
  std::string home = jxPathFromEnvironment("HOME").get_utf8();
  if (!home.empty()) return home;
  // A service started without HOME still has a password-database entry.
  std::vector<char> buf(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and then leaves found null. The entry's
  // strings lie in buf, so the path is copied out before buf goes.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    home = found->pw_dir;
  return home;
}

str Home(const char* xdgVariable, const char* rootSub, const char* homeSub) {
  // Counted from the launch folder: the bundle makes the content folder the
  // working folder before the first save.
  const std::string root = jxPathFromEnvironment("JX_USER_ROOT").get_utf8();
  // With JX_USER_ROOT=/tmp/u the data home is /tmp/u/data, and neither XDG nor HOME is looked at.
  if (!root.empty()) return str((root + "/" + rootSub).c_str());
  const std::string xdg = EnvString(xdgVariable);
  if (!xdg.empty() && xdg[0] == '/') return str(xdg.c_str());
  const std::string home = HomeDir();
  if (home.empty()) {
    jxWriteDbg(str::getFormatted("jxMakeAppFolders: no home folder for %s", xdgVariable));
    return str();
  }
  return str((home + "/" + homeSub).c_str());
}

// The name as one folder-name part; "" when it cannot be one.
std::string FolderName(const str& name) {
  std::string out = name.get_utf8();
  // The limit counts UTF-8 bytes, not characters; replacing "/" below keeps the length, so testing
  // it first is enough.
  if (out.empty() || out == "." || out == ".." || out.size() > 255) return std::string();
  for (char& c : out)
    if (c == '/') c = '_';
  return out;
}

}  // namespace

str jxGetDataHome() { return Home("XDG_DATA_HOME", "data", ".local/share"); }

str jxGetCacheHome() { return Home("XDG_CACHE_HOME", "cache", ".cache"); }

bool jxMakeFolders(const str& path) {
  const std::string full = path.get_utf8();
  if (full.empty() || full[0] != '/') {
    jxWriteDbg(str::getFormatted("jxMakeFolders: \"%s\" is not an absolute path", path));
    return false;
  }
  size_t at = 0;
  // Each pass makes one longer prefix: "/a/b" gives "/a", then "/a/b" when find returns npos,
  // which also ends the loop. Starting at at + 1 skips the leading slash.
  while (at != std::string::npos) {
    at = full.find('/', at + 1);
    const std::string part = full.substr(0, at);
    if (part.empty() || part.back() == '/') continue;  // doubled or trailing slash
    // Creating first and asking afterwards means a folder that another process makes at the same
    // moment shows up as EEXIST and is accepted below.
    if (mkdir(part.c_str(), 0700) == 0) {
      // The creation mask may have taken bits away; the folder is ours, so it
      // gets exactly owner-only access.
      if (chmod(part.c_str(), 0700) != 0) {
        jxWriteDbg(str::getFormatted("jxMakeFolders: cannot set the permissions of %s: errno %d", part.c_str(),
                                     errno));
        return false;
      }
      continue;
    }
    // Saved now because the stat below may overwrite errno.
    const int error = errno;
    struct stat st;
    // stat follows links, so a symbolic link to a folder counts as a folder.
    if (error == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    jxWriteDbg(str::getFormatted("jxMakeFolders: cannot create %s: %s", part.c_str(),
                                 error == EEXIST ? "it exists and is not a folder" : std::strerror(error)));
    return false;
  }
  return true;
}

bool jxMakeAppFolders(const str& identifier, const str& bundleName, TAppFolders* folders) {
  *folders = TAppFolders();
  const std::string id = FolderName(identifier);
  if (id.empty()) {
    jxWriteDbg(str::getFormatted("jxMakeAppFolders: bundle identifier \"%s\" cannot name a folder", identifier));
    return false;
  }
  std::string name = FolderName(bundleName);
  if (name.empty()) name = id;
  const str dataHome = jxGetDataHome();
  const str cacheHome = jxGetCacheHome();
  // Home has already logged the reason. Going on with an empty home would build paths directly
  // under "/".
  if (dataHome.empty() || cacheHome.empty()) return false;
  const std::string maker = kMakerFolderName;
  const std::string appData = std::string(dataHome.get_utf8()) + "/" + id;
  folders->mAppData = str(appData.c_str());
  folders->mUser = str((appData + "/Documents").c_str());
  folders->mCommon = str((appData + "/Preferences/" + maker + "/" + name).c_str());
  folders->mCache = str((std::string(cacheHome.get_utf8()) + "/" + id + "/" + maker + "/" + name).c_str());
  // mAppData needs no call of its own: it is the parent of mUser and is made on the way.
  return jxMakeFolders(folders->mUser) && jxMakeFolders(folders->mCommon) && jxMakeFolders(folders->mCache);
}

}  // namespace CV52
