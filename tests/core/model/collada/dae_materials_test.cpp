// Images, effects and materials: textures from the texture folder, effects
// with their material, shading, sampler and culling.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/container_fixture.h"
#include "core/render/effect.h"
#include "core/texture/texture.h"
#include "dae_fixture.h"
#include "support/gl_test_support.h"

namespace {

using namespace CV52;
using daetest::DaeDocument;
using daetest::TParsedXml;

// Checks how image, effect and material elements become textures and effects, and how colours,
// floats and wrap names are read from text. Import builds a parser and forces its libraries to be
// read with a first lookup, after which the tests inspect the parser's maps and call FindMaterial.
// Images are resolved during that first lookup, so a test must call RegisterWood before Import if
// it wants its texture to be found. The parsed document is a fixture member, so it outlives the
// call that hands the parser to the test. The cases for the static parse functions need none of
// this and run without the fixture.
class DaeMaterialsTest : public modeltest::ContainerTest {
 protected:
  // An importer over the document for a container named "models/model",
  // its libraries read through a first lookup.
  std::unique_ptr<TDAEModelParser> Import(const std::string& body) {
    // A second Import in the same test destroys the document that the earlier parser was built on,
    // so use one parser at a time.
    mDocument = std::make_unique<TParsedXml>(DaeDocument(body));
    auto parser = std::make_unique<TDAEModelParser>(str("models/model"), mDocument->Root(), str(), 1u << 20);
    // The constructor leaves these libraries alone; they are read on demand by the first lookup.
    EXPECT_FALSE(parser->mLibrariesRead);
    std::shared_ptr<TEffect> none;
    // The id matches nothing, so the call serves only to trigger the reading. It returns true all
    // the same: the result does not say whether a material was found, the pointer does.
    EXPECT_TRUE(parser->FindMaterial(&none, str("no such material")));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(parser->mLibrariesRead);
    return parser;
  }
  // A texture registered under the name the texture lookup is asked for.
  std::shared_ptr<TTexture> RegisterWood() {
    std::shared_ptr<TTexture> t = jxtest::TTestTexture::Make(4, 4, 0xFFFFFFFFu, "models/textures/wood.png");
    // The key has to equal the name built for an image: the container's folder "models/", then
    // "textures/", then the bare file name.
    mManager.AddAsset(str("models/textures/wood.png"), t, false);
    return t;
  }
  std::unique_ptr<TParsedXml> mDocument;
};

TEST_F(DaeMaterialsTest, ImagesBecomeTexturesInTheTextureFolder) {
  const std::shared_ptr<TTexture> registered = RegisterWood();
  // Starts capturing before Import, because the refused images are logged while the libraries are
  // read.
  TDbgCapture log;
  auto parser = Import(R"(<library_images>
      <image id="win"><init_from>C:\art\models\wood.png</init_from></image>
      <image id="bare"><init_from>wood.png</init_from></image>
      <image id="gone1"><init_from>gone.png</init_from></image>
      <image id="gone2"><init_from>sub/gone.png</init_from></image>
      <image id="dot"><init_from>.</init_from></image>
      <image id="dotdot"><init_from>C:\models\..</init_from></image>
      <image id="none"/>
      </library_images>
      <library_effects><effect id="e"><image id="inner"><init_from>wood.png</init_from></image>
      <profile_COMMON><image id="profiled"><init_from>wood.png</init_from></image></profile_COMMON></effect>
      </library_effects>)");
  const auto& textures = parser->mTextures;
  // Asserted first, because at() would throw on a missing id.
  ASSERT_TRUE(textures.count(str("win")));
  const std::shared_ptr<TTexture> wood = textures.at(str("win"));
  ASSERT_NE(wood, nullptr);
  EXPECT_STREQ(wood->GetName().get_utf8(), "models/textures/wood.png");
  // The texture already registered is reused, not loaded a second time.
  EXPECT_EQ(wood, registered);
  // Only the last part of a path counts, with either kind of slash. Images nested in an effect or
  // in its profile are collected into the same map as those of the image library.
  for (const char* id : {"bare", "inner", "profiled"}) EXPECT_EQ(textures.at(str(id)), wood) << id;

  // A missing file: each image its own placeholder, named for the file and
  // queued, not loaded.
  const std::shared_ptr<TTexture> gone1 = textures.at(str("gone1"));
  const std::shared_ptr<TTexture> gone2 = textures.at(str("gone2"));
  ASSERT_NE(gone1, nullptr);
  ASSERT_NE(gone2, nullptr);
  EXPECT_NE(gone1, gone2);
  EXPECT_STREQ(gone1->GetName().get_utf8(), "models/textures/gone.png");
  // The folder in "sub/gone.png" is dropped, so both placeholders carry one name and yet remain
  // separate objects.
  EXPECT_STREQ(gone2->GetName().get_utf8(), "models/textures/gone.png");
  EXPECT_EQ(gone1->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(gone1->GetWidth(), 4u);

  // "." and ".." would leave the texture folder.
  EXPECT_EQ(textures.count(str("dot")), 0u);
  EXPECT_EQ(textures.count(str("dotdot")), 0u);
  // One line for each of the two refused names. Missing files and the image without a source add
  // none to this count.
  EXPECT_EQ(log.Count("models/model: image"), 2u);
  // An image without init_from is skipped: it gets no entry, not even a null one.
  EXPECT_EQ(textures.count(str("none")), 0u);
}

// One document holds all the effects, and each row names one of them by id. The materials at its
// end are checked after the loop.
TEST_F(DaeMaterialsTest, EffectsTable) {
  const std::shared_ptr<TTexture> registered = RegisterWood();
  auto parser = Import(R"(<library_images><image id="img"><init_from>wood.png</init_from></image></library_images>
      <library_effects>
      <effect id="lam"><profile_COMMON><technique sid="t"><lambert>
        <diffuse><color>0.5 0.25 1 1</color></diffuse><ambient><color>0.1
        0.2 0.3 0.4</color></ambient></lambert></technique></profile_COMMON></effect>
      <effect id="con"><profile_COMMON><technique sid="t"><constant>
        <emission><color>1 0.5 0.25</color></emission></constant></technique></profile_COMMON></effect>
      <effect id="undeclared"><profile_COMMON><technique sid="t"><phong>
        <diffuse><texture texture="nosuch" texcoord="UV"/></diffuse><shininess><float>12.5 3</float></shininess>
        <specular><color/></specular></phong></technique></profile_COMMON></effect>
      <effect id="sampled"><profile_COMMON>
        <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
        <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
        <technique sid="t"><blinn><diffuse><texture texture="samp" texcoord="UV"/></diffuse></blinn></technique>
      </profile_COMMON></effect>
      <effect id="nearest"><profile_COMMON>
        <newparam sid="surf2"><surface type="2D"><init_from>img</init_from></surface></newparam>
        <newparam sid="samp2"><sampler2D><source>surf2</source><magfilter>NEAREST_MIPMAP_NEAREST</magfilter>
          <wrap_s>MIRROR</wrap_s><wrap_t>BORDER</wrap_t></sampler2D></newparam>
        <technique sid="t"><lambert><diffuse><texture texture="samp2" texcoord="UV"/></diffuse></lambert></technique>
      </profile_COMMON></effect>
      <effect id="lowercase"><profile_COMMON>
        <newparam sid="samp3"><sampler2D><source>surf2</source><magfilter>nearest</magfilter>
          <wrap_s>mirror</wrap_s><wrap_t></wrap_t></sampler2D></newparam>
        <technique sid="t"><lambert><diffuse><texture texture="samp3" texcoord="UV"/></diffuse></lambert></technique>
      </profile_COMMON></effect>
      <effect id="noprofile"><profile_GLSL/></effect>
      </library_effects>
      <library_materials>
        <material id="mat"><instance_effect url="#lam"/></material>
        <material id="lost"><instance_effect url="#nothing"/></material>
        <material id="bare"/>
      </library_materials>)");
  const std::shared_ptr<TTexture> wood = parser->mTextures.at(str("img"));
  ASSERT_NE(wood, nullptr);
  struct {
    const char* id;
    // A constant technique gives flat shading; lambert, phong and blinn all give smooth.
    int32_t shade;
    // A texture in place of a colour makes the diffuse white, even if the texture's name leads
    // nowhere, as in "undeclared".
    TColor diffuse;
    TColor ambient;
    TColor emissive;
    // Taken from the first number of the shininess text, so "12.5 3" gives 12.5; 0 when there is
    // none.
    float power;
    // The texture is reached in steps: the texture attribute names a sampler, its source a
    // surface, and init_from an image id. The "lowercase" effect names a surface declared in the
    // effect before it, so these names are looked up across effects.
    bool textured;
    // All three are -1 when a texture is named but no sampler is found for it, unlike an effect
    // with no texture, which keeps the defaults. BORDER is read as clamp.
    int32_t filter, wrapS, wrapT;
  } const kCases[] = {
      // Without a texture the 3D defaults stay: linear, wrap.
      {"lam", T3dEffect::kShadeSmooth, {0.5f, 0.25f, 1, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {}, 0, false,
       TBasicEffect::kFilterLinear, TBasicEffect::kMapWrap, TBasicEffect::kMapWrap},
      {"con", T3dEffect::kShadeFlat, {}, {}, {1, 0.5f, 0.25f, 0}, 0, false, TBasicEffect::kFilterLinear,
       TBasicEffect::kMapWrap, TBasicEffect::kMapWrap},
      {"undeclared", T3dEffect::kShadeSmooth, {1, 1, 1, 1}, {}, {}, 12.5f, false, -1, -1, -1},
      {"sampled", T3dEffect::kShadeSmooth, {1, 1, 1, 1}, {}, {}, 0, true, TBasicEffect::kFilterLinear,
       TBasicEffect::kMapWrap, TBasicEffect::kMapWrap},
      {"nearest", T3dEffect::kShadeSmooth, {1, 1, 1, 1}, {}, {}, 0, true, TBasicEffect::kFilterNearest,
       TBasicEffect::kMapMirror, TBasicEffect::kMapClamp},
      // The names compare with case: unknown ones read as linear and wrap.
      {"lowercase", T3dEffect::kShadeSmooth, {1, 1, 1, 1}, {}, {}, 0, true, TBasicEffect::kFilterLinear,
       TBasicEffect::kMapWrap, TBasicEffect::kMapWrap},
  };
  // Compares exactly and includes alpha. This works because the parsed text and the literals give
  // the same floats.
  auto same = [](const TColor& a, const TColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    std::shared_ptr<TEffect> found;
    // The lookup accepts an effect's own id as well as a material's.
    ASSERT_TRUE(parser->FindMaterial(&found, str(c.id)));
    const auto effect = std::dynamic_pointer_cast<T3dEffect>(found);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mShadeMode, c.shade);
    EXPECT_EQ(effect->mCullMode, TEffect::kCullOff);
    EXPECT_TRUE(same(effect->mMaterial.mDiffuse, c.diffuse));
    EXPECT_TRUE(same(effect->mMaterial.mAmbient, c.ambient));
    EXPECT_TRUE(same(effect->mMaterial.mEmissive, c.emissive));
    // Black in every row, including "undeclared", whose specular colour element is empty.
    EXPECT_TRUE(same(effect->mMaterial.mSpecular, TColor()));
    EXPECT_EQ(effect->mMaterial.mPower, c.power);
    EXPECT_EQ(effect->mTexture, c.textured ? wood : nullptr);
    EXPECT_EQ(effect->mFiltering, c.filter);
    EXPECT_EQ(effect->mMapModeU, c.wrapS);
    EXPECT_EQ(effect->mMapModeV, c.wrapT);
  }
  // A material hands out its effect; one naming nothing, none.
  std::shared_ptr<TEffect> material;
  ASSERT_TRUE(parser->FindMaterial(&material, str("mat")));
  // The very same object, not a copy, so materials that name one effect share it.
  EXPECT_EQ(material, parser->mEffects.at(str("lam")));
  // Starts out non-null on purpose: only then does the null below show that a failed lookup clears
  // the caller's pointer.
  std::shared_ptr<TEffect> kept = material;
  ASSERT_TRUE(parser->FindMaterial(&kept, str("lost")));
  EXPECT_EQ(kept, nullptr);
  // An effect without a common profile is left out of the map, so a lookup cannot find a
  // half-filled one.
  EXPECT_EQ(parser->mEffects.count(str("noprofile")), 0u);
  EXPECT_EQ(parser->mEffects.count(str("bare")), 0u);
}

TEST(DaeMaterialsParse, ColoursFloatsAndWrapNames) {
  struct {
    const char* xml;
    // Components are split at any white space. A missing fourth one is 0, not opaque, and a fifth
    // is ignored.
    TColor color;
  } const kColors[] = {
      {"<c><color>0.1 0.2 0.3 0.4</color></c>", {0.1f, 0.2f, 0.3f, 0.4f}},
      {"<c><color>1 0.5 0.25</color></c>", {1, 0.5f, 0.25f, 0}},
      {"<c><color>\n  1\t2\r\n3 4 5</color></c>", {1, 2, 3, 4}},
      {"<c><color/></c>", {}},
      {"<c/>", {}},
  };
  for (const auto& c : kColors) {
    TParsedXml element(c.xml);
    // The function takes the parent element and looks for the color child itself, so a parent
    // without that child is valid input and gives zeros.
    const TColor color = TDAEModelParser::ParseColor(element.Root());
    EXPECT_EQ(color.red, c.color.red) << c.xml;
    EXPECT_EQ(color.green, c.color.green) << c.xml;
    EXPECT_EQ(color.blue, c.color.blue) << c.xml;
    EXPECT_EQ(color.alpha, c.color.alpha) << c.xml;
  }
  // A null element is accepted too and reads as zero, so callers may pass on a child that was not
  // found.
  EXPECT_EQ(TDAEModelParser::ParseColor(nullptr).red, 0.0f);
  struct {
    const char* xml;
    // White space around the number is ignored, and an empty or absent float element gives 0.
    float value;
  } const kFloats[] = {{"<s><float>\n 20 </float></s>", 20}, {"<s><float/></s>", 0}, {"<s/>", 0}};
  for (const auto& c : kFloats) {
    TParsedXml element(c.xml);
    EXPECT_EQ(TDAEModelParser::ParseFloat(element.Root()), c.value) << c.xml;
  }
  struct {
    const char* name;
    // Plain numbers instead of the named constants, so a change in their values shows up here.
    // CLAMP, BORDER and NONE share 0, while an empty, unknown or differently cased name falls back
    // to 1, the value for WRAP.
    int32_t mode;
  } const kWraps[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 0}, {"BORDER", 0}, {"NONE", 0}, {"", 1}, {"wrap", 1},
                      {"Mirror", 1}};
  for (const auto& c : kWraps) EXPECT_EQ(TDAEModelParser::NameToMapMode(c.name), c.mode) << c.name;
}

}  // namespace
