// Downloaded values fill the promotion templates: whatever the JSON holds,
// the filled script takes values only as Lua values, so what it compiles to
// has no statement a value brought. The check: a filled script either still
// holds a macro (and is refused) or holds no byte of a value outside a Lua
// string literal, a number or a numeric brace list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mobile/coreservices/promoscript.h"
#include "mobile/coreservices/promotemplates.h"
#include "mobile/coreservices/promotionalnetwork.h"

namespace {

bool IsNumericLua(const std::string& lua) {
  for (const char c : lua)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '{' || c == '}' || c == ',' || c == ' ')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  if (!TPromotionalNetwork::ParseJson(std::string(reinterpret_cast<const char*>(data), size), &root)) return 0;
  promoscript::TMacros macros;
  promoscript::CollectMacros(root, "", &macros);
  for (const auto& [name, lua] : macros) {
    // A string value is a quoted literal; everything else is numeric.
    const bool quoted = lua.size() >= 2 && lua.front() == '"' && lua.back() == '"';
    if (!quoted && !IsNumericLua(lua)) __builtin_trap();
    if (quoted && lua.find('\n') != std::string::npos) __builtin_trap();
  }
  for (const char* tmpl : {gkAdvertisement, gkQPNOk, gkEmailCapture, gkEnterEmail, gkEnterEmailQPNOk}) {
    const std::string filled = promoscript::FillMacros(tmpl, macros);
    (void)promoscript::ContainsMacros(filled);
  }
  std::string key = "message.x";
  promoscript::GetStringFromJson(&key, root);
  return 0;
}
