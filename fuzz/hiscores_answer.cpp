// The score server's answers are outside data. Whatever their bytes, each
// reader keeps its promises: a failed reader leaves no categories or rows
// behind, the account row is a row of the table or none, and the readers of
// the tables answer for every index they count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/hiscores/jxhiscores.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const bool sKeyed = [] {
    TConfig::Set(TConfig::kEncryptionKey, "ZnV6emtleUFB");
    return true;
  }();
  (void)sKeyed;
  // The first byte chooses the verbose switch; the rest is the answer.
  if (size == 0) return 0;
  TConfig::Set(TJxHiscores::kVerboseKey, (data[0] & 1) ? "1" : "0");
  const str text(reinterpret_cast<const char*>(data + 1), static_cast<unsigned long>(size - 1));
  TJxHiscores h(false);
  h.SetProperty(TJxHiscores::kProfileName, "ann");
  h.SetProperty(TJxHiscores::kTableName, "arcade");
  h.RecordScore(50, false, "");

  const bool plain = h.ParseReturnForErrors(text);
  if (plain && !h.GetData().mServerMessage.empty()) __builtin_trap();

  const bool categories = h.ParseCategoryData(text);
  if (categories && !plain) __builtin_trap();
  if (!categories && h.GetCategoryCount() != 0) __builtin_trap();
  for (int32_t i = 0; i < h.GetCategoryCount(); ++i) {
    str name;
    if (!h.GetCategoryName(i, &name)) __builtin_trap();
  }

  const bool scores = h.ParseScoreData(text);
  const int32_t rows = h.GetScoreCount(false);
  if (!scores && (rows != 0 || h.GetData().mAccountRow != -1)) __builtin_trap();
  if (h.GetData().mAccountRow < -1 || h.GetData().mAccountRow >= rows) __builtin_trap();
  for (int32_t i = 0; i < rows; ++i)
    if (!h.GetScore(false, i, nullptr, nullptr, nullptr, nullptr, nullptr)) __builtin_trap();
  int32_t score = 0, rank = 0;
  str gameData;
  const bool global = h.GetUserGlobalScore(&score, &rank, &gameData);
  if (global && rows == 0) __builtin_trap();
  return 0;
}
