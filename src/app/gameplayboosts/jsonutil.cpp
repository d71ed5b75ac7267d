#include "app/gameplayboosts/jsonutil.h"

#include <memory>
#include <string>

#include "core/encrypt.h"
#include "core/file/file.h"

using CV52::str;

bool JsonUtil::GetJsonFromString(const str& text, Json::Value& out) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  builder["stackLimit"] = kMaxDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string bytes(text.get_utf8(), static_cast<size_t>(text.bytes()));
  std::string errors;
  // The reader reports malformed text by its answer; a nesting deeper than
  // the stack limit it reports by an exception.
  try {
    return reader->parse(bytes.data(), bytes.data() + bytes.size(), &out, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

bool JsonUtil::LoadJsonFile(Json::Value& out, const str& file, const str& key) {
  CV52::TFile in;
  if (!in.Open(file, CV52::kFileRead)) return false;
  const int64_t size = in.Size();
  if (size < 0 || size > kMaxFileBytes) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && in.Read(bytes.data(), static_cast<unsigned long>(size)) < static_cast<unsigned long>(size))
    return false;
  in.Close();
  str text(bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (!key.empty()) {
    CV52::TEncrypt cipher(key);
    text = cipher.DecryptStr(text);
  }
  return GetJsonFromString(text, out);
}

str JsonUtil::GetString(const Json::Value& object, const char* name, const char* defaultValue) {
  if (object.isObject()) {
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    if (member && member->isString()) {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (member->getString(&begin, &end)) return str(begin, static_cast<unsigned long>(end - begin));
      return str();
    }
  }
  return str(defaultValue ? defaultValue : "");
}
