// The machine's network interfaces: a hardware address by interface name,
// and the availability answer with and without a test's override.
#include "host/netinterfaces.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

using namespace CV52;

TEST(NetInterfaces, HardwareAddressByName) {
  uint8_t address[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(jxGetHardwareAddress(str("jxnone0"), address), EHardwareAddress::kNoInterface);
  EXPECT_EQ(jxGetHardwareAddress(str(""), address), EHardwareAddress::kNoInterface);
  // Loopback's link-layer address, where it has one, is all zeros.
  const EHardwareAddress lo = jxGetHardwareAddress(str("lo"), address);
  if (lo != EHardwareAddress::kFound) GTEST_SKIP() << "no link-layer address on the loopback interface here";
  for (uint8_t byte : address) EXPECT_EQ(byte, 0);
}

TEST(NetInterfaces, AvailabilityFollowsTheInterfacesUnlessOverridden) {
  // What the interfaces say, counted here independently.
  bool up = false;
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (const ifaddrs* a = list; a; a = a->ifa_next)
    if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
  freeifaddrs(list);
  EXPECT_EQ(jxIsNetworkAvailable(), up);
  {
    TNetworkAvailabilityOverride off(false);
    EXPECT_FALSE(jxIsNetworkAvailable());
    {
      TNetworkAvailabilityOverride on(true);
      EXPECT_TRUE(jxIsNetworkAvailable());
    }
    EXPECT_FALSE(jxIsNetworkAvailable()) << "the outer override is back";
  }
  EXPECT_EQ(jxIsNetworkAvailable(), up);
}
