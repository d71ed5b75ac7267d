// The walk the precache's caches share: every name of the file system's
// index of resources below a folder, in name order, with the file name its
// extension is judged by; and a name's bytes, which both compare in parts.
//
// The index keeps its names in lower case, but a file on disk keeps its real
// name: "fx/X.LUA" is indexed as "fx/x.lua". An extension is a matter of
// case, so it is judged on the file's real name where the index leads to a
// file on disk, and on the indexed name for archive entries and memory
// files, whose real names the index does not keep.
//
// Main thread only. Configuration read: none.
#pragma once

#include <functional>
#include <string_view>

#include "base/str.h"

// Calls `visit` with each indexed name below `folder` ("fx" holds "fx/a.lua",
// not "fxtra/a.lua"), those of its subfolders too when `recursive`, and the
// name to judge its extension by.
void WalkResources(const CV52::str& folder, bool recursive,
                   const std::function<void(const CV52::str& name, const CV52::str& judgedName)>& visit);

// The name's bytes, for comparing its parts without copying them.
inline std::string_view Bytes(const CV52::str& s) {
  return std::string_view(s.get_utf8(), static_cast<size_t>(s.bytes()));
}
