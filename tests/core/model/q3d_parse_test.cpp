// The model file's parse entry: hand-built wire bytes as a table of cases,
// the nesting limit's exact boundary, very deep input, the runtime's log
// line, and every message of the format through a write, parse and write.
#include "core/model/q3d_parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/model/q3d_fixture.h"
#include "core/model/q3d_wire.h"

namespace {

using namespace CV52;
using jxtest::TQ3dWire;

// Hands the bytes to the parse entry under one fixed name, models/test.q3d, which the log tests
// below search for. The length comes from size(), so zero bytes inside the input count like
// others. Whatever `file` already holds goes in with it, which lets a case check what becomes of
// old content.
bool ParseQ3dBytes(const std::string& bytes, CvProtoBuf::Q3dFile& file) {
  return jxQ3dParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), str("models/test.q3d"), file);
}

// The number of floats decides which components exist on the wire: {1, 2} writes fields 1 and 2
// and leaves z out.
TQ3dWire WireVertex(std::vector<float> position) { return TQ3dWire().Message(1, TQ3dWire::Vec(std::move(position))); }

// A file holding one mesh named "m" with the given fields after its name.
std::string WireMeshFile(const TQ3dWire& meshFields) {
  TQ3dWire mesh;
  // Raw appends the fields without a tag or length of their own, so they sit beside the name
  // inside the mesh instead of in a nested message.
  mesh.Bytes(1, "m").Raw(meshFields.Str());
  return TQ3dWire().Message(3, mesh).Str();
}

// A file holding one model whose skeleton has one bone with the given
// fields after its name and id.
std::string WireBoneFile(const TQ3dWire& boneFields) {
  // The path down is file field 5 (model), field 3 (skeleton), field 2 (bone). Name and id are
  // written first so that a case fails only through the fields it adds.
  TQ3dWire bone;
  bone.Bytes(1, "hip").Bytes(2, "hip-id").Raw(boneFields.Str());
  TQ3dWire skeleton;
  skeleton.Bytes(1, "rig").Message(2, bone);
  return TQ3dWire().Message(5, TQ3dWire().Message(3, skeleton)).Str();
}

// A file holding one camera "c" with the given view matrix fields.
std::string WireCameraFile(const TQ3dWire& matrixFields) {
  return TQ3dWire().Message(2, TQ3dWire().Bytes(1, "c").Message(2, matrixFields)).Str();
}

// `check` may be null for rows where acceptance or refusal is the whole result. It runs only after
// a successful parse.
struct SQ3dWireCase {
  const char* name;
  std::string bytes;
  bool loads;
  std::function<void(const CvProtoBuf::Q3dFile&)> check;
};

