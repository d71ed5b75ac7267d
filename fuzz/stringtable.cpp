// String tables come from content (plain or packed) and their texts are
// formatted with arguments from scripts: neither may crash, read out of
// bounds or loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/file/file.h"
#include "core/stringtable.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  TStringTable table;
  TFile::AddMemoryFile("fuzz/strings.xml", data, size);
  table.LoadStringTable("fuzz/strings.xml");
  TFile::AddMemoryFile("fuzz/strings.xml", nullptr, 0);

  // The input as a table text too, so its identifiers can refer to rows.
  table.MergeRows(text, size);

  // The input as a text to format, and its pieces as arguments.
  const str whole(text, size);
  const size_t third = size / 3;
  const str args[] = {str(text, third), str("%%"), str("%self%"), str(text + third, third), str("%")};
  bool ok = true;
  const str formatted = table.FormatString(whole, 5, args, &ok);
  (void)table.FormatString(whole, 0, nullptr, nullptr);
  (void)table.GetString("self", args[0], args[1], args[2], args[3], args[4]);
  // A text without placeholders comes back as it is.
  if (std::memchr(text, '%', size) == nullptr && (!ok || !(formatted == whole))) __builtin_trap();
  return 0;
}
