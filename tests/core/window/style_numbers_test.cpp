// Style numbers are outside data: every widget kind given hostile numbers
// (1e9, -1, 1e30, NaN, -inf, a string) for each key that becomes an integer
// or decides a size keeps a defined value, clamped or refused as its key
// says, with one line naming the key; so do the script functions that take
// such numbers. Runs clean under the sanitizers, where the casts these
// numbers met before stopped the build.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/debug.h"
#include "core/outside_number.h"
#include "core/sprite/sprite.h"
#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/slider.h"
#include "core/window/swipe_window.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

using StyleNumbers = WidgetTest;

// The hostile values, as Lua writes them.
const char* const kValues[] = {"1e9", "-1", "1e30", "0/0", "-1/0", "'big'"};
constexpr int kValueCount = 6;

std::string Size(TWindow* w) {
  return std::to_string(w->GetWindowWidth()) + "x" + std::to_string(w->GetWindowHeight());
}

TTextGraphic* Graphic(TWindow* w) {
  TText* text = TWindow::GetCast<TText>(w);
  return text ? text->GetGraphic() : nullptr;
}

struct SKeyCase {
  const char* key;    // named in the line
  const char* style;  // the window's description; %V stands for the value
  std::function<std::string(TWindow*)> read;
  // Per value of kValues: what `read` answers, and how many lines name the key.
  const char* expect[kValueCount];
  int lines[kValueCount];
};

std::string WithValue(std::string text, const std::string& value) {
  const size_t at = text.find("%V");
  return at == std::string::npos ? text : text.replace(at, 2, value);
}

