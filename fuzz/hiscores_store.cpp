// The score store's text once its check value and cipher let it through: it
// came from the user folder, so anything may be in it. Reading must keep a
// table's limits, and what was read, written out again, must read back to
// the very same text (for texts the parser reads byte for byte: valid
// UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/hiscores/jxhiscores.h"

using namespace CV52;

namespace {

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

void Check(const TJxHiscores& h) {
  for (const auto& [name, table] : h.GetData().mLocalTables)
    if (table->mRows.empty() || table->GetCount() > TJxHiscoreTable::kMaxRows || table->mName != name)
      __builtin_trap();
  for (const auto& [user, medals] : h.GetData().mMedals)
    if (user.empty()) __builtin_trap();
  for (const auto& [player, info] : h.GetData().mUsers)
    if (info->mPlayer != player) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const bool sKeyed = [] {
    TConfig::Set(TConfig::kEncryptionKey, "ZnV6emtleUFB");
    return true;
  }();
  (void)sKeyed;
  TJxHiscores first(false);
  if (!first.ReadStoreText(reinterpret_cast<const char*>(data), size)) return 0;
  Check(first);
  const std::string text = first.BuildStoreText();
  TJxHiscores second(false);
  if (!second.ReadStoreText(text.data(), text.size())) __builtin_trap();
  Check(second);
  if (ValidUtf8(text) && second.BuildStoreText() != text) __builtin_trap();
  return 0;
}
