// A level file is Lua that content authors write: whatever it defines, the
// reader answers records the level can use without a check of its own:
// arrays within their limits, tables with 1 to 16 chairs and one head table
// at most, guest types 0 to 20, wishes that name a type row or table that
// exists, reseat times in pairs, and the Lua stack as it found it.
//
// The input runs in a bare Lua state (no libraries, so it reaches no file or
// process), with a bound on its instructions, its memory and its CPU time:
// strings longer than 32 bytes that differ only where Lua's string hash does
// not look all land in one bucket, so a few thousand instructions can cost
// seconds of comparisons.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/lua/instruction_budget.h"
#include "gameplay/levelfilereader.h"

using namespace CV52;

namespace {

constexpr size_t kMemoryLimit = 64u << 20;
constexpr int kInstructionStep = 100;
constexpr int64_t kMaxInstructions = 2000000;
constexpr int64_t kMaxCpuNs = 200000000;  // a fifth of a second

struct SMemory {
  size_t mUsed = 0;
  size_t mLimit = kMemoryLimit;
};

void* Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize) {
  auto* memory = static_cast<SMemory*>(ud);
  if (newSize == 0) {
    memory->mUsed -= oldSize;
    std::free(ptr);
    return nullptr;
  }
  if (newSize > oldSize && memory->mUsed + (newSize - oldSize) > memory->mLimit) return nullptr;
  void* grown = std::realloc(ptr, newSize);
  if (grown) memory->mUsed = memory->mUsed - oldSize + newSize;
  return grown;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SMemory memory;
  lua_State* L = lua_newstate(&Allocate, &memory);
  if (!L) return 0;
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "scripts/game1.1.lua") == 0) {
    const TLuaInstructionBudget budget(L, kMaxInstructions, "budget spent", kInstructionStep, kMaxCpuNs);
    lua_pcall(L, 0, 0, 0);
  }
  lua_settop(L, 0);
  // Reading runs no Lua code, so the limits no longer matter; a refused
  // allocation outside a protected call would end the process.
  memory.mLimit = SIZE_MAX;
  const int32_t venue = static_cast<int32_t>(size % 17) - 1;
  const SLevelFile level = TLevelFileReader(str("scripts/game1.1.lua"), venue).Read(L);
  Check(lua_gettop(L) == 0);

  Check(level.mCharImages.size() <= SLevelFile::kMaxCharRows);
  for (const auto& row : level.mCharImages) {
    Check(row.size() <= SLevelFile::kMaxCharNames);
    for (const str& name : row) Check(!name.empty());
  }
  Check(level.mGuestHighlightImages.size() <= SLevelFile::kMaxHighlightImages);
  Check(level.mHeadIcons.size() <= SLevelFile::kMaxHeadIcons);
  Check(level.mSetting.mGuestRequestTablePercent >= 0);
  Check(level.mSetting.mArcade == (level.mSetting.mMode == str("endless")));

  const SLevelGameObject& objects = level.mObjects;
  const int32_t tables = static_cast<int32_t>(objects.mTables.size());
  int32_t bridal = 0;
  for (int32_t i = 0; i < tables; ++i) {
    const SLevelTableEntry& t = objects.mTables[static_cast<size_t>(i)];
    Check(t.mNumChairs >= 1 && t.mNumChairs <= TLevelFileReader::kMaxChairs);
    if (t.mBridal) {
      ++bridal;
      Check(objects.mBridalTable == i);
    }
  }
  Check(bridal == (objects.mBridalTable >= 0 ? 1 : 0));
  const auto hasRow = [&](int32_t type) {
    return type >= 0 && static_cast<size_t>(type) < level.mCharImages.size() &&
           !level.mCharImages[static_cast<size_t>(type)].empty();
  };
  for (const SLevelGuestEntry& g : objects.mGuests) {
    Check(g.mType >= 0 && g.mType <= TLevelFileReader::kHighestGuestType);
    Check(g.mHasImages == hasRow(g.mType));
    const int32_t mt = g.mMatchType;
    Check(mt >= -1);
    if (mt >= 20 && mt < 100) Check(hasRow(mt - 20));
    if (mt >= 100) Check((mt < 150 ? mt - 100 : mt - 150) < tables);
  }
  Check(objects.mReseatingList.size() % 2 == 0);
  for (int32_t time : objects.mReseatingList) Check(time != -1000);
  lua_close(L);
  return 0;
}
