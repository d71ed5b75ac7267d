// Animation import: whole-matrix channels split into translation, scale and
// rotation keys, one skeletal animation per library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/model/collada/dae_file.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/container_fixture.h"
#include "core/model/skeletal_animation.h"
#include "dae_fixture.h"

namespace {

using namespace CV52;
using daetest::DaeDocument;
using daetest::TParsedXml;

// One "animation" element: key times and key matrices (16 numbers each) in
// sources of their own, a sampler and a channel to `target`.
std::string DaeAnimation(const std::string& id, const std::string& target, const std::string& times, int timeCount,
                         const std::string& matrices, int matrixCount, const std::string& samplerId = "") {
  // A given samplerId changes only what the channel refers to; the sampler element itself is still
  // written as id + "-s". Passing "nothing" therefore gives a channel whose source resolves to no
  // element, while the rest of the animation stays intact.
  const std::string sampler = samplerId.empty() ? id + "-s" : samplerId;
  // The counts are written as passed and never compared with the text, so a caller can declare 3
  // times beside 1 matrix. The matrix array declares 16 numbers a key, and its accessor counts
  // whole keys with a stride of 16: two keys give an array count of 32 and an accessor count of 2.
  return "<animation id=\"" + id + "\"><source id=\"" + id + "-t\"><float_array id=\"" + id + "-ta\" count=\"" +
         std::to_string(timeCount) + "\">" + times + "</float_array><technique_common><accessor source=\"#" + id +
         "-ta\" count=\"" + std::to_string(timeCount) +
         "\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
         "<source id=\"" + id + "-m\"><float_array id=\"" + id + "-ma\" count=\"" + std::to_string(16 * matrixCount) +
         "\">" + matrices + "</float_array><technique_common><accessor source=\"#" + id + "-ma\" count=\"" +
         std::to_string(matrixCount) +
         "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>"
         "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
         "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-m\"/></sampler><channel source=\"#" + sampler +
         "\" target=\"" + target + "\"/></animation>";
}

// The trailing space lets keys be joined by plain string addition: key + key is 32 separate
// numbers. Without it the last number of one key and the first of the next would run together.
const char* const kDaeIdentityKey = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
// Translation (1, 2, 3), a quarter turn about z, scale (2, 3, 4).
const char* const kDaeComposedKey = "0 -3 0 1  2 0 0 2  0 0 4 3  0 0 0 1 ";
// The first axis flattened.
const char* const kDaeFlatKey = "0 0 0 5  0 1 0 0  0 0 1 0  0 0 0 1 ";

// Collects the parser's animations in list order. An entry that is not a skeletal animation
// becomes a null pointer instead of being dropped, so the size still counts every entry and a
// caller has to check an element before using it.
std::vector<std::shared_ptr<TSkeletalAnimation>> DaeAnimationsOf(const TDAEModelParser& parser) {
  std::vector<std::shared_ptr<TSkeletalAnimation>> out;
  // The parser is const here, so the cast is what lets its list be walked; the loop only reads.
  for (auto it = const_cast<TContainerFile::TAnimationList&>(parser.mAnimations).GetIter(); it.HasNext();)
    out.push_back(std::dynamic_pointer_cast<TSkeletalAnimation>(it.GetNext()));
  return out;
}

// Each row is a library of its own and states what should come out of it. Only whole-matrix
// targets, "matrix" or "transform", give a channel. Element, rotation and translation targets, a
// dangling sampler and an empty time list give none, and a library left without channels adds no
// animation at all.
TEST(DaeAnimations, ChannelsTable) {
  const std::string key = kDaeIdentityKey;
  // Duration and key count come from different data. With times "0 1 3" and a single matrix the
  // channel holds 1 key, the smaller of the two counts, yet the animation still lasts 3 seconds,
  // its last time. With two animations the durations 4 and 7 give 7 for the library.
  struct {
    const char* what;
    std::string animations;  // the body of one library
    int channels;            // 0: no animation
    float duration;
    size_t keys;             // of the first channel
    const char* bone;
  } const kCases[] = {
      {"a whole matrix", DaeAnimation("a", "node1/matrix", "0 0.5", 2, key + key, 2), 1, 0.5f, 2, "node1"},
      {"a transform", DaeAnimation("a", "hip/transform", "0 1 2", 3, key + key + key, 3), 1, 2.0f, 3, "hip"},
      {"one element of the matrix", DaeAnimation("a", "node1/matrix(0)(1)", "0 1", 2, key + key, 2), 0, 0, 0, ""},
      {"a rotation", DaeAnimation("a", "node1/rotateZ.ANGLE", "0 1", 2, key + key, 2), 0, 0, 0, ""},
      {"a translation", DaeAnimation("a", "node1/translate", "0 1", 2, key + key, 2), 0, 0, 0, ""},
      {"a missing sampler", DaeAnimation("a", "node1/matrix", "0 1", 2, key + key, 2, "nothing"), 0, 0, 0, ""},
      {"no key times", DaeAnimation("a", "node1/matrix", "", 0, key, 1), 0, 0, 0, ""},
      {"fewer values than times", DaeAnimation("a", "node1/matrix", "0 1 3", 3, key, 1), 1, 3.0f, 1, "node1"},
      {"two animations in one library",
       DaeAnimation("a", "n1/matrix", "0 4", 2, key + key, 2) + DaeAnimation("b", "n2/matrix", "0 7", 2, key + key, 2),
       2, 7.0f, 2, "n1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TParsedXml document(DaeDocument("<library_animations>" + c.animations + "</library_animations>"));
    const TDAEModelParser parser(str("models/anim"), document.Root(), str(), 1u << 20);
    // Holds for the rows without an animation too: a channel that cannot be used is passed over
    // and does not fail the import.
    EXPECT_TRUE(parser.mSuccess);
    const auto animations = DaeAnimationsOf(parser);
    if (c.channels == 0) {
      EXPECT_TRUE(animations.empty());
      continue;
    }
    // A fatal check, because the lines below index element 0. It also shows that two animation
    // elements in one library become one animation with two channels.
    ASSERT_EQ(animations.size(), 1u);
    ASSERT_NE(animations[0], nullptr);
    EXPECT_STREQ(animations[0]->GetName().get_utf8(), "animation");
    // Exact comparison works because 0.5, 2, 3 and 7 have exact float representations.
    EXPECT_EQ(animations[0]->GetDuration(), c.duration);
    const auto& channels = animations[0]->GetChannels();
    ASSERT_EQ(channels.size(), static_cast<size_t>(c.channels));
    EXPECT_STREQ(channels[0].mBoneId.get_utf8(), c.bone);
    EXPECT_EQ(channels[0].mRotations.size(), c.keys);
  }
}

// Guards against a small document that asks for a huge import. 400 channels of 2,000 keys of 16
// values would be 12,800,000 values from a text of some tens of thousands of bytes, so the
// importer has to stop on a budget tied to the text's size.
TEST(DaeAnimations, ChannelsSharingOneSamplerCostAtMostAFixedMultipleOfTheDocument) {
  // Accessors over empty arrays may count as far as the document's size;
  // 400 channels share their one sampler, each reading 2,000 keys.
  std::string channels;
  for (int k = 0; k < 400; ++k) channels += "<channel source=\"#s\" target=\"n" + std::to_string(k) + "/matrix\"/>";
  const std::string text = DaeDocument(
      "<library_animations><animation id=\"a\"><source id=\"t\"><float_array id=\"ta\" count=\"0\"/>"
      "<technique_common><accessor source=\"#ta\" count=\"2000\"><param name=\"TIME\" type=\"float\"/>"
      "</accessor></technique_common></source><source id=\"m\"><float_array id=\"ma\" count=\"0\"/>"
      "<technique_common><accessor source=\"#ma\" count=\"2000\"><param name=\"TRANSFORM\" type=\"float\"/>"
      "</accessor></technique_common></source><sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/>"
      "<input semantic=\"OUTPUT\" source=\"#m\"/></sampler>" +
      channels + "</animation></library_animations>");
  // An accessor over an empty array may count no further than the document's size. The text must
  // be longer than 2,000 bytes, or the accessors would be refused by themselves and the shared
  // budget would never be reached.
  ASSERT_GT(text.size(), 2000u);
  TParsedXml document(text);
  // The import runs inside the parser's constructor, so the capture has to exist before the parser
  // does.
  TDbgCapture log;
  // The last argument is the document's real size, not the roomy 1 MiB of the other tests, because
  // the budget is worked out from it.
  const TDAEModelParser parser(str("models/keys"), document.Root(), str(), text.size());
  EXPECT_FALSE(parser.mSuccess);
  EXPECT_GT(log.Count("models/keys"), 0u);
  const auto animations = DaeAnimationsOf(parser);
  // Running out of budget fails the import but keeps the animation with the channels read until
  // then.
  ASSERT_EQ(animations.size(), 1u);
  uint64_t keys = 0;
  for (const TAnimationChannel& channel : animations[0]->GetChannels()) {
    // A channel is either complete or absent; the budget never leaves one with part of its keys.
    EXPECT_EQ(channel.mRotations.size(), 2000u);
    keys += channel.mRotations.size();
  }
  // Some channels fit, far from all 400; never more keys (each matrix
  // sixteen values) than the budget of the document's bytes holds.
  EXPECT_GT(animations[0]->GetChannels().size(), 0u);
  EXPECT_LT(animations[0]->GetChannels().size(), 400u);
  // Counts the sixteen matrix values of each key kept, over all channels together, so the bound is
  // on the sum and not on a single channel.
  EXPECT_LE(keys * 16, TDAEModelParser::StateMaps::kValuesPerByte * text.size());
}

// Two keys cover the regular split and the degenerate one: a matrix with translation, rotation and
// three different scales, then one whose first column is zero and so has no direction to recover.
TEST(DaeAnimations, KeysSplitIntoTranslationScaleAndRotation) {
  const std::string keys = std::string(kDaeComposedKey) + kDaeFlatKey;
  // A unit of 0.5 metres makes the scaling visible: it must halve the translations and leave
  // scales and rotations alone.
  TParsedXml document(DaeDocument(
      "<library_animations>" + DaeAnimation("a", "n/matrix", "0 1", 2, keys, 2) + "</library_animations>",
      "<unit meter=\"0.5\"/>"));
  const TDAEModelParser parser(str("models/anim"), document.Root(), str(), 1u << 20);
  const auto animations = DaeAnimationsOf(parser);
  ASSERT_EQ(animations.size(), 1u);
  const TAnimationChannel& channel = animations[0]->GetChannels().at(0);
  ASSERT_EQ(channel.mTranslations.size(), 2u);
  // Translations in metres; scale and rotation as written.
  EXPECT_FLOAT_EQ(channel.mTranslations[0].x, 0.5f);
  EXPECT_FLOAT_EQ(channel.mTranslations[0].y, 1.0f);
  EXPECT_FLOAT_EQ(channel.mTranslations[0].z, 1.5f);
  // Scales are the lengths of the matrix's columns: (0, 2, 0), (-3, 0, 0) and (0, 0, 4) give 2, 3,
  // 4. Taking rows by mistake would give 3, 2, 4, which is why the three factors differ.
  EXPECT_FLOAT_EQ(channel.mScales[0].x, 2.0f);
  EXPECT_FLOAT_EQ(channel.mScales[0].y, 3.0f);
  EXPECT_FLOAT_EQ(channel.mScales[0].z, 4.0f);
  // The rotation alone: a quarter turn about z, back as the same matrix.
  TMat4 turn;
  channel.mRotations[0].ToMatrix(turn);
  // The upper 3x3 of the composed key with each column divided by its scale: -3 / 3 = -1 and 2 / 2
  // = 1.
  const float expected[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  TMat4 written;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) written.m[r][c] = expected[r][c];
  TQuat fromWritten;
  // Building the expected quaternion with the same conversion settles its sign. A quaternion and
  // its negative are the same rotation, so a component by component comparison needs both sides to
  // choose alike.
  fromWritten.FromMatrix(written);
  EXPECT_NEAR(channel.mRotations[0].x, fromWritten.x, 1e-6f);
  EXPECT_NEAR(channel.mRotations[0].y, fromWritten.y, 1e-6f);
  EXPECT_NEAR(channel.mRotations[0].z, fromWritten.z, 1e-6f);
  EXPECT_NEAR(channel.mRotations[0].w, fromWritten.w, 1e-6f);
  // A quarter turn has a half angle of 45 degrees, whose sine is the square root of 0.5. The
  // absolute value accepts either sign, so only the size of the turn is pinned here.
  EXPECT_NEAR(std::fabs(channel.mRotations[0].z), std::sqrt(0.5f), 1e-6f);
  // A flattened axis: scale 0 there, the identity rotation, nothing NaN.
  EXPECT_EQ(channel.mScales[1].x, 0.0f);
  EXPECT_EQ(channel.mScales[1].y, 1.0f);
  // Dividing the zero column by its length would be 0 / 0, so such a key falls back to no
  // rotation. The translation beside it is still taken: 5 * 0.5 = 2.5.
  EXPECT_EQ(channel.mRotations[1], TQuat::IDENTITY);
  EXPECT_FLOAT_EQ(channel.mTranslations[1].x, 2.5f);
}

class DaeAnimationsFileTest : public modeltest::ContainerTest {};

// Both libraries produce an animation of the same name, "animation". The durations 2 and 5 tell
// them apart and show which one each lookup returns.
TEST_F(DaeAnimationsFileTest, EachLibraryIsOneAnimationAndTheLaterRegistrationWins) {
  const std::string key = kDaeIdentityKey;
  PutModel("models/anim.dae",
           DaeDocument("<library_animations>" + DaeAnimation("a", "n1/matrix", "0 2", 2, key + key, 2) +
                       "</library_animations><library_animations>" +
                       DaeAnimation("b", "n2/matrix", "0 5", 2, key + key, 2) + "</library_animations>"));
  const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str("models/anim.dae"), true);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  ASSERT_EQ(container->GetAnimations().Size(), 2);
  // Elements are registered under the file's path without its extension, followed by the element's
  // name in angle brackets. The second library takes over that name, hence a duration of 5.
  const auto registered = std::dynamic_pointer_cast<TSkeletalAnimation>(mManager.GetAsset(str("models/anim<animation>")));
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->GetDuration(), 5.0f);
  // The container keeps both animations, and its own lookup by name returns the first, so it
  // answers 2 where the asset manager answers 5.
  EXPECT_EQ(std::dynamic_pointer_cast<TSkeletalAnimation>(container->GetAnimation(str("animation")))->GetDuration(),
            2.0f);
}

}  // namespace
