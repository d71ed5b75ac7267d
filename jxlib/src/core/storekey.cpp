/*
 * Turns the bytes of store files into a verdict on the key they are read under. A store's path is
 * widened to its backup and set-aside copies, each file is read whole, and its blocks are tested
 * and weighed into a TKeyEvidence of its own. TStoreKeyJudge keeps one such evidence per file and
 * works out its verdict afresh at each call, so the files must be added before it is asked. The
 * disk is only read here.
 */
#include "core/storekey.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/config.h"
#include "core/encrypt.h"

namespace CV52 {

namespace {

constexpr size_t kKeyBlock = 8;

bool IsStoreTextByte(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

// "<name>.corrupt" is 0, "<name>.corrupt-N" is N; -1 for any other name.
long SetAsideNumber(const std::string& entry, const std::string& name) {
  static const std::string kSuffix = ".corrupt";
  if (entry.size() < name.size() + kSuffix.size() || entry.compare(0, name.size(), name) != 0 ||
      entry.compare(name.size(), kSuffix.size(), kSuffix) != 0)
    return -1;
  const std::string rest = entry.substr(name.size() + kSuffix.size());
  if (rest.empty()) return 0;
  // A dash and one to seven digits without a leading zero: "-12" gives 12, while "-", "-0" and
  // "-012" are refused. The length limit keeps the number within a 32-bit long.
  if (rest.size() < 2 || rest.size() > 8 || rest[0] != '-' || rest[1] == '0') return -1;
  long n = 0;
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return -1;
    n = n * 10 + (rest[i] - '0');
  }
  return n;
}

}  // namespace

void TKeyEvidence::Add(const uint8_t* block, double bits, bool passed) {
  if (jxIsUniformBlock(block)) return;
  uint64_t value;
  std::memcpy(&value, block, sizeof value);
  // mSeen stays sorted so that a binary search finds a repeat. The value serves only as an
  // identity, so byte order does not matter.
  const auto at = std::lower_bound(mSeen.begin(), mSeen.end(), value);
  if (at != mSeen.end() && *at == value) return;
  mSeen.insert(at, value);
  // Two passing text blocks weigh 22 and prove nothing, a third makes 33 and proves the key right;
  // a passed check block with one failed text block is back at 21.
  mWeight += passed ? bits : -bits;
}

EKeyVerdict TKeyEvidence::Verdict() const {
  if (mWeight >= kKeyProofBits) return EKeyVerdict::kRight;
  return mWeight <= -kKeyProofBits ? EKeyVerdict::kWrong : EKeyVerdict::kNone;
}

bool jxIsUniformBlock(const uint8_t* block) {
  for (size_t i = 1; i < kKeyBlock; ++i)
    if (block[i] != block[0]) return false;
  return true;
}

bool jxIsStoreTextBlock(const uint8_t* plain) {
  // Only the tail is stripped: "ab", a NUL and five bytes of 5 leave "ab" to test, while a NUL
  // between letters fails the block. A tab is 9, so it stays as text.
  size_t end = kKeyBlock;
  while (end > 0 && plain[end - 1] <= kKeyBlock) --end;
  for (size_t i = 0; i < end; ++i)
    if (!IsStoreTextByte(plain[i])) return false;
  return true;
}

void jxWeighTextBlocks(const TEncrypt& cipher, const uint8_t* data, size_t length, TKeyEvidence* evidence) {
  uint8_t plain[kKeyBlock];
  // A tail shorter than eight bytes is not weighed.
  for (size_t at = 0; at + kKeyBlock <= length; at += kKeyBlock) {
    if (!cipher.DecryptBlocks(data + at, kKeyBlock, plain)) return;
    // The enciphered bytes are handed over, not the plain ones, because repeats and one-valued
    // runs are recognised as they stand in the file.
    evidence->Add(data + at, kTextBlockBits, jxIsStoreTextBlock(plain));
  }
}

std::vector<std::string> jxSetAsideCopiesOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::pair<long, std::string>> found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const long n = SetAsideNumber(entry->d_name, name);
      if (n >= 0) found.emplace_back(n, folder + "/" + entry->d_name);
    }
    closedir(dir);
  }
  // Sorts by number first, so "-2" comes before "-10", which an order by name would reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (auto& [n, p] : found) paths.push_back(std::move(p));
  return paths;
}

