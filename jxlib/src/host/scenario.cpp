/*
 * Turns a script's text into a checked list of timed actions. Load reads the file into memory and
 * hands the bytes to Parse together with the file's path and folder, while LoadFromOptions chooses
 * between a text and a file. Parse works line by line on a local list and moves it into mActions
 * only after the last line has passed, so a failure leaves no half-read script behind. mSource is
 * set before any line is looked at, because the error lines begin with what Describe makes of it.
 */
#include "host/scenario.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/clocale.h"
#include "base/debug.h"
#include "host/bundle.h"

namespace CV52 {

namespace {

// Splits off the next blank-separated word; `rest` keeps what follows it
// (without leading blanks).
std::string NextWord(std::string* rest) {
  // A string with nothing but blanks gives an empty word, which the number and finger parsers
  // refuse, so a missing argument needs no check of its own.
  size_t start = rest->find_first_not_of(" \t");
  if (start == std::string::npos) {
    rest->clear();
    return std::string();
  }
  size_t end = rest->find_first_of(" \t", start);
  std::string word = rest->substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Skipping the blanks here lets callers use rest.empty() to mean that nothing follows: "text
  // hi" gives "text" and leaves "hi".
  size_t next = end == std::string::npos ? std::string::npos : rest->find_first_not_of(" \t", end);
  *rest = next == std::string::npos ? std::string() : rest->substr(next);
  return word;
}

bool ParseNumber(const std::string& word, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // The locale is passed in, so the process's current locale has no say in which character is the
  // decimal point.
  const double v = strtod_l(word.c_str(), &end, jxCLocale());
  // Characters left over refuse "12px", and the finite test refuses "inf", "nan" and an overflow
  // such as "1e999".
  if (!end || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseFinger(const std::string& word, uint32_t* out) {
  // Digits only, because strtoull would accept "-1" and wrap it. Ten digits are enough for
  // 4294967295, and no ten-digit number overflows the 64-bit value compared below.
  if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(word.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Trailing blanks and a carriage return are not part of a text argument.
std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

str TScenario::Describe() const { return mSource.empty() ? str("Scenario") : "Scenario " + mSource; }

bool TScenario::Parse(const str& text, const str& source, const str& baseDir) {
  mActions.clear();
  mSource = source;
  std::vector<TScenarioAction> actions;
  // The explicit length carries a zero byte inside the script as far as the check in the loop
  // instead of ending the string here.
  std::string all(text.get_utf8(), text.bytes());
  // Editors that write a byte-order mark put it before the first line.
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  int64_t lastNs = 0;
  int lineNo = 0;
  // A last line without a newline ends at all.size(), and pos then steps past it to end the loop.
  // For "a\n" one more, empty line is visited at pos 2 and skipped.
  for (size_t pos = 0; pos <= all.size();) {
    size_t eol = all.find('\n', pos);
    if (eol == std::string::npos) eol = all.size();
    std::string rest = TrimEnd(all.substr(pos, eol - pos));
    pos = eol + 1;
    ++lineNo;
    const size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos || rest[first] == '#') continue;
    auto fail = [&](const char* why) {
      jxWriteDbg(str::getFormatted("%s line %d: %s", Describe(), lineNo, why));
      return false;
    };
    // The arguments are C strings on their way to the host: a zero byte
    // would cut them short unseen.
    if (rest.find('\0') != std::string::npos) return fail("a zero byte is not text");
    TScenarioAction a;
    a.line = lineNo;
    double ms = 0;
    // ParseNumber has to come first, since it fills ms for the range tests. The upper bound also
    // keeps the nanoseconds at or below 3.6e12, well inside 64 bits.
    if (!ParseNumber(NextWord(&rest), &ms) || ms < 0 || ms > static_cast<double>(kMaxTimeMs))
      return fail("the line must start with a time in milliseconds from 0 to 3600000");
    // Rounded, not truncated, so a product just under a whole nanosecond does not lose one: 16.7
    // ms becomes 16700000.
    a.timeNs = std::llround(ms * 1e6);
    // Equal times are accepted, and such actions keep their order in the script.
    if (a.timeNs < lastNs) return fail("times may not go back");
    lastNs = a.timeNs;
    const std::string verb = NextWord(&rest);
    if (verb == "touch") {
      const std::string phase = NextWord(&rest);
      if (phase == "down") a.phase = TScenarioAction::kDown;
      else if (phase == "move") a.phase = TScenarioAction::kMove;
      else if (phase == "up") a.phase = TScenarioAction::kUp;
      else if (phase == "cancel") a.phase = TScenarioAction::kCancel;
      else return fail("a touch is down, move, up or cancel");
      double x = 0, y = 0;
      if (!ParseFinger(NextWord(&rest), &a.finger)) return fail("a touch needs a finger number");
      // The order of the tests matters: x is taken off the line before y, and only then does an
      // empty rest mean that nothing follows.
      if (!ParseNumber(NextWord(&rest), &x) || !ParseNumber(NextWord(&rest), &y) || !rest.empty())
        return fail("a touch needs a position x y in device pixels and nothing after it");
      a.kind = TScenarioAction::kTouch;
      a.x = static_cast<float>(x);
      a.y = static_cast<float>(y);
    } else if (verb == "text") {
      // Blanks inside the text are kept, those around it are already gone. A '#' here is typed
      // like any other character, as it starts a comment only at the beginning of a line.
      if (rest.empty()) return fail("text needs the characters to type");
      a.kind = TScenarioAction::kText;
      a.text = str(rest.c_str());
    } else if (verb == "key") {
      const std::string key = NextWord(&rest);
      if (key == "backspace") a.key = TScenarioAction::kBackspace;
      else if (key == "return") a.key = TScenarioAction::kReturn;
      else return fail("a key is backspace or return");
      if (!rest.empty()) return fail("nothing may follow the key");
      a.kind = TScenarioAction::kKey;
    } else if (verb == "open-url" || verb == "launch-url" || verb == "screenshot") {
      if (rest.empty()) return fail("this action needs an argument");
      a.kind = verb == "open-url" ? TScenarioAction::kOpenURL
               : verb == "launch-url" ? TScenarioAction::kLaunchURL
                                      : TScenarioAction::kScreenshot;
      if (a.kind == TScenarioAction::kLaunchURL && a.timeNs != 0) return fail("launch-url belongs at time 0");
      // This also limits a script to one launch-url, since a second would find the list filled.
      if (a.kind == TScenarioAction::kLaunchURL && !actions.empty()) return fail("launch-url must be the first action");
      a.text = str(rest.c_str());
      // Without a base folder the name stays as written.
      if (a.kind == TScenarioAction::kScreenshot && !baseDir.empty()) a.text = jxAbsolutePath(a.text, baseDir);
    } else {
      // The actions without arguments; a verb that is not in this table or handled above is
      // refused.
      static const struct {
        const char* name;
        TScenarioAction::EKind kind;
      } kPlain[] = {{"resign", TScenarioAction::kResign},
                    {"activate", TScenarioAction::kActivate},
                    {"memory-warning", TScenarioAction::kMemoryWarning},
                    {"terminate", TScenarioAction::kTerminate},
                    {"close", TScenarioAction::kClose}};
      bool known = false;
      for (const auto& p : kPlain) {
        if (verb == p.name) {
          a.kind = p.kind;
          known = true;
        }
      }
      if (!known) return fail("unknown action");
      if (!rest.empty()) return fail("nothing may follow this action");
    }
    actions.push_back(a);
  }
  mActions = std::move(actions);
  return true;
}

bool TScenario::Load(const str& path) {
  // Cleared here as well as in Parse, because the failures below return before Parse is reached.
  mActions.clear();
  const str file = jxAbsolutePath(path);
  mSource = file;
  FILE* f = std::fopen(file.get_utf8(), "rb");
  if (!f) {
    jxWriteDbg(str::getFormatted("Scenario %s cannot be read: %s", file, std::strerror(errno)));
    return false;
  }
  // A folder opens for reading too, and would read as an empty script.
  struct stat st;
  // Asks about the open file, not the path, so the file checked is the one that is read.
  const bool known = fstat(fileno(f), &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    jxWriteDbg(str::getFormatted("Scenario %s is %s, not a script file", file,
                                 known && S_ISDIR(st.st_mode) ? "a folder" : "not a regular file"));
    return false;
  }
  std::string bytes;
  char buf[4096];
  size_t n;
  bool tooLarge = false;
  // A count of zero means the end or an error, which ferror tells apart afterwards. Checking the
  // size after each block keeps at most 4096 bytes beyond the limit in memory; a script of exactly
  // kMaxScriptBytes passes.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, n);
    if (bytes.size() > static_cast<size_t>(kMaxScriptBytes)) {
      tooLarge = true;
      break;
    }
  }
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int readError = errno;
  std::fclose(f);
  if (failed) {
    jxWriteDbg(str::getFormatted("Scenario %s cannot be read: %s", file, std::strerror(readError)));
    return false;
  }
  if (tooLarge) {
    jxWriteDbg(str::getFormatted("Scenario %s is larger than %d bytes", file, kMaxScriptBytes));
    return false;
  }
  // Paths in the script count from the script's own folder.
  const std::string text = file.get_utf8();
  const size_t slash = text.find_last_of('/');
  // For "/a.txt" the part before the slash is empty, which Parse would take as no base folder,
  // hence "/". "/tmp/run/a.txt" gives "/tmp/run".
  const str folder = slash == 0 ? str("/") : str(text.substr(0, slash).c_str());
  return Parse(str(bytes.c_str(), bytes.size()), file, folder);
}

bool TScenario::LoadFromOptions(const str& text, const str& path) {
  // The text wins when both are given. With neither, the object is left as it was.
  if (!text.empty()) return Parse(text, str(), jxLaunchDir());
  if (!path.empty()) return Load(path);
  return true;
}

}  // namespace CV52
