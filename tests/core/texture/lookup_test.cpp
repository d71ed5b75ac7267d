// Texture names to files: the extension search (a name with capitals finds
// its file by its lower-case key), sharing through the asset registry,
// options from the texture flags file and "noqueue", and the one line that
// names a picture that cannot be found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "core/asset.h"
#include "core/file/file.h"
#include "core/logonce.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/texturedata.h"
#include "support/fs_fixture.h"

namespace {

using namespace CV52;

// Sets up a small tree of one-byte files and a registry of its own, so the tests that use it can
// follow a name from the extension search to the registered texture. The bytes are no picture, so
// only names and extensions matter, and a load that is really attempted fails. The registry
// instance and the flags map are process-wide state, so SetUp replaces or saves them and TearDown
// puts them back for the next test.
class TextureLookup : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    // ui/logo exists with three extensions and bg with two, so a name without an extension shows
    // which one the search prefers.
    for (const char* f : {"assets/ui/logo.png", "assets/ui/logo.pvr", "assets/ui/logo.bmp", "assets/bg.jpg",
                          "assets/bg.png", "assets/only.jp2", "assets/mask.png", "assets/pic.wbp"})
      Put(f, "x");
    // The scan follows the writes; a test that adds a file later scans again before it relies on
    // it.
    TFile::ScanForResources();
    TAssetManager::SetInstance(&mManager);
    mSavedFlags = TTexture::msTextureFlags;
  }
  void TearDown() override {
    TTexture::msTextureFlags = mSavedFlags;
    // mManager is a member of the fixture, so the global pointer to it is cleared before the
    // object goes.
    TAssetManager::SetInstance(nullptr);
    TFsFixture::TearDown();
  }
  TAssetManager mManager;
  std::map<str, str> mSavedFlags;
};

// A name without an extension gets the first one that matches, and the options come back unchanged
// behind the file name. A failed search gives an empty string, not the options alone:
// "missing?alpha" yields "".
TEST_F(TextureLookup, FindSearchesTheExtensionsInOrderAndKeepsOptions) {
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"ui/logo", "ui/logo.pvr"},            // compressed GPU formats first
      {"ui/logo.png?alpha", "ui/logo.png?alpha"},
      {"ui/logo.bmp", ""},                   // exists, but is no texture
      {"bg", "bg.jpg"},                      // JPEG before PNG
      {"bg?slow,565", "bg.jpg?slow,565"},
      {"only", "only.jp2"},
      {"pic", "pic.wbp"},
      {"missing", ""},
      {"missing?alpha", ""},
      {"UI/Logo", "ui/logo.pvr"},            // a name with capitals finds its file by its lower-case key
      {"BG?slow", "bg.jpg?slow"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(TSurfaceTexture::Find(str(c.name)).get_utf8()), c.found) << c.name;
}

// A picture that cannot be found is named in one line the first time it is
// asked for, whatever its options, and never again; the quiet lookups say
// nothing, and a caller that named it under its key silences the texture's
// own line. A merged picture names what is missing of the two.
TEST_F(TextureLookup, AMissingPictureIsNamedOnceInTheRunAndTheQuietLookupsSayNothing) {
  TDbgCapture log;
  // The quiet lookups must not use up the single line either: the plain Get of lookup_quiet
  // further down still writes one.
  EXPECT_FALSE(TTexture::GetIfPresent(str("lookup_quiet")));
  EXPECT_FALSE(TTexture::GetMergedIfPresent(str("lookup_quiet"), str("mask")));
  EXPECT_EQ(log.Lines().size(), 0u);

  EXPECT_FALSE(TTexture::Get(str("lookup_gone")));
  EXPECT_FALSE(TTexture::Get(str("lookup_gone?alpha")));
  EXPECT_FALSE(TTexture::Get(str("lookup_gone")));
  EXPECT_FALSE(TTexture::Get(str("lookup_quiet")));
  // Here the picture exists and the mask does not, so the line names the mask; the next two calls
  // turn that round, and the repeat adds no second line.
  EXPECT_FALSE(TTexture::GetMerged(str("ui/logo"), str("lookup_nomask")));
  EXPECT_FALSE(TTexture::GetMerged(str("lookup_nopicture"), str("mask")));
  EXPECT_FALSE(TTexture::GetMerged(str("lookup_nopicture"), str("mask")));
  // The key is made from a name with "?alpha", yet it silences the plain name below, so options
  // play no part in it.
  jxWriteDbgOnce(TTexture::MissingPictureKey(str("lookup_told?alpha")), str("the caller's own line"));
  EXPECT_FALSE(TTexture::Get(str("lookup_told")));
  // A picture that is found adds no line, even though its file holds no real image.
  EXPECT_TRUE(TTexture::Get(str("ui/logo")));
  // The whole log is compared, in order, so an extra, repeated or misplaced line fails as well as
  // a lost one.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Picture lookup_gone cannot be found; nothing is drawn for it",
                                                   "Picture lookup_quiet cannot be found; nothing is drawn for it",
                                                   "Picture lookup_nomask cannot be found; nothing is drawn for it",
                                                   "Picture lookup_nopicture cannot be found; nothing is drawn for it",
                                                   "the caller's own line"}));
}

