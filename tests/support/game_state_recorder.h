// A game-state handler that writes down every change it is told of, as
// "key=value", in order; for tests of what reports metrics and states.
#pragma once

#include <string>
#include <vector>

#include "core/game_state.h"

namespace jxtest {

class TGameStateRecorder : public CV52::TGameStateHandler {
 public:
  explicit TGameStateRecorder(std::vector<std::string>* seen) : mSeen(seen) {}
  bool SetState(const char* key, const char* value) override {
    mSeen->push_back(std::string(key) + "=" + value);
    return true;
  }

 private:
  std::vector<std::string>* mSeen;
};

}  // namespace jxtest
