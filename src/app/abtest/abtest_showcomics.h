// The A/B test "show_comics": whether the story comics are shown. Every
// player is in group A, so the action always applies.
//
// Lua global: ABTest_ShowComics.
//
// Main thread only. Configuration read: none.
#pragma once

#include "app/abtest/abtest.h"

class TABTest_ShowComics : public TABTest {
 public:
  static constexpr const char* kName = "show_comics";

  TABTest_ShowComics();

  bool DoAction() override { return mEnabled && IsUserA(); }
  bool IsUserA() override { return true; }
  void RegisterLuaGlobals(lua_State* L) override;
};
