// Where a test finds the checkout's own files: the tests' data (tests/data),
// their fixtures (tests/fixtures/<name>) and the sample content (content/).
// Every test binary's main names the data folder, as an absolute path,
// through JX_TEST_DATA unless the environment already names one, so a test
// finds them wherever its build folder is and whatever its working folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path jxTestDataDir() {
  const char* dir = std::getenv("JX_TEST_DATA");
  std::filesystem::path path(dir ? dir : "");
  return path.has_filename() ? path : path.parent_path();
}

inline std::filesystem::path jxTestFixtureDir(const std::string& name) {
  return jxTestDataDir().parent_path() / "fixtures" / name;
}

inline std::filesystem::path jxTestSampleContentDir() { return jxTestDataDir().parent_path().parent_path() / "content"; }
