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

#include "core/str.h"

class JsonUtil {
 public:
  static constexpr int64_t kMaxFileBytes = 1 << 20;
  static constexpr int kMaxDepth = 64;

  // Parses UTF-8 text into `out` (comments collected); false on malformed
  // text.
  static bool GetJsonFromString(const CV52::str& text, Json::Value& out);
  // Opens `file` through the engine's file system and reads it whole; when
  // `key` is not empty the text is first deciphered with that key. False
  // when the file does not open, is larger than kMaxFileBytes, reads short,
  // or does not parse.
  static bool LoadJsonFile(Json::Value& out, const CV52::str& file, const CV52::str& key);
  // The string member `name` of `object`; `defaultValue` (empty when null)
  // when `object` is no object or the member is missing or no string.
  static CV52::str GetString(const Json::Value& object, const char* name, const char* defaultValue);
};
