// The machine's physical memory as the host reads it: the kernel's count of
// usable memory, all of it (no 32-bit wrap).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "host/device.h"

using namespace CV52;

TEST(PhysicalMemory, IsTheKernelsTotalInBytes) {
  uint64_t bytes = 0;
  ASSERT_TRUE(jxGetPhysicalMemoryBytes(&bytes));
  // /proc/meminfo's "MemTotal" (in KiB) comes from the same count; inside a
  // container it may show a smaller limit, never more.
  std::ifstream meminfo("/proc/meminfo");
  ASSERT_TRUE(meminfo.is_open());
  uint64_t totalKiB = 0;
  for (std::string line; std::getline(meminfo, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "MemTotal:") fields >> totalKiB;
  }
  ASSERT_GT(totalKiB, 0u);
  EXPECT_GE(bytes, totalKiB * 1024);
  EXPECT_EQ(bytes % static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE)), 0u);
}
