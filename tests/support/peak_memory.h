// What a piece of work costs the process, read from /proc: the peak memory
// it adds, for the tests that show outside data is refused before anything
// is allocated for it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// A line of /proc/self/status or /proc/self/io, in its own unit; -1 without
// the line.
inline long long jxTestProcValue(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stoll(line.substr(key.size() + 1));
  return -1;
}

// The peak memory (resident set) a piece of work adds, in kB: the kernel's
// high-water mark is reset to the current size first.
template <class F>
long long jxTestPeakGrowthKb(F work) {
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5";
  reset.close();
  const long long before = jxTestProcValue("/proc/self/status", "VmRSS");
  EXPECT_LE(jxTestProcValue("/proc/self/status", "VmHWM"), before + 1024) << "the high-water mark could not be reset";
  work();
  return jxTestProcValue("/proc/self/status", "VmHWM") - before;
}
