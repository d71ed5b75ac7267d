#include "core/stringtable.h"

#include <cstring>
#include <string_view>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/config.h"
#include "core/logonce.h"
#include "core/xml.h"

namespace CV52 {

namespace {

const char* const kMissing = "#####";

str MakeStr(std::string_view bytes) { return str(bytes.data(), static_cast<unsigned long>(bytes.size())); }

str CellText(std::string_view raw) {
  // Cells are text: a NUL byte (never valid in XML) ends one, so no
  // identifier carries a hidden tail.
  raw = raw.substr(0, raw.find('\0'));
  if (raw.find('&') == std::string_view::npos) return MakeStr(raw);
  return MakeStr(jxDecodeXmlText(raw.data(), raw.size()));
}

// The text of the cell whose "<Data" is found at or after `from` in the row:
// from the ">" closing that element to the next "<". Answers false when the
// row has no such cell; *dataAt is where its "<Data" stands.
bool FindCell(std::string_view row, size_t from, std::string_view* text, size_t* dataAt) {
  const size_t data = row.find("<Data", from);
  if (data == std::string_view::npos) return false;
  const size_t open = row.find('>', data + 5);
  if (open == std::string_view::npos) return false;
  size_t end = row.find('<', open + 1);
  if (end == std::string_view::npos) end = row.size();
  *text = row.substr(open + 1, end - open - 1);
  *dataAt = data;
  return true;
}

bool AllDigits(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// Text of `s` without its first and last byte when both are '%'.
bool IsPercentWrapped(const str& s, std::string_view* inner) {
  const std::string_view v(s.get_utf8(), static_cast<size_t>(s.bytes()));
  if (v.size() < 2 || v.front() != '%' || v.back() != '%') return false;
  *inner = v.substr(1, v.size() - 2);
  return true;
}

size_t LineAt(std::string_view all, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at && i < all.size(); ++i) line += all[i] == '\n';
  return line;
}

// Why a table's text looks cut short, or empty when it does not: nothing
// but blanks, a last row without its "</Row>", or a workbook that never
// closes. The rows before the cut are still good and are kept.
std::string CutShort(std::string_view all) {
  if (all.find_first_not_of(" \t\r\n") == std::string_view::npos) return "it is empty";
  const size_t lastRow = all.rfind("<Row");
  if (lastRow != std::string_view::npos && all.find("</Row>", lastRow) == std::string_view::npos)
    return "the row at line " + std::to_string(LineAt(all, lastRow)) + " does not end";
  if (all.find("<Workbook") != std::string_view::npos && all.find("</Workbook>") == std::string_view::npos)
    return "it ends at line " + std::to_string(LineAt(all, all.size())) + " before \"</Workbook>\"";
  return std::string();
}

}  // namespace

std::string jxDecodeXmlText(const char* text, size_t size) {
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    if (text[i] == '&') {
      const size_t used = jxDecodeXmlReference(text + i, size - i, true, &out);
      if (used) {
        i += used;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Loading

bool TStringTable::LoadStringTable(const str& name) {
  mTable.clear();
  return MergeStringTable(name);
}

bool TStringTable::MergeStringTable(const str& name) {
  TFile* file = jx_open(name, kFileRead);
  if (!file) {
    jxWriteDbgOnce("stringtable-open:" + name,
                   str::getFormatted("String table %s cannot be opened; its texts are missing", jxLogExcerpt(name)));
    return false;
  }
  file->Seek(0, kSeekEnd);
  const int64_t size = file->Tell();
  file->Seek(0, kSeekStart);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  const bool complete = file->Read(bytes.data(), bytes.size()) == bytes.size();
  jx_close(file);
  if (!complete) {
    jxWriteDbg(str::getFormatted("String table '%s' could not be read", jxLogExcerpt(name)));
    return false;
  }
  if (jxIsZxml(bytes.data(), bytes.size())) {
    std::string text;
    if (!jxInflateZxml(bytes.data(), bytes.size(), &text, name)) return false;
    bytes.swap(text);
  }
  const std::string cut = CutShort(bytes);
  if (!cut.empty())
    jxWriteDbgOnce("stringtable-cut:" + name,
                   str::getFormatted("String table %s is cut short: %s", jxLogExcerpt(name), cut.c_str()));
  // A whole file without a row (a sheet saved empty, rows without cells)
  // would otherwise show only as every text missing, one label at a time.
  if (MergeRows(bytes.data(), bytes.size()) == 0 && cut.empty())
    jxWriteDbgOnce("stringtable-norows:" + name,
                   str::getFormatted("String table %s has no rows; its texts are missing", jxLogExcerpt(name)));
  return true;
}

size_t TStringTable::MergeRows(const char* data, size_t size) {
  const std::string_view all(data, size);
  size_t row = all.find("<Row");
  size_t stored = 0;
  while (row != std::string_view::npos) {
    const size_t next = all.find("<Row", row + 4);
    const std::string_view text = all.substr(row, (next == std::string_view::npos ? size : next) - row);
    row = next;
    std::string_view id;
    std::string_view value;
    size_t firstData = 0;
    size_t secondData = 0;
    if (!FindCell(text, 0, &id, &firstData)) continue;
    if (!FindCell(text, firstData + 5, &value, &secondData)) value = std::string_view();
    mTable[CellText(id)] = CellText(value);
    ++stored;
  }
  return stored;
}

// ---------------------------------------------------------------------------
// Formatting and lookup

str TStringTable::FormatString(const str& text, unsigned count, const str* args, bool* ok) const {
  if (!args) count = 0;
  const char* s = text.get_utf8();
  const size_t n = static_cast<size_t>(text.bytes());
  std::string out;
  out.reserve(n + 32);
  auto fail = [ok] {
    if (ok) *ok = false;
  };
  auto insertId = [&](std::string_view id) {
    const auto it = mTable.find(MakeStr(id));
    if (it == mTable.end()) {
      fail();
      return;
    }
    out.append(it->second.get_utf8(), static_cast<size_t>(it->second.bytes()));
  };
  size_t i = 0;
  while (i < n) {
    const char* percent = static_cast<const char*>(std::memchr(s + i, '%', n - i));
    if (!percent) {
      out.append(s + i, n - i);
      break;
    }
    out.append(s + i, static_cast<size_t>(percent - (s + i)));
    const size_t open = static_cast<size_t>(percent - s);
    const char* close = static_cast<const char*>(std::memchr(s + open + 1, '%', n - open - 1));
    std::string_view name;
    if (close) {
      name = std::string_view(s + open + 1, static_cast<size_t>(close - s) - open - 1);
      i = static_cast<size_t>(close - s) + 1;
    } else {
      jxWriteDbg(str::getFormatted("Non-matched percent (%%) escape found in '%s'", jxLogExcerpt(text)));
      name = std::string_view(s + open + 1, n - open - 1);
      i = open + 1;
    }
    if (name.empty()) {
      out.push_back('%');
    } else if (AllDigits(name)) {
      uint64_t number = 0;
      for (const char c : name)
        if (number <= count) number = number * 10 + static_cast<uint64_t>(c - '0');
      if (number < 1 || number > count) {
        fail();
        continue;
      }
      const str& arg = args[number - 1];
      std::string_view inner;
      if (arg.get_utf8()[0] != '%') {
        out.append(arg.get_utf8(), static_cast<size_t>(arg.bytes()));
      } else if (arg.length_u() == 2) {
        if (arg == "%%")
          out.push_back('%');
        else
          fail();
      } else if (arg.length_u() > 2 && IsPercentWrapped(arg, &inner)) {
        insertId(inner);
      } else {
        fail();
      }
    } else {
      insertId(name);
    }
  }
  return MakeStr(out);
}

str TStringTable::GetString(const str& id, const str& a1, const str& a2, const str& a3, const str& a4,
                            const str& a5) {
  const str args[5] = {a1, a2, a3, a4, a5};
  return GetString(id, 5, args);
}

str TStringTable::GetString(const str& id, unsigned count, const str* args) {
  const auto it = mTable.find(id);
  if (it != mTable.end()) {
    bool ok = true;
    const str text = FormatString(it->second, count, args, &ok);
    if (ok) {
      if (!mStringTestRead) {
        mStringTest = TConfig::IsEnabled("stringtest");
        mStringTestRead = true;
      }
      if (!mStringTest) return text;
      // Layout testing: a blank where the text has one (counting code
      // points), "x" for everything else, one character per byte.
      const size_t bytes = static_cast<size_t>(text.bytes());
      std::string dummy(bytes, 'x');
      size_t index = 0;
      for (const char* p = text.get_utf8(); *p && index < bytes; ++index) {
        if (*p == ' ') dummy[index] = ' ';
        ++p;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
      }
      return MakeStr(dummy);
    }
  }
  jxWriteDbg(str::getFormatted(" ##### : Missing string for label '%s'", jxLogExcerpt(id)));
  return str(kMissing);
}

}  // namespace CV52
