// The movie host of a platform without a movie player: every request fails
// cleanly, so scripts take their path without a movie.
#include "core/window/flash_host.h"

#include <gtest/gtest.h>

using namespace CV52;

TEST(FlashHost, NeverStartsAndAnswersTheDefaults) {
  TFlashHost host("intro.swf");
  for (int options = 0; options < 8; ++options)
    EXPECT_FALSE(host.Start(options & 1, options & 2, options & 4)) << options;
  EXPECT_FALSE(host.IsPlaying());
  EXPECT_FALSE(host.IsReady());
  host.SetVariable("score", "10");
  EXPECT_EQ(host.GetVariable("score", "fallback"), str("fallback"));
  EXPECT_EQ(host.GetVariable("", ""), str(""));
  host.Stop();
  EXPECT_FALSE(host.IsPlaying());
}