TEST_F(TextureLookup, GetSharesRegisteredTexturesAndAppendsTheFlagsFile) {
  Put("assets/textureflags.xml",
      "<flags><t name=\"ui/logo\" flags=\"norotate\"/><t name=\"bg\" flags=\"x\"/><t name=\"ui/logo\" flags=\"slow\"/>"
      "<t name=\"bg?mask=mask\" flags=\"alpha\"/></flags>");
  TFile::ScanForResources();
  // Emptied first so that the size below counts this file's entries alone: four are written, two
  // of them for ui/logo, which leaves three.
  TTexture::msTextureFlags.clear();
  TTexture::ReadTextureFlagsFile();
  ASSERT_EQ(TTexture::msTextureFlags.size(), 3u);
  EXPECT_EQ(TTexture::msTextureFlags[str("ui/logo")], str("slow"));  // the later entry wins

  const struct {
    const char* name;
    const char* loadName;
  } cases[] = {
      {"ui/logo", "ui/logo?slow"},
      {"ui/logo?mipmap", "ui/logo?mipmap,slow"},
      {"only", "only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing false puts off the load. That matters here because decoding these files would fail,
    // while the name and the registration can be checked without it.
    auto t = TSurfaceTexture::Get(str(c.name), false);
    ASSERT_TRUE(t);
    EXPECT_EQ(std::string(t->GetName().get_utf8()), c.loadName);
    EXPECT_EQ(t->GetLoadState(), TAsset::kNotLoaded);
    EXPECT_EQ(mManager.GetAsset(str(c.name)), t) << "registered under the name as asked";
    // The flags text becomes part of the texture's own name but not of its registry key, so asking
    // again with the same name finds the same object.
    EXPECT_EQ(TSurfaceTexture::Get(str(c.name), false), t);
    EXPECT_EQ(TTexture::Get(str(c.name)), t);
  }
  EXPECT_FALSE(TSurfaceTexture::Get(str("missing"), false));
  EXPECT_FALSE(TTexture::Get(str("missing")));

  // The flags entry is looked up under the combined name "bg?mask=mask", so its "alpha" is
  // appended and the "x" listed for plain bg is not.
  auto merged = TSurfaceTexture::GetMerged(str("bg"), str("mask"), false);
  ASSERT_TRUE(merged);
  EXPECT_EQ(std::string(merged->GetName().get_utf8()), "bg?alpha");
  EXPECT_EQ(mManager.GetAsset(str("bg?mask=mask")), merged);
  EXPECT_FALSE(TSurfaceTexture::GetMerged(str("bg"), str("nomask"), false));
}

TEST_F(TextureLookup, AMalformedOrMissingFlagsFileLeavesTheMapAsItWas) {
  TTexture::msTextureFlags.clear();
  // A marker entry: it would vanish if a failed read cleared the map first.
  TTexture::msTextureFlags[str("keep")] = str("slow");
  TTexture::ReadTextureFlagsFile();  // missing
  // The t element is not closed, so the parse fails at the end tag; the size check below shows
  // that the entry read before that point is not kept.
  Put("assets/textureflags.xml", "<flags><t name=\"a\" flags=\"b\"></flags>");
  TFile::ScanForResources();
  TTexture::ReadTextureFlagsFile();  // malformed
  ASSERT_EQ(TTexture::msTextureFlags.size(), 1u);
  EXPECT_EQ(TTexture::msTextureFlags[str("keep")], str("slow"));
}

TEST_F(TextureLookup, NoqueueTexturesAreNeverShared) {
  auto a = TSurfaceTexture::Get(str("bg?noqueue"), false);
  auto b = TSurfaceTexture::Get(str("bg?noqueue"), false);
  ASSERT_TRUE(a && b);
  // Both pointers are still held here, so different addresses really mean two objects and not one
  // address used twice.
  EXPECT_NE(a, b);
  EXPECT_FALSE(mManager.GetAsset(str("bg?noqueue")));
}

TEST_F(TextureLookup, ATextureThatFailsToDecodeIsEmptyNowAndSizelessLater) {
  // No decoder accepts these bytes.
  EXPECT_FALSE(TSurfaceTexture::Get(str("bg.png"), true));
  auto later = TSurfaceTexture::Get(str("ui/logo.png"), false);
  ASSERT_TRUE(later);
  // Asking for the width triggers the postponed load, which fails and gives 0. The state is read
  // afterwards because it shows the failure only once a load has been tried.
  EXPECT_EQ(later->GetWidth(), 0u);
  EXPECT_EQ(later->GetLoadState(), TAsset::kLoadFailed);
}

TEST_F(TextureLookup, CreatedTexturesAreRegisteredUnderTheirHandleNameUntilTheyGo) {
  // The lambda limits the texture's life: its last reference goes on return and only the name
  // comes out. The lookup after it then shows that the registry does not keep a texture alive by
  // itself.
  const str handle = [&] {
    auto t = TSurfaceTexture::InternalNew(str(), false);
    const str name = TTextureData::RawTextureHandle(t.get());
    EXPECT_EQ(mManager.GetAsset(name), t);
    EXPECT_NE(std::string(name.get_utf8()).find(":tex:r"), std::string::npos);
    return name;
  }();
  EXPECT_FALSE(mManager.GetAsset(handle));
}

}  // namespace

