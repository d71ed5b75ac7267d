#include "core/render/rawmemorycache.h"

#include <mutex>

#include "core/debug.h"
#include "core/str.h"

namespace CV52 {

namespace {

// Guards only the shared handle itself: the warning that drops it and a
// transfer that fetches it may come from different threads.
std::mutex& InstanceLock() {
  static std::mutex sLock;
  return sLock;
}

std::shared_ptr<TRawMemoryCache>& Instance() {
  static std::shared_ptr<TRawMemoryCache> sInstance;
  return sInstance;
}

}  // namespace

std::shared_ptr<TRawMemoryCache> TRawMemoryCache::GetInstance() {
  std::lock_guard<std::mutex> hold(InstanceLock());
  std::shared_ptr<TRawMemoryCache>& instance = Instance();
  if (!instance) instance = std::make_shared<TRawMemoryCache>();
  return instance;
}

void TRawMemoryCache::FreeMemory() {
  std::lock_guard<std::mutex> hold(InstanceLock());
  std::shared_ptr<TRawMemoryCache>& instance = Instance();
  if (instance && !instance->IsLocked()) instance.reset();
}

uint8_t* TRawMemoryCache::LockCache(uint32_t bytes) {
  bool expected = false;
  if (!mLocked.compare_exchange_strong(expected, true)) {
    jxWriteDbg(str::getFormatted("TRawMemoryCache::LockCache: already locked; refusing a second lock of %u bytes",
                                 bytes));
    return nullptr;
  }
  mBytes.resize(bytes);
  return mBytes.data();
}

void TRawMemoryCache::UnlockCache() { mLocked.store(false); }

}  // namespace CV52
