// The older interface's free functions: texture names with option bits and
// palettes, fills into textures through a lock, asset validity, the window
// title, and the Lua tag lookup through style "parent" chains and cycles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/paletted_texture.h"
#include "compat/cv40/shims.h"
#include "core/config.h"
#include "core/debug.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;
using namespace CV40;

using Shims = TextureFilesTest;

TEST_F(Shims, TextureOptionBitsAndPalettes) {
  const struct {
    const char* name;
    uint32_t bits;
    const char* asked;
  } cases[] = {
      {"a.png", 2 | 4, "a.png?alphanoalpha"}, {"a.png", 1 | 2, "a.png?mipmapalpha"},
      {"a.png", 1, "a.png?mipmap"},           {"b.png?keep", 4, "b.png?keepnoalpha"},
      {"c.png", 0, "c.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    std::shared_ptr<TTexture> registered = TTexture::Create(2, 2, false, TTexture::kTypePlain, str());
    mManager.AddAsset(str(c.asked), registered, false);
    EXPECT_EQ(TTexture_Get(str(c.name), c.bits), registered);
  }
  Add("dress.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {}));
  std::shared_ptr<TTexture> paletted = TTexture_Get(str("dress.png?palette=none.pal"), 0);
  ASSERT_NE(paletted, nullptr);
  EXPECT_TRUE(paletted->IsKindOf(TPalettedTexture::ClassId()));
  EXPECT_EQ(paletted->GetWidth(), 2u);
}

TEST_F(Shims, FillRectIntoATextureLocksOnlyWhatItWrites) {
  std::shared_ptr<TTexture> t = TTexture::Create(4, 3, true, TTexture::kTypePlain, str());
  auto pixels = [&] {
    std::vector<uint32_t> out;
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x) out.push_back(px[y * pitch + x].mColor);
    t->Unlock();
    return out;
  };
  const TColor red(1, 0, 0, 1), half(0, 0.5f, 0, 0.5f);
  TRenderer_FillRect(TURect(0, 0, 4, 3), red, t);
  const uint32_t r = TColor32(255, 0, 0, 255).mColor, h = TColor32(0, 127, 0, 127).mColor;
  EXPECT_EQ(pixels(), std::vector<uint32_t>(12, r));
  // Clipped to the texture: only (2..3, 1..2) change.
  TPlatform_FillRect(2, 1, 10, 10, &half, t);
  EXPECT_EQ(pixels(), (std::vector<uint32_t>{r, r, r, r, r, r, h, h, r, r, h, h}));
  TRenderer_FillRect(TURect(5, 5, 9, 9), red, t);  // outside: nothing
  TRenderer_FillRect(TURect(-3, -3, 1, 1), red, t);
  EXPECT_EQ(pixels()[0], r);
  EXPECT_EQ(pixels()[6], h);
}

TEST_F(Shims, ValidAssetLoadsWhatIsNotLoadedAndRefusesFailures) {
  EXPECT_FALSE(ValidAsset(nullptr));
  Add("ok.png", jxtestimg::Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}));
  std::shared_ptr<TTexture> ok = TTexture::Get(str("ok.png"));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ValidAsset(ok));
  EXPECT_EQ(ok->GetLoadState(), TAsset::kLoaded);
  ok->SetLoadState(TAsset::kLoadFailed);
  EXPECT_FALSE(ValidAsset(ok));
}

TEST_F(Shims, WindowTitleIsTheConfigurationValue) {
  TPlatform_SetWindowTitle(str("Wedding Day"));
  EXPECT_EQ(TConfig::Get(str("windowtitle")), str("Wedding Day"));
  TConfig::Set(str("windowtitle"), str());
}

TEST_F(Shims, TagLookupFollowsStylesAndStopsOnACycle) {
  TScript script(nullptr);
  ASSERT_EQ(script.DoLuaString(str("base = { colour = 'red', size = 3 }\n"
                                    "mid = { parent = base, size = 4 }\n"
                                    "top = { parent = mid }\n"
                                    "gCurrentDefaultStyle = { font = 'serif', parent = base }\n"
                                    "loopA = {}; loopB = { parent = loopA }; loopA.parent = loopB\n"
                                    "answer = 42\n")),
            0);
  lua_State* L = script.GetOwnState();
  const int height = lua_gettop(L);
  // Global lookups, with and without the default style.
  EXPECT_EQ(TScript_GetNumber(&script, str("answer"), -1), 42.0);
  EXPECT_EQ(TScript_GetNumber(&script, str("size"), -1), 3.0) << "through the default style's parent";
  EXPECT_EQ(TScript_GetNumber(&script, str("nothing"), -1), -1.0);
  EXPECT_TRUE(TScript_GetTag(L, str("font"), true));
  EXPECT_EQ(std::string(lua_tostring(L, -1)), "serif");
  lua_settop(L, height);
  EXPECT_FALSE(TScript_GetTag(L, str("font"), false));
  EXPECT_EQ(lua_gettop(L), height);

  const struct {
    const char* style;
    const char* key;
    const char* value;  // null: not found
  } cases[] = {{"top", "colour", "red"}, {"top", "size", "4"}, {"mid", "size", "4"},
               {"top", "missing", nullptr}, {"loopA", "missing", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + "." + c.key);
    lua_getglobal(L, c.style);
    const bool found = TScript_GetTag(L, str(c.key), false);
    EXPECT_EQ(found, c.value != nullptr);
    if (c.value) {
      EXPECT_EQ(std::string(lua_tostring(L, -1)), c.value);
      EXPECT_EQ(lua_gettop(L), height + 2) << "the value sits on the style it was asked of";
    } else {
      EXPECT_EQ(lua_gettop(L), height + 1) << "the stack is as it was";
    }
    lua_settop(L, height);
  }
  std::unique_ptr<TLuaTable> table(TScript_GetTable(&script, str("base")));
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(TScript_GetTable(&script, str("nosuch")), nullptr);
  EXPECT_EQ(lua_gettop(L), height);
}

}  // namespace