namespace {

using namespace CV52;

// What a name's options say, in one line: the words set, the mask and the
// format word.
std::string Said(const TTextureName& n) {
  // The words are written in a fixed order, whatever their order in the name, so two names with
  // the same meaning give equal strings.
  std::string s = std::string(n.GetBase().get_utf8()) + ":";
  if (n.IsSlow()) s += " slow";
  if (n.IsNoRotate()) s += " norotate";
  if (n.IsAlpha()) s += " alpha";
  if (n.IsNoAlpha()) s += " noalpha";
  if (n.IsMipmap()) s += " mipmap";
  if (n.IsNoQueue()) s += " noqueue";
  // Tests for the option and not for its value, so "mask=" with nothing behind it still differs
  // from having no mask.
  if (n.HasMaskOption()) s += std::string(" mask=") + n.GetMask().get_utf8();
  if (!n.GetPixelFormat().empty()) s += std::string(" ") + n.GetPixelFormat().get_utf8();
  return s;
}

// Words such as "slow" count wherever they occur in the options, but "noalpha" contains "alpha"
// and must not set it, and it wins when both are given. The mask's value ends at a comma or a
// second "?", and the first mask counts, so "mask=a?b,mask=c" gives "a".
TEST(TextureName, OptionsAreReadOnceFromAnywhereInTheOptionsText) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"ui/logo", "ui/logo:"},
      {"bg?slow,565", "bg: slow 565"},
      {"bg?simple", "bg: slow"},
      {"pic?mask=slowmask.png,alpha", "pic: slow alpha mask=slowmask.png"},  // "slow" inside the mask's name
      {"pic?noalpha", "pic: noalpha"},
      {"pic?alpha,noalpha", "pic: noalpha"},
      {"pic?mask=", "pic: mask="},
      {"pic?mask=a?b,mask=c", "pic: mask=a"},
      {"x?a565,5551,4444", "x: 5551"},  // whole items only, the first one
      {"x?alpha?565", "x: alpha"},      // a second "?" is part of an item
      {"x?norotate,mipmap,noqueue", "x: norotate mipmap noqueue"},
  };
  for (const auto& c : cases) EXPECT_EQ(Said(TTextureName(str(c.text))), c.said) << c.text;
}

// The join uses "?" when the name has none yet and "," otherwise, even straight after a bare "?".
// Since the first mask and the first format win, added options cannot replace earlier ones:
// "bg?565" with "mask=m,8888" gains the mask but stays 565.
TEST(TextureName, AddedOptionsReadAsIfTheTextWereJoined) {
  const struct {
    const char* name;
    const char* added;
    const char* joined;
  } cases[] = {
      {"bg", "slow", "bg?slow"},
      {"bg?565", "mask=m,8888", "bg?565,mask=m,8888"},
      {"bg?mask=a", "mask=b,noalpha", "bg?mask=a,mask=b,noalpha"},
      {"bg?", "4444", "bg?,4444"},
      {"bg?alpha", "noqueue", "bg?alpha,noqueue"},
  };
  for (const auto& c : cases) {
    const TTextureName added = TTextureName(str(c.name)).WithOptions(str(c.added));
    EXPECT_EQ(std::string(added.GetText().get_utf8()), c.joined);
    // Compared with a fresh parse of the joined text, so any shortcut in adding options must agree
    // with reading them from scratch.
    EXPECT_EQ(Said(added), Said(TTextureName(str(c.joined)))) << c.joined;
  }
}

// The last extension of the file part decides, after folders and options are set aside:
// "a.pvr.png" is PNG, and so is "a.png?mask=b.jpg". Without a dot there is no extension, so "png"
// alone has no format.
TEST(TextureName, TheDecoderIsChosenByTheFilesExtension) {
  const struct {
    const char* file;
    TTextureSource::EFormat format;
  } cases[] = {
      {"a.pvr", TTextureSource::kPvr},
      {"a.pvz", TTextureSource::kPvr},
      {"a.pv7", TTextureSource::kPvr},
      {"a.png", TTextureSource::kPng},
      {"a.jpg", TTextureSource::kJpeg},
      {"a.jp2", TTextureSource::kJp2},
      {"a.wbp", TTextureSource::kWebp},
      {"old.pvr/a.png", TTextureSource::kPng},  // a folder's name does not count
      {"a.pvr.png", TTextureSource::kPng},
      {"a.png?mask=b.jpg", TTextureSource::kPng},
      {"a.bmp", TTextureSource::kNoFormat},
      {"png", TTextureSource::kNoFormat},
  };
  for (const auto& c : cases) EXPECT_EQ(TTextureSource::FormatOf(str(c.file)), c.format) << c.file;
}

}  // namespace
