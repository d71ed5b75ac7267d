/*
 * Small helpers shared by the more-games windows, holding no state of their own. Display and
 * device facts are read afresh at each call, the sprite helpers create, measure and place
 * pictures, and the rest wrap JSON reading, the modal dialog, metrics and links.
 */
#include "mobile/coreservices/moregameslayout.h"

#include <json/json.h>

#include "core/config.h"
#include "core/display.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "core/texture/texture.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "mobile/coreservices/advertisement.h"
#include "mobile/utilities/uiutilities.h"
#include "mobile/utilities/unitscale.h"

using CV52::str;

namespace moregames {

namespace {
// What the platform's GetDisplay answers, read where it reads it.
CV52::TDisplayMode Display() {
  CV52::TDisplay* display = CV52::TDisplay::GetInstance();
  // Without a display a default-made mode answers, so the width and height helpers need no null
  // check.
  return display ? display->GetDisplayMode() : CV52::TDisplayMode();
}
}  // namespace

float DisplayWidth() { return static_cast<float>(Display().width); }
float DisplayHeight() { return static_cast<float>(Display().height); }

unsigned MaxDeviceDimension() {
  return CV52::TEngineServices::Get().GetPlatformServices().GetDisplayFacts().maxDeviceWidth;
}

bool IsTabletScreen() {
  const unsigned largest = MaxDeviceDimension();
  return largest == 1024 || largest == 2048;
}

bool IsPortrait() { return CV52::TConfig::IsEnabled(str("portraitorientation")); }
bool IsIpadSet() { return CV52::TConfig::IsEnabled(str("ipad")); }

float PictureScale() {
  return CV52::TEngineServices::Get().GetPlatformServices().GetDisplayFacts().drawScale / TUnitGetLogicalUnitScale();
}

void Place(CV52::TSprite& sprite, float x, float y, float scale, unsigned flags) {
  CV52::TDrawSpec& spec = sprite.mDrawSpec;
  // Starting from a new matrix keeps repeated calls from adding up. The translation is written
  // after the scale and so is not scaled: x = 100 with scale 0.5 still lands at 100.
  spec.mMatrix = CV52::TMat3();
  spec.mMatrix.Scale(scale);
  spec.mMatrix.m[2][0] = x;
  spec.mMatrix.m[2][1] = y;
  spec.mFlags = flags;
}

std::shared_ptr<CV52::TSprite> MakeSprite(const str& name, int layer) {
  return CV52::TSprite::Create(layer, CV52::TTexture::Get(name));
}

bool PictureSize(const CV52::TSprite* sprite, float* width, float* height) {
  // On this exit the outputs are left unwritten, so a caller must test the result before using
  // them.
  if (!sprite || !sprite->mTexture) return false;
  *width = static_cast<float>(sprite->mTexture->GetWidth());
  *height = static_cast<float>(sprite->mTexture->GetHeight());
  return *width > 0.0f && *height > 0.0f;
}

void Hide(CV52::TWindow* window) { window->SetFlags(window->GetFlags() & ~CV52::TWindow::kVisible); }

str JsonStr(const Json::Value& object, const char* key) {
  // JsonCpp's lookup by key is not allowed on a value such as a string or an array, hence the
  // object test. A missing key yields the null value, which is no string and so reads as empty.
  const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
  return v.isString() ? str(v.asCString()) : str();
}

void OpenDialog(const char* script, bool deviceRelative) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  auto* modal = new CV52::TModalWindow();
  if (deviceRelative) modal->SetFlags(modal->GetFlags() | CV52::TWindow::kDeviceRelative);
  wm->PushModal(modal);
  CV52::TModalWindow* top = wm->GetTopModalWindow();
  if (!top) return;
  // TMoreGames::PopMoreGames pops the dialog by this name, so the two must stay the same. The name
  // is set before the description runs in the window.
  top->SetName(str("xselldialog"));
  wm->DoLuaString(top, str(script));
}

void RecordTimeStampBlock(const char* name) {
  UIUtilities::StartMetric(str(name));
  UIUtilities::SetMetricStr(UIUtilities::GetCurrentTimeStamp());
  UIUtilities::EndMetric(str(name));
}

bool OpenLink(const str& link) { return TAdvertisement::OpenAppStore(link); }

}  // namespace moregames
