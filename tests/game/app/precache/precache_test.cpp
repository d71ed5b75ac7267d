// The precache over a real folder of effect and screen scripts and effect
// pictures (tests/fixtures/precache) in the engine as the game runs it: what
// the walks take and leave, the extension rules, and the handles held until
// the precache goes.
#include "app/precache/precache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/services.h"
#include "support/source_tree.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

std::filesystem::path PrecacheFixtureDir() { return jxTestFixtureDir("precache"); }

template <class Map>
std::vector<std::string> Names(const Map& map) {
  std::vector<std::string> names;
  for (const auto& [name, handle] : map) {
    names.push_back(name.get_utf8());
    EXPECT_TRUE(handle) << name;
  }
  return names;
}

class Precache : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path fixtures = PrecacheFixtureDir();
    ASSERT_TRUE(std::filesystem::is_directory(fixtures)) << fixtures;
    std::filesystem::copy(fixtures, mSandbox->Content("assets"), std::filesystem::copy_options::recursive);
    TFile::ScanForResources();
    ASSERT_TRUE(TFile::Exists(str("fx/burst.lua")));
  }
  void TearDown() override {
    TPrecache::Destroy();
    jxtest::WindowScriptFixture::TearDown();
  }
};

}  // namespace

// The scripts below "fx" and "scripts" and the pictures below "fx", their
// subfolders included; neither a name that only holds ".lua" nor one whose
// extension is in capitals, nor a folder that only begins like "fx", nor a
// script that does not compile.
TEST_F(Precache, CachesTheEffectAndScreenScriptsAndTheEffectPictures) {
  TPrecache* precache = TPrecache::Create();
  ASSERT_NE(precache, nullptr);
  EXPECT_EQ(TPrecache::GetInstance(), precache);
  EXPECT_EQ(Names(precache->GetScriptCache().GetScripts()),
            (std::vector<std::string>{"fx/burst.lua", "fx/glow/ring.lua", "scripts/dialogs/confirm.lua",
                                      "scripts/menu.lua"}));
  EXPECT_EQ(Names(precache->GetTextureCache().GetTextures()),
            (std::vector<std::string>{"fx/glow/halo.png", "fx/spark.png"}));
}

// Only the folder asked, or its subfolders too.
TEST_F(Precache, AFolderWithOrWithoutItsSubfolders) {
  TScriptCache scripts;
  scripts.CacheFolder(str("fx"), false);
  EXPECT_EQ(Names(scripts.GetScripts()), (std::vector<std::string>{"fx/burst.lua"}));
  scripts.CacheFolder(str("scripts"), true);
  EXPECT_EQ(Names(scripts.GetScripts()),
            (std::vector<std::string>{"fx/burst.lua", "scripts/dialogs/confirm.lua", "scripts/menu.lua"}));
  TTextureCache textures;
  textures.CacheFolder(str("fx/glow"), false);
  EXPECT_EQ(Names(textures.GetTextures()), (std::vector<std::string>{"fx/glow/halo.png"}));
  textures.CacheFolder(str("nothing-here"), true);
  EXPECT_EQ(textures.GetTextures().size(), 1u);
}

// Asked by name, a script that does not compile and a picture that is not
// there are left out; a name cached again keeps one entry, the handle the
// asset manager holds.
TEST_F(Precache, FilesThatDoNotLoadAreLeftOut) {
  TScriptCache scripts;
  scripts.CacheScript(str("fx/broken.lua"));
  scripts.CacheScript(str("fx/missing.lua"));
  EXPECT_TRUE(scripts.GetScripts().empty());
  scripts.CacheScript(str("fx/burst.lua"));
  const std::shared_ptr<TScriptCode> first = scripts.GetScripts().at(str("fx/burst.lua"));
  scripts.CacheScript(str("fx/burst.lua"));
  ASSERT_EQ(scripts.GetScripts().size(), 1u);
  EXPECT_EQ(scripts.GetScripts().at(str("fx/burst.lua")), first);
  TTextureCache textures;
  textures.CacheTexture(str("fx/missing.png"));
  EXPECT_TRUE(textures.GetTextures().empty());
  textures.CacheTexture(str("scripts/title.png"));
  EXPECT_EQ(Names(textures.GetTextures()), (std::vector<std::string>{"scripts/title.png"}));
}

// The asset manager keeps only weak references: the precache's handles are
// what keeps the chunks and textures alive, until it is destroyed.
TEST_F(Precache, HandlesAreHeldUntilThePrecacheIsDestroyed) {
  TPrecache* precache = TPrecache::Create();
  ASSERT_NE(precache, nullptr);
  std::vector<std::weak_ptr<TAsset>> held;
  for (const auto& [name, code] : precache->GetScriptCache().GetScripts()) held.push_back(code);
  for (const auto& [name, texture] : precache->GetTextureCache().GetTextures()) held.push_back(texture);
  ASSERT_EQ(held.size(), 6u);
  TAssetManager* assets = TAssetManager::GetInstance();
  ASSERT_NE(assets, nullptr);
  EXPECT_NE(assets->GetAsset(str("fx/glow/ring.lua")), nullptr);
  EXPECT_NE(assets->GetAsset(str("fx/spark.png")), nullptr);
  for (const std::weak_ptr<TAsset>& handle : held) EXPECT_FALSE(handle.expired());
  TPrecache::Destroy();
  EXPECT_EQ(TPrecache::GetInstance(), nullptr);
  for (const std::weak_ptr<TAsset>& handle : held) EXPECT_TRUE(handle.expired());
  EXPECT_EQ(assets->GetAsset(str("fx/glow/ring.lua")), nullptr);
}

// The picture extensions, tested on the end of the name with case counted;
// an extension is the last occurrence of its text.
TEST(PrecacheExtensions, PictureExtensionsAndTheLastOccurrence) {
  const struct {
    const char* name;
    bool picture;
  } pictures[] = {
      {"a.pvz", true},  {"a.pvr", true},  {"a.gif", true},      {"a.jpg", true},     {"a.png", true},
      {"a.dds", true},  {"a.bmp", true},  {"a.tga", true},      {"a.pcx", true},     {"a.wbp", true},
      {"a.pal", true},  {".png", true},   {"fx/a.lua.png", true}, {"a.PNG", false},  {"a.jpeg", false},
      {"a.webp", false}, {"a.png.bak", false}, {"a.pngx", false}, {"png", false},     {"", false},
      {"a.lua", false},
  };
  for (const auto& c : pictures) EXPECT_EQ(TTextureCache::HasTextureFileExtension(str(c.name)), c.picture) << c.name;

  const struct {
    const char* name;
    const char* extension;
    bool ends;
  } extensions[] = {
      {"a.lua", ".lua", true},      {"a.lua.lua", ".lua", true}, {"x.lua.bak", ".lua", false},
      {"X.LUA", ".lua", false},     {"lua", ".lua", false},      {".lua", ".lua", true},
      {"a.luac", ".lua", false},    {"a.lua", "", true},
  };
  for (const auto& c : extensions)
    EXPECT_EQ(TTextureCache::HasFileExtension(str(c.name), str(c.extension)), c.ends) << c.name << " " << c.extension;
}
