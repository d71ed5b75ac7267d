/*
 * Runs the asset manager against small asset kinds that count the calls they get and read little
 * text files. Loaders registered by extension note each creation in mCreated, so a test can tell a
 * found asset from a newly made one. The manager doesn't keep assets alive: a handle in the test,
 * in an asset map or in the asset itself does, and most lifetime checks turn on dropping it. A
 * test writes its files and rescans first, then loads by name, then walks the registry or lets
 * assets die. The last tests do this with destructors that call back into the manager, and from
 * several threads at once.
 */
#include "core/asset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/fs_fixture.h"

using namespace CV52;

namespace {

// A small asset kind: the text of one file, read at first use.
class TTextAsset : public TAsset {
 public:
  TTextAsset(const str& name, std::string kind) : mName(name), mKind(std::move(kind)) {}
  // The id is drawn at the first call and kept in a function static, whose initialization C++
  // makes thread-safe. A derived kind needs its own ClassId, or it would inherit this one and
  // count as the same class.
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  const char* GetTypeName() const override { return "TTextAsset"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  // The base is called by its qualified name, which switches virtual dispatch off. An unqualified
  // call would come straight back to the most derived override and never end.
  bool _IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  bool Process() override {
    std::lock_guard<std::mutex> hold(mTextLock);  // two threads may load one asset at once
    // Counted before the file is opened, so a failed attempt counts as well; the test of failed
    // loads relies on it.
    ++mProcessed;
    TFile file;
    // The name may carry options, which are no part of the file's name: "img/hero.png?x" opens
    // "img/hero.png".
    if (!file.Open(BaseName(mName), kFileRead)) return false;
    std::string text(static_cast<size_t>(file.Size()), '\0');
    // The buffer was sized from the file; it is cut to what Read really delivered.
    text.resize(file.Read(text.data(), static_cast<unsigned long>(text.size())));
    mText = text;
    return true;
  }
  // This and the two below do nothing but count, so a test can check that a walk calls an asset
  // once even if it has several names.
  void Release() override { ++mReleased; }
  void Purge() override { ++mPurged; }
  void Restore() override { ++mRestored; }

  const str mName;
  const std::string mKind;
  std::mutex mTextLock;
  std::string mText;
  // Atomic because loads and walks on different threads may count on the same asset; Release,
  // Purge and Restore take no lock.
  std::atomic<int> mProcessed{0}, mReleased{0}, mPurged{0}, mRestored{0};
};

// A kind derived from another, to show ids chain through _IsKindOf.
class TNoteAsset : public TTextAsset {
 public:
  using TTextAsset::TTextAsset;
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  bool IsKindOf(int id) const override { return id == ClassId() || TTextAsset::_IsKindOf(id); }
  // The chain runs class by class: for TAsset's id this compares its own, then TTextAsset's, then
  // asks TAsset. Skipping TTextAsset here would make a note stop counting as a text.
  bool _IsKindOf(int id) const override { return id == ClassId() || TTextAsset::_IsKindOf(id); }
};

// Unrelated to the text kinds, so casts to it must fail. Elsewhere it serves as a plain asset
// where just the handle matters.
class TOtherAsset : public TAsset {
 public:
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  bool IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
};

// Keeps itself alive until released or purged, and on its way out calls back
// into the manager: it forgets its own names, registers a replacement and
// looks names up, as a texture that unregisters itself would.
class TSelfHeldAsset : public TAsset {
 public:
  TSelfHeldAsset(const str& name, std::atomic<int>* destroyed) : mName(name), mDestroyed(destroyed) {}
  static std::shared_ptr<TSelfHeldAsset> Make(const str& name, std::atomic<int>* destroyed) {
    auto asset = std::make_shared<TSelfHeldAsset>(name, destroyed);
    // Done here because a constructor can't yet get a handle to its own object. The asset now owns
    // itself, and without a Release or Purge it would never be destroyed.
    asset->mSelf = asset;
    return asset;
  }
  ~TSelfHeldAsset() override {
    // The instance can be null, as one test sets it, and the destructor must still finish and
    // count.
    if (TAssetManager* manager = TAssetManager::GetInstance()) {
      manager->RemoveAsset(mName);
      manager->RemoveAsset(mName + ".alias");
      // In the tests with walks this runs inside the manager's own walk, adding a name while the
      // registry is being gone through. When nothing is registered as "plain", it hands AddAsset
      // an empty handle.
      manager->AddAsset(mName + ".late", manager->GetAsset("plain"), false);
    }
    // Last on purpose: a full count means the calls into the manager have come back too.
    ++*mDestroyed;
  }
  // This may drop the last handle and destroy the object inside its own method, so nothing that
  // uses a member may follow the reset.
  void Release() override { mSelf.reset(); }
  void Purge() override { mSelf.reset(); }