TEST(Q3dParse, HandBuiltWireInputs) {
  // The builder's methods change the object they are called on, so the cases below extend a copy,
  // TQ3dWire(vertex), and leave this one as it is.
  const TQ3dWire vertex = WireVertex({1, 2, 3});
  const std::string wholeMesh = WireMeshFile(TQ3dWire().Message(2, vertex));
  TQ3dWire fullRows;
  // Fields 2 to 4 are the rows after row0. Zero components are still written, so these rows are
  // complete and only row0, field 1, is left for the two merge cases to supply.
  for (uint32_t row = 2; row <= 4; ++row) fullRows.Message(row, TQ3dWire::Vec({0, 0, 0, 0}));
  // A mesh message whose name claims more bytes than the mesh holds, though
  // the file has them.
  TQ3dWire overrunMesh;
  // The mesh length of 3 covers the name's tag, its length byte and one "m". The name claims 5
  // bytes, and the six further "m" in the file could supply them, so only a check against the
  // enclosing message refuses this.
  overrunMesh.Tag(3, TQ3dWire::kLength)
      .Raw(TQ3dWire::VarintBytes(3))
      .Tag(1, TQ3dWire::kLength)
      .Raw(TQ3dWire::VarintBytes(5))
      .Raw("m")
      .Raw("mmmmmm");
  // Eleven bytes of varint in an undeclared field.
  TQ3dWire longVarint;
  // A 64-bit value at 7 bits a byte needs at most ten bytes. Here the tenth still has its
  // continuation bit set, which is an error even though the field is only being skipped. The table
  // also has the ten-byte form, which passes.
  longVarint.Tag(9, TQ3dWire::kVarint).Raw(std::string(10, '\x80')).Raw(std::string(1, '\x01'));

  // In the hand-written tails, \x1A is the tag of field 3 with a length (3 << 3 | 2 = 26). A
  // following \x80 is a length whose continuation bit promises a byte that is not there, and \x05
  // claims five bytes where one remains.
  const std::vector<SQ3dWireCase> cases = {
      {"zero bytes: an empty file", "", true,
       [](const CvProtoBuf::Q3dFile& f) { EXPECT_EQ(f.ByteSizeLong(), 0u); }},
      {"a whole mesh", wholeMesh, true,
       [](const CvProtoBuf::Q3dFile& f) {
         // ASSERT leaves only this lambda, but that is enough to keep the next line from indexing
         // an empty list.
         ASSERT_EQ(f.meshes_size(), 1);
         EXPECT_EQ(f.meshes(0).vertices(0).position().z(), 3.0f);
       }},
      {"a vertex position without z", WireMeshFile(TQ3dWire().Message(2, WireVertex({1, 2}))), false, nullptr},
      {"a bone translation without z", WireBoneFile(TQ3dWire().Message(5, TQ3dWire::Vec({1, 2}))), false, nullptr},
      {"a whole bone", WireBoneFile(TQ3dWire().Message(5, TQ3dWire::Vec({1, 2, 3}))), true, nullptr},
      {"a quaternion without its quat", WireBoneFile(TQ3dWire().Message(6, TQ3dWire())), false, nullptr},
      {"the unused bone field 4 is skipped", WireBoneFile(TQ3dWire().Varint(4, 7).Bytes(4, "x")), true,
       [](const CvProtoBuf::Q3dFile& f) { EXPECT_EQ(f.models(0).skeleton().bones(0).boneid(), "hip-id"); }},
      {"a mesh type of 7 reads 1", WireMeshFile(TQ3dWire().Varint(5, 7)), true,
       [](const CvProtoBuf::Q3dFile& f) {
         // A number the enum does not declare is not stored in the field, so the field stays
         // absent and its getter returns the default, 1.
         EXPECT_FALSE(f.meshes(0).has_meshtype());
         EXPECT_EQ(f.meshes(0).meshtype(), 1);
       }},
      {"Vec2.x as a varint is skipped, then x is missing",
       WireMeshFile(TQ3dWire().Message(2, TQ3dWire(vertex).Message(3, TQ3dWire().Varint(1, 5).Float(2, 1)))),
       false, nullptr},
      {"Vec2.x as a varint is skipped beside a float x",
       WireMeshFile(TQ3dWire().Message(2, TQ3dWire(vertex).Message(3, TQ3dWire().Float(1, 0.5f).Varint(1, 5).Float(2, 1)))),
       true,
       [](const CvProtoBuf::Q3dFile& f) { EXPECT_EQ(f.meshes(0).vertices(0).uv().x(), 0.5f); }},
      {"two row0 merge", WireCameraFile(TQ3dWire()
                                            .Message(1, TQ3dWire::Vec({1, 2, 3, 4}))
                                            .Raw(fullRows.Str())
                                            .Message(1, TQ3dWire().Float(2, 20).Float(1, 1).Float(3, 3).Float(4, 4))),
       true,
       [](const CvProtoBuf::Q3dFile& f) {
         // The second row0 has its fields out of order, y before x, which the format allows. Its y
         // of 20 replaces the 2, while the other components are equal in both occurrences.
         const CvProtoBuf::Vec4& row0 = f.cameras(0).viewmatrix().row0();
         EXPECT_EQ(row0.x(), 1.0f);
         EXPECT_EQ(row0.y(), 20.0f);
         EXPECT_EQ(row0.z(), 3.0f);
       }},
      {"the second row0 sets only y", WireCameraFile(TQ3dWire()
                                                         .Message(1, TQ3dWire::Vec({1, 2, 3, 4}))
                                                         .Raw(fullRows.Str())
                                                         .Message(1, TQ3dWire().Float(2, 20))),
       true,
       [](const CvProtoBuf::Q3dFile& f) {
         // x and w can only come from the first row0 here. Required components are checked on the
         // merged message, so the second occurrence may lack them.
         const CvProtoBuf::Vec4& row0 = f.cameras(0).viewmatrix().row0();
         EXPECT_EQ(row0.x(), 1.0f);
         EXPECT_EQ(row0.y(), 20.0f);
         EXPECT_EQ(row0.w(), 4.0f);
       }},
      {"an incomplete tag at the end", wholeMesh + "\x80", false, nullptr},
      {"a truncated length at the end", wholeMesh + "\x1A\x80", false, nullptr},
      {"a length past the end", wholeMesh + "\x1A\x05m", false, nullptr},
      {"a length past the enclosing message", overrunMesh.Str(), false, nullptr},
      {"an 11-byte varint", longVarint.Str(), false, nullptr},
      {"a 10-byte varint in an undeclared field is skipped",
       TQ3dWire().Tag(9, TQ3dWire::kVarint).Raw(std::string(9, '\x80')).Raw(std::string(1, '\x01')).Str(), true,
       nullptr},
      {"an end-group tag at the top level", wholeMesh + TQ3dWire().Tag(1, TQ3dWire::kEndGroup).Str(), false, nullptr},
      {"a colour without argb reads 0",
       WireMeshFile(TQ3dWire().Message(2, TQ3dWire(vertex).Message(4, TQ3dWire()))), true,
       [](const CvProtoBuf::Q3dFile& f) {
         // Presence belongs to the colour message itself: an empty one still counts as set, and
         // only the argb inside it is absent.
         EXPECT_TRUE(f.meshes(0).vertices(0).has_color());
         EXPECT_EQ(f.meshes(0).vertices(0).color().argb(), 0u);
       }},
      {"a skin without its mesh", TQ3dWire().Message(4, TQ3dWire().Bytes(1, "s")).Str(), false, nullptr},
      {"a skin with its mesh",
       TQ3dWire().Message(4, TQ3dWire().Bytes(1, "s").Message(3, TQ3dWire().Bytes(1, "m"))).Str(), true, nullptr},
      {"packed indices", WireMeshFile(TQ3dWire().PackedVarints(4, {3, 1, 2})), true,
       [](const CvProtoBuf::Q3dFile& f) {
         // Comparing whole vectors checks the length and the order at once.
         EXPECT_EQ(std::vector<uint32_t>(f.meshes(0).indices().begin(), f.meshes(0).indices().end()),
                   (std::vector<uint32_t>{3, 1, 2}));
       }},
      {"unpacked indices give the same list", WireMeshFile(TQ3dWire().Varint(4, 3).Varint(4, 1).Varint(4, 2)), true,
       [](const CvProtoBuf::Q3dFile& f) {
         // Each index has its own tag here instead of sharing one length-delimited field; a reader
         // must accept both forms.
         EXPECT_EQ(std::vector<uint32_t>(f.meshes(0).indices().begin(), f.meshes(0).indices().end()),
                   (std::vector<uint32_t>{3, 1, 2}));
       }},
      {"several packed occurrences append",
       WireMeshFile(TQ3dWire().PackedVarints(4, {3}).Varint(5, 2).PackedVarints(4, {1, 2})), true,
       [](const CvProtoBuf::Q3dFile& f) {
         // A mesh type stands between the two packed runs, so the list has to continue after
         // another field instead of starting again.
         EXPECT_EQ(std::vector<uint32_t>(f.meshes(0).indices().begin(), f.meshes(0).indices().end()),
                   (std::vector<uint32_t>{3, 1, 2}));
         EXPECT_EQ(f.meshes(0).meshtype(), 2);
       }},
      {"index 65,536 stays 65,536", WireMeshFile(TQ3dWire().PackedVarints(4, {65536})), true,
       [](const CvProtoBuf::Q3dFile& f) { EXPECT_EQ(f.meshes(0).indices(0), 65536u); }},
      {"packed weights and bone indices",
       TQ3dWire()
           .Message(4, TQ3dWire()
                           .Bytes(1, "s")
                           .Message(3, TQ3dWire().Bytes(1, "m"))
                           .Message(2, TQ3dWire().PackedVarints(1, {2, 0}).Bytes(2, std::string("\0\0\x80\x3f\0\0\0\0", 8))))
           .Str(),
       true,
       [](const CvProtoBuf::Q3dFile& f) {
         // The weights are raw little-endian floats: 00 00 80 3f is 1.0 and four zero bytes are
         // 0.0. The string is built with an explicit length of 8 because a plain literal would end
         // at its first zero byte.
         const CvProtoBuf::Skin_VertexSkinData& d = f.skins(0).vertices(0);
         ASSERT_EQ(d.boneindices_size(), 2);
         EXPECT_EQ(d.boneindices(0), 2u);
         ASSERT_EQ(d.weights_size(), 2);
         EXPECT_EQ(d.weights(0), 1.0f);
         EXPECT_EQ(d.weights(1), 0.0f);
       }},
  };
  for (const SQ3dWireCase& c : cases) {
    SCOPED_TRACE(c.name);
    CvProtoBuf::Q3dFile file;
    // Old content must be gone whatever the outcome: the zero-byte case loads and expects size 0,
    // and a refused file is checked for the same below.
    file.add_cameras()->set_cameraname("left over");
    const bool loaded = ParseQ3dBytes(c.bytes, file);
    EXPECT_EQ(loaded, c.loads);
    if (!loaded) {
      EXPECT_EQ(file.ByteSizeLong(), 0u) << "a refused file leaves nothing behind";
    } else {
      EXPECT_TRUE(file.IsInitialized());
      // Calling an empty std::function throws, so rows with a null check have to be passed over.
      if (c.check) c.check(file);
    }
  }
}

