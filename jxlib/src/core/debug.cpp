/*
 * Writes log lines to stderr and hands a copy of each to every live TDbgCapture. A capture joins a
 * shared list when constructed and leaves it when destroyed. One mutex guards both that list and
 * the lines stored in each capture.
 */
#include "core/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/str.h"

namespace CV52 {

namespace {

std::mutex& CaptureLock() {
  static std::mutex sLock;
  return sLock;
}

std::vector<TDbgCapture*>& Captures() {
  static std::vector<TDbgCapture*> sCaptures;
  return sCaptures;
}

}  // namespace

struct TDbgCapture::Impl {
  std::vector<std::string> mLines;
};

TDbgCapture::TDbgCapture() : mImpl(new Impl) {
  std::lock_guard<std::mutex> lock(CaptureLock());
  Captures().push_back(this);
}

TDbgCapture::~TDbgCapture() {
  {
    // Leaving the list under the lock comes before the delete, so a writer on another thread
    // cannot reach a freed mImpl.
    std::lock_guard<std::mutex> lock(CaptureLock());
    auto& all = Captures();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  delete mImpl;
}

// Takes no lock: jxWriteDbg already holds CaptureLock here, and one thread must not lock a
// std::mutex twice.
void TDbgCapture::Add(const char* text) { mImpl->mLines.emplace_back(text); }

std::vector<std::string> TDbgCapture::Lines() const {
  std::lock_guard<std::mutex> lock(CaptureLock());
  return mImpl->mLines;
}

bool TDbgCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: a line holding the fragment twice adds one.
size_t TDbgCapture::Count(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(CaptureLock());
  return static_cast<size_t>(std::count_if(mImpl->mLines.begin(), mImpl->mLines.end(), [&](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

void TDbgCapture::Clear() {
  std::lock_guard<std::mutex> lock(CaptureLock());
  mImpl->mLines.clear();
}

void jxWriteDbg(const char* text) {
  if (!text) text = "";
  // One write per line, so lines from several threads never interleave.
  const size_t n = std::strlen(text);
  std::string line;
  line.reserve(n + 1);
  line.append(text, n);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::lock_guard<std::mutex> lock(CaptureLock());
  for (TDbgCapture* c : Captures()) c->Add(text);
}

void jxWriteDbg(const str& text) { jxWriteDbg(text.get_utf8()); }

}  // namespace CV52
