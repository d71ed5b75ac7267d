// Builds windows and sprites from generated style tables, lays them out,
// draws one frame through the recording GL table and sends a tap.
//
// The input is read as a small program: each byte picks what comes next (a
// window type, a key, a value kind, a value), so that mutations stay within
// descriptions the window script accepts while every key of every widget
// meets numbers (huge, negative, NaN, infinite, relative), strings, tables,
// booleans and functions. Labels may take raw bytes from the input, so the
// text markup of labels is fed too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "../tests/support/mode_display.h"
#include "core/asset.h"
#include "core/display.h"
#include "core/event.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/texture/surfacetexture.h"
#include "core/touch/touchmanager.h"
#include "core/window/screen.h"
#include "core/window/swipe_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "support/input_events.h"

using namespace CV52;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;

// Reads the input one choice at a time; past its end every choice is 0.
class TChooser {
 public:
  TChooser(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool More() const { return mAt < mSize; }
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  size_t Pick(size_t n) { return Byte() % n; }
  int16_t Short() {
    const uint8_t a = Byte();
    return static_cast<int16_t>(a | (Byte() << 8));
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

const char* const kWindowTypes[] = {"Window", "Button", "Bitmap", "Text", "TextEdit",
                                    "Slider", "XSellWindow", "ScrollingWindow"};

// Every key the window and widget styles read, and those of sprites.
const char* const kWindowKeys[] = {
    "name",       "x",         "y",           "w",          "h",          "align",          "coordframe",
    "fit",        "sound",     "rolloversound", "mask",     "type",       "scale",          "sendToParent",
    "beginGroup", "close",     "default",     "cancel",     "on",         "graphics",       "hflip",
    "vflip",      "rotate",    "command",     "image",      "alpha",      "mipmap",         "autoscale",
    "label",      "font",      "defflags",    "flags",      "padding",    "rotation",       "rotationOriginX",
    "rotationOriginY", "rotationAlign", "autoshrink", "password", "length", "ignore",        "utf8",
    "keyboard",   "capitalization", "hslider", "railtop",   "railmid",    "railbot",        "sliderimage",
    "sliderrollimage", "yoffset", "value",     "config",     "autoexpand", "decay",         "visible",
};
const char* const kSpriteKeys[] = {"name",    "x",    "y",     "layer", "alpha",    "flags",  "rotate",
                                   "scale",   "visible", "tint", "geometry", "image", "matrix", "typename"};

const char* const kNumbers[] = {"0",       "1",          "-1",     "0.5",        "2",          "1e9",
                                "-1e9",    "1e30",       "-1e30",  "0/0",        "1/0",        "-1/0",
                                "kCenter", "kMax",       "kMax - 10", "kCenter + 20", "kCenter - 30", "40000",
                                "119999",  "120000",     "-120000", "2147483648", "-2147483649", "4294967296",
                                "65",      "32768",      "kDeviceRelative", "kAllLayers", "255", "1e-300"};
const char* const kStrings[] = {"''",  "'a'", "'b'", "'c'", "'missing'", "'#label'", "'3.5'", "'a?alpha,'",
                                "'#<font size=99 color=\"ff0000\">x</font><a id=\"w1\">link</a>'",
                                "'100x50+10+20'", "'email'", "'word'", "'xsell/xsell.xml'"};
const char* const kTables[] = {"{}", "{'a', 'b', 'c', 'd'}", "{'c', '', 'a'}", "{'__DEFAULT', 0, {1, 0, 0, 1}}",
                               "{'__DEFAULT', 1e9, {0/0, 1, 1}}", "{nil, -1}", "{1, 0, 0, 1, 0, 0}",
                               "{1/0, 0/0, -1/0, 1e30, 0, 0}", "{{}, {}}"};

// A Lua string literal of raw input bytes, every byte escaped.
std::string RawString(TChooser& in) {
  std::string out = "'#";
  const size_t n = in.Pick(48);
  char buffer[8];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, "\\%u", static_cast<unsigned>(in.Byte()));
    out += buffer;
  }
  return out + "'";
}

std::string Value(TChooser& in) {
  switch (in.Pick(8)) {
    case 0:
    case 1:
      return kNumbers[in.Pick(std::size(kNumbers))];
    case 2:
      return std::to_string(in.Short());
    case 3:
      return std::to_string(in.Short()) + "." + std::to_string(in.Byte());
    case 4:
      return kStrings[in.Pick(std::size(kStrings))];
    case 5:
      return kTables[in.Pick(std::size(kTables))];
    case 6:
      return in.Pick(2) ? "true" : "false";
    default:
      switch (in.Pick(4)) {
        case 0:
          return RawString(in);
        case 1:
          return "function() end";
        case 2:
          return "function() DestroyWindow('w1') end";
        default:
          return "nil";
      }
  }
}

// Keys and values of one description, without the braces.
std::string Keys(TChooser& in, const char* const* keys, size_t keyCount, int index) {
  std::string out = "name = 'w" + std::to_string(index) + "', ";
  const size_t n = in.Pick(8);
  for (size_t i = 0; i < n; ++i) {
    out += keys[in.Pick(keyCount)];
    out += " = ";
    out += Value(in);
    out += ", ";
  }
  return out;
}

std::string Window(TChooser& in, int depth, int* count) {
  const int index = (*count)++;
  std::string out = kWindowTypes[in.Pick(std::size(kWindowTypes))];
  out += " { " + Keys(in, kWindowKeys, std::size(kWindowKeys), index);
  const size_t children = depth < 3 ? in.Pick(3) : 0;
  for (size_t i = 0; i < children && *count < 24; ++i) out += Window(in, depth + 1, count) + ", ";
  return out + "}";
}

std::string Sprite(TChooser& in, int depth, int* count) {
  const int index = (*count)++;
  std::string out = in.Pick(4) ? "Sprite" : "AnimatedSprite";
  out += " { " + Keys(in, kSpriteKeys, std::size(kSpriteKeys), index);
  const size_t children = depth < 2 ? in.Pick(3) : 0;
  for (size_t i = 0; i < children && *count < 16; ++i) out += Sprite(in, depth + 1, count) + ", ";
  return out + "}";
}

std::shared_ptr<TSurfaceTexture> Picture(const char* name, uint32_t w, uint32_t h, bool alpha) {
  auto texture = TSurfaceTexture::Create(w, h, alpha, TTexture::kTypePlain, true, false, str(name));
  if (!texture) return nullptr;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch, TTexture::kLockWriteOnly)) return nullptr;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * pitch + x] = TColor32(static_cast<uint8_t>(x * 40), 90, 30, (x + y) % 2 ? 255 : 0);
  texture->Unlock();
  return texture;
}

