/*
 * Moves a sprite left across the screen on a repeating timer and draws it with a face laid on top.
 * The constructor sets the start position and binds the Lua global that starts the timer; after
 * that OnTaskAnimate changes mPos, mSpeed and the blink, and Draw reads them. Elapsed time, not
 * the number of steps, sets the distance covered.
 */
#include "frontend/slidingbriselwindow.h"

#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/render/renderer.h"
#include "core/stringtable.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "frontend/cakevenue.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

int32_t TSlidingBriselWindow::BRISEL_FINAL_X = 0;

namespace {

// The chance of a blink starting on a step while none plays.
constexpr double kBriselBlinkChance = 0.02;

}  // namespace

float TSlidingBriselWindow::SpeedScale() {
  return CV52::THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale();
}

void TSlidingBriselWindow::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

TSlidingBriselWindow::TSlidingBriselWindow() {
  BRISEL_FINAL_X = CV52::THandheldPlatform::GetDevicePaddingX() + TUnit(670);
  mBodyTexture = CV52::TTexture::Get(str("ui/wedding_planning/brisel_weddingplanning"));
  mFrownTexture = CV52::TTexture::Get(str("ui/wedding_planning/brisel_frown"));
  mBlinkAnim = TWeddingStateAnim::Create(0);
  mBlinkAnim->AddState(str("ui/wedding_planning/wp_blink.xml"));
  mBlinkAnim->mUseAnimScript = true;
  const float width = static_cast<float>(CV52::THandheldPlatform::GetMaxDeviceDimensions(true).first);
  const float half = mBodyTexture ? static_cast<float>(mBodyTexture->GetWidth()) * 0.5f : 0.0f;
  // Half the scaled body width past the screen edge: a 200 pixel texture at draw scale 1 on a 1024
  // pixel screen starts at x = 1124.
  mPos = CV52::TVec2(width + half * CV52::THandheldPlatform::GetDrawScale(), static_cast<float>(TUnit(400)));
  mSpeed = 60.0f * SpeedScale();
  mRandom.Seed(PlatformTime());
  if (lua_State* L = CV52::jxWindowScriptState())
    CV52::jxLuaBind(L, "StartBriselWindowSlide", this, &TSlidingBriselWindow::StartBriselWindowSlide,
                    mLiveness.Token());
  else
    CV52::jxWriteDbg("TSlidingBriselWindow: no window script; StartBriselWindowSlide is not registered");
}

TSlidingBriselWindow::~TSlidingBriselWindow() = default;

void TSlidingBriselWindow::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  HideBriselBubble();
}

void TSlidingBriselWindow::StartBriselWindowSlide() {
  // Without this stamp the first step would count all the time since the last one, or since clock
  // zero, as one jump. Position and speed are not reset.
  mLastTime = PlatformTime();
  StartWindowAnimation(30, CV52::TAnimTask::kRepeat);
}

void TSlidingBriselWindow::ShowBriselBubble() {
  if (CV52::TWindow* parent = GetParent())
    UIUtilities::ShowWindow(parent->GetChildWindow(str("brisel_bubble"), -1), true);
}

void TSlidingBriselWindow::HideBriselBubble() {
  if (CV52::TWindow* parent = GetParent())
    UIUtilities::ShowWindow(parent->GetChildWindow(str("brisel_bubble"), -1), false);
}

void TSlidingBriselWindow::SetBriselBubbleText(const str& id) {
  CV52::TWindow* parent = GetParent();
  auto* speech = parent ? CV52::TWindow::GetCast<CV52::TText>(parent->GetChildWindow(str("brisel_speech"), -1)) : nullptr;
  if (!speech) return;
  CV52::TStringTable* strings = Strings();
  // Without a string table the id itself is shown.
  speech->SetText(strings ? strings->GetString(id) : id);
}

bool TSlidingBriselWindow::OnTaskAnimate() {
  // For instance, a stamp of 4294967290 and a clock at 4 give 10 ms.
  const uint32_t now = PlatformTime();
  // Unsigned, then read as signed: a clock that wraps still counts forward.
  const float dt = static_cast<float>(static_cast<int32_t>(now - mLastTime));
  mLastTime = now;
  if (mBlinkAnim->IsDone()) {
    const uint32_t r1 = mRandom.Rand32();
    const uint32_t r2 = mRandom.Rand32();
    // Joins 27 and 26 random bits into a 53-bit fraction in [0, 1) and takes it from 1, so u lies
    // in (0, 1].
    const double u = 1.0 - (static_cast<double>(r1 >> 5) * 67108864.0 + static_cast<double>(r2 >> 6)) *
                               (1.0 / 9007199254740992.0);
    if (u < kBriselBlinkChance) mBlinkAnim->PlayState(0, 1);
  }
  mPos.x -= mSpeed * dt * 0.03f;
  const float scale = SpeedScale();
  // The position has already moved at the old speed. At scale 1 and 30 ms the first step covers 60
  // * 30 * 0.03 = 54 pixels, then the speed drops by 1.8 to 58.2.
  mSpeed += -2.0f * scale * dt * 0.03f;
  // Without this floor the speed would pass zero and turn her round if the end point were far
  // enough away.
  if (mSpeed < 4.0f * scale) mSpeed = 4.0f * scale;
  // Holds again on later steps, since she is clamped to the end point: to keep the bubble hidden
  // while the task runs, clear mShowBubble as well.
  if (mPos.x <= static_cast<float>(BRISEL_FINAL_X)) {
    mPos.x = static_cast<float>(BRISEL_FINAL_X);
    if (mShowBubble) ShowBriselBubble();
  }
  return true;
}

void TSlidingBriselWindow::Draw() {
  CV52::TBegin2d pass;
  const float scale = CV52::THandheldPlatform::GetDrawScale();
  if (mBodyTexture) CV40::TTexture_DrawSprite(mBodyTexture.get(), mPos, 1.0f, scale, 0.0f, nullptr, nullptr, 0, nullptr);
  // The frown and the blink are drawn after the body so that they cover its face; their offsets
  // from mPos make them follow the slide.
  if (mFrown && mFrownTexture) {
    const CV52::TVec2 at(mPos.x + static_cast<float>(TUnit(-8)), mPos.y + static_cast<float>(TUnit(-128)));
    CV40::TTexture_DrawSprite(mFrownTexture.get(), at, 1.0f, scale, 0.0f, nullptr, nullptr, 0, nullptr);
  }
  if (!mBlinkAnim->IsDone()) {
    mBlinkAnim->SetSpritePos(mPos.x - static_cast<float>(TUnit(20)), mPos.y - static_cast<float>(TUnit(148)), -1);
    mBlinkAnim->DrawDevice(TCakeVenue::NeutralSpec(), -1);
  }
}
