// What a store file's enciphered parts say of the key they are read under.
//
// The stores' cipher works block by block, with no chaining: damage garbles
// the blocks it touches and a cut loses the end, while another key garbles
// every block. So each part of a file that is enciphered on its own and can
// still be read votes: it deciphers as its format says it was written
// (right) or it does not (wrong). A file whose parts mostly vote one way
// proves the key right or wrong, whatever damage it has elsewhere. A file
// with nothing to read (missing, empty, zeros, cut before its first part)
// or with as many votes each way proves nothing. Each store chooses its
// parts: the preference store's chunk paddings, the score file's check
// block and text, the older XML store's text.
//
// Configuration read: none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CV52 {

class TEncrypt;

struct SKeyVotes {
  enum class EVerdict { kNone, kRight, kWrong };

  uint32_t mRight = 0;
  uint32_t mWrong = 0;

  void Add(bool right) { ++(right ? mRight : mWrong); }
  EVerdict Verdict() const {
    if (mRight > mWrong) return EVerdict::kRight;
    return mWrong > mRight ? EVerdict::kWrong : EVerdict::kNone;
  }
};

// Eight zero bytes: what a file zeroed in place holds, which no write under
// any key leaves (as likely as any other 64 bits); it votes neither way.
bool jxIsZeroBlock(const uint8_t* block);

// Votes each whole block of `length` bytes of enciphered text (markup, and
// at its end the NUL and padding of the stores' forms): right when the
// block deciphers to printable ASCII, tabs and line ends, followed by bytes
// of 0 to 8 only; wrong otherwise. Under another key a block passes about
// once in 2000; under the right key only a block holding a byte outside
// ASCII (a name in another script) fails, and markup is most of any store.
// Zero blocks and a cut block at the end do not vote.
void jxVoteTextBlocks(const TEncrypt& cipher, const uint8_t* data, size_t length, SKeyVotes* votes);

}  // namespace CV52
