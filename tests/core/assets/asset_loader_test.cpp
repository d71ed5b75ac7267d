/*
 * Drives TAssetLoader against a small tree of files written anew for each test. Names reach the
 * loader through AddFiles or through a Lua asset list read by LoadSpec, and wait in mPending.
 * StartLoading empties mPending and puts the created assets in mLoaded, in the order of the
 * pending names. The loader's shared pointers keep those assets registered with the fixture's
 * manager, so the checks compare mLoaded with what GetAsset finds. Pictures go through the texture
 * loaders, .xml names through a small asset class defined here.
 */
#include "core/assets/asset_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lua/lua_fixture.h"
#include "core/texture/texture.h"
#include "support/image_encoders.h"

namespace CV52 {
void jxRegisterTextureLoaders();
}

using namespace CV52;

namespace {

// A stand-in for animation descriptions, the asset kind of ".xml".
class TDescription : public TAsset {
 public:
  // The id is taken on the first call and kept in a function static, so later calls return the
  // same value.
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  // The base is asked by a qualified call, which is not virtual and so cannot come back to this
  // override.
  bool IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
};

class AssetLoaderTest : public TLuaTest {
 protected:
  void SetUp() override {
    TLuaTest::SetUp();
    jxRegisterTextureLoaders();
    TAssetManager::TLoader description;
    description.mCreate = [](const str&) -> std::shared_ptr<TAsset> { return std::make_shared<TDescription>(); };
    TAssetManager::RegisterLoader("xml", description);
    // A 2 by 2 RGBA picture with 8 bits a channel takes 2 * 2 * 4 = 16 bytes.
    const std::string png = jxtestimg::Png(2, 2, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint8_t>(16, 0x80));
    for (const char* name : {"ui/a.png", "ui/b.png", "ui/banner.png", "ui/sub/c.png", "ui/sub/b.png", "deep/x.png",
                             "deep/inner/y.png", "anim.png", "animal.png", "anim_1.png", "atlas/sheet.png",
                             "atlas/end.png", "other/z.png"})
      Put(std::string("assets/") + name, png);
    // These 12 bytes are the size GetSize is later expected to report for anim.xml.
    Put("assets/anim.xml", "<animation/>");
    Put("assets/notes/readme.txt", "no asset kind");
    Rescan();
  }

  void TearDown() override {
    // Loaders are registered through static calls, not on the test's manager, so they are removed
    // here, the .xml one from SetUp included.
    for (const char* extension : {"jpg", "png", "jp2", "pvr", "pvz", "pv7", "wbp", "tal", "xml"})
      TAssetManager::UnregisterLoader(extension);
    TLuaTest::TearDown();
  }

