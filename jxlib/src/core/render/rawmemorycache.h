// One shared scratch byte buffer for pixel transfers (conversions before an
// upload, row copies after a read-back), dropped at a low-memory warning
// unless a transfer holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace CV52 {

class TRawMemoryCache {
 public:
  // The shared instance, created with 0 bytes on first call (its handle is
  // kept in the services context's process state). Hold the handle while
  // using the buffer.
  static std::shared_ptr<TRawMemoryCache> GetInstance();
  // Drops the shared handle unless the cache is locked; the memory goes when
  // the last holder lets go.
  static void FreeMemory();

  TRawMemoryCache() = default;
  TRawMemoryCache(const TRawMemoryCache&) = delete;
  TRawMemoryCache& operator=(const TRawMemoryCache&) = delete;

  // Locks the cache and sizes it to exactly `bytes` (new bytes 0); answers its
  // start. A cache that is locked already is refused: null and a log line,
  // since handing the same bytes to a second transfer would let the two
  // overwrite each other.
  uint8_t* LockCache(uint32_t bytes);
  void UnlockCache();

  bool IsLocked() const { return mLocked.load(); }
  size_t GetSize() const { return mBytes.size(); }

 private:
  std::vector<uint8_t> mBytes;
  std::atomic<bool> mLocked{false};
};

}  // namespace CV52
