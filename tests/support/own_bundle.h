// A test's own content bundle. Left alone, the process's bundle
// (TBundle::Main) is the first folder named "content" found above the test
// binary or its working folder: the project's sample content from a build
// folder inside the checkout, and none, with a line saying so, from one
// outside it. A fixture whose code asks the bundle anything (a text asks it
// for its language, the high scores for their server's file) names a folder
// of its own with this, so the answer is the test's wherever the build
// folder is.
#pragma once

#include <string>

#include "base/str.h"
#include "host/bundle.h"
#include "support/scratch.h"

// English the only language offered, so that a text takes the content's font
// whatever the machine's language; no identifier, so the user defaults stay
// in memory and no folder of the user's is made.
inline constexpr const char* kOwnBundleInfoPlist =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleLocalizations</key>"
    "<array><string>en</string></array></dict></plist>";

// Writes `folder`/Info.plist and makes `folder` the process's bundle; false
// when it cannot be opened.
inline bool jxTestUseOwnBundle(const std::string& folder) {
  jxTestWriteFile(folder + "/Info.plist", kOwnBundleInfoPlist);
  return CV52::TBundle::SetMainContentDir(CV52::str(folder.c_str()));
}

// The bundle chosen by the default rule again, as a new process has it.
inline void jxTestForgetOwnBundle() { CV52::TBundle::SetMainContentDir(CV52::str()); }
