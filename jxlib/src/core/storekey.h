// What a store file's enciphered parts say of the key they are read under.
//
// The stores' cipher works block by block, with no chaining: damage garbles
// the blocks it touches and a cut loses the end, while another key garbles
// every block. Each store tests the blocks its format lets it test (a
// chunk's padding, a score file's check block, a block of markup), and each
// test has a strength: how unlikely another key is to pass it, in bits. A
// block that passes weighs for the key by its strength; one that fails
// weighs against it by as much, as damage under the right key is taken to
// be about as rare as a pass under another. Only distinct evidence counts:
// a block equal to one already weighed in the same file says nothing new
// (a store's two install-key chunks hold the same text, so the same bytes),
// and a block of one byte value (an erased or zeroed run) says nothing at
// all. A file proves the key right, or wrong, only when its weight passes
// kKeyProofBits either way (one chance in 2^24 of being fooled); below that
// it proves nothing, whatever its damage. So a zeroed, erased, cut or
// flipped file does not prove a key wrong: only bytes that decipher under
// no part of the key do (a file written under another key, or random bytes,
// which look the same).
//
// Configuration read: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/str.h"

namespace CV52 {

class TEncrypt;

// A chunk's padding: under another key its last block ends in a valid
// padding about once in 255.
constexpr double kPaddingBits = 8;
// A block of markup: eight bytes of printable text (or the text's NUL and
// padding) come out of another key about once in 2000.
constexpr double kTextBlockBits = 11;
// A check block whose four padding bytes are all 4.
constexpr double kCheckBlockBits = 32;
// What a file must weigh to prove anything.
constexpr double kKeyProofBits = 24;

enum class EKeyVerdict { kNone, kRight, kWrong };

class TKeyEvidence {
 public:
  // One test of the enciphered 8-byte `block`; repeated and one-valued
  // blocks are not weighed.
  void Add(const uint8_t* block, double bits, bool passed);
  // Bits for the key minus bits against it.
  double Weight() const { return mWeight; }
  EKeyVerdict Verdict() const;

 private:
  std::vector<uint64_t> mSeen;
  double mWeight = 0;
};

// Eight bytes of one value (zeros, 0xFF): what an erased or zeroed run
// holds, which no write under any key leaves.
bool jxIsUniformBlock(const uint8_t* block);

// True when `plain` (a deciphered block) is store text: printable ASCII,
// tabs and line ends, followed by bytes of 0 to 8 only (the text's NUL and
// padding).
bool jxIsStoreTextBlock(const uint8_t* plain);

// Weighs each whole block of `length` bytes of enciphered markup (the older
// XML store, the score file's body) by whether it deciphers to store text.
// Under the right key only a block holding a byte outside ASCII (a name in
// another script) fails undamaged, and markup is most of any store.
void jxWeighTextBlocks(const TEncrypt& cipher, const uint8_t* data, size_t length, TKeyEvidence* evidence);

// The copies a store's damaged files were set aside as, beside `path` (a
// path on disk): "<path>.corrupt" and "<path>.corrupt-N", in the order they
// were made.
std::vector<std::string> jxSetAsideCopiesOf(const std::string& path);

// Reads a whole store file at `path` (on disk) into `image`, writing
// nothing and no line. Missing is normal (a first start); a file that is
// there but is not a regular file, cannot be opened, is larger than
// `maxBytes` or cannot be read whole is damaged.
enum class EStoreFileRead { kMissing, kUnopened, kTooLarge, kShortRead, kRead };
EStoreFileRead jxReadStoreFile(const std::string& path, int64_t maxBytes, std::string* image);

// A store's files on disk: the store at `store`, its backup ("<store>
// <backupSuffix>") and every copy of either set aside, in that order.
std::vector<std::string> jxStoreFilesOf(const std::string& store, const std::string& backupSuffix);

// One file a start reads under the key: where it is on disk and what it
// weighs.
struct SStoreFileEvidence {
  std::string mPath;
  TKeyEvidence mEvidence;
};

// The one judge of a start's key: every store file it reads has weighed
// the key; the key is right when any file proves it right, wrong when
// none does and some file proves it wrong, and unknown otherwise (nothing
// can tell: no file, or none past the threshold).
class TStoreKeyJudge {
 public:
  void Add(SStoreFileEvidence file) { mFiles.push_back(std::move(file)); }
  // Adds each of `paths` that can be read whole (at most `maxBytes`) with
  // what `weigh` makes of its bytes.
  void Weigh(const std::vector<std::string>& paths, int64_t maxBytes,
             const std::function<TKeyEvidence(const std::string& image)>& weigh);
  EKeyVerdict Verdict() const;
  // The files that prove the key wrong, by their paths on disk.
  std::vector<std::string> FilesProvingWrong() const;
  // The one line a start refused for a wrong key writes: each such file,
  // where the key is set, and the two ways on.
  str RefusalLine() const;
  const std::vector<SStoreFileEvidence>& Files() const { return mFiles; }

 private:
  std::vector<SStoreFileEvidence> mFiles;
};

}  // namespace CV52
