// The host window scripts ask to play an interactive movie over the
// interface and to exchange named variables with it. This platform has no
// movie player: the host never starts, so every movie request fails cleanly
// and the scripts take their path without a movie.
//
// Main thread only. Configuration read: none.
#pragma once

#include "base/str.h"

namespace CV52 {

class TFlashHost {
 public:
  // An idle host; the movie's name is not kept, as nothing will play it.
  explicit TFlashHost(const str&) {}

  // False whatever the options: no movie started.
  bool Start(bool, bool, bool) { return false; }
  void Stop() {}
  bool IsPlaying() const { return false; }
  bool IsReady() const { return false; }
  void SetVariable(const str&, const str&) {}
  // `defaultValue`: there is no movie to answer.
  str GetVariable(const str&, const str& defaultValue) const { return defaultValue; }
};

}  // namespace CV52
