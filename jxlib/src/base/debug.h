// The engine's debug output: every log line of every subsystem goes through
// jxWriteDbg, always on, with no prefix, time stamp or level.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace CV52 {

class str;

// Writes the text and one newline to standard error and flushes it.
void jxWriteDbg(const str& text);
void jxWriteDbg(const char* text);

// Text that comes from content or scripts (a label, a key, a style string,
// a file name a script gave, a message) as a log line quotes it: its first
// kLogExcerptChars characters, and when there is more, "..." and the whole
// size in bytes. A line never grows with what a content file holds.
constexpr size_t kLogExcerptChars = 200;
str jxLogExcerpt(const str& text);
std::string jxLogExcerpt(const char* text, size_t bytes);

// While one of these lives, every line written is also handed to it (in the
// order written, from any thread). Tests use it to see what was logged; the
// lines still reach standard error.
class TDbgCapture {
 public:
  TDbgCapture();
  ~TDbgCapture();
  TDbgCapture(const TDbgCapture&) = delete;
  TDbgCapture& operator=(const TDbgCapture&) = delete;

  // The lines captured so far, without their newlines.
  std::vector<std::string> Lines() const;
  // How many lines were captured, without copying them.
  size_t Size() const;
  bool Contains(const std::string& fragment) const;
  size_t Count(const std::string& fragment) const;
  void Clear();

 private:
  friend void jxWriteDbg(const char* text);
  void Add(const char* text);
  struct Impl;
  Impl* mImpl;
};

}  // namespace CV52