TEST(Q3dParse, FailureWritesOneLineNamingTheFileAndTheRuntimesLine) {
  // The capture has to exist before the parse, since it is what collects the lines written during
  // it.
  TDbgCapture log;
  CvProtoBuf::Q3dFile file;
  // A camera without its name: the required-field check fails.
  const std::string bytes = TQ3dWire().Message(2, TQ3dWire()).Str();
  EXPECT_FALSE(ParseQ3dBytes(bytes, file));
  // The runtime adds a line of its own to this failure, so the count is taken for the file name
  // and not for the whole log.
  EXPECT_EQ(log.Count("models/test.q3d"), 1u);
  EXPECT_TRUE(log.Contains("missing required fields")) << "the runtime's own line reaches the engine's log";
  EXPECT_TRUE(log.Contains("CvProtoBuf.Q3dFile"));

  log.Clear();
  EXPECT_FALSE(ParseQ3dBytes("\x1A\x05m", file));
  // A truncated input brings no line from the runtime, so here the total can be checked: one line,
  // and it names the file.
  EXPECT_EQ(log.Size(), 1u);
  EXPECT_EQ(log.Count("models/test.q3d"), 1u);
}

TEST(Q3dParse, InputLargerThanTheStreamCanCountIsRefusedUnread) {
  TDbgCapture log;
  CvProtoBuf::Q3dFile file;
  file.add_cameras()->set_cameraname("left over");
  // The pointer is never read: the size alone refuses it.
  const uint8_t* never = reinterpret_cast<const uint8_t*>(16);
  // 1 << 31 is 2,147,483,648, one more than a signed 32-bit int can hold.
  EXPECT_FALSE(jxQ3dParse(never, size_t{1} << 31, str("huge.q3d"), file));
  // This early refusal also empties the message, as a failed parse does.
  EXPECT_EQ(file.cameras_size(), 0);
  EXPECT_EQ(log.Size(), 1u);
  EXPECT_TRUE(log.Contains("huge.q3d"));
}

