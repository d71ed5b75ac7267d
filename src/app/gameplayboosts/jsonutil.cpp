/*
 * Turns a file or a text into a jsoncpp value and reports failure through a bool and an optional
 * one-line reason. LoadJsonFile checks the size, reads the bytes, deciphers them if a key is given
 * and hands the text to GetJsonFromString, whose result it returns. GetString then reads single
 * members without failing on a wrong kind.
 */
#include "app/gameplayboosts/jsonutil.h"

#include <memory>
#include <string>
#include <utility>

#include "core/encrypt.h"
#include "core/file/file.h"

using CV52::str;

namespace {

// The reader's messages in one line: "* Line 1, Column 12\n  Syntax error:
// ...\n" becomes "Line 1, Column 12: Syntax error: ...", a second error
// joined by "; ".
std::string OneLine(const std::string& errors) {
  std::string line;
  size_t at = 0;
  while (at < errors.size()) {
    size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    std::string part = errors.substr(at, end - at);
    // Steps past the newline; for a last line without one this lands beyond the end and stops the
    // loop.
    at = end + 1;
    const size_t first = part.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    part = part.substr(first, part.find_last_not_of(" \t\r") - first + 1);
    const bool next = part.rfind("* ", 0) == 0;
    if (next) part.erase(0, 2);
    // A part that began with "* " opens a new error and is joined by "; ", while a detail line
    // follows its position after ": ".
    if (!line.empty()) line += next ? "; " : ": ";
    line += part;
  }
  return line;
}

void Say(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

}  // namespace

bool JsonUtil::GetJsonFromString(const str& text, Json::Value& out, std::string* why) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  builder["stackLimit"] = kMaxDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Copied by byte count, so a zero byte inside the text does not cut it short.
  const std::string bytes(text.get_utf8(), static_cast<size_t>(text.bytes()));
  std::string errors;
  // The reader reports malformed text by its answer; a nesting deeper than
  // the stack limit it reports by an exception.
  try {
    if (reader->parse(bytes.data(), bytes.data() + bytes.size(), &out, &errors)) return true;
    Say(why, "does not parse: " + OneLine(errors));
  } catch (const std::exception& e) {
    Say(why, std::string("does not parse: ") + e.what());
  }
  return false;
}

bool JsonUtil::LoadJsonFile(Json::Value& out, const str& file, const str& key, std::string* why) {
  CV52::TFile in;
  if (!in.Open(file, CV52::kFileRead)) {
    Say(why, "cannot be opened");
    return false;
  }
  const int64_t size = in.Size();
  // Checked before the buffer is allocated. Exactly 1048576 bytes are accepted, 1048577 are not.
  if (size < 0 || size > kMaxFileBytes) {
    Say(why, size < 0 ? std::string("has no size")
                      : "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes) +
                            " a file may");
    return false;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  // An empty file skips the read and fails later, in the parser.
  if (size > 0) {
    const unsigned long read = in.Read(bytes.data(), static_cast<unsigned long>(size));
    if (read < static_cast<unsigned long>(size)) {
      Say(why, "reads short: " + std::to_string(read) + " of " + std::to_string(size) + " bytes");
      return false;
    }
  }
  in.Close();
  str text(bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (!key.empty()) {
    CV52::TEncrypt cipher(key);
    text = cipher.DecryptStr(text);
  }
  return GetJsonFromString(text, out, why);
}

str JsonUtil::GetString(const Json::Value& object, const char* name, const char* defaultValue) {
  if (object.isObject()) {
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    if (member && member->isString()) {
      const char* begin = nullptr;
      const char* end = nullptr;
      // Built from both ends, so zero bytes inside the string are kept. A member that is present
      // but empty gives an empty string, not the default.
      if (member->getString(&begin, &end)) return str(begin, static_cast<unsigned long>(end - begin));
      return str();
    }
  }
  return str(defaultValue ? defaultValue : "");
}