  const str mName;
  // The counter belongs to the test and must outlive the asset, since the destructor writes to it.
  std::atomic<int>* mDestroyed;
  std::shared_ptr<TAsset> mSelf;
};

// A model-container-like kind: holds inner text assets found by "<name>".
class TBundleAsset : public TAsset {
 public:
  // The keys include the angle brackets, because the manager passes the element to mFindElement in
  // that form.
  std::map<std::string, std::shared_ptr<TAsset>> mInner;
};

std::shared_ptr<TTextAsset> AsText(const std::shared_ptr<TAsset>& asset) {
  // Gives an empty handle both for no asset and for an asset of another kind, so one check against
  // null covers the two.
  return std::dynamic_pointer_cast<TTextAsset>(asset);
}

class AssetManager : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    mManager = std::make_unique<TAssetManager>();
    // Assets reach the manager through this instance when they queue themselves, so it must be set
    // before a test loads anything.
    TAssetManager::SetInstance(mManager.get());
    for (const char* extension : {"xml", "png", "jpg", "lua", "ogg", "tal"}) RegisterText(extension);
  }

  void TearDown() override {
    mManager.reset();
    // Loaders are registered statically and don't go with the manager. They capture this fixture,
    // so they must be gone before it is, or a later test could call into a dead object.
    for (const std::string& extension : mRegistered) TAssetManager::UnregisterLoader(extension.c_str());
    TFsFixture::TearDown();
  }

  void RegisterText(const std::string& extension) {
    TAssetManager::TLoader loader;
    // The extension is copied, since the loader is called long after the parameter has gone.
    loader.mCreate = [this, extension](const str& name) -> std::shared_ptr<TAsset> {
      // In the threaded test several threads create assets at once, and mCreated is a plain
      // vector.
      std::lock_guard<std::mutex> hold(mCreatedLock);
      mCreated.push_back(extension + ":" + name.get_utf8());
      return std::make_shared<TTextAsset>(name, extension);
    };
    TAssetManager::RegisterLoader(extension.c_str(), loader);
    mRegistered.push_back(extension);
  }

  void RegisterBundle() {
    TAssetManager::TLoader loader;
    loader.mCreate = [this](const str& name) -> std::shared_ptr<TAsset> {
      mCreated.push_back(std::string("q3d:") + name.get_utf8());
      auto bundle = std::make_shared<TBundleAsset>();
      bundle->mInner["<cam>"] = std::make_shared<TTextAsset>("cam", "inner");
      bundle->mInner["<mesh>"] = std::make_shared<TTextAsset>("mesh", "inner");
      // LoadAsset returns just the inner asset, so without this handle the container would die at
      // once and the next request for an element would create it again.
      mBundles.push_back(bundle);  // the test holds the containers
      return bundle;
    };
    loader.mFindElement = [](const std::shared_ptr<TAsset>& container,
                             const str& element) -> std::shared_ptr<TAsset> {
      const auto bundle = std::dynamic_pointer_cast<TBundleAsset>(container);
      // A container of another kind and an unknown element both give an empty handle, which
      // LoadAsset passes on as not found.
      if (!bundle) return nullptr;
      const auto it = bundle->mInner.find(element.get_utf8());
      return it == bundle->mInner.end() ? nullptr : it->second;
    };
    TAssetManager::RegisterLoader("q3d", loader);
    mRegistered.push_back("q3d");
  }

