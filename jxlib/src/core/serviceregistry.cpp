/*
 * Keeps type-erased objects under integer type numbers, with a list that records ownership and
 * order and an array of atomics that answers look-ups for the low numbers. Changes to the list
 * happen under mLock, while constructors and destructors run outside it because they may call back
 * into the registry. The list and the array are updated together, so an object is published only
 * once its entry exists.
 */
#include "core/serviceregistry.h"

#include <algorithm>

namespace CV52 {

namespace {

std::atomic<int> sNextIndex{0};

}  // namespace

// Relaxed order is enough: the numbers need only be distinct, and no other data is handed over
// through the counter.
int services_detail::NextRegistryIndex() { return sNextIndex.fetch_add(1, std::memory_order_relaxed); }

void* TServiceRegistry::FindSlow(int index) const {
  std::lock_guard<std::mutex> hold(mLock);
  for (const SEntry& entry : mEntries)
    if (entry.mIndex == index) return entry.mObject;
  return nullptr;
}

void TServiceRegistry::Publish(int index, void* object) {
  // The release store pairs with the acquire load in Find, so a thread that sees the pointer sees
  // the finished object. Numbers from 64 up have no slot and are found through FindSlow.
  if (index < kFastSlots) mFast[index].store(object, std::memory_order_release);
}

void* TServiceRegistry::Make(int index, void* (*make)(), TDeleter destroy) {
  // Made outside the lock: a constructor may look up (or make) another
  // object of the same registry.
  void* const made = make();
  void* first = nullptr;
  {
    std::lock_guard<std::mutex> hold(mLock);
    for (const SEntry& entry : mEntries)
      if (entry.mIndex == index) first = entry.mObject;
    if (!first) {
      mEntries.push_back(SEntry{index, made, destroy});
      Publish(index, made);
      return made;
    }
  }
  // Another thread made it first: that one is the type's.
  destroy(made);
  return first;
}

void TServiceRegistry::Adopt(int index, void* object, TDeleter destroy) {
  std::lock_guard<std::mutex> hold(mLock);
  mEntries.push_back(SEntry{index, object, destroy});
  Publish(index, object);
}

void* TServiceRegistry::Take(int index) {
  std::lock_guard<std::mutex> hold(mLock);
  auto it = std::find_if(mEntries.begin(), mEntries.end(), [index](const SEntry& e) { return e.mIndex == index; });
  if (it == mEntries.end()) return nullptr;
  void* const object = it->mObject;
  mEntries.erase(it);
  Publish(index, nullptr);
  return object;
}

void TServiceRegistry::Clear() {
  for (;;) {
    SEntry dying{};
    {
      std::lock_guard<std::mutex> hold(mLock);
      if (mEntries.empty()) return;
      dying = mEntries.back();
    }
    // Still listed (and found) while its destructor runs.
    dying.mDelete(dying.mObject);
    std::lock_guard<std::mutex> hold(mLock);
    // Searched for again, because the destructor may have appended an entry and the dying one need
    // not be last now.
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [&dying](const SEntry& e) { return e.mObject == dying.mObject; });
    if (it != mEntries.end()) mEntries.erase(it);
    if (dying.mIndex < kFastSlots) {
      void* expected = dying.mObject;
      mFast[dying.mIndex].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
  }
}

bool TServiceRegistry::IsEmpty() const {
  std::lock_guard<std::mutex> hold(mLock);
  return mEntries.empty();
}

}  // namespace CV52
