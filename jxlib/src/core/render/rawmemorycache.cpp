#include "core/render/rawmemorycache.h"

#include <mutex>

#include "base/debug.h"
#include "core/services.h"
#include "base/str.h"

namespace CV52 {

namespace {

// The shared handle, in the services context's process state. The lock
// guards only the handle itself: the warning that drops it and a transfer
// that fetches it may come from different threads.
struct SSharedCache {
  std::mutex mLock;
  std::shared_ptr<TRawMemoryCache> mInstance;
};

SSharedCache& Shared() { return TEngineServices::Get().mProcessState.Get<SSharedCache>(); }

}  // namespace

std::shared_ptr<TRawMemoryCache> TRawMemoryCache::GetInstance() {
  SSharedCache& shared = Shared();
  std::lock_guard<std::mutex> hold(shared.mLock);
  if (!shared.mInstance) shared.mInstance = std::make_shared<TRawMemoryCache>();
  return shared.mInstance;
}

void TRawMemoryCache::FreeMemory() {
  SSharedCache& shared = Shared();
  std::lock_guard<std::mutex> hold(shared.mLock);
  if (shared.mInstance && !shared.mInstance->IsLocked()) shared.mInstance.reset();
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
