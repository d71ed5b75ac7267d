// The older interface's animation readers: the ".anm" script filter and
// default script, refusal of every truncation, and the XML read through the
// older XML node.
#include "compat/cv40/animation_readers40.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/anim_writer.h"
#include "support/fs_fixture.h"

namespace {

using namespace CV52;
using CV40::jxParseAnimationAnm40;
using CV40::jxParseAnimationXml40;
using CV40::jxSetScriptStr40;

TAnimationReadOptions Options(const char* name) {
  TAnimationReadOptions o;
  o.mName = str(name);
  return o;
}

bool ParseAnm40(const std::string& b, TAnimationDescription& out) {
  return jxParseAnimationAnm40(reinterpret_cast<const uint8_t*>(b.data()), b.size(), out, Options("walk.anm"));
}

TEST(AnimationReaders40, AnmScriptFilterOrDefaultScript) {
  const jxtest::TAnimSpec a = jxtest::ThreeFrames();
  const std::string script = "require \"anims.lua\" frames{1}";
  for (int version : {1, 2}) {
    for (bool withScript : {false, true}) {
      const std::string bytes = jxtest::AnmFile(a, version, withScript ? &script : nullptr);
      TDbgCapture log;
      TAnimationDescription old;
      ASSERT_TRUE(ParseAnm40(bytes, old)) << version << withScript;
      EXPECT_EQ(old.mScript, withScript ? "require \"anims\" frames{1}"
                                        : "function DoAnim() delay(60);     frames{1,2,3};\nend\n");
      EXPECT_EQ(log.Contains("FOUND .lua in walk script string"), withScript);
    }
  }
}

TEST(AnimationReaders40, EveryAnmTruncationFailsCleanly) {
  jxtest::TAnimSpec a = jxtest::ThreeFrames();
  a.timelines.push_back({"idle", 30, {{0, 0, "a", "", -2}, {1, 1, "", "a", -2}}});
  const std::string script = "x";
  const std::string anm = jxtest::AnmFile(a, 2, &script);
  TAnimationDescription whole;
  ASSERT_TRUE(ParseAnm40(anm, whole));
  // An ".anm" may end right after its frames; any other cut is refused.
  const size_t anmFramesEnd = anm.size() - 4 - 4 - script.size();
  for (size_t n = 0; n < anm.size(); ++n) {
    TDbgCapture log;
    TAnimationDescription d;
    // Each cut copy lives on the heap at its own size, so a read past it is
    // caught by the address checker.
    const std::vector<uint8_t> cut(anm.begin(), anm.begin() + static_cast<long>(n));
    EXPECT_EQ(jxParseAnimationAnm40(cut.data(), cut.size(), d, Options("walk.anm")), n == anmFramesEnd) << n;
    if (n != anmFramesEnd) {
      EXPECT_EQ(log.Lines().size(), 1u) << n;
    }
  }
}

using OlderXmlReader = TFsFixture;

TEST_F(OlderXmlReader, ReadsThroughTheOlderXmlNode) {
  Put("assets/old.xml",
      "<sequence name=\"old\"><img regx=\"\" w=\"\" name=\"o.png\"/><framelist>"
      "<frame x=\"1\" w=\"5\" h=\"6\" regx=\"2\" regy=\"3\" xform=\"1 0 0 1 4 5\"/>"
      "<frame x=\"2\" regx=\"\" xform=\"\"/></framelist>"
      "<script>require \"a.lua\"</script></sequence>");
  Put("assets/noscript.xml", "<sequence><img/><framelist><frame/><frame/></framelist></sequence>");
  Put("assets/noseq.xml", "<other/>");
  TFile::ScanForResources();
  TAnimationDescription d;
  ASSERT_TRUE(jxParseAnimationXml40(str("old.xml"), d, Options("old.xml")));
  EXPECT_EQ(d.mAnimationName, "old");
  EXPECT_EQ(d.mImageWidth, 0);
  ASSERT_EQ(d.mFrameCount, 2);
  EXPECT_EQ(d.mFrames[0].mY, 0);  // missing numbers read as 0
  EXPECT_EQ(d.mFrames[1].mRegX, 2);
  EXPECT_FLOAT_EQ(d.mFrames[1].mTransform[5], 5.0f);
  EXPECT_EQ(d.mScript, "require a");  // the older reader's tokens drop the quotes
  EXPECT_TRUE(d.mTimelines.empty());

  TAnimationDescription plain;
  ASSERT_TRUE(jxParseAnimationXml40(str("noscript.xml"), plain, Options("noscript.xml")));
  EXPECT_EQ(plain.mScript, "function DoAnim() delay(60);     frames{1,2};\nend\n");

  TDbgCapture log;
  TAnimationDescription none;
  EXPECT_FALSE(jxParseAnimationXml40(str("noseq.xml"), none, Options("noseq.xml")));
  EXPECT_TRUE(log.Contains("Animation noseq.xml does not contain a sequence node"));
}

// A name or script from content is quoted by its first 200 characters and its
// size, so a huge one cannot blow up the line that names it.
TEST_F(OlderXmlReader, LinesQuoteAtMostTwoHundredCharactersOfANameOrScript) {
  Put("assets/noseq.xml", "<other/>");
  TFile::ScanForResources();
  const std::string huge(1 << 20, 'n');
  {
    TDbgCapture log;
    TAnimationDescription none;
    EXPECT_FALSE(jxParseAnimationXml40(str("noseq.xml"), none, Options(huge.c_str())));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0],
              "Animation " + huge.substr(0, 200) + "... (1048576 bytes) does not contain a sequence node");
  }
  {
    TDbgCapture log;
    TAnimationDescription d;
    d.mAnimationName = str("walk");
    const std::string script = "require \"a.lua\" " + huge;
    jxSetScriptStr40(d, str(script.c_str()));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_LT(log.Lines()[0].size(), 300u);
    EXPECT_EQ(log.Lines()[0], "FOUND .lua in walk script string [" + script.substr(0, 200) + "... (" +
                                  std::to_string(script.size()) + " bytes)]");
  }
}

}  // namespace
