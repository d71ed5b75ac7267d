/*
 * Walks from a root folder to a folder below it one name at a time, holding a descriptor instead
 * of trusting a path text. Split first reduces the path to plain names, Open then steps through
 * them, and OpenFile works relative to the descriptor that Open left. A failed Open leaves no
 * descriptor, just the error and the place.
 */
#include "core/file/beneathfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace CV52 {

bool TBeneathFolder::Split(const std::string& relative, std::vector<std::string>* names) {
  names->clear();
  if (!relative.empty() && relative[0] == '/') return false;
  size_t start = 0;
  // Runs one past the end so that the last name is cut like the others: "a//./b" gives "a" and
  // "b".
  for (size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/') continue;
    const std::string name = relative.substr(start, i - start);
    start = i + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return false;
    names->push_back(name);
  }
  return true;
}

bool TBeneathFolder::Open(const std::string& root, const std::string& relative, bool make,
                          std::vector<std::string>* made) {
  std::vector<std::string> names;
  if (!Split(relative, &names)) {
    Close();
    mError = EXDEV;
    mWhere = relative;
    return false;
  }
  return Open(root, names, make, made);
}

bool TBeneathFolder::Open(const std::string& root, const std::vector<std::string>& names, bool make,
                          std::vector<std::string>* made) {
  Close();
  mError = 0;
  mWhere.clear();
  int fd = open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    mError = errno;
    return false;
  }
  std::string where;
  for (const std::string& name : names) {
    where += where.empty() ? name : "/" + name;
    // O_NOFOLLOW guards just the last part of a path, so opening a single name per call extends it
    // to every step.
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
      const bool madeHere = mkdirat(fd, name.c_str(), 0700) == 0;
      if (madeHere && made) made->push_back(where);
      // EEXIST means another process or thread made the name first; it is opened under the same
      // flags but not listed in `made`.
      if (madeHere || errno == EEXIST) next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      // Saved before fstatat can overwrite errno.
      mError = errno;
      // O_DIRECTORY may answer ENOTDIR before O_NOFOLLOW sees a link; the
      // caller's line is clearer when it names the link.
      struct stat st;
      if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) mError = ELOOP;
      mWhere = where;
      close(fd);
      return false;
    }
    close(fd);
    fd = next;
  }
  mFd = fd;
  return true;
}

void TBeneathFolder::Close() {
  if (mFd >= 0) close(mFd);
  // Makes a repeated Close, such as the destructor's, do nothing.
  mFd = -1;
}

int TBeneathFolder::OpenFile(const std::string& name, int flags, unsigned mode) const {
  if (mFd < 0) {
    errno = EBADF;
    return -1;
  }
  return openat(mFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

}  // namespace CV52
