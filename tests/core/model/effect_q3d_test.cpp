// Render effects read from and written into the model file's Effect
// message: the class a message makes, the enum tables both ways, round
// trips of every kind and of a chain, texture look-up beside the model file
// and the names refused, a circular chain, and an effect without render
// state drawn through Mesa.
#include "core/model/effect_q3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "core/asset.h"
#include "support/gl_test_support.h"

namespace {

using namespace CV52;

class EffectQ3dTest : public jxtest::GlTest {
 protected:
  void SetUp() override {
    jxtest::GlTest::SetUp();
    TAssetManager::SetInstance(&mManager);
  }
  void TearDown() override {
    // The manager is a member of the test object, so the global pointer to it is cleared before
    // the object goes away.
    TAssetManager::SetInstance(nullptr);
    jxtest::GlTest::TearDown();
  }
  // A texture registered under `name`, which it also answers as its name.
  std::shared_ptr<TTexture> Register(const char* name) {
    std::shared_ptr<TTexture> t = jxtest::TTestTexture::Make(4, 4, 0xFFFFFFFFu, name);
    // The list keeps the texture alive when a caller ignores the returned pointer, as the test of
    // refused names does.
    mTextures.push_back(t);
    mManager.AddAsset(str(name), t, false);
    return t;
  }
  // Turns a missing texture into text, so a failed comparison prints a readable name and a null
  // pointer is never dereferenced.
  static std::string EffectTextureNameOf(const std::shared_ptr<TTexture>& t) {
    return t ? t->GetName().get_utf8() : "(none)";
  }

  TAssetManager mManager;
};

struct SEffectKindCase {
  const char* parts;     // a: abstract, b: basic, 2: 2D, 3: 3D, t: toon, i: inking
  const char* typeName;  // null: no effect
};

// Calling a mutable_ accessor is enough to make a part present, with each of its fields still
// unset. Letters may come in any order, and an unknown one is skipped.
CvProtoBuf::Effect EffectWithParts(const std::string& parts) {
  CvProtoBuf::Effect e;
  for (char p : parts) {
    switch (p) {
      case 'a':
        e.mutable_abstract();
        break;
      case 'b':
        e.mutable_basic();
        break;
      case '2':
        e.mutable_effect2d();
        break;
      case '3':
        e.mutable_effect3d();
        break;
      case 't':
        e.mutable_toon();
        break;
      case 'i':
        e.mutable_inking();
        break;
    }
  }
  return e;
}

TEST_F(EffectQ3dTest, TheMostSpecificPartNamesTheClass) {
  // Inking wins over toon, toon over 3D, and 3D over 2D, whatever other parts are present: "t2"
  // makes a toon effect and "32" a 3D one. An abstract part alone makes a plain effect, but adding
  // a basic part to it, as in "ab", makes none.
  const std::vector<SEffectKindCase> cases = {
      {"ab3ti", "TInkingEffect"},
      {"i", "TInkingEffect"},
      {"3i", "TInkingEffect"},
      {"ab3t", "TToonShadingEffect"},
      {"t2", "TToonShadingEffect"},
      {"ab3", "T3dEffect"},
      {"32", "T3dEffect"},
      {"ab2", "T2dEffect"},
      {"2", "T2dEffect"},
      {"a", "TEffect"},
      {"", nullptr},
      {"ab", nullptr},
      {"b", nullptr},
  };
  for (const SEffectKindCase& c : cases) {
    SCOPED_TRACE(c.parts);
    TDbgCapture log;
    std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("models/hut"), EffectWithParts(c.parts));
    if (!c.typeName) {
      EXPECT_EQ(effect, nullptr);
      continue;
    }
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->GetTypeName(), c.typeName);
    // The log is checked only where an effect is made; the cases without one leave the loop
    // earlier, and their message is the subject of the next test.
    EXPECT_EQ(log.Size(), 0u);
  }
}

