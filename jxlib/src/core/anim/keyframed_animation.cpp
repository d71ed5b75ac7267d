/*
 * Computes keyframe waiting times and timeline durations, and resolves named jump targets to
 * indices. ProcessFrames needs the complete keyframe list and ends in CalcDuration, which totals
 * the times GetFrameTime gives.
 */
#include "core/anim/keyframed_animation.h"

#include <string>

#include "base/debug.h"

namespace CV52 {

uint32_t T2dAnimation::GetFrameTime(const T2dKeyFrame& keyframe, int defaultTime) const {
  switch (keyframe.mKind) {
    case T2dKeyFrame::kJump:
    case T2dKeyFrame::kSwitch:
    case T2dKeyFrame::kLua: return 0;
    default: return GetFrameTime(keyframe.mTime, defaultTime);
  }
}

uint32_t T2dAnimation::GetFrameTime(int time, int defaultTime) const {
  if (time == T2dKeyFrame::kPauseTime) return 0;
  // With a timeline default of 50, a keyframe marked -2 gives 80 when defaultTime is 80, and 50
  // when that is -2 too.
  if (time == T2dKeyFrame::kDefaultTime)
    return defaultTime == T2dKeyFrame::kDefaultTime ? GetDefaultFrameTime() : static_cast<uint32_t>(defaultTime);
  return static_cast<uint32_t>(time);
}

int TKeyFramedAnimation::GetKeyFrameByName(const str& name) const {
  for (size_t i = 0; i < mKeyFrames.size(); ++i)
    if (mKeyFrames[i].mName == name) return static_cast<int>(i);
  return -1;
}

void TKeyFramedAnimation::ProcessFrames() {
  for (T2dKeyFrame& k : mKeyFrames) {
    if (k.mKind != T2dKeyFrame::kJump) continue;
    const char first = k.mArgument.get_utf8()[0];
    // A leading digit marks a target as already numeric, so a second run leaves "3;loop"
    // unchanged.
    if (first >= '0' && first <= '9') continue;
    int i = GetKeyFrameByName(k.mArgument);
    if (i == -1) {
      jxWriteDbg(str::getFormatted("Frame name not found: %s", jxLogExcerpt(k.mArgument)));
      i = 0;
    }
    k.mArgument = str::getFormatted("%d;%s", i, k.mArgument);
  }
  CalcDuration();
}

// Jumps are not followed, so a looping timeline's duration is one pass.
void TKeyFramedAnimation::CalcDuration() {
  double total = 0;
  for (const T2dKeyFrame& k : mKeyFrames)
    if (k.mKind == T2dKeyFrame::kShowFrame || k.mKind == T2dKeyFrame::kHold)
      total += GetFrameTime(k, T2dKeyFrame::kDefaultTime) / 1000.0;
  mDuration = static_cast<float>(total);
}

}  // namespace CV52