  // Keeps the order of mPending; the lists expected below are in byte order, so they check that
  // order too.
  static std::vector<std::string> Pending(const TAssetLoader& loader) {
    std::vector<std::string> names;
    for (const str& name : loader.GetData().mPending) names.push_back(name.get_utf8());
    return names;
  }
};

using TNames = std::vector<std::string>;

TEST_F(AssetLoaderTest, AFolderMaskLessAnExcludedPrefix) {
  TAssetLoader loader;
  ASSERT_TRUE(loader.LoadSpec("assets_screen.lua", "screen"));
  // The exclusion is matched from the start of the path: ui/b.png and ui/banner.png are gone,
  // while ui/sub/b.png stays although its file name begins with b.
  EXPECT_EQ(Pending(loader), (TNames{"ui/a.png", "ui/sub/b.png", "ui/sub/c.png"}));
  loader.StartLoading();
  EXPECT_TRUE(loader.GetData().mPending.empty());
  ASSERT_EQ(loader.GetData().mLoaded.size(), 3u);
  for (const auto& asset : loader.GetData().mLoaded) {
    EXPECT_TRUE(asset->IsKindOf(TTexture::ClassId()));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);  // read at first use
  }
  EXPECT_EQ(mManager->GetAsset("ui/a.png"), loader.GetData().mLoaded[0]);
  EXPECT_FALSE(mManager->GetAsset("ui/b.png"));
  EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(AssetLoaderTest, FlagsOfNestedPrefixesLongestFirst) {
  TAssetLoader loader;
  ASSERT_TRUE(loader.LoadSpec("assets_screen.lua", "flagged"));
  EXPECT_EQ(Pending(loader), (TNames{"deep/inner/y.png?group=2,mask=1", "deep/x.png?mask=1"}));
  loader.StartLoading();
  ASSERT_EQ(loader.GetData().mLoaded.size(), 2u);
  // The flags are part of the name under which the manager finds the asset.
  EXPECT_EQ(mManager->GetAsset("deep/x.png?mask=1"), loader.GetData().mLoaded[1]);
}

TEST_F(AssetLoaderTest, EveryPrefixThatBeginsTheNameApplies) {
  TAssetLoader loader;
  loader.SetFlags("a/", "f1");
  loader.SetFlags("a/b", "f2");
  loader.SetFlags("a/c.png", "whole");
  loader.SetFlags("a/c", "f3");
  loader.SetFlags("b/", "other");
  // "whole" is missing for "a/c.png", since a prefix equal to the entire name does not count, but
  // it applies to "a/c.png?x", which is longer than the prefix. Flags already behind the "?" stay
  // in front and the new ones follow after commas.
  struct {
    const char* name;
    const char* flagged;
  } cases[] = {{"a/c.png", "a/c.png?f3,f1"}, {"a/b/d.png", "a/b/d.png?f2,f1"}, {"a/d.png", "a/d.png?f1"},
               {"a/c.png?x", "a/c.png?x,whole,f3,f1"}, {"c.png", "c.png"}};
  for (const auto& c : cases) EXPECT_EQ(loader.AppendFlags(c.name), c.flagged) << c.name;
}

TEST_F(AssetLoaderTest, ADescriptionPrunesThePicturesNamedAfterIt) {
  TAssetLoader loader;
  // In byte order "anim.png" precedes "anim.xml", so pruning must also reach names that sort ahead
  // of the description. "animal.png" goes too: sharing the leading "anim" is enough, with no
  // separator after it.
  for (const char* name : {"anim.xml", "animal.png", "anim_1.png", "anim.png", "other/z.png"})
    loader.AddFiles(name, false, false);
  loader.StartLoading();
  ASSERT_EQ(loader.GetData().mLoaded.size(), 2u);
  EXPECT_TRUE(loader.GetData().mLoaded[0]->IsKindOf(TDescription::ClassId()));
  EXPECT_EQ(mManager->GetAsset("other/z.png"), loader.GetData().mLoaded[1]);
  for (const char* pruned : {"animal.png", "anim_1.png", "anim.png"}) EXPECT_FALSE(mManager->GetAsset(pruned)) << pruned;
}

TEST_F(AssetLoaderTest, LoadingAgainCreatesOnlyNewNamesAndSharesLiveAssets) {
  auto loader = std::make_unique<TAssetLoader>();
  loader->AddFiles("ui/a.png", false, false);
  loader->StartLoading();
  ASSERT_EQ(loader->GetData().mLoaded.size(), 1u);
  // Held weakly, so that the test itself does not keep the asset alive and can see it expire with
  // the loader.
  std::weak_ptr<TAsset> first = loader->GetData().mLoaded[0];
  loader->StartLoading();
  EXPECT_EQ(loader->GetData().mLoaded.size(), 1u);
  loader->AddFiles("ui/a.png", false, false);
  loader->AddFiles("other/z.png", false, false);
  loader->StartLoading();
  // One entry from before plus two new ones; the repeated name adds a second pointer to the same
  // object.
  ASSERT_EQ(loader->GetData().mLoaded.size(), 3u);
  // In byte order: "other/z.png" then the live "ui/a.png" again.
  EXPECT_EQ(loader->GetData().mLoaded[1], mManager->GetAsset("other/z.png"));
  EXPECT_EQ(loader->GetData().mLoaded[2], first.lock());
  // The loader alone keeps its assets alive and registered.
  EXPECT_EQ(mManager->GetAsset("ui/a.png"), first.lock());
  loader.reset();
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(mManager->GetAsset("ui/a.png"));
}

TEST_F(AssetLoaderTest, AFailingAssetListKeepsWhatItAdded) {
  TAssetLoader loader;
  EXPECT_FALSE(loader.LoadSpec("assets_fail.lua", "any"));
  EXPECT_TRUE(mLog.Contains("assets_fail.lua:3: the list stops here"));
  EXPECT_EQ(Pending(loader), (TNames{"ui/a.png"}));
  loader.StartLoading();
  EXPECT_EQ(loader.GetData().mLoaded.size(), 1u);
  mLog.Clear();
  // A missing list and a missing table both return false without a log line; an empty table name
  // succeeds and adds nothing.
  EXPECT_FALSE(loader.LoadSpec("missing_spec.lua", ""));
  EXPECT_FALSE(loader.LoadSpec("assets_screen.lua", "no_such_table"));
  EXPECT_TRUE(loader.LoadSpec("assets_screen.lua", ""));
  EXPECT_TRUE(loader.GetData().mPending.empty());
  EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(AssetLoaderTest, ANameThatDoesNotLoadIsLoggedAndSkipped) {
  TAssetLoader loader;
  // The file exists but its extension has no loader; the failure must not stop the names after it.
  loader.AddFiles("notes/readme.txt", false, false);
  loader.AddFiles("ui/a.png", false, false);
  loader.StartLoading();
  EXPECT_EQ(loader.GetData().mLoaded.size(), 1u);
  EXPECT_EQ(mLog.Count("TAssetLoader Failed to load notes/readme.txt"), 1u);
  EXPECT_EQ(loader.GetSize("anim.xml"), 12);
  EXPECT_EQ(loader.GetSize("missing.png"), 0);
}

TEST_F(AssetLoaderTest, AsAtlasNeedsTheListsHooks) {
  TAssetLoader loader;
  // LoadSpec returns true even though the list's hook call fails, so only the log line and the
  // empty mPending show the error.
  EXPECT_TRUE(loader.LoadSpec("assets_atlas.lua", "atlas"));
  EXPECT_EQ(mLog.Count("Lua error:"), 1u);
  EXPECT_TRUE(mLog.Contains("Lua error: assetloadersupport.lua:")) << testing::PrintToString(mLog.Lines());
  EXPECT_TRUE(mLog.Contains("attempt to call global '_StartAtlas' (a nil value)"));
  EXPECT_TRUE(loader.GetData().mPending.empty());

  mLog.Clear();
  EXPECT_TRUE(loader.LoadSpec("assets_atlas_hooks.lua", "atlas"));
  EXPECT_EQ(Pending(loader), (TNames{"atlas/end.png", "atlas/sheet.png", "ui/a.png"}));
  EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(AssetLoaderTest, AssetListsRunAsSourceOnlyFromWritableFolders) {
  // Written after SetUp has scanned the files, hence the second Rescan.
  Put("home/user/assets.lua", "screen = { 'ui/a' }");
  Rescan();
  TAssetLoader loader;
  EXPECT_TRUE(loader.LoadSpec("user:assets.lua", "screen"));
  EXPECT_EQ(Pending(loader), (TNames{"ui/a.png"}));
}

}  // namespace
