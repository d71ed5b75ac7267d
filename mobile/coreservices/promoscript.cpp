/*
 * Turns promotion JSON into Lua script text. ReadJsonFile loads a document, SelectEntry and
 * SelectLayout pick the part that suits the placement, the local time and the display,
 * CollectMacros flattens a part into dotted names, and FillMacros puts the values where the script
 * has those names in angle brackets. LuaValue sits between JSON and script: a value enters as a
 * number, a colour list or a quoted string, or not at all. The functions keep no state between
 * calls; a missing or unsuitable input comes back as a null value, an empty string, false or
 * unchanged text.
 */
#include "mobile/coreservices/promoscript.h"

#include <cstdio>
#include <algorithm>
#include <ctime>

#include "core/config.h"
#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "host/timesource.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;

namespace promoscript {

namespace {

// The last dotted segment of a macro name.
std::string LastSegment(const std::string& name) {
  // "title.color" gives "color"; a name without a dot is its own last segment.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool IsDigits(const std::string& text, size_t from, size_t to) {
  // An empty range is no number, which is how the callers reject "" and a lone "-".
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// An optional "-" and 1 to 9 digits.
bool IsInteger(const std::string& text) {
  const size_t from = !text.empty() && text[0] == '-' ? 1 : 0;
  // Nine digits keep the value within 32 bits: 999999999 is below 2147483647.
  return text.size() - from <= 9 && IsDigits(text, from, text.size());
}

// Digits with at most one ".", an optional "-" in front.
bool IsPlainNumber(const std::string& text) {
  // Accepts "-0.25" and "1.", refuses ".5" because a digit must come before the point. A second
  // point fails the digit check on the fraction. At most 16 characters may follow the sign.
  size_t from = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t dot = text.find('.', from);
  if (text.size() - from > 16) return false;
  if (dot == std::string::npos) return IsDigits(text, from, text.size());
  return IsDigits(text, from, dot) && (dot + 1 == text.size() || IsDigits(text, dot + 1, text.size()));
}

// "{n, n, n}" or "{n, n, n, n}" with plain numbers; the Lua text rebuilt
// from the numbers alone.
bool ColourList(const std::string& text, std::string* lua) {
  // Example: "{ 1,0.5 ,0}" becomes "{1, 0.5, 0}". The output is written only on success, so
  // LuaValue can try another form after a refusal.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  std::string out = "{";
  int count = 0;
  size_t at = 1;
  const size_t end = text.size() - 1;
  // Running up to and including the closing brace's position makes a trailing comma yield an empty
  // last number, so "{1,2,3,}" is refused rather than read as three.
  while (at <= end) {
    const size_t comma = std::min(text.find(',', at), end);
    size_t a = at, b = comma;
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    const std::string number = text.substr(a, b - a);
    if (!IsPlainNumber(number)) return false;
    out += (count ? ", " : "") + number;
    ++count;
    at = comma + 1;
  }
  if (count != 3 && count != 4) return false;
  *lua = out + "}";
  return true;
}

bool IsNumberMacro(const std::string& segment) {
  return segment == "size" || segment == "x" || segment == "y" || segment == "w" || segment == "h";
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  // The search resumes behind the inserted text; otherwise replacing "a" with "aa" would never
  // end.
  for (size_t at = 0; (at = text->find(what, at)) != std::string::npos; at += with.size()) text->replace(at, what.size(), with);
}

// Replaces dotted member names wherever they occur inside the key: with {"text":{"en":"Hi"}} the
// key "text.en" becomes "Hi". Members are taken in turn on the changed key, so text put in by one
// can be matched by a later one. Objects nested deeper than the limit are passed over, which
// bounds the recursion.
bool GetStringFromMembers(std::string* key, const Json::Value& value, const std::string& prefix, int depth) {
  if (!value.isObject() || depth > promo::kMaxJsonDepth) return false;
  bool changed = false;
  for (const std::string& name : value.getMemberNames()) {
    const Json::Value& member = value[name];
    if (member.isObject()) {
      // The recursive call stands before the "||" so that it still runs when an earlier member has
      // already changed the key.
      changed = GetStringFromMembers(key, member, prefix + name + ".", depth + 1) || changed;
    } else if (member.isString()) {
      const std::string dotted = prefix + name;
      if (key->find(dotted) != std::string::npos) {
        ReplaceAll(key, dotted, member.asString());
        changed = true;
      }
    }
  }
  return changed;
}

void Collect(const Json::Value& value, const std::string& prefix, TMacros* macros, int depth) {
  if (!value.isObject() || depth > promo::kMaxJsonDepth) return;
  for (const std::string& name : value.getMemberNames()) {
    const Json::Value& member = value[name];
    const std::string macro = prefix + name;
    if (member.isObject()) {
      Collect(member, macro + ".", macros, depth + 1);
      continue;
    }
    std::string lua;
    // The first value for a name wins, so when several sources are collected into one map the one
    // with priority must go first. A value LuaValue refuses adds no macro, and FillMacros then
    // leaves its mark in the script.
    if (macros->count(macro) == 0 && LuaValue(macro, member, &lua)) (*macros)[macro] = lua;
  }
}

}  // namespace

// An absent, unreadable, empty or malformed file all give a null value; only malformed JSON is
// logged.
Json::Value ReadJsonFile(const str& name) {
  std::string text;
  Json::Value root;
  if (name.empty() || !TPromotionalNetwork::ReadFile(name, &text) || text.empty()) return Json::Value();
  if (!TPromotionalNetwork::ParseJson(text, &root)) {
    jxWriteDbg(str::getFormatted("ERROR promotion: %s is not readable JSON", name));
    return Json::Value();
  }
  return root;
}

std::string LuaString(const std::string& text) {
  // The byte count is passed along both ways, so the length does not depend on a terminator.
  const str quoted = CV52::jxLuaQuote(str(text.data(), static_cast<unsigned long>(text.size())));
  return std::string(quoted.get_utf8(), static_cast<size_t>(quoted.bytes()));
}

// Decides by the last segment of the name how a string may enter the script. On false the macro
// has no usable value.
bool LuaValue(const std::string& name, const Json::Value& value, std::string* lua) {
  const std::string segment = LastSegment(name);
  // The two tests together give "5" for both 5 and 5.0, however the JSON library classes a whole
  // number. 5.5, booleans, null and whole numbers beyond 32 bits fall through and are refused.
  const bool integer = value.isInt() && !value.isDouble();
  const bool integralDouble = value.isDouble() && value.isInt() && value.asDouble() == value.asInt();
  if (integer || integralDouble) {
    *lua = std::to_string(value.asInt());
    return true;
  }
  if (!value.isString()) return false;
  const std::string text = value.asString();
  // A colour may be a list or a single integer; a word such as "red" is refused instead of being
  // quoted.
  if (segment == "color") return ColourList(text, lua) || (IsInteger(text) && (*lua = text, true));
  // These are written unquoted, so "12" enters as the number 12 and "wide" is refused.
  if (IsNumberMacro(segment)) {
    if (!IsInteger(text)) return false;
    *lua = text;
    return true;
  }
  *lua = LuaString(text);
  return true;
}

// The prefix is joined to the names as it stands and must bring its own dot: "menu." and a member
// "x" give "menu.x".
void CollectMacros(const Json::Value& value, const std::string& prefix, TMacros* macros) {
  Collect(value, prefix, macros, 0);
}

// Makes one pass and does not scan inserted values again, so a value holding "<x>" stays as it is.
// With x = 5, "a < b <x>" becomes "a < b 5": the second "<" comes before any ">", so the first is
// copied as plain text.
std::string FillMacros(const std::string& script, const TMacros& macros) {
  std::string out;
  out.reserve(script.size());
  size_t at = 0;
  while (at < script.size()) {
    const size_t open = script.find('<', at);
    if (open == std::string::npos) break;
    const size_t close = script.find('>', open + 1);
    if (close == std::string::npos) break;
    // The name between; a "<" inside starts the next try there.
    const size_t inner = script.find('<', open + 1);
    if (inner != std::string::npos && inner < close) {
      out.append(script, at, inner - at);
      at = inner;
      continue;
    }
    out.append(script, at, open - at);
    const auto found = macros.find(script.substr(open + 1, close - open - 1));
    if (found != macros.end()) {
      out += found->second;
    } else {
      // An unknown name is copied with its brackets, which also keeps Lua comparisons intact.
      out.append(script, open, close + 1 - open);
    }
    at = close + 1;
  }
  out.append(script, at, std::string::npos);
  return out;
}

bool ContainsMacros(const std::string& script) {
  // Only the first of each sign is compared, and the name between them is not looked up.
  const size_t open = script.find('<');
  const size_t close = script.find('>');
  return open != std::string::npos && close != std::string::npos && open < close;
}

// Cuts the first marked block, markers included: for "shop", "A-- {shop.begin}B-- {shop.end}C"
// becomes "AC". If either marker is missing, or the end does not follow the beginning, the script
// stays whole.
void RemoveUnnecessaryButton(std::string* script, bool keep, const std::string& name) {
  if (keep) return;
  const std::string begin = "-- {" + name + ".begin}";
  const std::string end = "-- {" + name + ".end}";
  const size_t from = script->find(begin);
  if (from == std::string::npos) return;
  const size_t to = script->find(end, from);
  if (to == std::string::npos) return;
  script->erase(from, to + end.size() - from);
}

std::string GetString(const Json::Value& value, const char* name) {
  if (!value.isObject()) return "";
  const Json::Value& member = value[name];
  return member.isString() ? member.asString() : "";
}

bool GetStringFromJson(std::string* key, const Json::Value& value) {
  if (!value.isObject()) return false;
  // A member named exactly like the key replaces it entirely; only without one are dotted names
  // searched for inside the key.
  if (value.isMember(*key) && value[*key].isString()) {
    *key = value[*key].asString();
    return true;
  }
  return GetStringFromMembers(key, value, "", 0);
}

std::string LocalTimeDigits() {
  const time_t now = static_cast<time_t>(CV52::jxGetWallSeconds());
  struct tm local = {};
  localtime_r(&now, &local);
  char text[32];
  // Fixed widths with leading zeros make text order equal time order; unpadded, month 9 would sort
  // after month 10. tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

// Picks the entry whose "ids" hold the longest prefix of the placement. For "menu_main" an entry
// without ids scores 0, one with "menu" scores 4, and one with "menu_main" is returned at once. On
// equal scores the earlier entry stays.
Json::Value SelectEntry(const Json::Value& data, const char* arrayName, const str& placement, bool dateWindow) {
  if (!data.isObject() || !data[arrayName].isArray()) return Json::Value();
  const std::string now = dateWindow ? LocalTimeDigits() : std::string();
  const std::string id = placement.get_utf8();
  int best = -1;
  Json::Value chosen;
  for (const Json::Value& entry : data[arrayName]) {
    if (!entry.isObject()) continue;
    const Json::Value& conditions = entry["conditions"];
    if (dateWindow && conditions.isObject() && conditions["date"].isObject()) {
      const Json::Value& date = conditions["date"];
      // Both bounds are inclusive and compared as text, so they need the digit layout of
      // LocalTimeDigits. A shorter bound that is a prefix of now sorts before it, and as an end
      // date it already shuts the entry out.
      if (date["startdate"].isString() && now < date["startdate"].asString()) continue;
      if (date["enddate"].isString() && now > date["enddate"].asString()) continue;
    }
    int length = 0;
    if (conditions.isObject() && conditions.isMember("ids")) {
      // Ids that match nothing leave -1, which never beats the initial best, so such an entry is
      // not chosen even when it is the only one.
      length = -1;
      const Json::Value& ids = conditions["ids"];
      if (ids.isArray()) {
        for (const Json::Value& prefix : ids) {
          if (!prefix.isString()) continue;
          const std::string p = prefix.asString();
          if (id.compare(0, p.size(), p) == 0 && p.size() <= id.size() && static_cast<int>(p.size()) > length)
            length = static_cast<int>(p.size());
        }
      }
    }
    if (length == static_cast<int>(id.size())) return entry;
    if (length > best) {
      best = length;
      chosen = entry;
    }
  }
  return chosen;
}

// A single object is taken as it is. From an array the first layout with the display's exact
// aspect ratio is taken, orientation included, and none matching gives a null value.
Json::Value SelectLayout(const Json::Value& layouts) {
  if (layouts.isObject()) return layouts;
  if (!layouts.isArray()) return Json::Value();
  const CV52::TDisplayFacts facts = CV52::TEngineServices::Get().GetPlatformServices().GetDisplayFacts();
  const int64_t width = facts.deviceWidth, height = facts.deviceHeight;
  for (const Json::Value& layout : layouts) {
    if (!layout.isObject() || !layout["size"].isObject()) continue;
    const Json::Value& w = layout["size"]["w"];
    const Json::Value& h = layout["size"]["h"];
    if (!w.isInt() || !h.isInt()) continue;
    // Cross-multiplying compares the ratios without rounding: a 480 by 320 layout suits a 960 by
    // 640 display, as 320 * 960 = 480 * 640 = 307200. The products are 64-bit so that large sizes
    // cannot overflow.
    if (static_cast<int64_t>(h.asInt()) * width == static_cast<int64_t>(w.asInt()) * height) return layout;
  }
  return Json::Value();
}

// Differs from 1 only under the "iPhone5" display technique, and there only for the two widths
// named.
float ScaleFactor() {
  if (CV52::TConfig::Get(str("GameDisplayTechnique")) != str("iPhone5")) return 1.0f;
  const uint32_t widest = CV52::TEngineServices::Get().GetPlatformServices().GetDisplayFacts().maxDeviceWidth;
  if (widest == 480) return 0.5f;
  if (widest == 2048) return 2.0f;
  return 1.0f;
}

}  // namespace promoscript
