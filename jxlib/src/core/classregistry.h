// The one process-wide registry of classes that are identified by number:
// windows, messages and, later, sprites, animated textures and particle
// processes. A class id is an index into this registry (0 is no class), so
// it fits an int32 on every build. A class that can be made by number
// registers a factory; one that cannot registers none and still gets an id.
// Each factory belongs to a family (the base type it returns), so an id of
// one family never makes an object of another.
//
// Registering a name again registers the new class and makes the name stand
// for it; the class registered before keeps its id.
//
// Any thread (ids are made on first use); guarded by one lock.
// Configuration read: none.
#pragma once

namespace CV52 {

using TClassFactory = void* (*)();

class TClassRegistry {
 public:
  // Answers the id of `factory` under `name` in `family`: the id it already
  // has when the same name and factory were registered before, else a new
  // one. A null factory always gets a new id. A null name counts as "".
  static int Register(const char* name, const void* family, TClassFactory factory);
  // A new object of the class `id` when it is of `family` and has a factory;
  // else null and one log line.
  static void* Create(int id, const void* family);
  // The id the name stands for now, or 0.
  static int Find(const char* name);
  // The registered name, or "" for an unknown id.
  static const char* GetName(int id);
};

// The family tag of a base type: one address per type.
template <class Base>
const void* jxClassFamily() {
  static const char sTag = 0;
  return &sTag;
}

// The factory of a default-constructible class, as the registry stores it.
template <class T>
void* jxDefaultFactory() {
  return new T();
}

}  // namespace CV52
