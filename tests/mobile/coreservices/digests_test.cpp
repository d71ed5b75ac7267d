// SHA-1 and MD5 against their published test vectors, and the states around
// them: a second Result, input after Result, a file that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>

#include "base/debug.h"
#include "base/str.h"
#include "mobile/coreservices/md5.h"
#include "mobile/coreservices/sha1.h"
#include "support/scratch.h"

using namespace CV52;

namespace {

// Prints the five words in digest order, each as eight upper-case digits with leading zeros, which
// is the form of the expected values below.
std::string Words(const unsigned* w) {
  return str::getFormattedUnsafe("%08X %08X %08X %08X %08X", w[0], w[1], w[2], w[3], w[4]).get_utf8();
}

std::string Sha1Of(const std::string& text, unsigned pieces = 1) {
  SHA1 sha1;
  // In pieces of every size, so block boundaries fall anywhere.
  const size_t step = (text.size() + pieces - 1) / (pieces ? pieces : 1);
  // The step is rounded up so that the pieces cover the whole text: 56 bytes in 3 pieces give
  // steps of 19, hence 19, 19 and 18. An empty text makes no Input call at all and so tests the
  // digest of nothing.
  for (size_t at = 0; at < text.size(); at += step)
    sha1.Input(text.data() + at, static_cast<unsigned>(std::min(step, text.size() - at)));
  unsigned w[5];
  // The word returned on failure cannot equal a digest, so callers see it as an ordinary mismatch.
  if (!sha1.Result(w)) return "corrupted";
  return Words(w);
}

}  // namespace

TEST(Digests, Sha1MatchesTheFipsVectors) {
  const struct {
    std::string text;
    const char* digest;
  } kCases[] = {
      {"abc", "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E44 1C3BD26E BAAE4AA1 F95129E5 E54670F1"},
      {std::string(1000000, 'a'), "34AA973C D4C4DAA4 F61EEB2B DBAD2731 6534016F"},
      {"", "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709"},
  };
  for (const auto& c : kCases)
    for (unsigned pieces : {1u, 3u, 1000u}) {
      // A text cannot be cut into more pieces than it has bytes, but the empty one must still run
      // once. The million bytes in 1000 pieces give inputs of 1000 bytes, which is no multiple of
      // SHA-1's 64-byte block.
      if (pieces > c.text.size() && pieces > 1) continue;
      EXPECT_EQ(Sha1Of(c.text, pieces), c.digest) << c.text.size() << " bytes in " << pieces << " pieces";
    }
}

TEST(Digests, Sha1ResultIsFixedAndLaterInputCorrupts) {
  SHA1 sha1;
  sha1.Input("abc", 3);
  unsigned first[5];
  unsigned second[5];
  ASSERT_TRUE(sha1.Result(first));
  // The first Result finishes the message with its padding. A second one must return the same
  // words and not pad again.
  ASSERT_TRUE(sha1.Result(second));
  EXPECT_EQ(Words(first), Words(second));
  EXPECT_EQ(Words(first), "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D");

  sha1.Input("d", 1);
  unsigned after[5] = {};
  EXPECT_FALSE(sha1.Result(after)) << "input after the result corrupts the state";
  EXPECT_FALSE(sha1.Result(after)) << "and it stays so";
  // Reset is the way back from the corrupted state, and the object then hashes as if new.
  sha1.Reset();
  sha1.Input("abc", 3);
  ASSERT_TRUE(sha1.Result(after));
  EXPECT_EQ(Words(after), Words(first));
}

TEST(Digests, Md5MatchesTheRfcVectors) {
  const struct {
    std::string text;
    const char* digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  MD5 md5;  // one object, reused: digestString starts afresh each time
  for (const auto& c : kCases) {
    EXPECT_STREQ(md5.digestString(c.text.c_str()), c.digest) << c.text.size() << " bytes";
    // Text gives the digest of the latest run, the same as the call just returned.
    EXPECT_STREQ(md5.Text(), c.digest);
  }
  // Update and Final over pieces give the same.
  md5.Init();
  // The caller sets the order: Init, then Update for each piece, then Final, and only then Text.
  md5.Update(reinterpret_cast<const unsigned char*>("message "), 8);
  md5.Update(reinterpret_cast<const unsigned char*>("digest"), 6);
  md5.Final();
  EXPECT_STREQ(md5.Text(), "f96b697d7cb7938d525a2f31aaf161d0");
  // The text ends at its first zero byte.
  EXPECT_STREQ(md5.digestString("abc\0def"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digests, Md5OfAFileAndOfNone) {
  const std::string dir = jxTestMakeTempDir("jx-md5");
  ASSERT_FALSE(dir.empty());
  // Larger than one 1024-byte block, not a multiple of it.
  jxTestWriteFile(dir + "/big.bin", std::string(1000000, 'a'));
  jxTestWriteFile(dir + "/empty.bin", "");
  MD5 md5;
  // A million bytes are 976 blocks of 1024 and a rest of 576, so the short last read is covered.
  // The digest must equal the one for the same text in memory.
  const char* digest = md5.digestFile((dir + "/big.bin").c_str());
  ASSERT_NE(digest, nullptr);
  EXPECT_STREQ(digest, "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_STREQ(md5.digestFile((dir + "/empty.bin").c_str()), "d41d8cd98f00b204e9800998ecf8427e");

  // The capture has to exist before the failing call, or the message would be missed.
  TDbgCapture log;
  const std::string missing = dir + "/missing.bin";
  // A missing file gives null, which keeps it apart from an empty file with its valid digest.
  EXPECT_EQ(md5.digestFile(missing.c_str()), nullptr);
  EXPECT_TRUE(log.Contains(missing + " can't be opened"));
  // On Linux fopen can open a folder for reading and only the read fails, so a successful open
  // does not prove there is a file to hash.
  EXPECT_EQ(md5.digestFile(dir.c_str()), nullptr) << "a folder is no file";
  jxTestRemoveTree(dir);
}
