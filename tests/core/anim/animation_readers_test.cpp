// Animation description readers: XML keyframe attributes, the binary
// formats' versions and chunks, the messages, and refusal of damaged files
// (every truncation of a ".ani" and an ".anm" fixture fails cleanly).
#include "core/anim/animation_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "support/anim_writer.h"

namespace {

using namespace CV52;
using jxtest::TAnimSpec;
using jxtest::ThreeFrames;

// The log lines written while it lives.
class TLogCapture : public TDbgCapture {
 public:
  bool Has(const std::string& text) const { return Contains(text); }
  size_t Size() const { return Lines().size(); }
  std::string Last() const {
    const auto lines = Lines();
    return lines.empty() ? std::string() : lines.back();
  }
};

TAnimationReadOptions Options(const char* name = "walk.ani", bool allowLua = true, bool oldScript = false) {
  TAnimationReadOptions o;
  o.mName = str(name);
  o.mAllowLua = allowLua;
  o.mReadOldScript = oldScript;
  return o;
}

bool ParseXml(const std::string& xml, TAnimationDescription& out, const TAnimationReadOptions& o = Options("walk.xml")) {
  return jxParseAnimationXml(xml.data(), xml.size(), out, o);
}

bool ParseAni(const std::string& b, TAnimationDescription& out, const TAnimationReadOptions& o = Options()) {
  return jxParseAnimationAni(reinterpret_cast<const uint8_t*>(b.data()), b.size(), out, o);
}

bool ParseAnm(const std::string& b, TAnimationDescription& out, const TAnimationReadOptions& o = Options("walk.anm")) {
  return jxParseAnimationAnm(reinterpret_cast<const uint8_t*>(b.data()), b.size(), out, o);
}

std::string XmlWithKeyframe(const std::string& keyframe) {
  return "<seq><img name=\"w.png\"/><framelist><frame x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>"
         "<frame x=\"4\" y=\"0\" w=\"4\" h=\"4\"/></framelist>"
         "<timeline name=\"t\" frametime=\"40\"><keyframe frame=\"1\" name=\"start\"/>" +
         keyframe + "</timeline></seq>";
}

TEST(AnimationReaders, XmlKeyframeAttributes) {
  struct Case {
    const char* keyframe;
    int kind, frame, time;
    const char* argument;
  };
  const Case cases[] = {
      {"<keyframe frame=\"2\"/>", T2dKeyFrame::kShowFrame, 1, -2, ""},
      {"<keyframe frame=\"2\" time=\"70\"/>", T2dKeyFrame::kShowFrame, 1, 70, ""},
      {"<keyframe time=\"pause\"/>", T2dKeyFrame::kHold, 0, -1, ""},
      {"<keyframe time=\"\"/>", T2dKeyFrame::kHold, 0, -2, ""},
      {"<keyframe frame=\"2\" jumpto=\"start\"/>", T2dKeyFrame::kJump, 0, -2, "0;start"},
      {"<keyframe jumpto=\"1\"/>", T2dKeyFrame::kJump, 0, -2, "1"},
      {"<keyframe frame=\"2\" switchtotimeline=\"run\"/>", T2dKeyFrame::kSwitch, 0, -2, "run"},
      {"<keyframe frame=\"2\" lua=\"x=1\"/>", T2dKeyFrame::kLua, 1, -2, "x=1"},
      {"<keyframe comment=\"note\"/>", T2dKeyFrame::kComment, 0, -2, "note"},
      {"<keyframe jumpto=\"start\" lua=\"x=1\"/>", T2dKeyFrame::kJump, 0, -2, "0;start"},
      {"<keyframe jumpto=\"\" lua=\"x=1\"/>", T2dKeyFrame::kLua, 0, -2, "x=1"},
  };
  for (const Case& c : cases) {
    TAnimationDescription d;
    ASSERT_TRUE(ParseXml(XmlWithKeyframe(c.keyframe), d)) << c.keyframe;
    ASSERT_EQ(d.mTimelines.count(str("t")), 1u) << c.keyframe;
    const auto& keys = d.mTimelines[str("t")]->GetKeyFrames();
    ASSERT_EQ(keys.size(), 2u) << c.keyframe;
    EXPECT_EQ(keys[1].mKind, c.kind) << c.keyframe;
    EXPECT_EQ(keys[1].mFrame, c.frame) << c.keyframe;
    EXPECT_EQ(keys[1].mTime, c.time) << c.keyframe;
    EXPECT_EQ(keys[1].mArgument, c.argument) << c.keyframe;
    EXPECT_EQ(d.mTimelines[str("t")]->GetDefaultFrameTime(), 40u);
  }
}

TEST(AnimationReaders, XmlFramesTimelineNamesAndDefaults) {
  const std::string xml =
      "<anything name=\"walk\" source=\"art/walk/walk.psd\">"
      "<img regx=\"3\" regy=\"4\" w=\"64\" h=\"32\" name=\"walk.png\" mask=\"m.png\"/>"
      "<framelist>"
      "<frame x=\"1\" y=\"2\" w=\"10\" h=\"20\" name=\"a\" regx=\"5\" regy=\"6\" xform=\"0 1 -1 0 2.5 3\">"
      "<anchor name=\"hand\" x=\"7\" y=\"8\"/></frame>"
      "<frame x=\"11\" y=\"2\" w=\"30\" h=\"5\" alpha=\"0.25\"/>"
      "</framelist>"
      "<timeline><keyframe frame=\"1\"/></timeline>"
      "</anything>";
  TAnimationDescription d;
  ASSERT_TRUE(ParseXml(xml, d));
  EXPECT_EQ(d.mAnimationName, "walk");
  EXPECT_EQ(d.mSource, "art/walk/walk.psd");
  EXPECT_EQ(d.mImage, "walk.png");
  EXPECT_EQ(d.mMask, "m.png");
  EXPECT_EQ(d.mRegX, 3);
  EXPECT_EQ(d.mImageHeight, 32);
  ASSERT_EQ(d.mFrameCount, 2);
  EXPECT_EQ(d.mWidestFrame, 30);
  EXPECT_EQ(d.mTallestFrame, 20);
  const TAnimationFrame& b = d.mFrames[1];
  // The second frame takes the first one's registration point and transform.
  EXPECT_EQ(b.mRegX, 5);
  EXPECT_EQ(b.mRegY, 6);
  EXPECT_FLOAT_EQ(b.mTransform[4], 2.5f);
  EXPECT_FLOAT_EQ(b.mAlpha, 0.25f);
  EXPECT_FLOAT_EQ(d.mFrames[0].mAlpha, 1.0f);
  ASSERT_EQ(d.mFrames[0].mAnchors.size(), 1u);
  EXPECT_EQ(d.mFrames[0].mAnchors[0].mY, 8);
  // A timeline without a name is "main".
  ASSERT_EQ(d.mTimelines.size(), 1u);
  EXPECT_EQ(d.mTimelines.begin()->first, "main");

  // Without any timeline: the default one.
  TAnimationDescription plain;
  ASSERT_TRUE(ParseXml("<s><img/><framelist><frame x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></framelist></s>", plain));
  ASSERT_EQ(plain.mTimelines.count(str("main")), 1u);
  EXPECT_EQ(plain.mTimelines[str("main")]->GetDefaultFrameTime(), 50u);
  EXPECT_FALSE(plain.mFrames[0].HasTransform());
}

TEST(AnimationReaders, MessagesAndRefusals) {
  struct Case {
    const char* what;
    int format;  // 0 xml, 1 ani, 2 anm
    std::string bytes;
    const char* line;
  };
  TAnimSpec good = ThreeFrames();
  std::string negativeFrames = jxtest::AniFile(good);
  const size_t frameCountAt = 4 + (2 + 4) + (2 + 14) + 16 + (2 + 8) + 2;  // magic, names, numbers, image, mask
  negativeFrames[frameCountAt] = '\xff';
  negativeFrames[frameCountAt + 1] = '\xff';
  std::string hugeName = jxtest::AnmFile(good, 2);
  hugeName[12 + 3] = '\x7f';  // the name's length
  TAnimSpec noFrames;
  const Case cases[] = {
      {"no sequence", 0, "<?xml version=\"1.0\"?>", "does not contain a sequence node"},
      {"no img", 0, "<s><framelist/></s>", "does not contain an img node"},
      {"no framelist", 0, "<s><img/></s>", "does not contain a framelist node"},
      {"no frames", 0, "<s><img/><framelist/></s>", "does not contain any frames!"},
      {"frame without h", 0, "<s><img/><framelist><frame x=\"0\" y=\"0\" w=\"1\"/></framelist></s>",
       "frame 0 lacks x, y, w or h"},
      {"frame regx without regy", 0,
       "<s><img/><framelist><frame x=\"0\" y=\"0\" w=\"1\" h=\"1\" regx=\"2\"/></framelist></s>",
       "frame 0 has regx without regy"},
      {"img regx without regy", 0, "<s><img regx=\"1\"/><framelist/></s>", "img node has regx without regy"},
      {"anif", 1, "anif" + jxtest::AniFile(good).substr(4),
       "ERROR: Invalid .ani file walk.ani -- header (expected 0x46696e61, found 0x66696e61)"},
      {"negative frame count", 1, negativeFrames, "walk.ani: a negative frame count"},
      {"no binary frames", 1, jxtest::AniFile(noFrames), "walk.ani: the description has no frames"},
      {"huge text length", 2, hugeName, "walk.anm: the file is truncated"},
      {"wrong ANIM", 2, "MINA" + jxtest::AnmFile(good, 2).substr(4), "the \"ANIM\" chunk is missing"},
  };
  for (const Case& c : cases) {
    TLogCapture log;
    TAnimationDescription d;
    const bool ok = c.format == 0 ? ParseXml(c.bytes, d, Options("walk.xml"))
                                  : c.format == 1 ? ParseAni(c.bytes, d) : ParseAnm(c.bytes, d);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what << ": " << log.Last();
  }
}

TEST(AnimationReaders, AniFramesTimelinesAndScript) {
  TAnimSpec a = ThreeFrames();
  a.timelines.push_back({"idle", 30, {{0, 0, "", "", -2}, {2, 0, "two", "", 80}, {0, 1, "", "two", -2}}});
  a.timelines.push_back({"wave", 20, {{1, 3, "", "x = 1", -2}}});
  const std::string script = "function DoAnim() end";
  TAnimationDescription d;
  ASSERT_TRUE(ParseAni(jxtest::AniFile(a, &script), d, Options("walk.ani", true, true)));
  EXPECT_EQ(d.mAnimationName, "walk");
  EXPECT_EQ(d.mImageWidth, 64);
  ASSERT_EQ(d.mFrameCount, 3);
  EXPECT_EQ(d.mFrames[2].mX, 20);
  EXPECT_EQ(d.mFrames[2].mRegY, -2);
  EXPECT_EQ(d.mFrames[1].mAnchors[0].mName, "hand");
  EXPECT_EQ(d.mWidestFrame, 12);
  EXPECT_EQ(d.mTallestFrame, 20);
  EXPECT_EQ(d.mScript, script.c_str());
  ASSERT_EQ(d.mTimelines.size(), 2u);
  const auto& idle = d.mTimelines[str("idle")];
  EXPECT_EQ(idle->GetKeyFrames()[2].mArgument, "1;two");
  EXPECT_FLOAT_EQ(idle->GetDuration(), 0.11f);
  EXPECT_EQ(d.mTimelines[str("wave")]->GetKeyFrames()[0].mKind, T2dKeyFrame::kLua);

  // From a place that may not bring code: Lua keyframes become comments.
  TLogCapture log;
  TAnimationDescription dropped;
  ASSERT_TRUE(ParseAni(jxtest::AniFile(a, &script), dropped, Options("walk.ani", false, true)));
  EXPECT_EQ(dropped.mTimelines[str("wave")]->GetKeyFrames()[0].mKind, T2dKeyFrame::kComment);
  EXPECT_EQ(dropped.mTimelines[str("wave")]->GetKeyFrames()[0].mArgument, "");
  EXPECT_TRUE(dropped.mScript.empty());
  EXPECT_EQ(log.Size(), 1u);
  EXPECT_TRUE(log.Has("its Lua keyframes and script are ignored"));
}

TEST(AnimationReaders, AnmVersionsAndScriptChunk) {
  TAnimSpec a = ThreeFrames();
  const std::string script = "require \"anims.lua\" frames{1}";
  for (int version : {1, 2}) {
    for (bool withScript : {false, true}) {
      const std::string bytes = jxtest::AnmFile(a, version, withScript ? &script : nullptr);
      TAnimationDescription d;
      ASSERT_TRUE(ParseAnm(bytes, d)) << version << withScript;
      ASSERT_EQ(d.mFrameCount, 3);
      EXPECT_EQ(d.mFrames[1].mX, 10);
      EXPECT_EQ(d.mFrames[1].mRegX, 1);
      EXPECT_EQ(d.mImage, "walk.png");
      EXPECT_FLOAT_EQ(d.mFrames[0].mAlpha, version == 1 ? 1.0f : 0.5f);
      EXPECT_EQ(d.mFrames[2].mAnchors[0].mX, 2);
      // The texture never runs the script: it always gets the default timeline.
      ASSERT_EQ(d.mTimelines.count(str("main")), 1u);
      EXPECT_EQ(d.mTimelines[str("main")]->GetKeyFrames().size(), 3u);
      EXPECT_EQ(d.mScript, withScript ? script.c_str() : "");
    }
  }
}

TEST(AnimationReaders, EveryTruncationFailsCleanly) {
  TAnimSpec a = ThreeFrames();
  a.timelines.push_back({"idle", 30, {{0, 0, "a", "", -2}, {1, 1, "", "a", -2}}});
  const std::string ani = jxtest::AniFile(a);
  const std::string script = "x";
  const std::string anm = jxtest::AnmFile(a, 2, &script);
  TAnimationDescription whole;
  ASSERT_TRUE(ParseAni(ani, whole));
  ASSERT_TRUE(ParseAnm(anm, whole));
  // An ".anm" may end right after its frames; any other cut is refused.
  const size_t anmFramesEnd = anm.size() - 4 - 4 - script.size();
  for (size_t n = 0; n < ani.size(); ++n) {
    TLogCapture log;
    TAnimationDescription d;
    // Each cut copy lives on the heap at its own size, so a read past it is
    // caught by the address checker.
    const std::vector<uint8_t> cut(ani.begin(), ani.begin() + static_cast<long>(n));
    EXPECT_FALSE(jxParseAnimationAni(cut.data(), cut.size(), d, Options())) << n;
    EXPECT_EQ(log.Size(), 1u) << n;
  }
  for (size_t n = 0; n < anm.size(); ++n) {
    TLogCapture log;
    TAnimationDescription d;
    const std::vector<uint8_t> cut(anm.begin(), anm.begin() + static_cast<long>(n));
    EXPECT_EQ(jxParseAnimationAnm(cut.data(), cut.size(), d, Options("walk.anm")), n == anmFramesEnd) << n;
    if (n != anmFramesEnd) {
      EXPECT_EQ(log.Size(), 1u) << n;
    }
  }
}

}  // namespace
