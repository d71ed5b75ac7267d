// A set of owned objects, one per type, that any layer can keep in the
// services context without the context naming the type: the engine's
// process-wide state (made on first use) and the game's long-lived services
// (installed after the assembly). Objects are destroyed in the reverse order
// of their making.
//
// Look-ups are safe from any thread and cost two loads on the usual path;
// Clear and Remove are the main thread's, while no other thread looks up.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace CV52 {

namespace services_detail {
// The next unused type number (0, 1, 2 ...), shared by every registry.
int NextRegistryIndex();
}  // namespace services_detail

class TServiceRegistry {
 public:
  constexpr TServiceRegistry() = default;
  TServiceRegistry(const TServiceRegistry&) = delete;
  TServiceRegistry& operator=(const TServiceRegistry&) = delete;

  // The object of type T, made with T's default constructor on first use.
  template <class T>
  T& Get() {
    if (T* found = Find<T>()) return *found;
    return *static_cast<T*>(Make(Index<T>(), [] { return static_cast<void*>(new T()); }, &Delete<T>));
  }
  // The object of type T; null when there is none (for paths that must not
  // make one, such as a destructor leaving a list).
  template <class T>
  T* Find() const {
    const int index = Index<T>();
    if (index < kFastSlots) return static_cast<T*>(mFast[index].load(std::memory_order_acquire));
    return static_cast<T*>(FindSlow(index));
  }
  // Owns `object` as the type's one; one there already is destroyed first.
  template <class T>
  T* Install(std::unique_ptr<T> object) {
    Remove<T>();
    T* const raw = object.get();
    if (raw) Adopt(Index<T>(), object.release(), &Delete<T>);
    return raw;
  }
  // Takes the type's object out; it is no longer found.
  template <class T>
  std::unique_ptr<T> Remove() {
    return std::unique_ptr<T>(static_cast<T*>(Take(Index<T>())));
  }
  // Destroys every object, the last made first. An object is still found
  // while its destructor runs; one made meanwhile is destroyed too.
  void Clear();
  bool IsEmpty() const;

 private:
  using TDeleter = void (*)(void*);
  struct SEntry {
    int mIndex;
    void* mObject;
    TDeleter mDelete;
  };
  static constexpr int kFastSlots = 64;

  template <class T>
  static int Index() {
    static const int sIndex = services_detail::NextRegistryIndex();
    return sIndex;
  }
  template <class T>
  static void Delete(void* object) {
    delete static_cast<T*>(object);
  }

  void* FindSlow(int index) const;
  // Makes the type's object unless another thread made it first.
  void* Make(int index, void* (*make)(), TDeleter destroy);
  void Adopt(int index, void* object, TDeleter destroy);
  void* Take(int index);
  void Publish(int index, void* object);

  mutable std::mutex mLock;
  std::vector<SEntry> mEntries;  // in the order of making
  std::array<std::atomic<void*>, kFastSlots> mFast{};
};

}  // namespace CV52
