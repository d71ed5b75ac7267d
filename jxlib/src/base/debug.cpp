#include "base/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/str.h"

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

std::string jxLogExcerpt(const char* text, size_t bytes) {
  if (!text) return std::string();
  // Counts characters by their first bytes, so a cut never splits one.
  size_t chars = 0;
  size_t end = 0;
  for (; end < bytes; ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (chars == kLogExcerptChars) break;
    ++chars;
  }
  if (end >= bytes) return std::string(text, bytes);
  return std::string(text, end) + "... (" + std::to_string(bytes) + " bytes)";
}

str jxLogExcerpt(const str& text) {
  const size_t bytes = static_cast<size_t>(text.bytes());
  if (bytes <= kLogExcerptChars) return text;
  const std::string cut = jxLogExcerpt(text.get_utf8(), bytes);
  return str(cut.data(), static_cast<unsigned long>(cut.size()));
}

struct TDbgCapture::Impl {
  std::vector<std::string> mLines;
};

TDbgCapture::TDbgCapture() : mImpl(new Impl) {
  std::lock_guard<std::mutex> lock(CaptureLock());
  Captures().push_back(this);
}

TDbgCapture::~TDbgCapture() {
  {
    std::lock_guard<std::mutex> lock(CaptureLock());
    auto& all = Captures();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  delete mImpl;
}

void TDbgCapture::Add(const char* text) { mImpl->mLines.emplace_back(text); }

std::vector<std::string> TDbgCapture::Lines() const {
  std::lock_guard<std::mutex> lock(CaptureLock());
  return mImpl->mLines;
}

size_t TDbgCapture::Size() const {
  std::lock_guard<std::mutex> lock(CaptureLock());
  return mImpl->mLines.size();
}

bool TDbgCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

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
