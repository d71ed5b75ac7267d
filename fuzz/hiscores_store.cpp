// The score store's text once its check value and cipher let it through: it
// came from the user folder, so anything may be in it. Reading must keep a
// table's limits; what was read, written out again, must read again, and
// from then on the text stays the same. It is the text itself from the
// start when no value held bytes outside UTF-8 (the writer escapes those).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/hiscores/jxhiscores.h"

using namespace CV52;

namespace {

// The writer escapes a byte above 0x7F only when it is no part of UTF-8.
bool HasEscapedHighByte(const std::string& s) {
  for (size_t at = s.find("&#x"); at != std::string::npos; at = s.find("&#x", at + 1))
    if (at + 3 < s.size() && std::strchr("89ABCDEF", s[at + 3]) && s[at + 3] != 0) return true;
  return false;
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
  const std::string again = second.BuildStoreText();
  if (!HasEscapedHighByte(text) && again != text) __builtin_trap();
  TJxHiscores third(false);
  if (!third.ReadStoreText(again.data(), again.size())) __builtin_trap();
  if (third.BuildStoreText() != again) __builtin_trap();
  return 0;
}