TEST(Q3dParse, ParentIndexMinusOneTakesTenBytes) {
  CvProtoBuf::Skeleton_Bone bone;
  bone.set_parentindex(-1);
  // The bone lacks its required names: only its field is wanted here.
  const std::string bytes = bone.SerializePartialAsString();
  EXPECT_EQ(bytes.size(), 11u) << "one tag byte and ten of value";
  // The tag of field 3 as a varint is 24, one byte. The sign-extended value has all 64 bits set:
  // nine bytes carry 63 of them and the tenth carries the last.
  EXPECT_EQ(bytes, TQ3dWire().Varint(3, static_cast<uint64_t>(int64_t{-1})).Str());
  CvProtoBuf::Q3dFile file;
  ASSERT_TRUE(ParseQ3dBytes(WireBoneFile(TQ3dWire().Raw(bytes)), file));
  EXPECT_EQ(file.models(0).skeleton().bones(0).parentindex(), -1);
}

// A file whose model part's effect has `effects` linked effects in all
// (the first and its nexts): the file message, then the model, its part
// and the effects nest 2 + effects messages deep below the file.
std::string WireEffectChainFile(size_t effects) {
  // The first effect is the field 3 message itself, so only effects - 1 more are nested through
  // field 7. `effects` must be at least 1, because the subtraction is unsigned and 0 would wrap
  // round.
  TQ3dWire part;
  part.Bytes(1, "m").Message(3, TQ3dWire::Nested(7, effects - 1));
  return TQ3dWire().Message(5, TQ3dWire().Message(2, part)).Str();
}