TEST_F(EffectQ3dTest, ABasicPartAloneMakesNoEffectAndSaysSo) {
  TDbgCapture log;
  EXPECT_EQ(TEffectQ3d::Create(str("models/hut"), EffectWithParts("ab")), nullptr);
  // Asserted, because the next check reads the first line and there must be one.
  ASSERT_EQ(log.Size(), 1u);
  EXPECT_EQ(log.Lines()[0],
            "An un-subclassed TBasicEffect was found in the q3d file.  TBasicEffects cannot be instantiated.");
  // As the next of another effect: that effect loads without a next one.
  CvProtoBuf::Effect outer = EffectWithParts("a");
  *outer.mutable_next() = EffectWithParts("b");
  std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("models/hut"), outer);
  ASSERT_NE(effect, nullptr);
  // A next effect that cannot be made does not spoil the outer one: its chain simply ends there.
  EXPECT_EQ(effect->mNext, nullptr);
}

TEST_F(EffectQ3dTest, AnAbstractPartAloneMakesAPlainEffectOverItsDefaults) {
  CvProtoBuf::Effect message;
  // Two fields are set and the others left out, so the checks below cover both values read from
  // the message and the defaults for absent ones.
  message.mutable_abstract()->set_colorwrite(true);
  message.mutable_abstract()->set_blend(CvProtoBuf::BLEND_MODE_NONE);
  std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("hut"), message);
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(effect->GetTypeName(), "TEffect");
  EXPECT_TRUE(effect->mColorWrite);
  // An explicit "none" in the format means blending off, which is not the same as the -1 read for
  // a blend mode that is absent.
  EXPECT_EQ(effect->mBlendMode, TEffect::kBlendOff);
  EXPECT_EQ(effect->mCullMode, -1);
  EXPECT_FALSE(effect->mDepthTest);
  EXPECT_FALSE(effect->mDepthWrite);
  // Not in the format: the class's own defaults.
  EXPECT_TRUE(effect->mAlphaWrite);
  EXPECT_EQ(effect->mAlphaTest, 0);
}

TEST_F(EffectQ3dTest, InkingWithoutBasicHasNoTextureAndUnsetSampling) {
  std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("models/hut"), EffectWithParts("3i"));
  ASSERT_NE(effect, nullptr);
  // The unchecked cast relies on the table above, where "3i" makes a TInkingEffect.
  auto* inking = static_cast<TInkingEffect*>(effect.get());
  EXPECT_EQ(inking->mTexture, nullptr);
  // -1 stands for unset in the sampling and mode fields, so an absent basic part leaves all three
  // of these at that value.
  EXPECT_EQ(inking->mFiltering, -1);
  EXPECT_EQ(inking->mMapModeU, -1);
  EXPECT_EQ(inking->mMapModeV, -1);
  // Absent render state reads the format's defaults.
  EXPECT_FALSE(inking->mColorWrite);
  EXPECT_EQ(inking->mBlendMode, -1);
  EXPECT_EQ(inking->mShadeMode, -1);
  EXPECT_EQ(inking->mInkWidth, 0.0f);
}

struct SEffectEnumCase {
  int32_t engine;    // the engine's value written
  int written;       // the format's value it writes
  int32_t readBack;  // what that value reads as
};