TEST_F(StyleNumbers, EveryWidgetKeyIsClampedOrRefusedWithOneLine) {
  AddFile("pic.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  const std::string limit = std::to_string(CV52::kStyleNumberLimit);
  const std::string negLimit = "-" + limit;
  // A far-edge value clamped to the limit, on the 320-wide screen.
  const std::string farEdge = std::to_string(320 + CV52::kStyleNumberLimit - 160000);
  const SKeyCase cases[] = {
      // A picture's scale is held within 0..64: 20 x 10 at most 64 times.
      {"scale", "Bitmap { name = 'w', image = 'pic', scale = %V }", Size,
       {"1280x640", "0x0", "1280x640", "20x10", "0x0", "0x0"}, {1, 1, 1, 1, 1, 1}},
      // Push, toggle or radio; anything else is a push button.
      {"type", "Button { name = 'w', graphics = {'pic'}, type = %V }",
       [](TWindow* w) { return std::to_string(TWindow::GetCast<TButton>(w)->GetKind()); },
       {"0", "0", "0", "0", "0", "0"}, {1, 1, 1, 1, 1, 1}},
      // The button's size, and so its hit area, follows its pictures.
      {"scale", "Button { name = 'w', graphics = {'pic'}, scale = %V }", Size,
       {"1280x640", "0x0", "1280x640", "20x10", "0x0", "0x0"}, {1, 1, 1, 1, 1, 1}},
      // A flag word with a bit outside the six text flags is refused whole:
      // "flags" falls back on "defflags".
      {"flags", "Text { name = 'w', w = 100, h = 20, label = '#hi', defflags = 1, flags = %V }",
       [](TWindow* w) { return std::to_string(Graphic(w)->GetFlags()); },
       {"1", "1", "1", "1", "1", "0"}, {1, 1, 1, 1, 1, 1}},
      {"defflags", "Text { name = 'w', w = 100, h = 20, label = '#hi', defflags = %V }",
       [](TWindow* w) { return std::to_string(Graphic(w)->GetFlags()); },
       {"0", "0", "0", "0", "0", "0"}, {1, 1, 1, 1, 1, 1}},
      // A size the text system cannot draw keeps 16; Lua reads the string
      // as 0, the small size.
      {"font", "Text { name = 'w', w = 100, h = 20, label = '#hi', font = { nil, %V } }",
       [](TWindow* w) { return std::to_string(Graphic(w)->GetRequestedLineHeight()); },
       {"16", "16", "16", "16", "16", "12"}, {1, 1, 1, 1, 1, 0}},
      {"padding", "Text { name = 'w', w = 100, h = 20, label = '#hi', padding = %V }",
       [](TWindow* w) { return std::to_string(Graphic(w)->GetLinePadding()); },
       {"4096", "-1", "4096", "0", "-4096", "0"}, {1, 0, 1, 1, 1, 1}},
      {"rotation", "Text { name = 'w', w = 100, h = 20, label = '#hi', rotation = %V }",
       [](TWindow* w) { return std::to_string(std::lround(Graphic(w)->GetAngleOfRotation() * 180 / 3.14159265358979)); },
       {"0", "-1", "0", "0", "0", "0"}, {1, 0, 1, 1, 1, 1}},
      {"length", "TextEdit { name = 'w', w = 100, h = 20, length = %V }",
       [](TWindow* w) { return std::to_string(TWindow::GetCast<TTextEdit>(w)->GetMaxLength()); },
       {"4096", "0", "4096", "10", "0", "0"}, {1, 1, 1, 1, 1, 1}},
      {"scale", "Slider { name = 'w', w = 20, h = 200, sliderimage = 'pic', scale = %V }",
       [](TWindow* w) { return Size(TWindow::GetCast<TSlider>(w)->GetThumb()); },
       {"1280x640", "0x0", "1280x640", "20x10", "0x0", "0x0"}, {1, 1, 1, 1, 1, 1}},
      // A vertical slider's thumb sits this far right of its left edge.
      {"yoffset", "Slider { name = 'w', w = 20, h = 200, sliderimage = 'pic', yoffset = %V }",
       [](TWindow* w) { return std::to_string(TWindow::GetCast<TSlider>(w)->GetThumb()->GetLocalRect().left); },
       {limit.c_str(), "-1", limit.c_str(), "0", negLimit.c_str(), "0"}, {1, 0, 1, 1, 1, 1}},
      // The layout's numbers: read in both passes, said once.
      {"x", "ColorBox { name = 'w', w = 10, h = 10, x = %V }",
       [](TWindow* w) { return std::to_string(w->GetLocalRect().left); },
       {farEdge.c_str(), "-1", farEdge.c_str(), "0", negLimit.c_str(), "0"}, {1, 0, 1, 1, 1, 1}},
      {"align", "ColorBox { name = 'w', x = 100, w = 10, h = 10, align = %V }",
       [](TWindow* w) { return std::to_string(w->GetLocalRect().left); },
       {"100", "100", "100", "100", "100", "100"}, {1, 0, 1, 1, 1, 1}},
  };
  for (const SKeyCase& c : cases) {
    for (int v = 0; v < kValueCount; ++v) {
      const std::string style = WithValue(c.style, kValues[v]);
      TDbgCapture lines;
      ASSERT_TRUE(Build(style)) << style;
      TWindow* window = mScreen->GetChildWindow(str("w"), 1);
      ASSERT_NE(window, nullptr) << style;
      EXPECT_EQ(c.read(window), c.expect[v]) << style;
      const std::string named = std::string("Style \"") + c.key + "\"";
      EXPECT_EQ(lines.Count(named), static_cast<size_t>(c.lines[v])) << style;
      if (c.lines[v]) {
        EXPECT_TRUE(lines.Contains("of \"w\"")) << style << ": the line names the window";
      }
      mScreen->OrphanChild(window);
      delete window;
    }
  }
}

TEST_F(StyleNumbers, ATapBesideAHugelyScaledButtonMissesIt) {
  // 64 times a 2 x 2 picture, placed in the bottom corner: the rest of the
  // screen stays free.
  AddFile("dot.png", jxtestimg::SolidPng(2, 2, 255, 0, 0));
  // A waiting flow, which runs a command at once.
  ASSERT_EQ(mScript->DoLuaString(str("return function() while true do WaitForMessage() end end")), 0);
  TDbgCapture lines;
  ASSERT_TRUE(Build("Button { name = 'w', x = 150, y = 300, graphics = {'dot'}, scale = 1e30,"
                    " command = function() table.insert(gTestLog, 'pressed') end }"));
  TWindow* button = mScreen->GetChildWindow(str("w"), 1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Size(button), "128x128");
  EXPECT_EQ(lines.Count("Style \"scale\" of \"w\" = 1e+30"), 1u);
  // A finger beside it is not the button's; one on it is.
  EXPECT_FALSE(Touch(1, TTouch::kBegan, 10, 10));
  Touch(1, TTouch::kEnded, 10, 10);
  EXPECT_TRUE(Touch(2, TTouch::kBegan, 200, 350));
  Touch(2, TTouch::kEnded, 200, 350);
  mWm->DispatchMessages();
  Frames(2);
  EXPECT_EQ(Log(), "pressed");
}

TEST_F(StyleNumbers, ScriptArgumentsAreHeldAsStyleNumbersAre) {
  AddFile("pic.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  const std::string limit = std::to_string(CV52::kStyleNumberLimit);
  const std::string negLimit = "-" + limit;
  const std::string farEdge = std::to_string(320 + CV52::kStyleNumberLimit - 160000);
  struct SArgCase {
    const char* what;  // named in the line
    const char* call;  // %V stands for the value
    std::function<std::string(TWindowScript*, TWindow*)> read;
    const char* expect[kValueCount];
    int lines[kValueCount];
  };
  // The binding reads NaN and a string as 0 and holds what it passes as an
  // integer within an int; the reader then holds it as a style number.
  const SArgCase cases[] = {
      {"SetPosition's x", "SetPosition('w', %V, 0)",
       [](TWindowScript*, TWindow* w) { return std::to_string(w->GetLocalRect().left); },
       {farEdge.c_str(), "-1", farEdge.c_str(), "0", negLimit.c_str(), "0"}, {1, 0, 1, 0, 1, 0}},
      {"_SetBitmap's scale", "_SetBitmap('w', 'pic', %V)", [](TWindowScript*, TWindow* w) { return Size(w); },
       {"1280x640", "0x0", "1280x640", "20x10", "0x0", "0x0"}, {1, 1, 1, 1, 1, 0}},
      {"CreateNamedMessage's type", "gType = CreateNamedMessage(%V, 'n').type",
       [](TWindowScript* s, TWindow*) { return jxLuaEval(s, "gType"); },
       {"1000000000", "-1", "2147483647", "0", "-2147483648", "0"}, {0, 0, 1, 1, 1, 0}},
  };
  for (const SArgCase& c : cases) {
    for (int v = 0; v < kValueCount; ++v) {
      ASSERT_TRUE(Build("Bitmap { name = 'w', image = 'pic' }"));
      TWindow* window = mScreen->GetChildWindow(str("w"), 1);
      ASSERT_NE(window, nullptr);
      const std::string call = WithValue(c.call, kValues[v]);
      TDbgCapture lines;
      ASSERT_TRUE(Run(call)) << call;
      EXPECT_EQ(c.read(mScript, window), c.expect[v]) << call;
      EXPECT_EQ(lines.Count(c.what), static_cast<size_t>(c.lines[v])) << call;
      mScreen->OrphanChild(window);
      delete window;
    }
  }
}

// Keys a reader asks a description for that hold no number: names, pictures,
// texts, sounds, nested tables, functions and switches, and the lookup's own
// "parent"; "Kind.key" where another kind reads the key as a number. Every
// other key a reader asks for is a number, and must answer a hostile one
// with a line: a new number key cannot go unchecked without failing here.
const std::set<std::string> kStyleKeysNotNumbers = {
    "name", "image", "graphics", "label", "font", "command", "parent", "typename", "beginGroup",
    "railtop", "railmid", "railbot", "sliderimage", "sliderrollimage", "mask", "sound", "rolloversound",
    "ignore", "keyboard", "capitalization", "config", "matrix", "geometry",
    // A colour: its channels are tried below.
    "tint",
    "hslider", "visible", "hflip", "vflip", "mipmap", "autoscale", "fit", "on", "sendToParent", "cancel",
    "default", "close", "autoshrink", "password", "utf8", "autoexpand", "Bitmap.alpha", "Bitmap.rotate", "Button.rotate"};

// The keys the readers of a description asked for, as the description's
// stand-in (an empty table whose metatable answers from it) wrote them down.
std::set<std::string> SplitStyleKeys(const std::string& joined) {
  std::set<std::string> keys;
  std::stringstream in(joined);
  for (std::string key; std::getline(in, key, ',');)
    if (!key.empty()) keys.insert(key);
  return keys;
}

TEST_F(StyleNumbers, EveryNumberAReaderAsksADescriptionForIsHeldWithOneLine) {
  AddFile("pic.png", jxtestimg::SolidPng(20, 10, 255, 0, 0));
  ASSERT_TRUE(TSwipeWindow::Register());
  Lua(R"(
    gSeenKeys = {}
    function Watch(t)
      return setmetatable({}, { __index = function(_, k)
        if type(k) == 'string' then gSeenKeys[k] = true end
        return t[k]
      end })
    end
    function SeenKeys()
      local keys = {}
      for k in pairs(gSeenKeys) do keys[#keys + 1] = k end
      table.sort(keys)
      gSeenKeys = {}
      return table.concat(keys, ',')
    end)");
  // What every kind is given, so that its readers do their work: a size, a
  // picture for each way a kind names one, a text.
  const std::map<std::string, std::string> base = {
      {"name", "'w'"}, {"w", "100"}, {"h", "40"}, {"image", "'pic'"}, {"graphics", "{'pic'}"},
      {"sliderimage", "'pic'"}, {"label", "'#hi'"}, {"tint", "{1, 1, 1, 1}"}};
  auto description = [&](const std::string& type, const std::string& key, const std::string& value) {
    std::string fields;
    for (const auto& [k, v] : base)
      if (k != key) fields += k + " = " + v + ", ";
    if (!key.empty()) fields += key + " = " + value;
    return type + "(Watch{ " + fields + " })";
  };
  const char* const hostile[] = {"1e30", "-1e30", "0/0", "1/0", "-1/0"};
  const std::shared_ptr<TSprite> root = mScript->GetRootSprite();
  ASSERT_NE(root, nullptr);
  // Builds one description of `type` and takes it away again.
  auto build = [&](const TTypeCatalogue::SType& type, const std::string& text) {
    if (type.mFamily == TTypeCatalogue::kWindowType) {
      if (!Build(text)) return false;
      TWindow* window = mScreen->GetChildWindow(str("w"), 1);
      if (!window) return false;
      mScreen->OrphanChild(window);
      delete window;
      return true;
    }
    if (!Run("MakeSpriteLibrary { " + text + " }")) return false;
    std::shared_ptr<TSprite> sprite = root->GetChildSprite(str("w"), 1);
    return sprite && root->RemoveChild(sprite);
  };
  size_t kinds = 0;
  for (const TTypeCatalogue::SType& type : jxTypeCatalogue().GetTypes()) {
    const std::string name = type.mName.get_utf8();
    ASSERT_TRUE(build(type, description(name, "", ""))) << name;
    ++kinds;
    const std::set<std::string> asked = SplitStyleKeys(Eval("SeenKeys()"));
    EXPECT_TRUE(asked.count("name")) << name << ": the watch sees what the readers ask for";
    for (const std::string& key : asked) {
      if (kStyleKeysNotNumbers.count(key) || kStyleKeysNotNumbers.count(name + "." + key)) continue;
      for (const char* value : hostile) {
        const std::string text = description(name, key, value);
        TDbgCapture lines;
        ASSERT_TRUE(build(type, text)) << text;
        EXPECT_EQ(lines.Count("\"" + key + "\""), 1u) << text;
        EXPECT_TRUE(lines.Contains("\"w\"")) << text << ": the line names the window";
      }
      Eval("SeenKeys()");
    }
    // A colour's channels: a key of their own each.
    if (asked.count("tint")) {
      for (const char* value : hostile) {
        const std::string text = description(name, "tint", std::string("{0.5, ") + value + ", 0.5, 1}");
        TDbgCapture lines;
        ASSERT_TRUE(build(type, text)) << text;
        EXPECT_EQ(lines.Count("\"tint\""), 1u) << text;
        EXPECT_EQ(lines.Count("channel 2"), 1u) << text;
      }
      Eval("SeenKeys()");
    }
  }
  EXPECT_GE(kinds, 9u) << "the engine's window and sprite kinds";
}

}  // namespace
}  // namespace jxtest
