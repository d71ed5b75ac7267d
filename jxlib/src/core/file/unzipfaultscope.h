// The test seam of TFile::Unzip. While one lives, every extraction of the
// process calls its function just before an extracted file is moved into
// the destination, where a full disk or a vanished folder would make the
// rename fail. Scopes nest; the newest one is used. Without one, each move
// costs one atomic load.
#pragma once

#include <functional>
#include <string>

namespace CV52 {

class TUnzipFaultScope {
 public:
  TUnzipFaultScope();
  ~TUnzipFaultScope();
  TUnzipFaultScope(const TUnzipFaultScope&) = delete;
  TUnzipFaultScope& operator=(const TUnzipFaultScope&) = delete;

  // The scope in force, or null.
  static TUnzipFaultScope* Current();

  // Gets the entry's name as the archive gives it: 0 goes on; an errno
  // value fails that move as the rename would.
  std::function<int(const std::string& entry)> mBeforeMoveIn;

 private:
  TUnzipFaultScope* mPrevious;
};

}  // namespace CV52