TEST_F(EffectQ3dTest, EnumTablesOfEveryPartBothWays) {
  // In the row {3, 5, 3} the engine's 3 is written as 5 and reads back as 3. In {5, 1, -1} the
  // engine value has no counterpart, so the format's 1 is written, and that reads back as -1.
  // Blend, filter and wrap values are written two higher than the engine's; cull and shade values
  // one higher.
  const std::vector<SEffectEnumCase> blend = {{0, 2, 0}, {1, 3, 1},  {2, 4, 2},  {3, 5, 3},
                                              {4, 6, 4}, {5, 1, -1}, {6, 1, -1}, {-1, 1, -1}};
  const std::vector<SEffectEnumCase> cull = {{1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {-1, 1, -1}, {0, 1, -1}};
  const std::vector<SEffectEnumCase> filter = {{0, 2, 0}, {1, 3, 1}, {-1, 1, -1}, {2, 1, -1}};
  const std::vector<SEffectEnumCase> wrap = {{0, 2, 0}, {1, 3, 1}, {2, 4, 2}, {-1, 1, -1}, {3, 1, -1}};
  const std::vector<SEffectEnumCase> shade = {{1, 2, 1}, {2, 3, 2}, {-1, 1, -1}, {0, 1, -1}, {3, 1, -1}};
  for (const SEffectEnumCase& c : blend) {
    SCOPED_TRACE("blend " + std::to_string(c.engine));
    auto e = TEffect::Create();
    e->mBlendMode = c.engine;
    // A fresh message for each case keeps a value written by an earlier one from passing for this
    // one's.
    CvProtoBuf::Effect m;
    TEffectQ3d::CopyToQ3dEffect(*e, m);
    EXPECT_EQ(m.abstract().blend(), c.written);
    auto back = TEffectQ3d::Create(str(""), m);
    EXPECT_EQ(back->mBlendMode, c.readBack);
  }
  for (const SEffectEnumCase& c : cull) {
    SCOPED_TRACE("cull " + std::to_string(c.engine));
    auto e = TEffect::Create();
    e->mCullMode = c.engine;
    CvProtoBuf::Effect m;
    TEffectQ3d::CopyToQ3dEffect(*e, m);
    EXPECT_EQ(m.abstract().cull(), c.written);
    EXPECT_EQ(TEffectQ3d::Create(str(""), m)->mCullMode, c.readBack);
  }
  for (const SEffectEnumCase& c : filter) {
    SCOPED_TRACE("filter " + std::to_string(c.engine));
    // The filter lives in the basic part, which a plain TEffect does not fill, so a 3D effect is
    // used from here on.
    auto e = T3dEffect::Create();
    e->mFiltering = c.engine;
    CvProtoBuf::Effect m;
    TEffectQ3d::CopyToQ3dEffect(*e, m);
    EXPECT_EQ(m.basic().filter(), c.written);
    // The effect returned by Create is a temporary. It lives to the end of this statement, so its
    // field must be read here and no reference to it kept.
    EXPECT_EQ(static_cast<T3dEffect&>(*TEffectQ3d::Create(str(""), m)).mFiltering, c.readBack);
  }
  for (const SEffectEnumCase& c : wrap) {
    SCOPED_TRACE("wrap " + std::to_string(c.engine));
    auto e = T3dEffect::Create();
    e->mMapModeU = c.engine;
    // V is given a value different from U in each case: 1 when U is 0, otherwise 0. Code that
    // swapped the two directions or wrote one into both would fail, as V must be written as 3 or 2
    // respectively.
    e->mMapModeV = c.engine == 0 ? 1 : 0;
    CvProtoBuf::Effect m;
    TEffectQ3d::CopyToQ3dEffect(*e, m);
    EXPECT_EQ(m.basic().wrapu(), c.written);
    EXPECT_EQ(m.basic().wrapv(), c.engine == 0 ? 3 : 2);
    auto back = std::static_pointer_cast<T3dEffect>(TEffectQ3d::Create(str(""), m));
    EXPECT_EQ(back->mMapModeU, c.readBack);
    EXPECT_EQ(back->mMapModeV, c.engine == 0 ? 1 : 0);
  }
  for (const SEffectEnumCase& c : shade) {
    SCOPED_TRACE("shade " + std::to_string(c.engine));
    auto e = T3dEffect::Create();
    e->mShadeMode = c.engine;
    CvProtoBuf::Effect m;
    TEffectQ3d::CopyToQ3dEffect(*e, m);
    EXPECT_EQ(m.effect3d().shade(), c.written);
    EXPECT_EQ(static_cast<T3dEffect&>(*TEffectQ3d::Create(str(""), m)).mShadeMode, c.readBack);
  }
  // Values outside a part's enum are dropped by the parser: the field reads 1.
  CvProtoBuf::Effect outOfRange;
  outOfRange.mutable_abstract()->set_blend(CvProtoBuf::BLEND_MODE_NOT_SET);
  EXPECT_EQ(TEffectQ3d::Create(str(""), outOfRange)->mBlendMode, -1);
}

// The four colours all differ, so a colour stored in the wrong slot is noticed. The emissive
// channels fall on whole 8-bit steps: 0.2, 0.4, 0.6 and 0.8 times 255 are 51, 102, 153 and 204.
// `base` sets the power alone.
TMaterial DistinctEffectMaterial(float base) {
  TMaterial m;
  m.mDiffuse = TColor(1, 0, 0, 1);
  m.mAmbient = TColor(0, 1, 0, 1);
  m.mSpecular = TColor(0, 0, 1, 1);
  m.mEmissive = TColor(0.2f, 0.4f, 0.6f, 0.8f);
  m.mPower = base;
  return m;
}

// Every setting the format carries differs from the class's defaults, and
// alpha write and alpha test from theirs too.
void SetEveryConvertedSetting(TEffect& e) {
  e.mBlendMode = TEffect::kBlendMultiply;
  e.mCullMode = TEffect::kCullCounterClockwise;
  e.mColorWrite = false;
  e.mDepthTest = true;
  e.mDepthWrite = false;
  // The format does not carry these two. They are moved off their defaults so that
  // ExpectSameRenderState can show that the effect read back did not receive them.
  e.mAlphaWrite = false;
  e.mAlphaTest = 77;
}

// The arguments are not interchangeable: `b` must be the effect that was read from a message, as
// its alpha settings are checked against fixed defaults, while those of `a` are ignored.
void ExpectSameRenderState(const TEffect& a, const TEffect& b) {
  EXPECT_STREQ(a.GetTypeName(), b.GetTypeName());
  EXPECT_EQ(a.mBlendMode, b.mBlendMode);
  EXPECT_EQ(a.mCullMode, b.mCullMode);
  EXPECT_EQ(a.mColorWrite, b.mColorWrite);
  EXPECT_EQ(a.mDepthTest, b.mDepthTest);
  EXPECT_EQ(a.mDepthWrite, b.mDepthWrite);
  // Not carried: the read effect has its class's defaults.
  EXPECT_TRUE(b.mAlphaWrite);
  EXPECT_EQ(b.mAlphaTest, 0);
}

// Colours through the format keep 8 bits a channel.
void ExpectSameColour(const TColor& a, const TColor& b) {
  EXPECT_NEAR(a.red, b.red, 1.0f / 255);
  EXPECT_NEAR(a.green, b.green, 1.0f / 255);
  EXPECT_NEAR(a.blue, b.blue, 1.0f / 255);
  EXPECT_NEAR(a.alpha, b.alpha, 1.0f / 255);
}

void ExpectSameMaterial(const TMaterial& a, const TMaterial& b) {
  ExpectSameColour(a.mDiffuse, b.mDiffuse);
  ExpectSameColour(a.mAmbient, b.mAmbient);
  ExpectSameColour(a.mSpecular, b.mSpecular);
  ExpectSameColour(a.mEmissive, b.mEmissive);
  EXPECT_EQ(a.mPower, b.mPower);
}

void ExpectSame3d(const T3dEffect& a, const T3dEffect& b) {
  ExpectSameRenderState(a, b);
  EXPECT_EQ(a.mFiltering, b.mFiltering);
  EXPECT_EQ(a.mMapModeU, b.mMapModeU);
  EXPECT_EQ(a.mMapModeV, b.mMapModeV);
  // Textures are compared as pointers: reading must find the same registered object by its name,
  // not make another one.
  EXPECT_EQ(a.mTexture, b.mTexture);
  ExpectSameMaterial(a.mMaterial, b.mMaterial);
  EXPECT_EQ(a.mShadeMode, b.mShadeMode);
  ExpectSameColour(a.mAmbientColor, b.mAmbientColor);
  EXPECT_EQ(a.mUseOwnAmbient, b.mUseOwnAmbient);
}

TEST_F(EffectQ3dTest, EveryKindAndAChainKeepTheirSettingsThroughTheFormat) {
  auto wood = Register("models/wood.png");
  auto ramp = Register("ramp.png");
  auto paint = Register("paint.png");

  auto shaded = T3dEffect::Create();
  SetEveryConvertedSetting(*shaded);
  shaded->mFiltering = TBasicEffect::kFilterNearest;
  shaded->mMapModeU = TBasicEffect::kMapMirror;
  shaded->mMapModeV = TBasicEffect::kMapClamp;
  shaded->SetTexture(wood);
  shaded->mMaterial = DistinctEffectMaterial(4.0f);
  shaded->mShadeMode = T3dEffect::kShadeFlat;
  shaded->mAmbientColor = TColor(0.5f, 0.25f, 1.0f, 1.0f);
  shaded->mUseOwnAmbient = true;

  // No texture is set here, so the message for this effect can be checked for having no texture
  // name at all.
  auto ink = TInkingEffect::Create();
  SetEveryConvertedSetting(*ink);
  ink->mMaterial = DistinctEffectMaterial(9.0f);
  // The half-transparent alpha also shows that the ink colour's fourth channel survives the round
  // trip.
  ink->mInkColor = TColor(0, 1, 0, 0.5f);
  ink->mInkWidth = 1.25f;

  auto toon = TToonShadingEffect::Create();
  SetEveryConvertedSetting(*toon);
  toon->mTexture = paint;
  toon->mLuminanceTexture = ramp;
  toon->mMaterial = DistinctEffectMaterial(2.0f);
  toon->mUseOwnAmbient = true;
  toon->mAmbientColor = TColor(1, 1, 0, 1);

  // A chain of three: shaded, then inked, then toon-shaded.
  shaded->mNext = ink;
  ink->mNext = toon;
  CvProtoBuf::Effect message;
  TEffectQ3d::CopyToQ3dEffect(*shaded, message);
  // Each kind fills only its class's parts.
  EXPECT_TRUE(message.has_abstract() && message.has_basic() && message.has_effect3d());
  EXPECT_FALSE(message.has_inking() || message.has_toon() || message.has_effect2d());
  EXPECT_EQ(message.basic().texturename(), "models/wood.png");
  const CvProtoBuf::Effect& inkMessage = message.next();
  EXPECT_TRUE(inkMessage.has_inking() && inkMessage.has_effect3d() && inkMessage.has_basic());
  EXPECT_FALSE(inkMessage.inking().has_base());
  EXPECT_FALSE(inkMessage.basic().has_texturename()) << "no texture, no name";
  const CvProtoBuf::Effect& toonMessage = inkMessage.next();
  // A toon effect writes its textures, material and ambient colour into its own part, which is why
  // the basic and 3D parts stay absent.
  EXPECT_TRUE(toonMessage.has_toon() && toonMessage.has_abstract());
  EXPECT_FALSE(toonMessage.has_basic() || toonMessage.has_effect3d() || toonMessage.has_next());

  // Through the bytes, as a file carries it.
  CvProtoBuf::Effect parsed;
  ASSERT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
  // The base name's folder finds the texture by its own name again.
  std::shared_ptr<TEffect> read = TEffectQ3d::Create(str("elsewhere/hut"), parsed);
  ASSERT_NE(read, nullptr);
  ExpectSame3d(*shaded, static_cast<const T3dEffect&>(*read));
  ASSERT_NE(read->mNext, nullptr);
  // The casts here and below follow the classes of the chain as built; the type names are compared
  // inside the helper functions.
  const auto& inkRead = static_cast<const TInkingEffect&>(*read->mNext);
  ExpectSame3d(*ink, inkRead);
  ExpectSameColour(ink->mInkColor, inkRead.mInkColor);
  EXPECT_EQ(inkRead.mInkWidth, 1.25f);
  ASSERT_NE(inkRead.mNext, nullptr);
  const auto& toonRead = static_cast<const TToonShadingEffect&>(*inkRead.mNext);
  // Toon effects are not passed to ExpectSame3d, so their own textures, material and ambient
  // colour are checked one by one.
  ExpectSameRenderState(*toon, toonRead);
  EXPECT_EQ(toonRead.mTexture, paint);
  EXPECT_EQ(toonRead.mLuminanceTexture, ramp);
  ExpectSameMaterial(toon->mMaterial, toonRead.mMaterial);
  EXPECT_TRUE(toonRead.mUseOwnAmbient);
  ExpectSameColour(toon->mAmbientColor, toonRead.mAmbientColor);
  EXPECT_EQ(toonRead.mNext, nullptr);

  // A 2D effect reads and writes as a basic effect.
  auto flat = T2dEffect::Create();
  flat->SetTexture(wood);
  CvProtoBuf::Effect flatMessage;
  TEffectQ3d::CopyToQ3dEffect(*flat, flatMessage);
  EXPECT_TRUE(flatMessage.has_basic() && flatMessage.has_abstract());
  EXPECT_FALSE(flatMessage.has_effect2d());
  // The message has just the abstract and basic parts, and Create makes no effect from those. The
  // reading therefore goes into an existing 2D effect through SerializeFromQ3d.
  auto flatBack = T2dEffect::Create();
  // The filter is changed after writing, so the value checked below must have come from the
  // message.
  flatMessage.mutable_basic()->set_filter(CvProtoBuf::FILTER_MODE_NEAREST);
  TEffectQ3d::SerializeFromQ3d(*flatBack, str(""), flatMessage);
  EXPECT_EQ(flatBack->mTexture, wood);
  EXPECT_EQ(flatBack->mFiltering, TBasicEffect::kFilterNearest);
}

TEST_F(EffectQ3dTest, ANextEffectReplacesTheChildAndMarksTheEffectChanged) {
  auto effect = T3dEffect::Create();
  auto child = TEffect::Create();
  // A child set beforehand makes it possible to tell a `next` that was left alone from one that
  // was replaced.
  effect->mNext = child;
  CvProtoBuf::Effect withoutNext = EffectWithParts("a3");
  TEffectQ3d::SerializeFromQ3d(*effect, str(""), withoutNext);
  EXPECT_EQ(effect->mNext, child) << "an absent next leaves the child";
  // The flag must still be clear here; otherwise the check at the end could not show that the new
  // child is what set it.
  EXPECT_FALSE(effect->mDirty);
  CvProtoBuf::Effect withNext = withoutNext;
  withNext.mutable_next()->mutable_inking();
  TEffectQ3d::SerializeFromQ3d(*effect, str(""), withNext);
  ASSERT_NE(effect->mNext, nullptr);
  // The new effect is built from the message and takes the child's place; the old child is not
  // filled in.
  EXPECT_NE(effect->mNext, child);
  EXPECT_STREQ(effect->mNext->GetTypeName(), "TInkingEffect");
  EXPECT_TRUE(effect->mDirty);
}

TEST_F(EffectQ3dTest, TexturesAreSoughtBesideTheModelFileThenByName) {
  auto bare = Register("wood.png");
  CvProtoBuf::Effect message = EffectWithParts("a3");
  message.mutable_basic()->set_texturename("wood.png");
  // This has to run before "models/wood.png" is registered: the folder of the model file gives no
  // match yet, so the bare name is used.
  auto onlyBare = TEffectQ3d::Create(str("models/hut.q3d"), message);
  EXPECT_EQ(EffectTextureNameOf(static_cast<TBasicEffect&>(*onlyBare).mTexture), "wood.png");

  auto beside = Register("models/wood.png");
  // Both textures are registered now, and the one in the model file's folder is preferred.
  auto found = TEffectQ3d::Create(str("models/hut.q3d"), message);
  EXPECT_EQ(EffectTextureNameOf(static_cast<TBasicEffect&>(*found).mTexture), "models/wood.png");
  // A base name without a folder seeks the name alone.
  auto noFolder = TEffectQ3d::Create(str("hut.q3d"), message);
  EXPECT_EQ(EffectTextureNameOf(static_cast<TBasicEffect&>(*noFolder).mTexture), "wood.png");

  // Toon textures by the bare name only.
  auto ramp = Register("models/ramp.png");
  CvProtoBuf::Effect toonMessage = EffectWithParts("t");
  toonMessage.mutable_toon()->set_texturename("wood.png");
  toonMessage.mutable_toon()->set_luminancetexturename("ramp.png");
  auto toon = std::static_pointer_cast<TToonShadingEffect>(TEffectQ3d::Create(str("models/hut.q3d"), toonMessage));
  EXPECT_EQ(EffectTextureNameOf(toon->mTexture), "wood.png");
  EXPECT_EQ(toon->mLuminanceTexture, nullptr) << "models/ramp.png is not sought";
  toonMessage.mutable_toon()->clear_luminancetexturename();
  // The texture is set by hand and the name removed from the message, so reading the message again
  // has nothing to replace it with.
  toon->mLuminanceTexture = ramp;
  TEffectQ3d::SerializeFromQ3d(*toon, str("models/hut.q3d"), toonMessage);
  EXPECT_EQ(toon->mLuminanceTexture, ramp) << "an absent name keeps the texture";

  // An absent name keeps the basic effect's texture too.
  auto kept = T3dEffect::Create();
  kept->SetTexture(bare);
  TEffectQ3d::SerializeFromQ3d(*kept, str("models/hut.q3d"), EffectWithParts("a3"));
  EXPECT_EQ(kept->mTexture, bare);
}

TEST_F(EffectQ3dTest, TextureNamesReachingOutOfTheContentAreRefused) {
  // The list covers storage prefixes before a colon, steps to the parent folder with either kind
  // of slash, a climb hidden inside a path, and an absolute path. In "models/../../a.png" the
  // first \"..\" undoes \"models\" and the second leaves the content.
  for (const char* name : {"user:prefs.dat", "../a.png", "models/../../a.png", "cache:x.png", "common:x.png",
                           "desktop:x.png", "..\\a.png", "/etc/a.png"}) {
    SCOPED_TRACE(name);
    // A texture really is registered under the name, so the null result below comes from the
    // refusal and not from a failed search.
    Register(name);
    auto effect = T3dEffect::Create();
    // The effect starts with a texture to show that a refused name clears it, whereas an absent
    // name would keep it.
    effect->SetTexture(Register("previous.png"));
    CvProtoBuf::Effect message = EffectWithParts("a3");
    message.mutable_basic()->set_texturename(name);
    TDbgCapture log;
    TEffectQ3d::SerializeFromQ3d(*effect, str("models/hut.q3d"), message);
    EXPECT_EQ(effect->mTexture, nullptr);
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Count(name), 1u);

    CvProtoBuf::Effect toonMessage = EffectWithParts("t");
    toonMessage.mutable_toon()->set_luminancetexturename(name);
    // Cleared so that the toon part's own line can be counted as exactly one.
    log.Clear();
    auto toon = std::static_pointer_cast<TToonShadingEffect>(TEffectQ3d::Create(str("hut"), toonMessage));
    EXPECT_EQ(toon->mLuminanceTexture, nullptr);
    EXPECT_EQ(log.Size(), 1u);
  }
  // Names that only look alike pass.
  for (const char* name : {"a..b.png", "models/user:x.png", "..a/b.png"}) {
    SCOPED_TRACE(name);
    auto t = Register(name);
    CvProtoBuf::Effect message = EffectWithParts("3");
    message.mutable_basic()->set_texturename(name);
    EXPECT_EQ(static_cast<TBasicEffect&>(*TEffectQ3d::Create(str("hut"), message)).mTexture, t);
  }
}

