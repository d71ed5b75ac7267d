// A recorder, a GL back end of its own for tests and benchmarks, that stands
// between the engine's GL code and GL. While one lives, every GL call of the
// engine goes through it: it counts draw calls, binds, state calls and the
// rest, and flags a state call or bind that sets what the context already
// holds (a redundant call).
//
// kForward passes every call on to the real GL of the current context; its
// picture of the context's state is read from GL when it is made.
// kNoContext needs no context at all: it keeps that picture itself, starting
// from GL's initial state, and answers queries from it, so the engine's own
// work can be measured (under callgrind, say) without a GL driver in the way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/render/glapi.h"

namespace CV52 {

class TGlRecorder {
 public:
  enum EMode { kForward, kNoContext };

  struct TCounts {
    uint64_t mCalls = 0;         // every call
    uint64_t mDrawCalls = 0;     // glDrawArrays, glDrawElements
    uint64_t mVertices = 0;      // vertices (or indices) those drew
    uint64_t mBinds = 0;         // texture, buffer and frame buffer binds
    uint64_t mStateCalls = 0;    // calls that change context state, binds excluded
    uint64_t mRedundant = 0;     // state calls and binds that changed nothing
    uint64_t mPointerCalls = 0;  // gl*Pointer
    uint64_t mQueries = 0;       // glGet*, glIsEnabled, status checks
    uint64_t mClears = 0;        // glClear
  };

  // Installs itself as the GL table in use. `width` and `height` are the
  // initial viewport and scissor box of a kNoContext recorder.
  explicit TGlRecorder(EMode mode, int width = 320, int height = 480);
  // Puts back the table that was in use before.
  ~TGlRecorder();
  TGlRecorder(const TGlRecorder&) = delete;
  TGlRecorder& operator=(const TGlRecorder&) = delete;

  EMode GetMode() const { return mMode; }
  const TCounts& Counts() const;
  uint64_t Calls(EGlFunc f) const;
  // Zeroes the counters and the redundant-call log; the picture of the
  // context's state stays.
  void Reset();
  // The first redundant calls since the last Reset, as "glEnable(0x0BE2)".
  std::vector<std::string> RedundantLog() const;
  // While on, every call is also appended to a log (cleared by Reset), for
  // tests that care about the order of calls.
  void SetCallLog(bool on);
  std::vector<EGlFunc> CallLog() const;

  struct TImpl;

 private:
  EMode mMode;
  std::unique_ptr<TImpl> mImpl;
  const TGlApi* mPrevious;
  TImpl* mPreviousImpl;
};

}  // namespace CV52
