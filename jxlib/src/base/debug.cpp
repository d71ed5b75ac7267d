#include "base/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "base/str.h"

namespace CV52 {

// Where the lines go: the console, the log file and the captures, under one
// lock, so that lines from several threads never interleave and reach each
// place in the same order.
struct SDbgOutput {
  // Warnings remembered so that each text reaches the console once; past
  // this many texts a new one is shown without being remembered.
  static constexpr size_t kMaxRemembered = 4096;

  std::mutex mLock;
  std::vector<TDbgCapture*> mCaptures;
  std::atomic<bool> mVerbose{false};
  std::FILE* mFile = nullptr;
  std::unordered_set<std::string> mShown;

  static SDbgOutput& Get() {
    // Never destroyed: a thread may still log while the process ends.
    static SDbgOutput* sOutput = new SDbgOutput;
    return *sOutput;
  }

  void Write(const char* text, bool detail) {
    if (!text) text = "";
    const size_t n = std::strlen(text);
    std::string line;
    line.reserve(n + 1);
    line.append(text, n);
    line.push_back('\n');
    std::lock_guard<std::mutex> hold(mLock);
    if (ShowOnConsole(line, detail)) {
      // One write per line.
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    }
    if (mFile) {
      std::fwrite(line.data(), 1, line.size(), mFile);
      // Kept on disk as written, so a crash loses no line before it.
      std::fflush(mFile);
    }
    for (TDbgCapture* c : mCaptures) c->Add(text);
  }

  bool ShowOnConsole(const std::string& line, bool detail) {
    if (mVerbose.load(std::memory_order_relaxed)) return true;
    if (detail) return false;
    if (mShown.count(line)) return false;
    if (mShown.size() < kMaxRemembered) mShown.insert(line);
    return true;
  }
};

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
  SDbgOutput& output = SDbgOutput::Get();
  std::lock_guard<std::mutex> hold(output.mLock);
  output.mCaptures.push_back(this);
}

TDbgCapture::~TDbgCapture() {
  {
    SDbgOutput& output = SDbgOutput::Get();
    std::lock_guard<std::mutex> hold(output.mLock);
    auto& all = output.mCaptures;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
  delete mImpl;
}

void TDbgCapture::Add(const char* text) { mImpl->mLines.emplace_back(text); }

std::vector<std::string> TDbgCapture::Lines() const {
  std::lock_guard<std::mutex> hold(SDbgOutput::Get().mLock);
  return mImpl->mLines;
}

size_t TDbgCapture::Size() const {
  std::lock_guard<std::mutex> hold(SDbgOutput::Get().mLock);
  return mImpl->mLines.size();
}

bool TDbgCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

size_t TDbgCapture::Count(const std::string& fragment) const {
  std::lock_guard<std::mutex> hold(SDbgOutput::Get().mLock);
  return static_cast<size_t>(std::count_if(mImpl->mLines.begin(), mImpl->mLines.end(), [&](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

void TDbgCapture::Clear() {
  std::lock_guard<std::mutex> hold(SDbgOutput::Get().mLock);
  mImpl->mLines.clear();
}

void jxWriteDbg(const char* text) { SDbgOutput::Get().Write(text, false); }

void jxWriteDbg(const str& text) { jxWriteDbg(text.get_utf8()); }

void jxWriteDbgVerbose(const char* text) { SDbgOutput::Get().Write(text, true); }

void jxWriteDbgVerbose(const str& text) { jxWriteDbgVerbose(text.get_utf8()); }

void jxSetDbgVerbose(bool on) { SDbgOutput::Get().mVerbose.store(on, std::memory_order_relaxed); }

bool jxIsDbgVerbose() { return SDbgOutput::Get().mVerbose.load(std::memory_order_relaxed); }

bool jxSetDbgLogFile(const char* path) {
  SDbgOutput& output = SDbgOutput::Get();
  std::FILE* file = nullptr;
  int error = 0;
  if (path && *path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
      error = errno;
      if (fd >= 0) close(fd);
    }
  }
  {
    std::lock_guard<std::mutex> hold(output.mLock);
    if (output.mFile) std::fclose(output.mFile);
    output.mFile = file;
  }
  if (!path || !*path || file) return true;
  const std::string line = std::string("The debug log file ") + path + " cannot be written: " + std::strerror(error) +
                           "; the lines go to the console alone";
  jxWriteDbg(line.c_str());
  return false;
}

}  // namespace CV52
