// Every text the player reads, looked up by identifier. Tables are
// spreadsheets saved as XML (plain or packed as "ZXML"), one row per text:
// the first cell the identifier, the second the text.
//
// Texts hold placeholders between two "%": "%%" is one "%", "%N%" argument N
// (from 1), any other "%name%" the stored text of identifier "name" (not
// itself expanded). An argument written "%name%" inserts the text of "name",
// an argument "%%" one "%". A text that cannot be filled reads "#####".
//
// Configuration read: "stringtest".
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "base/str.h"

namespace CV52 {

class TStringTable {
 public:
  // Empties the table, then merges the file.
  bool LoadStringTable(const str& name);
  // Adds the rows of the file, replacing the texts of identifiers already
  // present. False (table unchanged) when the file does not open or is a
  // damaged container.
  bool MergeStringTable(const str& name);

  // Whether a text is stored under `id`; asks without the missing-label
  // line GetString writes.
  bool Has(const str& id) const { return mTable.count(id) != 0; }

  // The text of `id` with up to five arguments, or "#####" and one line
  // naming the missing label.
  str GetString(const str& id, const str& a1 = str(), const str& a2 = str(), const str& a3 = str(),
                const str& a4 = str(), const str& a5 = str());
  str GetString(const str& id, unsigned count, const str* args);

  // Fills the placeholders of `text`; clears *ok (when given) when one
  // cannot be filled.
  str FormatString(const str& text, unsigned count, const str* args, bool* ok = nullptr) const;

  // The rows of a table file's bytes (already inflated), merged in; how
  // many rows gave a text (an identifier stored).
  size_t MergeRows(const char* data, size_t size);

  size_t Size() const { return mTable.size(); }

 private:
  std::map<str, str> mTable;
  bool mStringTestRead = false;
  bool mStringTest = false;
};

// A cell's text with its character references decoded as the XML reader
// decodes them: the five named ones and "&#N;" / "&#xH;". A reference that
// is not well formed, names 0 or lies past U+10FFFF stays as written.
std::string jxDecodeXmlText(const char* text, size_t size);

}  // namespace CV52