// Whatever the styles said, every window's rectangle stays far inside an
// int, so that the sums that layout, hit tests and drawing form of its
// edges cannot overflow, and no size is negative.
void CheckRectangles(const TWindow* window) {
  constexpr int32_t kFar = 1 << 28;
  const TRect r = window->GetLocalRect();
  for (const int32_t edge : {r.left, r.top, r.right, r.bottom})
    if (edge <= -kFar || edge >= kFar) __builtin_trap();
  if (r.right < r.left || r.bottom < r.top) __builtin_trap();
  for (int i = 0; i < window->GetChildCount(); ++i)
    if (const TWindow* child = window->GetChild(i)) CheckRectangles(child);
}

void RunOne(TChooser& in) {
  TGlRecorder recorder(TGlRecorder::kNoContext, kWidth, kHeight);
  TAssetManager assets;
  TEngineServices::Get().mDisplay.Own(std::make_unique<jxtest::TModeDisplay>(kWidth, kHeight));
  TAssetManager::SetInstance(&assets);
  TRenderer* renderer = TRenderer::GetInstance();
  TRenderer::OnDisplayChange(kWidth, kHeight, kWidth, kHeight);
  renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
  // "a" opaque, "b" with an alpha channel, "c" a single pixel.
  const struct {
    const char* name;
    uint32_t w, h;
    bool alpha;
  } pictures[] = {{"a", 16, 8, false}, {"b", 6, 6, true}, {"c", 1, 1, false}};
  for (const auto& p : pictures)
    if (auto texture = Picture(p.name, p.w, p.h, p.alpha)) assets.AddAsset(str(p.name), texture, false);

  TWindowManager* wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  wm->AttachWindowScript(new TWindowScript());
  TSwipeWindow::Register();
  TScreen* screen = new TScreen();
  wm->SetScreen(screen);
  screen->SetWindowSize(kWidth, kHeight);

  // A default style some of the time, so that lookups walk its chain.
  std::string source;
  if (in.Pick(3) == 0)
    source += "SetStyle { " + Keys(in, kWindowKeys, std::size(kWindowKeys), 99) + "parent = { " +
              Keys(in, kWindowKeys, std::size(kWindowKeys), 98) + "} }\n";
  int windows = 0;
  source += "MakeDialog { ";
  const size_t top = 1 + in.Pick(4);
  for (size_t i = 0; i < top; ++i) source += Window(in, 0, &windows) + ", ";
  source += "}\n";
  int sprites = 0;
  if (in.Pick(2)) source += "MakeSpriteLibrary { " + Sprite(in, 0, &sprites) + " }\n";
  wm->DoLuaString(screen, str(source.c_str()));

  CheckRectangles(screen);
  wm->Update(0.016f);
  wm->InvalidateScreen();
  wm->DrawStack();
  if (TWindowScript* script = wm->GetScript())
    if (const std::shared_ptr<TSprite>& root = script->GetRootSprite()) {
      renderer->BeginDraw();
      renderer->Begin2d();
      root->Draw(TDrawSpec(), -1);
      renderer->End2d();
      renderer->EndDraw(true);
      root->HitTest(TPoint(in.Short() % 400, in.Short() % 600), TDrawSpec(), 0, -1);
    }

  // A tap by mouse and one by finger, where the input says.
  const int x = in.Short() % 400;
  const int y = in.Short() % 600;
  jxTestSendMouse(wm, TEvent::kMouseDownEvent, x, y);
  jxTestSendMouse(wm, TEvent::kMouseMoveEvent, x + 3, y - 2);
  jxTestSendMouse(wm, TEvent::kMouseUpEvent, x + 3, y - 2);
  jxTestSendTouch(1, TTouch::kBegan, x, y);
  jxTestSendTouch(1, TTouch::kMoved, x - 40, y + 25);
  jxTestSendTouch(1, TTouch::kEnded, x - 40, y + 25);
  wm->DispatchMessages();
  wm->Update(0.016f);
  wm->InvalidateScreen();
  wm->DrawStack();

  TTouchManager::GetInstance()->InvalidateAllTouches();
  TEngineServices::Get().mWindowManager.Clear();
  TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
  // Everything the run made goes while the recorder and the pictures'
  // assets still stand.
  TEngineServices::Reset();
  TGlStateCache::DestroyCurrent();
  TAssetManager::SetInstance(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TChooser in(data, size);
  RunOne(in);
  return 0;
}