TEST_F(EffectQ3dTest, ACircularChainIsWrittenUpToTheLimitWithOneLine) {
  auto a = T3dEffect::Create();
  auto b = TEffect::Create();
  a->mNext = b;
  b->mNext = a;
  TDbgCapture log;
  CvProtoBuf::Effect message;
  TEffectQ3d::CopyToQ3dEffect(*a, message);
  // Counting starts at 1 for the outermost message, and each nested `next` adds one.
  int effects = 1;
  for (const CvProtoBuf::Effect* e = &message; e->has_next(); e = &e->next()) ++effects;
  // The two effects would go round for ever, so the number of nested messages is set by the limit
  // alone. The log line appears once for the whole chain, not once for each effect.
  EXPECT_EQ(effects, TEffectQ3d::kChainLimit);
  EXPECT_EQ(log.Size(), 1u);
  b->mNext.reset();  // the cycle would outlive the test

  // A chain exactly at the limit is written whole and says nothing.
  std::vector<std::shared_ptr<TEffect>> chain(TEffectQ3d::kChainLimit);
  for (auto& e : chain) e = TEffect::Create();
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->mNext = chain[i + 1];
  // Without this, the line logged for the circular chain would still be counted at the end.
  log.Clear();
  CvProtoBuf::Effect whole;
  TEffectQ3d::CopyToQ3dEffect(*chain[0], whole);
  effects = 1;
  for (const CvProtoBuf::Effect* e = &whole; e->has_next(); e = &e->next()) ++effects;
  EXPECT_EQ(effects, TEffectQ3d::kChainLimit);
  EXPECT_EQ(log.Size(), 0u);
}

