/*
 * Renders a profile's medals as markup for the score server, one element per medal, with attribute
 * values escaped by a shared helper.
 */
#include "core/hiscores/jxmedalstable.h"

#include <string>

#include "core/xml.h"

namespace CV52 {

namespace {

void AppendMedalAttribute(std::string* out, const char* name, const str& value) {
  *out += ' ';
  *out += name;
  *out += "=\"";
  // Only the value is escaped; the attribute name goes in as it stands, so callers pass fixed
  // names.
  jxAppendXmlEscaped(out, value.get_utf8(), static_cast<size_t>(value.bytes()));
  *out += '"';
}

}  // namespace

str TJxMedalsTable::GenerateServerString(bool includeType) const {
  std::string out;
  for (const TJxMedal& medal : mMedals) {
    out += "<medal";
    AppendMedalAttribute(&out, "name", medal.mName);
    AppendMedalAttribute(&out, "per", medal.mType);
    if (includeType && medal.mType == "type") AppendMedalAttribute(&out, "type", medal.mMode);
    out += "/>";
  }
  return str(out.data(), static_cast<unsigned long>(out.size()));
}

}  // namespace CV52
