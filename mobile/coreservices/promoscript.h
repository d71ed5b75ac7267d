// What the advertisement and e-mail capture windows share to build their Lua
// window scripts from downloaded JSON: reading the files, choosing an entry
// by placement (and date) and a layout by the display's aspect ratio, and
// filling a template's macros ("<name>", with the names of the enclosing
// objects in front joined by ".").
//
// Downloaded values never become Lua source: a macro's value enters the
// script only as a Lua value. A string becomes an escaped Lua string literal
// (templates carry no quotes of their own around macros); an integer its
// decimal digits; a number macro ("size", "x", "y", "w", "h") only an
// integer (or a string of decimal digits); a colour ("color") only an
// integer or a brace list of three or four plain numbers. Any other value
// leaves its macro unfilled, and a script with a macro left is refused
// whole. Macros are replaced in one pass over the template, so an inserted
// value is never scanned for macros again.
//
// Configuration read: "GameDisplayTechnique" (ScaleFactor).
//
// Main thread only.
#pragma once

#include <json/json.h>

#include <map>
#include <string>

#include "base/str.h"

namespace promoscript {

// Macro name (without the angle brackets) -> the Lua text it becomes.
using TMacros = std::map<std::string, std::string>;

// The file parsed (comments allowed, size and depth capped); a null value
// when it is missing, empty or not JSON.
Json::Value ReadJsonFile(const CV52::str& name);

// The Lua text of a value for the macro `name`; false when the value may not
// fill it.
bool LuaValue(const std::string& name, const Json::Value& value, std::string* lua);
// `text` as a Lua string literal.
std::string LuaString(const std::string& text);
// Adds the macros of every member (objects recurse with their name and "."
// in front), in member-name order; a macro already present is kept, so the
// values collected first win.
void CollectMacros(const Json::Value& value, const std::string& prefix, TMacros* macros);
// The template with every "<name>" of the map replaced, in one pass.
std::string FillMacros(const std::string& script, const TMacros& macros);
// A "<" comes before a ">".
bool ContainsMacros(const std::string& script);
// Keeps the section "-- {name.begin}" ... "-- {name.end}" when `keep`, else
// removes it with its markers (nothing when a marker is missing).
void RemoveUnnecessaryButton(std::string* script, bool keep, const std::string& name);

// The member's text when it is a string, else "".
std::string GetString(const Json::Value& value, const char* name);
// Looks the key up: a string member named exactly by it, else every string
// member reachable through objects whose dotted name occurs in the key is
// replaced there. False when nothing changed the key.
bool GetStringFromJson(std::string* key, const Json::Value& value);

// The entry of `data[arrayName]` for the placement: an exact id prefix at
// once, else the longest matching id prefix, an entry without ids counting
// as length 0, the earlier winning ties. With `dateWindow`, entries outside
// their "conditions.date" window (local time, twelve digits) are skipped.
Json::Value SelectEntry(const Json::Value& data, const char* arrayName, const CV52::str& placement, bool dateWindow);
// An object is the layout; in an array, the first whose "size" has the
// display's aspect ratio; else a null value.
Json::Value SelectLayout(const Json::Value& layouts);
// 0.5 or 2.0 for a largest display width of 480 or 2048 when
// "GameDisplayTechnique" is "iPhone5"; else 1.
float ScaleFactor();
// The local time now as "YYYYMMDDhhmm".
std::string LocalTimeDigits();

}  // namespace promoscript