TEST_F(EffectQ3dTest, AThreeDimensionalEffectWithoutRenderStateWritesNoColour) {
  // The effects are drawn for real, because a message without an abstract part can be told from
  // one with it by what reaches the screen.
  TRenderer* r = Renderer();
  // The renderer draws in its 2D pass, through the default 2D effect and
  // then the effects chained to it: the 2D effect writes no colour here, so
  // whatever is painted is the chained effect's.
  const std::shared_ptr<T2dEffect> pass = r->GetDefault2dEffect();
  // Both effects light a white emissive material, opaque (lit alpha is the
  // diffuse alpha, and the blending stays the 2D pass's); only the second
  // has an abstract part, which turns colour writes on and culls as the
  // first (whose cull mode reads unset) does.
  CvProtoBuf::Effect without;
  // The colours are packed as alpha, red, green, blue: the emissive one is opaque white, the
  // diffuse one black with full alpha. The emissive term alone gives the quad its colour.
  without.mutable_effect3d()->mutable_material()->mutable_emissive()->set_argb(0xFFFFFFFFu);
  without.mutable_effect3d()->mutable_material()->mutable_diffuse()->set_argb(0xFF000000u);
  // Copied after the material is set, so the two messages differ in the abstract part and nothing
  // else.
  CvProtoBuf::Effect with = without;
  with.mutable_abstract()->set_colorwrite(true);
  with.mutable_abstract()->set_cull(CvProtoBuf::CULL_MODE_CW_FRONT);
  // Viewport pixels, clockwise on the screen: front-facing under either
  // effect.
  TVert quad[4] = {{TVec3(100, 100, 0.5f), TVec3(0, 0, -1), TVec2(0, 0)},
                   {TVec3(220, 100, 0.5f), TVec3(0, 0, -1), TVec2(1, 0)},
                   {TVec3(220, 380, 0.5f), TVec3(0, 0, -1), TVec2(1, 1)},
                   {TVec3(100, 380, 0.5f), TVec3(0, 0, -1), TVec2(0, 1)}};
  struct SColourWriteCase {
    const CvProtoBuf::Effect* message;
    bool paints;
  };
  for (const SColourWriteCase& c : {SColourWriteCase{&without, false}, SColourWriteCase{&with, true}}) {
    SCOPED_TRACE(c.paints ? "with abstract" : "without abstract");
    std::shared_ptr<TEffect> effect = TEffectQ3d::Create(str("hut"), *c.message);
    ASSERT_NE(effect, nullptr);
    // Checked before drawing, so a failure shows whether the setting was misread or the drawing
    // went wrong.
    EXPECT_EQ(effect->mColorWrite, c.paints);
    ASSERT_TRUE(r->BeginDraw());
    // The clear colour is red, so it can be told from the white that the quad would paint.
    ClearScreen(1, 0, 0, 1);
    ASSERT_TRUE(r->Begin2d());
    pass->SetTexture(nullptr);
    pass->mColorWrite = false;
    pass->mNext = effect;
    // The fields were changed directly, so the effect is marked as changed for the renderer to
    // take up the new state. The same is done after restoring it.
    pass->mDirty = true;
    r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(quad, 4));
    r->End2d();
    r->EndDraw(true);
    // Unlinks the test's effect and turns colour writes on again, so that the renderer's default
    // effect does not carry this case into later drawing.
    pass->mNext.reset();
    pass->mColorWrite = true;
    pass->mDirty = true;
    // Pixel packs its bytes the other way round from the argb fields above: opaque red reads
    // 0xFF0000FF, with red in the lowest byte. This point lies outside the quad and must keep the
    // clear colour in both cases.
    EXPECT_EQ(Pixel(10, 10), 0xFF0000FFu);
    if (c.paints)
      EXPECT_EQ(Pixel(160, 240), 0xFFFFFFFFu);
    else
      EXPECT_EQ(Pixel(160, 240), 0xFF0000FFu);
  }
}

}  // namespace
