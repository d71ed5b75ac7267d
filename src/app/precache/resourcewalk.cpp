#include "app/precache/resourcewalk.h"

#include <string_view>

#include "core/file/file.h"
#include "core/file/filedata.h"

using CV52::str;

namespace {

str JudgedName(const str& name) {
  const CV52::TFileLocation location = CV52::TFile::TranslateLocation(name, false);
  if (location.mKind != CV52::TFileLocation::kPath) return name;
  const std::string_view path = Bytes(location.mPath);
  const size_t slash = path.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return str(leaf.data(), static_cast<unsigned long>(leaf.size()));
}

}  // namespace

void WalkResources(const str& folder, bool recursive,
                   const std::function<void(const str& name, const str& judgedName)>& visit) {
  // The index's walk matches the folder as a prefix of the name; a
  // neighbour whose name only begins the same ("fxtra/") is no part of it.
  const std::string prefix = folder.empty() ? std::string() : std::string(Bytes(folder)) + "/";
  str cursor;
  while (CV52::TFile::GetNextFile(folder, &cursor, recursive)) {
    if (!Bytes(cursor).starts_with(prefix)) continue;
    visit(cursor, JudgedName(cursor));
  }
}
