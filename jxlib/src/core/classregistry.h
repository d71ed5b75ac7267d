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
//
// Beside it, the type catalogue: the window and sprite types every window
// script offers Lua. The engine's own types and the game's are put into the
// one catalogue of the services context once, at start (jxTypeCatalogue(),
// core/window/window_types.h); each window script made afterwards defines
// them all as it is made. Main thread.
// Configuration read: none.
#pragma once

#include <vector>

#include "base/str.h"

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

// The window and sprite types a window script offers Lua: a name Lua calls
// to describe one (`Guest{ name = "g" }`), and the class id its object is
// made from (in the window or the sprite family of the class registry).
class TTypeCatalogue {
 public:
  enum EFamily : int { kWindowType = 0, kSpriteType = 1 };
  struct SType {
    str mName;
    EFamily mFamily;
    int mClassId;
  };

  // Adds the type `name` of its family; a name added again in the same
  // family stands for the new class from then on. A name Lua cannot call is
  // kept too, and refused (with a line) by each script that applies it.
  // True.
  bool AddWindowType(const str& name, int classId) { return Add(name, kWindowType, classId); }
  bool AddSpriteType(const str& name, int classId) { return Add(name, kSpriteType, classId); }
  // The class id `name` stands for in `family`, or 0.
  int Find(const str& name, EFamily family) const;
  // The types in the order they were added (a replaced one in its new place).
  const std::vector<SType>& GetTypes() const { return mTypes; }

  // Adds every type to `script` (a window script's AddWindowType and
  // AddSpriteType), in the order they were added.
  template <class TScriptHost>
  void ApplyTo(TScriptHost& script) const {
    for (const SType& type : mTypes) {
      if (type.mFamily == kWindowType)
        script.AddWindowType(type.mName, type.mClassId);
      else
        script.AddSpriteType(type.mName, type.mClassId);
    }
  }

 private:
  bool Add(const str& name, EFamily family, int classId);

  std::vector<SType> mTypes;
};

}  // namespace CV52
