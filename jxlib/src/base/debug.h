// The engine's debug output: every log line of every subsystem goes through
// one of two writers, with no prefix, time stamp or level in its text:
//
//   jxWriteDbg         a warning or an error, something a user must act on
//                      (a content file that fails, a missing device, a
//                      file that cannot be written);
//   jxWriteDbgVerbose  detail: the start-up's progress, what a service's
//                      local recorder records, a trace of calls.
//
// Standard error (the console) shows the warnings and errors, each text
// once however often it is written; with verbose output on (the programs'
// --verbose, shell/commandline.h; the "verbosedebug" setting, read by
// core/assembly.h) it shows every line of both writers as written. A debug
// log file, once named, keeps every line of both, repeats included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace CV52 {

class str;

// A warning or an error: the text and one newline.
void jxWriteDbg(const str& text);
void jxWriteDbg(const char* text);
// Detail: on the console only with verbose output on.
void jxWriteDbgVerbose(const str& text);
void jxWriteDbgVerbose(const char* text);

// Whether the console shows detail, and every repeat of a warning. Off at
// the start of a process.
void jxSetDbgVerbose(bool on);
bool jxIsDbgVerbose();

// From now on every line also goes to the file at `path`, which is made
// empty first (permissions 0600 when it is made). Null or "" closes the
// file in use. False, with a warning naming the file, when it cannot be
// opened; lines then go on to the console alone.
bool jxSetDbgLogFile(const char* path);

// Text that comes from content or scripts (a label, a key, a style string,
// a file name a script gave, a message) as a log line quotes it: its first
// kLogExcerptChars characters, and when there is more, "..." and the whole
// size in bytes. A line never grows with what a content file holds.
constexpr size_t kLogExcerptChars = 200;
str jxLogExcerpt(const str& text);
std::string jxLogExcerpt(const char* text, size_t bytes);

// While one of these lives, every line written by either writer is also
// handed to it (in the order written, from any thread), whatever the
// console shows. Tests use it to see what was logged.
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
  friend struct SDbgOutput;
  void Add(const char* text);
  struct Impl;
  Impl* mImpl;
};

}  // namespace CV52