  // Writes bundle files and rebuilds the resource map.
  void Files(const std::vector<std::pair<std::string, std::string>>& files) {
    // Tests ask for names without the "assets/" put in front here. Files from an earlier call
    // stay, so a test may add more halfway.
    for (const auto& [name, text] : files) Put("assets/" + name, text);
    TFile::ScanForResources();
  }

  // A pointer rather than a plain member, so a test can destroy the manager early and TearDown
  // still works.
  std::unique_ptr<TAssetManager> mManager;
  std::vector<std::string> mRegistered;
  std::mutex mCreatedLock;
  std::vector<std::string> mCreated;
  std::vector<std::shared_ptr<TAsset>> mBundles;
};

const char* const kNotFoundLine =
    "TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
    "(jpg/jp2/png/wbp/anm/ani/xml/ogg/mod/q3d/dae)";

std::string NotFoundLine(const std::string& name) {
  // Takes the name as it was requested, options and element included, because that is what the
  // manager logs.
  return str::getFormatted(kNotFoundLine, str(name.c_str())).get_utf8();
}

// --- names ------------------------------------------------------------------

TEST(AssetNames, RemoveFlagsAndBaseName) {
  struct TCase {
    const char* name;
    const char* flags;
    const char* expected;
  };
  // Flags are split, the listed ones dropped, and the rest sorted and joined: "b,,a" less "a"
  // leaves an empty flag and "b", which gives "?,b". With no flags left the "?" goes too. The list
  // to remove is split the same way, so "x?mask=m.png" means two flags.
  const TCase cases[] = {
      {"img/a.png?b,a,c", "a", "img/a.png?b,c"},
      {"img/a.png?b,a,c", "a,b,c", "img/a.png"},
      {"img/a.png?c?b", "x", "img/a.png?b,c"},     // "?" separates too; written back sorted with ","
      {"img/a.png?b,,a", "a", "img/a.png?,b"},      // an empty flag is a flag
      {"img/a.png?mask=m.png,x", "x?mask=m.png", "img/a.png"},
      {"img/a.png", "a", "img/a.png"},
      {"img/\xC3\xA9.png?\xC3\xA9,a", "a", "img/\xC3\xA9.png?\xC3\xA9"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(std::string(TAsset::RemoveFlags(c.name, c.flags).get_utf8()), c.expected) << c.name << " - " << c.flags;

  // Everything from the first "?" on is cut, even if another follows; a name that starts with "?"
  // has an empty base.
  EXPECT_EQ(TAsset::BaseName("img/a.png?x?y"), str("img/a.png"));
  EXPECT_EQ(TAsset::BaseName("img/a.png"), str("img/a.png"));
  EXPECT_EQ(TAsset::BaseName("?x"), str(""));
}

TEST(AssetClasses, IdsChainThroughBasesAndCastSharesOwnership) {
  EXPECT_NE(TAsset::ClassId(), TTextAsset::ClassId());
  EXPECT_NE(TTextAsset::ClassId(), TNoteAsset::ClassId());
  EXPECT_NE(TNoteAsset::ClassId(), TOtherAsset::ClassId());

  std::shared_ptr<TAsset> note = std::make_shared<TNoteAsset>("n", "xml");
  EXPECT_TRUE(note->IsKindOf(TNoteAsset::ClassId()));
  EXPECT_TRUE(note->IsKindOf(TTextAsset::ClassId()));
  EXPECT_TRUE(note->IsKindOf(TAsset::ClassId()));
  EXPECT_FALSE(note->IsKindOf(TOtherAsset::ClassId()));

  std::shared_ptr<TTextAsset> text = note->GetCast<TTextAsset>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text.get(), note.get());
  // The cast handle is the second owner beside note, so it shares the count instead of starting
  // one of its own. That matters because two separate counts would destroy the asset twice.
  EXPECT_EQ(note.use_count(), 2);
  EXPECT_EQ(note->GetCast<TOtherAsset>(), nullptr);
  EXPECT_EQ(note->GetRef(), note);

  // Not owned by a handle: no self handle and no cast, and nothing throws.
  TTextAsset loose("loose", "xml");
  EXPECT_EQ(loose.GetRef(), nullptr);
  EXPECT_EQ(loose.GetCast<TTextAsset>(), nullptr);
}

// --- registering and finding ------------------------------------------------------

TEST_F(AssetManager, NameWithOptionsWithoutOptionsAndWithoutExtensionFindOneAsset) {
  Files({{"img/hero.png", "pixels"}});
  // The second argument asks for the file to be read at once, the third silences the line about
  // names that aren't found. The name goes in with options and is registered under three names: in
  // full, without options, and without extension.
  const std::shared_ptr<TAsset> hero = mManager->LoadAsset("img/hero.png?mask=m", false, false);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(mCreated, std::vector<std::string>{"png:img/hero.png?mask=m"});
  for (const char* name : {"img/hero.png?mask=m", "img/hero.png", "img/hero"}) {
    EXPECT_EQ(mManager->GetAsset(name), hero) << name;
    EXPECT_EQ(mManager->LoadAsset(name, false, false), hero) << name;
  }
  EXPECT_EQ(mCreated.size(), 1u);
  EXPECT_EQ(hero->GetLoadState(), TAsset::kNotLoaded);  // created, not read

  // A name given without an extension is registered under the completed
  // name's short forms, not the completed name.
  const std::shared_ptr<TAsset> bare = mManager->LoadAsset("img/hero?x", false, false);
  EXPECT_NE(bare, hero);
  EXPECT_EQ(mManager->GetAsset("img/hero"), bare);  // a later registration replaces
  EXPECT_EQ(mManager->GetAsset("img/hero.png"), hero);
  EXPECT_EQ(AsText(bare)->mName, str("img/hero.png?x"));
}

TEST_F(AssetManager, AliasesCutOptionsThenTheLastSegmentsExtension) {
  struct TCase {
    const char* name;
    std::vector<const char*> found;
    std::vector<const char*> absent;
  };
  // Options are cut first, then one extension: "x.tar.gz?o" gives "x.tar.gz" and "x.tar" but not
  // "x". An index after the extension, as in "atlas.tal[3]", keeps it from being cut.
  const TCase cases[] = {
      {"a/b.png?x,y", {"a/b.png?x,y", "a/b.png", "a/b"}, {"a/b.png?x", "a/b.png?y"}},
      {"a/b", {"a/b"}, {"a"}},
      {"pack.v2/readme", {"pack.v2/readme"}, {"pack"}},  // a dot in a folder is no extension
      {"atlas.tal[3]", {"atlas.tal[3]"}, {"atlas"}},
      {"atlas.tal[3]?f", {"atlas.tal[3]?f", "atlas.tal[3]"}, {"atlas"}},
      {"x.tar.gz?o", {"x.tar.gz", "x.tar"}, {"x"}},
  };
  for (const TCase& c : cases) {
    // A fresh manager per row, so a name from one row can't turn up among another row's absent
    // ones.
    TAssetManager manager;
    auto asset = std::make_shared<TOtherAsset>();
    manager.AddAsset(c.name, asset, true);
    for (const char* name : c.found) EXPECT_EQ(manager.GetAsset(name), asset) << c.name << " as " << name;
    for (const char* name : c.absent) EXPECT_EQ(manager.GetAsset(name), nullptr) << c.name << " as " << name;
  }

  auto exact = std::make_shared<TOtherAsset>();
  // With false as the last argument just the exact name is registered, without the short forms.
  mManager->AddAsset("c/d.png?f", exact, false);
  EXPECT_EQ(mManager->GetAsset("c/d.png?f"), exact);
  EXPECT_EQ(mManager->GetAsset("c/d.png"), nullptr);
  mManager->RemoveAsset("c/d.png?f");
  EXPECT_EQ(mManager->GetAsset("c/d.png?f"), nullptr);
}

TEST_F(AssetManager, ExtensionSearchFollowsTheTable) {
  struct TCase {
    std::vector<const char*> files;
    const char* name;
    const char* expected;
  };
  // The order in which the files are written plays no part: xml goes before png, jpg before png,
  // ogg before lua and tal before caf.
  const TCase cases[] = {
      {{"a.png", "a.xml"}, "a", "a.xml"},
      {{"a.png", "a.jpg"}, "a", "a.jpg"},
      {{"a.lua", "a.ogg"}, "a", "a.ogg"},
      {{"a.tal", "a.caf"}, "a", "a.caf"},
      {{"a", "a.xml"}, "a", "a"},          // the name itself first
      {{"a.png"}, "a.png", "a.png"},
      {{"a.png"}, "b", ""},
      {{".xml"}, "", ""},                  // an empty name finds nothing
  };
  for (const TCase& c : cases) {
    // Together with the deletion at the end of the row this starts each search afresh; otherwise
    // "a.xml" of the first row could answer for the second.
    TFile::ShutDownFileSystem();
    for (const char* file : c.files) Put(std::string("assets/") + file, "x");
    TFile::ScanForResources();
    EXPECT_EQ(std::string(mManager->FindValidExtension(c.name).get_utf8()), c.expected) << c.files[0];
    for (const char* file : c.files) std::remove((std::string("assets/") + file).c_str());
  }
}

TEST_F(AssetManager, LoadingWithoutExtensionTakesXmlBeforePng) {
  // Each file's text is its own extension, so mText proves which file was read, not just which
  // loader ran.
  Files({{"ui/panel.png", "png"}, {"ui/panel.xml", "xml"}});
  const std::shared_ptr<TAsset> panel = mManager->LoadAsset("ui/panel", true, false);
  ASSERT_NE(AsText(panel), nullptr);
  EXPECT_EQ(AsText(panel)->mKind, "xml");
  EXPECT_EQ(AsText(panel)->mText, "xml");
  EXPECT_EQ(mCreated, std::vector<std::string>{"xml:ui/panel.xml"});
}

TEST_F(AssetManager, FileThatNoKindReadsLoadsNothingSilently) {
  Files({{"model/ship.mesh", "m"}, {"notes.txt", "t"}});
  // The search finds more extensions than there are loaders: "model/ship.mesh" exists, but no
  // loader is registered for "mesh". That is not the unknown name case, so no line is logged, and
  // the failure leaves no entry in the registry.
  EXPECT_EQ(std::string(mManager->FindValidExtension("model/ship").get_utf8()), "model/ship.mesh");
  TDbgCapture log;
  EXPECT_EQ(mManager->LoadAsset("model/ship", true, false), nullptr);
  EXPECT_EQ(mManager->LoadAsset("notes.txt", true, false), nullptr);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(mCreated.empty());
  EXPECT_EQ(mManager->GetRegisteredCount(), 0u);
}

TEST_F(AssetManager, UnknownNameLogsOneLineUnlessQuiet) {
  Files({{"here.png", "p"}});
  TDbgCapture log;
  // The file is looked up without options and element, yet the line must show the whole request.
  EXPECT_EQ(mManager->LoadAsset("gone/away?mask=x<el>", false, false), nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{NotFoundLine("gone/away?mask=x<el>")});
  log.Clear();
  EXPECT_EQ(mManager->LoadAsset("gone/away", true, true), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AssetManager, LoadNowLoadsOnceAndAFailureStays) {
  Files({{"notes.xml", "hello"}});
  const std::shared_ptr<TAsset> notes = mManager->LoadAsset("notes", false, false);
  ASSERT_NE(AsText(notes), nullptr);
  EXPECT_EQ(AsText(notes)->mProcessed, 0);

  // The asset was found before but not read. Asking for it now reads it in place, and asking again
  // leaves the count at 1.
  EXPECT_EQ(mManager->LoadAsset("notes", true, false), notes);
  EXPECT_EQ(AsText(notes)->mProcessed, 1);
  EXPECT_EQ(notes->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(AsText(notes)->mText, "hello");
  EXPECT_EQ(mManager->LoadAsset("notes", true, false), notes);
  EXPECT_EQ(AsText(notes)->mProcessed, 1);

  // A deferred request only marks it not loaded; the next use loads again.
  notes->QueueToLoad(false);
  EXPECT_EQ(notes->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(AsText(notes)->mProcessed, 1);
  notes->InternalLoadNow();
  EXPECT_EQ(AsText(notes)->mProcessed, 2);

  // A load that fails is not retried by later requests.
  Files({{"broken.png", "b"}});
  const std::shared_ptr<TAsset> broken = mManager->LoadAsset("broken", false, false);
  // Deleted without a new scan, and after the asset was created, so the load gets as far as
  // Process and fails at opening the file.
  std::remove("assets/broken.png");
  EXPECT_EQ(mManager->LoadAsset("broken", true, false), broken);
  EXPECT_EQ(broken->GetLoadState(), TAsset::kLoadFailed);
  // The failed asset is still returned and stays registered. Callers can't take a handle as proof
  // of a good load; they must look at the load state.
  EXPECT_EQ(mManager->LoadAsset("broken", true, false), broken);
  EXPECT_EQ(AsText(broken)->mProcessed, 1);
}

TEST_F(AssetManager, QueueingWithoutManagerOrOwnerLogsAndLeavesItUnloaded) {
  auto asset = std::make_shared<TTextAsset>("x", "xml");
  TAssetManager::SetInstance(nullptr);
  TDbgCapture log;
  // A deferred request needs no manager and logs nothing. The immediate one below does need it,
  // and without it leaves the state at kNotLoaded, not kLoadFailed.
  asset->QueueToLoad(false);
  EXPECT_TRUE(log.Lines().empty());
  asset->InternalLoadNow();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"TAsset::QueueToLoad: no asset manager to load TTextAsset"});
  EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(asset->mProcessed, 0);

  // The manager is put back so that the next line logged can come from nothing but the missing
  // owner.
  TAssetManager::SetInstance(mManager.get());
  log.Clear();
  // On the stack there is no handle to share, so the load is refused before Process is called.
  TTextAsset loose("x", "xml");
  loose.InternalLoadNow();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"TAsset::QueueToLoad: TTextAsset is not held by a handle"});
  EXPECT_EQ(loose.mProcessed, 0);
}

