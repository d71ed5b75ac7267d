// Reading JSON text of the game's content: parse a text, read a file whole
// through the engine's file system (optionally enciphered), and take a
// string member of an object. The files are outside data: one larger than
// kMaxFileBytes is not read, and nesting deeper than kMaxDepth fails the
// parse.
//
// Any thread. Configuration read: none.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "base/str.h"

class JsonUtil {
 public:
  static constexpr int64_t kMaxFileBytes = 1 << 20;
  static constexpr int kMaxDepth = 64;

  // Parses UTF-8 text into `out` (comments collected); false on malformed
  // text, with *why (when given) saying where and what, in one line.
  static bool GetJsonFromString(const CV52::str& text, Json::Value& out, std::string* why = nullptr);
  // Opens `file` through the engine's file system and reads it whole; when
  // `key` is not empty the text is first deciphered with that key. False
  // when the file does not open, is larger than kMaxFileBytes, reads short,
  // or does not parse; *why (when given) then says which, to follow the
  // file's name in a log line ("cannot be opened", "does not parse: ...").
  static bool LoadJsonFile(Json::Value& out, const CV52::str& file, const CV52::str& key,
                           std::string* why = nullptr);
  // The string member `name` of `object`; `defaultValue` (empty when null)
  // when `object` is no object or the member is missing or no string.
  static CV52::str GetString(const Json::Value& object, const char* name, const char* defaultValue);
};