TEST(Q3dParse, NestingStopsAtTheLimitBelowTheFileMessage) {
  CvProtoBuf::Q3dFile file;
  // The model and its part use two of the levels, so a limit of 64 leaves room for 62 linked
  // effects.
  const size_t atLimit = kQ3dNestingLimit - 2;
  ASSERT_TRUE(ParseQ3dBytes(WireEffectChainFile(atLimit), file)) << "64 messages below the file";
  const CvProtoBuf::Effect* effect = &file.models(0).meshes(0).effect();
  size_t depth = 1;
  // The loop must ask has_next: next() on an absent field returns a default effect, whose next is
  // again a default effect, and the walk would never end. Counting starts at 1 for the first
  // effect.
  while (effect->has_next()) {
    effect = &effect->next();
    ++depth;
  }
  EXPECT_EQ(depth, atLimit);
  EXPECT_FALSE(ParseQ3dBytes(WireEffectChainFile(atLimit + 1), file)) << "65 messages below the file";
  // Far deeper input fails at the same point, without recursing through it.
  EXPECT_FALSE(ParseQ3dBytes(WireEffectChainFile(100000), file));
}

TEST(Q3dParse, EveryFieldSurvivesWriteParseWrite) {
  const CvProtoBuf::Q3dFile full = jxtest::Q3dFullFile();
  ASSERT_TRUE(full.IsInitialized());
  const std::string bytes = full.SerializeAsString();
  ASSERT_EQ(bytes.size(), full.ByteSizeLong());
  CvProtoBuf::Q3dFile parsed;
  ASSERT_TRUE(ParseQ3dBytes(bytes, parsed));
  // Comparing bytes covers all the fields the fixture sets, without naming them: one that was lost
  // or changed in parsing would change the second write.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  // The next three look at values that are easily damaged: an index above the 16-bit range, a
  // field inside a linked effect, and a negative number.
  EXPECT_EQ(parsed.meshes(0).indices(3), 65536u);
  EXPECT_EQ(parsed.models(0).meshes(0).effect().next().inking().inkwidth(), 2.5f);
  EXPECT_EQ(parsed.models(0).skeleton().bones(0).parentindex(), -1);

  // The two messages no field of the file holds.
  CvProtoBuf::Mat3 mat3;
  jxtest::Q3dSetVec(*mat3.mutable_row0(), 1);
  jxtest::Q3dSetVec(*mat3.mutable_row1(), 2);
  jxtest::Q3dSetVec(*mat3.mutable_row2(), 3);
  CvProtoBuf::Mat3 mat3Back;
  // The parse entry takes only a Q3dFile, so these two messages go through their own
  // ParseFromString.
  ASSERT_TRUE(mat3Back.ParseFromString(mat3.SerializeAsString()));
  EXPECT_EQ(mat3Back.SerializeAsString(), mat3.SerializeAsString());
  EXPECT_EQ(mat3Back.row2().z(), 3.5f);
  CvProtoBuf::Mesh_VertexData vertexData;
  // With nothing set the message writes no bytes, and no bytes must parse back as a complete
  // message.
  EXPECT_EQ(vertexData.SerializeAsString(), "");
  EXPECT_TRUE(vertexData.ParseFromString(""));
}

}  // namespace