TEST_F(AssetManager, DeadAssetGivesEmptyHandleUntilItsNameIsReused) {
  Files({{"fx/spark.png", "p"}});
  std::weak_ptr<TAsset> weak;
  {
    const std::shared_ptr<TAsset> spark = mManager->LoadAsset("fx/spark.png", false, false);
    // A weak handle doesn't keep the asset, so it dies with spark at the end of the block.
    weak = spark;
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(mManager->GetAsset("fx/spark.png"), nullptr);
  EXPECT_EQ(mManager->GetAsset("fx/spark"), nullptr);
  // Two entries, "fx/spark.png" and "fx/spark", outlive their asset. Lookups through them come
  // back empty, and the load below fills both again with the new asset.
  EXPECT_EQ(mManager->GetRegisteredCount(), 2u);  // the entries stay until a walk

  const std::shared_ptr<TAsset> again = mManager->LoadAsset("fx/spark.png", false, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(mCreated.size(), 2u);
  EXPECT_EQ(mManager->GetAsset("fx/spark"), again);
}

TEST_F(AssetManager, ElementPartReturnsTheInnerAssetEveryTime) {
  RegisterBundle();
  Files({{"scene.q3d", "s"}, {"plain.png", "p"}});
  // The element is taken out of the middle and the options stay with the container:
  // "scene<cam>?lod=1" loads "scene.q3d?lod=1" and then asks it for "<cam>".
  const std::shared_ptr<TAsset> cam = mManager->LoadAsset("scene<cam>?lod=1", false, false);
  ASSERT_NE(AsText(cam), nullptr);
  EXPECT_EQ(AsText(cam)->mName, str("cam"));
  EXPECT_EQ(mCreated, std::vector<std::string>{"q3d:scene.q3d?lod=1"});
  EXPECT_EQ(mManager->LoadAsset("scene<cam>?lod=1", false, false), cam);
  EXPECT_EQ(mCreated.size(), 1u);

  EXPECT_EQ(mManager->LoadAsset("scene.q3d<none>", false, false), nullptr);
  EXPECT_EQ(mManager->LoadAsset("plain<cam>", false, false), nullptr);  // not a container kind
}

// --- walks ---------------------------------------------------------------------

TEST_F(AssetManager, WalksCallEachLiveAssetOnceAndReleaseForgetsDeadNames) {
  Files({{"a.png", "a"}, {"b.xml", "b"}, {"c.png", "c"}});
  const auto a = AsText(mManager->LoadAsset("a.png?f", false, false));  // three names
  const auto b = AsText(mManager->LoadAsset("b", false, false));
  mManager->LoadAsset("c.png", false, false);  // dies at once
  // Three names for "a.png?f", one for "b", which was asked for without an extension, and two for
  // "c.png", whose handle was dropped: six. Releasing forgets the two dead ones, which leaves
  // four.
  ASSERT_EQ(mManager->GetRegisteredCount(), 6u);

  mManager->RestoreAssets();
  EXPECT_EQ(a->mRestored, 1);
  EXPECT_EQ(mManager->GetRegisteredCount(), 6u);  // restoring keeps dead names

  mManager->ReleaseAssets();
  EXPECT_EQ(a->mReleased, 1);
  EXPECT_EQ(b->mReleased, 1);
  EXPECT_EQ(mManager->GetRegisteredCount(), 4u);

  mManager->PurgeAssets();
  EXPECT_EQ(a->mPurged, 1);
  EXPECT_EQ(b->mPurged, 1);
  // Purging is a walk of its own and doesn't release as well.
  EXPECT_EQ(a->mReleased, 1);
}

// Adds a parameter to the same fixture; the number picks which walk the test runs.
class AssetManagerReentry : public AssetManager, public testing::WithParamInterface<int> {};

// Assets that die during a walk and call back into the manager from their
// destructors: the walk must finish and the registry stay whole.
TEST_P(AssetManagerReentry, DestructorsMayCallTheManagerDuringAWalk) {
  std::atomic<int> destroyed{0};
  auto plain = std::make_shared<TOtherAsset>();
  mManager->AddAsset("plain", plain, false);
  for (const char* name : {"s1", "s3", "s5"}) {
    // The local handle goes at the end of each round, after which the asset lives by mSelf alone
    // and dies when the walk calls it.
    auto asset = TSelfHeldAsset::Make(name, &destroyed);
    mManager->AddAsset(name, asset, false);
    mManager->AddAsset(str(name) + ".alias", asset, false);
  }
  for (const char* name : {"s2", "s4"}) mManager->AddAsset(name, plain, false);

  switch (GetParam()) {
    case 0: mManager->ReleaseAssets(); break;
    case 1: mManager->PurgeAssets(); break;
    // Destroying the manager must let go of self-held assets too, since nobody else would; the
    // count below expects all three.
    case 2: mManager.reset(); break;
  }
  EXPECT_EQ(destroyed, 3);
  if (!mManager) return;
  // Nine names before the walk: six for the dying assets, plus "plain", "s2" and "s4". The
  // destructors remove the six and add three, so six remain.
  EXPECT_EQ(mManager->GetRegisteredCount(), 6u);  // plain, s2, s4 and the three ".late"
  EXPECT_EQ(mManager->GetAsset("plain"), plain);
  EXPECT_EQ(mManager->GetAsset("s1"), nullptr);
  EXPECT_EQ(mManager->GetAsset("s3.alias"), nullptr);
  EXPECT_EQ(mManager->GetAsset("s4"), plain);
  EXPECT_NE(mManager->GetAsset("s5.late"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ReleasePurgeDestroy, AssetManagerReentry, testing::Values(0, 1, 2));

// --- asset map -------------------------------------------------------------------

TEST_F(AssetManager, AssetMapKeepsAssetsAliveByName) {
  Files({{"fx/smoke.lua", "s"}});
  std::weak_ptr<TAsset> loaded, given;
  {
    TAssetMap map;
    TDbgCapture log;
    // With no asset given, the map loads by name through the manager, after turning the backslash
    // into a slash, and the extension search adds ".lua".
    const std::shared_ptr<TAsset> smoke = map.AddAsset("fx\\smoke", nullptr, false);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(mCreated, std::vector<std::string>{"lua:fx/smoke.lua"});
    loaded = smoke;
    // The temporary handle is gone after this line, so from here the map alone keeps the asset.
    given = map.AddAsset("anything", std::make_shared<TOtherAsset>(), false);
    EXPECT_FALSE(loaded.expired());
    EXPECT_FALSE(given.expired());
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(map.AddAsset("fx\\fire", nullptr, false), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{NotFoundLine("fx/fire"), "TAssetMap::AddAsset: Error loading fx/fire"}));
    log.Clear();
    // True silences the map's own line and no more.
    EXPECT_EQ(map.AddAsset("fx/fire", nullptr, true), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{NotFoundLine("fx/fire")});  // the manager's own line stays
  }
  EXPECT_TRUE(loaded.expired());
  EXPECT_TRUE(given.expired());
}

// --- threads ---------------------------------------------------------------------

using AssetManagerThreaded = AssetManager;

// Threads load, drop and look up shared names while another walks the
// registry; assets die on every thread and re-enter the manager.
TEST_F(AssetManagerThreaded, LoadsAndWalksShareTheRegistry) {
  Files({{"t/a.png", "a"}, {"t/b.xml", "b"}, {"t/c.lua", "c"}});
  std::atomic<int> destroyed{0};
  std::atomic<int> failures{0};
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    // t is captured by value because the loop changes it while the threads are running; what else
    // is captured outlives the join.
    threads.emplace_back([&, t] {
      const char* names[] = {"t/a.png?x", "t/b", "t/c", "t/a"};
      for (int i = 0; i < kRounds; ++i) {
        // The offset t makes the threads ask for different names in the same round, and
        // "t/a.png?x" and "t/a" compete for one short name. Every third round also reads the file.
        const std::shared_ptr<TAsset> asset = mManager->LoadAsset(names[(i + t) % 4], i % 3 == 0, false);
        if (!asset) ++failures;
        // Thread and round make the name unique, so no registration replaces another and every
        // asset can be counted.
        const str own = str::getFormatted("own%d_%d", t, i);
        mManager->AddAsset(own, TSelfHeldAsset::Make(own, &destroyed), false);
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      mManager->ReleaseAssets();
      mManager->RestoreAssets();
      mManager->PurgeAssets();
    }
  });
  for (std::thread& thread : threads) thread.join();
  // Catches assets added after the walking thread had finished. Without this last walk the count
  // could stay short of 3 * 300 = 900.
  mManager->ReleaseAssets();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(destroyed, 3 * kRounds);
}

}  // namespace
