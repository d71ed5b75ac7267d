#include "core/storekey.h"

#include "core/encrypt.h"

namespace CV52 {

namespace {

constexpr size_t kKeyVoteBlock = 8;

bool IsStoreTextByte(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool jxIsZeroBlock(const uint8_t* block) {
  for (size_t i = 0; i < kKeyVoteBlock; ++i)
    if (block[i] != 0) return false;
  return true;
}

void jxVoteTextBlocks(const TEncrypt& cipher, const uint8_t* data, size_t length, SKeyVotes* votes) {
  uint8_t plain[kKeyVoteBlock];
  for (size_t at = 0; at + kKeyVoteBlock <= length; at += kKeyVoteBlock) {
    if (jxIsZeroBlock(data + at)) continue;
    if (!cipher.DecryptBlocks(data + at, kKeyVoteBlock, plain)) return;
    // The text's end: its NUL and the padding's bytes of 1 to 8.
    size_t end = kKeyVoteBlock;
    while (end > 0 && plain[end - 1] <= kKeyVoteBlock) --end;
    size_t i = 0;
    while (i < end && IsStoreTextByte(plain[i])) ++i;
    votes->Add(i == end);
  }
}

}  // namespace CV52
