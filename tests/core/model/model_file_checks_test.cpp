// What both model readers check of a file before and after reading it: its
// size against one cap (a setting), before anything is allocated for it, and
// the numbers that are NaN or infinite, counted in one line per file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "base/debug.h"
#include "core/config.h"
#include "core/model/container_file.h"
#include "core/model/collada/dae_fixture.h"
#include "core/model/container_fixture.h"
#include "core/model/q3d_fixture.h"
#include "core/model/q3d_parse.h"
#include "support/peak_memory.h"

namespace {

using namespace CV52;
using modeltest::ContainerTest;

// Each test here writes a model file through PutModel, loads it at once as a container and judges
// the result by two things: the load state and the log lines captured meanwhile. The capture
// object is made after the file is in place and just before the load, so what it holds comes from
// the load and not from the setup. The binary ".q3d" files and the ".dae" documents go through the
// same helper and are held to the same wording, which keeps the two readers in step.
class ModelFileChecksTest : public ContainerTest {
 protected:
  // Loads `name` now; answers its state.
  int32_t ModelChecksLoad(const std::string& name) {
    // The null check is an EXPECT because gtest's ASSERT macros can only leave a function that
    // returns void. A null container therefore records a failure and yields -1 instead of being
    // dereferenced.
    const std::shared_ptr<TContainerFile> container = TContainerFile::Get(str(name.c_str()), true);
    EXPECT_NE(container, nullptr) << name;
    return container ? container->GetLoadState() : -1;
  }
};

// `text` with the first `from` after `after` replaced by `to`.
std::string ModelChecksEdit(std::string text, const std::string& after, const std::string& from,
                            const std::string& to) {
  // The search for `from` begins at the first character of `after`, so short texts such as "-0" or
  // "0.4" are skipped wherever they occur earlier in the document. `from` must not occur inside
  // `after` itself, or the anchor would be edited.
  const size_t anchor = text.find(after);
  EXPECT_NE(anchor, std::string::npos) << after;
  const size_t at = text.find(from, anchor == std::string::npos ? 0 : anchor);
  EXPECT_NE(at, std::string::npos) << from;
  // If either text is missing, the failure is already recorded and the document goes back
  // unchanged, as replacing at npos would throw.
  if (anchor != std::string::npos && at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(ModelFileChecksTest, TwoGigabyteSparseFilesAreRefusedBeforeAnythingIsRead) {
  // Sparse files: the size says about 2 GB, no disk is spent on them. The
  // ".q3d" is just under what its parse can count, so only the cap stops it.
  struct {
    const char* name;
    // The sizes are built as off_t because shifting a plain int 1 by 31 does not fit in an int.
    off_t size;
  } const kCases[] = {
      {"models/huge.q3d", off_t{0x7fffffff}},
      {"models/huge.dae", off_t{1} << 31},
      {"models/just-under.dae", off_t{0x7fffffff}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PutModel(c.name, "");
    // The file has to exist before truncate can extend it, hence the empty PutModel first. The
    // path gains "assets/" here, while the load uses the name without it.
    ASSERT_EQ(truncate((std::string("assets/") + c.name).c_str(), c.size), 0);
    TDbgCapture log;
    int32_t state = -1;
    // The limit is 16 MiB in kilobytes, far below the 2 GB the file claims, so a buffer sized from
    // the file and filled would show. The state leaves through the captured variable because the
    // call itself returns the growth.
    EXPECT_LT(jxTestPeakGrowthKb([&] { state = ModelChecksLoad(c.name); }), 16 * 1024);
    EXPECT_EQ(state, TAsset::kLoadFailed);
    // Exactly one line means that the refusal is not followed by a second complaint, for instance
    // from a parser handed no data.
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Count(c.name), 1u);
    // 268435456 is 256 MiB, the cap in force here, where the test sets none of its own.
    EXPECT_EQ(log.Count(std::to_string(c.size) + " bytes, more than the 268435456 that \"modelmaxbytes\" allows"),
              1u);
  }
}

TEST_F(ModelFileChecksTest, TheCapIsOneSettingForBothReaders) {
  const std::string q3d = jxtest::Q3dFullFile().SerializeAsString();
  const std::string dae = daetest::DaeSmallRig(1);
  // The caps are derived from the real sizes, so the cases stay exactly at the limit and one byte
  // over it when the fixtures change.
  const int64_t q3dSize = static_cast<int64_t>(q3d.size());
  const int64_t daeSize = static_cast<int64_t>(dae.size());
  struct {
    const char* what;
    const char* extension;
    std::string setting;  // empty: the default
    // The cap is inclusive: a file of exactly that size loads. Unusable settings also expect a
    // load, since they are reported and not applied; a 0 or -5 taken literally would refuse both
    // files.
    bool loads;
    const char* line;  // a fragment of the one line, or null for none
  } const kCases[] = {
      {"a model file at the cap", "q3d", std::to_string(q3dSize), true, nullptr},
      {"a model file a byte over", "q3d", std::to_string(q3dSize - 1), false, "that \"modelmaxbytes\" allows"},
      {"a document at the cap", "dae", std::to_string(daeSize), true, nullptr},
      {"a document a byte over", "dae", std::to_string(daeSize - 1), false, "that \"modelmaxbytes\" allows"},
      {"a document under the default", "dae", "", true, nullptr},
      {"a cap of 0", "dae", "0", true, "\"modelmaxbytes\" = \"0\" is not a byte count from 1 to 2147483647"},
      {"a cap past what a parse counts", "q3d", "2147483648", true, "= \"2147483648\" is not a byte count"},
      {"a negative cap", "q3d", "-5", true, "= \"-5\" is not a byte count"},
      {"a cap that is no number", "dae", "64k", true, "= \"64k\" is not a byte count"},
  };
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // An empty value reads as no setting.
    TConfig::Set(str(kModelMaxBytesKey), str(c.setting.c_str()));
    // Every round gets a name of its own, so no load can be answered by a container from an
    // earlier round with another cap.
    const std::string name = "models/capped" + std::to_string(++round) + "." + c.extension;
    PutModel(name, std::string(c.extension) == "q3d" ? q3d : dae);
    TDbgCapture log;
    EXPECT_EQ(ModelChecksLoad(name), c.loads ? TAsset::kLoaded : TAsset::kLoadFailed);
    // The setting is mentioned once, either for a refused file or for an unusable value, and not
    // at all when a valid or default cap lets the file through.
    EXPECT_EQ(log.Count("modelmaxbytes"), c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(log.Count(c.line), 1u);
    }
    if (!c.loads) {
      // Refused rows set the cap to the size minus one, so adding one gives back the size the line
      // must report. A new refused row has to keep to that, with a setting that stoll can read.
      EXPECT_EQ(log.Count(name + " has " + std::to_string(std::stoll(c.setting) + 1) + " bytes"), 1u);
    }
  }
}

TEST_F(ModelFileChecksTest, NonFiniteNumbersOfAModelFileAreCountedInOneLine) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  using TPoison = std::function<void(CvProtoBuf::Q3dFile&)>;
  struct {
    const char* what;
    // The lambdas hold kNan and kInf by reference, which works because the table does not outlive
    // the test.
    TPoison poison;
    // Must equal the number of values the row's lambda sets.
    int count;
  } const kCases[] = {
      {"none", [](CvProtoBuf::Q3dFile&) {}, 0},
      {"an animation's duration, rotation, translation and scale",
       [&](CvProtoBuf::Q3dFile& f) {
         // Indexed mutable accessors do not add elements, so the full fixture must already hold
         // every animation, channel and key addressed here.
         CvProtoBuf::SkeletalAnimation& a = *f.mutable_animations(0);
         a.set_duration(kNan);
         a.mutable_channels(0)->mutable_rotations(1)->mutable_quat()->set_w(kInf);
         a.mutable_channels(0)->mutable_translations(0)->set_y(-kInf);
         a.mutable_channels(0)->mutable_scales(1)->set_z(kNan);
       },
       4},
      {"a camera's view matrix",
       [&](CvProtoBuf::Q3dFile& f) {
         f.mutable_cameras(0)->mutable_viewmatrix()->mutable_row0()->set_x(kNan);
         f.mutable_cameras(0)->mutable_viewmatrix()->mutable_row3()->set_w(kInf);
       },
       2},
      {"a mesh's position, normal and texture coordinate",
       [&](CvProtoBuf::Q3dFile& f) {
         f.mutable_meshes(0)->mutable_vertices(0)->mutable_position()->set_z(kNan);
         f.mutable_meshes(0)->mutable_vertices(1)->mutable_normal()->set_x(-kInf);
         f.mutable_meshes(0)->mutable_vertices(2)->mutable_uv()->set_y(kInf);
       },
       3},
      {"a skin's weight, its mesh and an inverse bind matrix",
       [&](CvProtoBuf::Q3dFile& f) {
         f.mutable_skins(0)->mutable_vertices(2)->set_weights(1, kNan);
         f.mutable_skins(0)->mutable_mesh()->mutable_vertices(0)->mutable_position()->set_x(kInf);
         f.mutable_skins(0)->mutable_invbindmatrices(1)->mutable_row2()->set_y(kNan);
       },
       3},
      {"every material and ink width of an effect chain",
       [&](CvProtoBuf::Q3dFile& f) {
         // Six only comes out if the 3D, toon and inking parts can be set side by side in one
         // effect, and if the count follows both the inking's base and the next effect of the
         // chain.
         CvProtoBuf::Effect& e = *f.mutable_models(0)->mutable_meshes(0)->mutable_effect();
         e.mutable_effect3d()->mutable_material()->set_shininess(kNan);
         e.mutable_toon()->mutable_material()->set_shininess(kInf);
         e.mutable_inking()->set_inkwidth(-kInf);
         e.mutable_inking()->mutable_base()->mutable_material()->set_shininess(kNan);
         e.mutable_next()->mutable_effect3d()->mutable_material()->set_shininess(kInf);
         e.mutable_next()->mutable_inking()->set_inkwidth(kNan);
       },
       6},
      {"a bone's translation and rotation and a model's matrix",
       [&](CvProtoBuf::Q3dFile& f) {
         CvProtoBuf::Model& m = *f.mutable_models(0);
         m.mutable_skeleton()->mutable_bones(1)->mutable_translation()->set_x(kNan);
         m.mutable_skeleton()->mutable_bones(0)->mutable_rotation()->mutable_quat()->set_w(kInf);
         m.mutable_matrix()->mutable_row1()->set_z(-kInf);
       },
       3},
  };
  int round = 0;
  // Collects the damage of every row in one file. The rows touch different fields, so the expected
  // total is the plain sum, 0 + 4 + 2 + 3 + 3 + 6 + 3 = 21; a new row that reuses a field would
  // break it.
  CvProtoBuf::Q3dFile all = jxtest::Q3dFullFile();
  int total = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    CvProtoBuf::Q3dFile file = jxtest::Q3dFullFile();
    c.poison(file);
    c.poison(all);
    total += c.count;
    EXPECT_EQ(jxQ3dCountNonFinite(file), static_cast<uint64_t>(c.count));
    const std::string name = "models/numbers" + std::to_string(++round) + ".q3d";
    PutModel(name, file);
    TDbgCapture log;
    // Such numbers are reported but do not stop the load.
    EXPECT_EQ(ModelChecksLoad(name), TAsset::kLoaded);
    EXPECT_EQ(log.Count(name + " holds "), c.count > 0 ? 1u : 0u);
    if (c.count > 0) {
      EXPECT_EQ(log.Count(name + " holds " + std::to_string(c.count) + " numbers that are NaN or infinite"), 1u);
    }
  }
  EXPECT_EQ(jxQ3dCountNonFinite(all), static_cast<uint64_t>(total));
}

