/*
 * Reads the system's interface list when asked and frees it before returning, to find a named
 * interface's six-byte hardware address or to tell whether a non-loopback interface is up. The
 * second answer first consults an atomic override, which a scope object swaps in and later
 * restores.
 */
#include "host/netinterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>

namespace CV52 {

namespace {

// -1: the interfaces answer; 0 or 1: the answer a test fixed.
std::atomic<int> sOverride{-1};

}  // namespace

EHardwareAddress jxGetHardwareAddress(const str& name, uint8_t address[6]) {
  if (name.empty() || if_nametoindex(name.get_utf8()) == 0) return EHardwareAddress::kNoInterface;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return EHardwareAddress::kUnreadable;
  EHardwareAddress result = EHardwareAddress::kNoAddress;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface is listed once per address it has, and ifa_addr may be null; only its AF_PACKET
    // entry carries the link-layer address.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || std::strcmp(a->ifa_name, name.get_utf8()) != 0)
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (link->sll_halen != 6) continue;
    std::memcpy(address, link->sll_addr, 6);
    result = EHardwareAddress::kFound;
    break;
  }
  freeifaddrs(list);
  return result;
}

bool jxIsNetworkAvailable() {
  const int fixed = sOverride.load();
  if (fixed >= 0) return fixed == 1;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* a = list; a && !up; a = a->ifa_next)
    up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return up;
}

TNetworkAvailabilityOverride::TNetworkAvailabilityOverride(bool available)
    : mPrevious(sOverride.exchange(available ? 1 : 0)) {}

// Putting back the earlier value lets scopes nest when they end in reverse order: -1, 1, 0 returns
// to 1, then to -1.
TNetworkAvailabilityOverride::~TNetworkAvailabilityOverride() { sOverride.store(mPrevious); }

}  // namespace CV52
