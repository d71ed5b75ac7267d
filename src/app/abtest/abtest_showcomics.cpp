/*
 * Switches the test on at construction and lets scripts ask for its answer through one Lua global.
 */
#include "app/abtest/abtest_showcomics.h"

TABTest_ShowComics::TABTest_ShowComics() : TABTest(CV52::str(kName)) { mEnabled = true; }

void TABTest_ShowComics::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  CV52::jxLuaBind(L, "ABTest_ShowComics", this, &TABTest_ShowComics::DoAction, mLiveness.Token());
}