TEST_F(ModelFileChecksTest, NonFiniteNumbersOfADocumentAreCountedInOneLine) {
  const std::string grid = daetest::DaeSmallRig(1);
  // Holds three bad numbers, one each in emission, diffuse and shininess. It ends in the scene tag
  // because it replaces that tag, which puts the libraries just ahead of the scene.
  const std::string effects =
      R"(<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><phong>
      <emission><color>inf 0 0 1</color></emission><diffuse><color>0 nan 0 1</color></diffuse>
      <shininess><float>-inf</float></shininess></phong></technique></profile_COMMON></effect></library_effects>
      <library_materials><material id="surface"><instance_effect url="#fx"/></material></library_materials>
      <scene>)";
  struct {
    const char* what;
    std::string text;
    // Counts numbers in the document, not their uses: the bind shape's single inf stays 1 although
    // two nodes instance the skin. 1e39 counts as well, being past a float's largest value of
    // about 3.4e38.
    int count;
  } const kCases[] = {
      {"none", grid, 0},
      {"positions, one beyond a float's range",
       ModelChecksEdit(grid, "grid-pos-array", "0 0 0 1 0 0 0 1 0 1 1 0", "nan 0 0 1 inf 0 0 1 -inf 1 1 1e39"), 4},
      {"an inverse bind matrix, a weight and a key's time",
       ModelChecksEdit(ModelChecksEdit(ModelChecksEdit(grid, "skin-bind-array", "-0", "inf"), "skin-weights-array",
                                       "0.4", "nan"),
                       "b0-anim-time-array", "0 2", "0 nan"),
       3},
      {"a bone's matrix",
       ModelChecksEdit(grid, "<node id=\"b1\"", "<matrix>1 0 0 1", "<matrix>nan 0 0 -inf"), 2},
      {"the bind shape of a skin that two nodes instance",
       ModelChecksEdit(ModelChecksEdit(grid, "<bind_shape_matrix>", "1 0 0 0", "1 0 0 inf"), "<node id=\"body\"",
                       "</node>",
                       "</node><node id=\"body2\"><instance_controller url=\"#skin\"><skeleton>#b0</skeleton>"
                       "</instance_controller></node>"),
       1},
      {"an effect's colours and shininess", ModelChecksEdit(grid, "</library_animations>", "<scene>", effects), 3},
  };
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = "models/numbers" + std::to_string(++round) + ".dae";
    PutModel(name, c.text);
    TDbgCapture log;
    EXPECT_EQ(ModelChecksLoad(name), TAsset::kLoaded);
    // Searched without the file name, so a clean document must not produce such a line under any
    // name.
    EXPECT_EQ(log.Count(" holds "), c.count > 0 ? 1u : 0u);
    if (c.count > 0) {
      EXPECT_EQ(log.Count(name + " holds " + std::to_string(c.count) + " numbers that are NaN or infinite"), 1u);
    }
  }
}

}  // namespace
