// An A/B test of the game: a name, whether this player is in group A, and
// whether the test's variant action applies. The group is fixed in the
// build: a test answers the same on every device and every launch. Window
// scripts ask through the Lua globals each test binds.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/lua/binding.h"
#include "base/str.h"

struct lua_State;

class TABTest {
 public:
  explicit TABTest(const CV52::str& name) : mName(name) {}
  virtual ~TABTest() = default;
  TABTest(const TABTest&) = delete;
  TABTest& operator=(const TABTest&) = delete;

  virtual bool DoAction() = 0;
  virtual bool IsUserA() = 0;
  // Binds the test's globals in `L`, to this test.
  virtual void RegisterLuaGlobals(lua_State* L) = 0;

  const CV52::str& GetName() const { return mName; }
  bool IsEnabled() const { return mEnabled; }

 protected:
  CV52::str mName;
  // Set once a concrete test is constructed.
  bool mEnabled = false;
  CV52::TLiveness mLiveness;
};
