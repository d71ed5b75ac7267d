// Content that is missing or wrong where the window system meets it: a
// picture a window's style names, and a screen flow that cannot be found or
// returns no function. Each says so in one line naming the file (and the
// script line that asked, where there is one), once.
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/text/text_fixture.h"
#include "support/window_system_fixture.h"

namespace jxtest {

namespace {

class ContentFailure : public WindowScriptFixture {
 protected:
  // Writes a file into the content's "assets" folder and rescans.
  void AddContent(const std::string& name, const std::string& text) {
    jxTestWriteFile(mSandbox->Content("assets/" + name), text);
    TFile::ScanForResources();
  }
};

}  // namespace

TEST_F(ContentFailure, AWindowPictureThatCannotBeFoundIsReportedOnceWithTheScriptLine) {
  // A picture that is there, for the pictures that accompany a missing one.
  AddContent("images/here.png", Picture(2, 2, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
  // The font a button without its picture shows its name in.
  const std::vector<uint8_t> font = BoxFont();
  AddContent("fonts/default.mvec", std::string(font.begin(), font.end()));
  struct Case {
    const char* name;
    std::string window;  // the description, on line 3 of its script
    const char* missing;
  };
  const std::vector<Case> cases = {
      {"bitmap", "Bitmap { name = 'b', image = 'images/none1.png' }", "images/none1.png"},
      {"bitmap with options", "Bitmap { name = 'b', image = 'images/none2.png', alpha = true, mipmap = true }",
       "images/none2.png"},
      {"bitmap with a missing mask", "Bitmap { name = 'b', image = 'images/here.png', mask = 'images/none3.png' }",
       "images/none3.png"},
      {"bitmap with a mask and a missing picture",
       "Bitmap { name = 'b', image = 'images/none4.png', mask = 'images/here.png' }", "images/none4.png"},
      {"button state picture", "Button { name = 'b', graphics = { 'images/none5.png' } }",
       "images/none5.png"},
      {"button click mask", "Button { name = 'b', mask = 'images/none6.png' }", "images/none6.png"},
      {"slider thumb", "Slider { name = 'b', w = 20, h = 100, sliderimage = 'images/none7.png' }",
       "images/none7.png"},
      {"slider rail", "Slider { name = 'b', w = 20, h = 100, railmid = 'images/none8.png' }", "images/none8.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string("failcase_") + c.missing[11] + ".lua";
    AddContent(script, "-- a screen part\nlocal unused = 1\nMakeDialog { " + c.window + " }\n");
    {
      TDbgCapture log;
      ASSERT_TRUE(mWm->RunScript(mScreen, str(script.c_str())));
      ASSERT_EQ(log.Lines().size(), 1u) << (log.Lines().empty() ? "" : log.Lines()[1]);
      const std::string line = log.Lines()[0];
      EXPECT_TRUE(line.starts_with(std::string("Window image ") + c.missing + " cannot be found")) << line;
      EXPECT_TRUE(line.ends_with("(" + script + ":3)")) << line;
    }
    // The same picture asked for again, from another script: no second line.
    AddContent("again_" + script, "MakeDialog { " + c.window + " }\n");
    TDbgCapture again;
    ASSERT_TRUE(mWm->RunScript(mScreen, str(("again_" + script).c_str())));
    EXPECT_EQ(again.Count("Window image"), 0u);
  }
  // A picture that is there says nothing.
  TDbgCapture log;
  ASSERT_TRUE(Build("Bitmap { name = 'fine', image = 'images/here.png' }"));
  EXPECT_EQ(log.Count("Window image"), 0u);
}

TEST_F(ContentFailure, AScreenFlowThatReturnsNoFunctionOrIsMissingSaysSoOnce) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;  // null: the file is not there
    const char* line;
  };
  const Case cases[] = {
      {"returns a number", "flow_number.lua", "SetDefaultStyle {}\nreturn 5\n",
       "Screen flow flow_number.lua returns number, not a function; no screen opens"},
      {"returns nothing", "flow_nothing.lua", "local x = 1\n",
       "Screen flow flow_nothing.lua returns nothing, not a function; no screen opens"},
      {"returns a table", "flow_table.lua", "return { DoMainWindow }\n",
       "Screen flow flow_table.lua returns table, not a function; no screen opens"},
      {"missing", "flow_missing.lua", nullptr, "Screen flow flow_missing.lua cannot be found; no screen opens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) AddContent(c.file, c.text);
    for (int time = 0; time < 2; ++time) {
      TDbgCapture log;
      EXPECT_FALSE(mWm->RunScreenFlow(str(c.file)));
      EXPECT_EQ(mScript->GetThread(), nullptr);
      EXPECT_EQ(log.Lines(), time == 0 ? std::vector<std::string>{c.line} : std::vector<std::string>{})
          << "run " << time;
    }
  }
  // The fixture's flow returns its function: it runs, without a word.
  TDbgCapture log;
  ASSERT_TRUE(mWm->RunScreenFlow(str("mainloop_test.lua")));
  EXPECT_NE(mScript->GetThread(), nullptr);
  EXPECT_EQ(log.Count("Screen flow"), 0u);
  Frames(2);
  EXPECT_NE(mWm->GetTopModalWindow(), mScreen);
}

}  // namespace jxtest