EStoreFileRead jxReadStoreFile(const std::string& path, int64_t maxBytes, std::string* image) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link counts as there but not regular.
  if (lstat(path.c_str(), &st) != 0) return EStoreFileRead::kMissing;
  if (!S_ISREG(st.st_mode)) return EStoreFileRead::kUnopened;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return EStoreFileRead::kUnopened;
  EStoreFileRead result = EStoreFileRead::kRead;
  // Checked again on the open descriptor, since the path may name another file by now; the size
  // used below comes from this call.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = EStoreFileRead::kUnopened;
  } else if (st.st_size > maxBytes) {
    result = EStoreFileRead::kTooLarge;
  } else {
    image->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < image->size()) {
      const ssize_t n = read(fd, image->data() + got, image->size() - got);
      if (n < 0 && errno == EINTR) continue;
      // A read error or an early end leaves `got` short. The image then keeps its full length with
      // zeros in the unread part, so its content counts only with kRead.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != image->size()) result = EStoreFileRead::kShortRead;
  }
  close(fd);
  return result;
}

std::vector<std::string> jxStoreFilesOf(const std::string& store, const std::string& backupSuffix) {
  const std::string backup = store + backupSuffix;
  std::vector<std::string> paths = {store, backup};
  // The store and its backup are listed without asking whether they exist; a missing one drops out
  // when it is read.
  for (const std::string& base : {store, backup})
    for (std::string& copy : jxSetAsideCopiesOf(base)) paths.push_back(std::move(copy));
  return paths;
}

void TStoreKeyJudge::Weigh(const std::vector<std::string>& paths, int64_t maxBytes,
                           const std::function<TKeyEvidence(const std::string& image)>& weigh) {
  for (const std::string& path : paths) {
    std::string image;
    // A file that cannot be read whole adds no evidence, so it sways the verdict neither way.
    if (jxReadStoreFile(path, maxBytes, &image) == EStoreFileRead::kRead) Add({path, weigh(image)});
  }
}

EKeyVerdict TStoreKeyJudge::Verdict() const {
  bool wrong = false;
  for (const SStoreFileEvidence& file : mFiles) {
    // Weights are not summed across files: two files at 16 each still prove nothing.
    const EKeyVerdict verdict = file.mEvidence.Verdict();
    if (verdict == EKeyVerdict::kRight) return EKeyVerdict::kRight;
    wrong = wrong || verdict == EKeyVerdict::kWrong;
  }
  return wrong ? EKeyVerdict::kWrong : EKeyVerdict::kNone;
}

std::vector<std::string> TStoreKeyJudge::FilesProvingWrong() const {
  std::vector<std::string> paths;
  for (const SStoreFileEvidence& file : mFiles)
    if (file.mEvidence.Verdict() == EKeyVerdict::kWrong) paths.push_back(file.mPath);
  return paths;
}

str TStoreKeyJudge::RefusalLine() const {
  const std::vector<std::string> paths = FilesProvingWrong();
  std::string names;
  // Three paths read "a, b and c", two read "a and b".
  for (size_t i = 0; i < paths.size(); ++i) names += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + paths[i];
  const bool one = paths.size() == 1;
  // Named by their paths on disk, so that whoever reads the line finds them;
  // nothing is moved, as a wrong key is the build's error, not the player's.
  return str::getFormatted("The player's file%s %s do%s not decipher under the setting \"%s\" (assets/settings.xml): "
                           "nothing was changed; set it to the key %s written with, or move %s away to start afresh",
                           one ? "" : "s", str(names.c_str()), one ? "es" : "", TConfig::kEncryptionKey,
                           one ? "it was" : "they were", one ? "it" : "them");
}

}  // namespace CV52
