// A folder reached below a root folder (the user, common or cache folder)
// without following any link: each folder on the way is opened with
// O_NOFOLLOW from the one before it, so a link placed in a writable folder
// can never send a write, a rename, a removal or an extraction outside it.
// The root itself is the configured folder and may be reached through links.
#pragma once

#include <string>
#include <vector>

namespace CV52 {

class TBeneathFolder {
 public:
  TBeneathFolder() = default;
  ~TBeneathFolder() { Close(); }
  TBeneathFolder(const TBeneathFolder&) = delete;
  TBeneathFolder& operator=(const TBeneathFolder&) = delete;

  // Splits a path relative to a root into its names, leaving out empty ones
  // and "."; false for an absolute path or a ".." anywhere.
  static bool Split(const std::string& relative, std::vector<std::string>* names);

  // Opens `root`, then each folder of `names` below it. With `make`, missing
  // folders are made (0700) and each one made is appended to `made` (when
  // given) as a path relative to the root, outermost first. On failure the
  // folder is closed and Error/Where say why.
  bool Open(const std::string& root, const std::vector<std::string>& names, bool make,
            std::vector<std::string>* made = nullptr);
  // The same with the names of a relative path (see Split).
  bool Open(const std::string& root, const std::string& relative, bool make, std::vector<std::string>* made = nullptr);
  void Close();

  bool IsOpen() const { return mFd >= 0; }
  int Fd() const { return mFd; }
  // After a failed Open: the errno value (ELOOP for a link on the way) and
  // the path, relative to the root, where it happened.
  int Error() const { return mError; }
  const std::string& Where() const { return mWhere; }

  // Opens a name of this folder with open(2) flags, never through a link
  // (O_NOFOLLOW and O_CLOEXEC are added): a descriptor, or -1 with errno.
  int OpenFile(const std::string& name, int flags, unsigned mode = 0666) const;

 private:
  int mFd = -1;
  int mError = 0;
  std::string mWhere;
};

}  // namespace CV52
