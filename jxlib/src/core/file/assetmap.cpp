/*
 * Turns asset map text into key and path pairs: an inner function parses and filters, and the
 * public one around it turns an exception into the same false as a failed parse. An unsuitable
 * element is skipped without failing the rest.
 */
#include "core/file/assetmap.h"

#include <json/json.h>

#include <exception>
#include <memory>

namespace CV52 {

namespace {

bool ParseAssetMap(const char* text, size_t length, const str& folder, std::vector<TAssetMapEntry>* entries) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  // Nesting deeper than any real map could hold is refused, not recursed into.
  builder["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text, text + length, &root, &errors)) return false;
  // The object test must come first, as jsoncpp rejects a lookup by name in, say, an array.
  if (!root.isObject() || !root["asset"].isArray()) return false;
  const str lead = folder + "/";
  for (const Json::Value& item : root["asset"]) {
    if (!item.isObject()) continue;
    const Json::Value& dest = item["dest"];
    const Json::Value& src = item["src"];
    if (!dest.isString() || !src.isString()) continue;
    const std::string d = dest.asString();
    const std::string s = src.asString();
    if (d.empty() || s.empty() || d.find('\0') != std::string::npos || s.find('\0') != std::string::npos) continue;
    str key(d.data(), d.size());
    key.downcase();
    // For folder "assets", dest "Assets/UI/A.png" becomes key "ui/a.png"; a bare "assets/" is
    // dropped by the length test.
    if (key.bytes() <= lead.bytes() || key.substr(0, lead.length_u()) != lead) continue;
    entries->push_back(TAssetMapEntry{key.substr(lead.length_u()), str(s.data(), s.size())});
  }
  return true;
}

}  // namespace

bool jxParseAssetMap(const char* text, size_t length, const str& folder, std::vector<TAssetMapEntry>* entries) {
  // The reader throws on some damage (nesting beyond its limit); nothing
  // thrown may leave here.
  try {
    return ParseAssetMap(text, length, folder, entries);
  } catch (const std::exception&) {
    // Drops entries added before the throw, and also those the caller passed in; a plain false
    // leaves the list untouched.
    entries->clear();
    return false;
  }
}

}  // namespace CV52
