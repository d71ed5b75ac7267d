// Class identity written once: the class id, the type name and the kind
// tests (IsKindOf, _IsKindOf) of the window, sprite, message, touch-handler,
// asset, effect, clock and particle-process families come from these
// macros, not from a copy per class. A game class declares its identity the
// same way.
//
// A family's root declares, in its public section,
//   template <class T, bool kMadeByNumber> static int MakeClassId(const char* name);
// which hands out the family's ids (an index of the class registry,
// core/classregistry.h, with a factory when `kMadeByNumber`; or a small
// counter in a family nothing makes by number), and then
// JX_ROOT_CLASS_IDENTITY(TRoot). Each class below it declares, also in its
// public section, JX_CLASS_IDENTITY(TClass, TBase), or
// JX_UNMADE_CLASS_IDENTITY(TClass, TBase) when its id is to make nothing (an
// abstract class, or one made only through its own constructor). The type
// name and the registered name are the class's name as written. An id is made
// on the first call of ClassId.
//
// IsKindOf is true for the class's own id and its bases'. Every level's
// ClassId is inline, and a level reaches its base's test by a qualified call,
// so the test is a chain of compares without a call. A class whose kind test
// has a rule of its own (an animation that stands for another) declares
// JX_CLASS_ID_AND_NAME and writes IsKindOf itself; its derived classes reach
// that rule through their base's IsKindOf.
//
// Any thread; the registry and the counters guard themselves.
// Configuration read: none.
#pragma once

// The class id, the type name and _IsKindOf of a class below a root.
#define JX_CLASS_ID_AND_NAME(Class, Base, kMadeByNumber)                         \
  static int ClassId() {                                                         \
    static const int sId = Base::MakeClassId<Class, kMadeByNumber>(#Class);      \
    return sId;                                                                  \
  }                                                                              \
  const char* GetTypeName() const override { return #Class; }                    \
  bool _IsKindOf(int id) const override { return id == ClassId() || Base::_IsKindOf(id); }

#define JX_CLASS_IDENTITY_(Class, Base, kMadeByNumber) \
  JX_CLASS_ID_AND_NAME(Class, Base, kMadeByNumber)     \
  bool IsKindOf(int id) const override { return id == ClassId() || Base::IsKindOf(id); }

// A class that can be made by number in its family.
#define JX_CLASS_IDENTITY(Class, Base) JX_CLASS_IDENTITY_(Class, Base, true)
// A class whose id makes nothing.
#define JX_UNMADE_CLASS_IDENTITY(Class, Base) JX_CLASS_IDENTITY_(Class, Base, false)

// The root of a family; `kMadeByNumber` as above.
#define JX_ROOT_CLASS_IDENTITY(Class, kMadeByNumber)                   \
  static int ClassId() {                                               \
    static const int sId = MakeClassId<Class, kMadeByNumber>(#Class);  \
    return sId;                                                        \
  }                                                                    \
  virtual const char* GetTypeName() const { return #Class; }           \
  virtual bool IsKindOf(int id) const { return id == ClassId(); }      \
  virtual bool _IsKindOf(int id) const { return id == ClassId(); }
