/*
 * Exercises the 7z reader from its in-memory stream up to whole archives held in memory or on
 * disk. Archives come either from the SevenZip helper or from Build, which lays out a
 * TArchiveSpecimen byte by byte. Build computes its checksums after the false values are in place,
 * so a lying field has to be refused for its value and not for a bad checksum. Extract is the
 * common way in for the in-memory archive tests and also demands an empty buffer after each
 * failure.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/debug.h"
#include "support/image_encoders.h"
#include "core/image/lzmadecoder.h"
#include "support/scratch.h"

using namespace CV52;
using jxtestimg::SevenZip;

namespace {

// A 7z archive built by hand with a plain header, so that each field can be
// set to what a broken or lying archive would hold. Blocks are stored
// (method "copy") unless a test gives another method.
struct TBlock {
  // Written to the archive as it stands. Nothing ties its length to mUnpackSize or mStreams, which
  // is what lets a test make them disagree.
  std::string mPacked;
  uint64_t mUnpackSize = 0;
  std::vector<uint64_t> mStreams;  // sizes of the files in the block
  // Built by count because the literal "\0" would convert to an empty string, and the method id
  // needs its one zero byte.
  std::string mMethod = std::string(1, '\0');
  // Left empty, the block's coder is written without the flag and size that announce properties.
  std::string mProps;
};

// With all biases at 0 the result is a consistent archive. Each bias changes only a number that is
// written, never the data it describes.
struct TArchiveSpecimen {
  std::vector<TBlock> mBlocks;
  std::vector<std::u16string> mNames;
  uint64_t mPackSizeBias = 0;     // added to every packed size written
  uint64_t mNumFilesBias = 0;     // added to the file count written
  uint64_t mNextHeaderBias = 0;   // added to the header size in the start header
  uint64_t mStreamCountBias = 0;  // added to each block's stream count
};

// Writes a number in the 7z variable-length form, using only its shortest and longest shapes.
// Values below 0x80 take one byte; all others take 0xFF and eight bytes, lowest first. So 5
// becomes 05, and 3000 (0x0BB8) becomes FF B8 0B followed by six zero bytes. That keeps the writer
// simple and still holds values as large as 1 << 40.
void Num(std::string& out, uint64_t v) {
  if (v < 0x80) {
    out.push_back(static_cast<char>(v));
    return;
  }
  out.push_back('\xFF');
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Writes the low bytes of v, least significant first, and drops whatever does not fit: Le(out,
// 0x1234, 2) appends 34 12.
void Le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Writes the fixed start header, then the packed blocks, then the header that describes them. The
// header is assembled first because the start header carries its size and checksum.
std::string Build(const TArchiveSpecimen& a) {
  std::string packed, h;
  for (const TBlock& b : a.mBlocks) packed += b.mPacked;
  h.push_back(0x01);  // header
  // Without blocks the whole streams section is left out, and the header holds only the files
  // section.
  if (!a.mBlocks.empty()) {
    h.push_back(0x04);  // main streams
    h.push_back(0x06);  // pack info
    // Packed data starts directly behind the 32-byte start header, so its offset is 0.
    Num(h, 0);
    Num(h, a.mBlocks.size());
    h.push_back(0x09);
    for (const TBlock& b : a.mBlocks) Num(h, b.mPacked.size() + a.mPackSizeBias);
    h.push_back(0x00);
    h.push_back(0x07);  // unpack info
    h.push_back(0x0B);
    Num(h, a.mBlocks.size());
    h.push_back(0x00);
    for (const TBlock& b : a.mBlocks) {
      Num(h, 1);
      // The low bits give the length of the method id and 0x20 says that properties follow. A
      // three-byte id with properties gives 0x23, the stored method gives 0x01.
      h.push_back(static_cast<char>(b.mMethod.size() | (b.mProps.empty() ? 0 : 0x20)));
      h += b.mMethod;
      if (!b.mProps.empty()) {
        Num(h, b.mProps.size());
        h += b.mProps;
      }
    }
    h.push_back(0x0C);
    for (const TBlock& b : a.mBlocks) Num(h, b.mUnpackSize);
    h.push_back(0x00);
    h.push_back(0x08);  // substreams
    h.push_back(0x0D);
    // The bias goes into the count alone. The sizes below are still written for the real streams,
    // so a biased count promises streams that have no size.
    for (const TBlock& b : a.mBlocks) Num(h, b.mStreams.size() + a.mStreamCountBias);
    h.push_back(0x09);
    // The last size of a block is not written, as the reader gets it by subtraction. For streams
    // of 5 and 3000 bytes in a block of 3005 only the 5 is stored. The test i + 1 < size() also
    // copes with an empty list, where size() - 1 would wrap around.
    for (const TBlock& b : a.mBlocks)
      for (size_t i = 0; i + 1 < b.mStreams.size(); ++i) Num(h, b.mStreams[i]);
    h.push_back(0x00);
    h.push_back(0x00);
  }
  h.push_back(0x05);  // files
  Num(h, a.mNames.size() + a.mNumFilesBias);
  // The leading zero byte says that the names follow in place. It counts towards the property
  // size, so the single name "ui.pvr" takes 1 + 6 * 2 + 2 = 15 bytes.
  std::string names(1, '\0');
  for (const std::u16string& n : a.mNames) {
    for (char16_t c : n) Le(names, c, 2);
    Le(names, 0, 2);
  }
  h.push_back(0x11);
  Num(h, names.size());
  h += names;
  h.push_back(0x00);
  h.push_back(0x00);

  std::string start;
  Le(start, packed.size(), 8);
  // Only the stated size is biased. The checksum after it still covers the header as it really is.
  Le(start, h.size() + a.mNextHeaderBias, 8);
  Le(start, Crc(h), 4);
  // The explicit length keeps the zero byte of the version, where a plain literal would end after
  // six bytes.
  std::string out = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  // Taken over the finished start header, bias included, so a false header size still passes this
  // checksum.
  Le(out, Crc(start), 4);
  return out + start + packed + h;
}

// Makes a stored block whose packed and unpacked sizes agree. Without a list the data is one file;
// with a list the sizes are taken as given and not checked against the data.
TBlock Stored(const std::string& data, std::vector<uint64_t> streams = {}) {
  TBlock b;
  b.mPacked = data;
  b.mUnpackSize = data.size();
  b.mStreams = streams.empty() ? std::vector<uint64_t>{data.size()} : streams;
  return b;
}

// Copies the output out before looking at the result, so bytes is replaced on failure too. The
// buffer must be empty after a refusal, which means no partly decoded entry may reach a caller.
bool Extract(const std::string& archive, const char* entry, std::string* bytes = nullptr) {
  std::vector<uint8_t> out;
  const bool ok = TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), entry, out);
  if (bytes) bytes->assign(out.begin(), out.end());
  if (!ok) {
    EXPECT_TRUE(out.empty());
  }
  return ok;
}

}  // namespace

TEST(SevenZipStream, LookSkipReadSeek) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  TMemoryInputStream s{bytes, sizeof bytes, 0};
  EXPECT_EQ(MemoryInputStream_Skip(s, 10), kSzOk);  // exactly to the end
  EXPECT_EQ(s.mPosition, 10u);
  s.mPosition = 0;
  // Skipping too far reports the end of input but still moves to the end, unlike a failed seek,
  // which stays where it was.
  EXPECT_EQ(MemoryInputStream_Skip(s, 11), kSzErrorInputEof);
  EXPECT_EQ(s.mPosition, 10u);

  s.mPosition = 7;
  const void* look = nullptr;
  // In: the most the caller wants. Out: what is there, so 100 becomes the 3 bytes left from
  // position 7.
  size_t size = 100;
  EXPECT_EQ(MemoryInputStream_Look(s, &look, &size), kSzOk);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(static_cast<const uint8_t*>(look)[0], 7);

  uint8_t out[8] = {};
  size = 5;
  // Look did not move the stream, so this read starts at 7 as well. It delivers 7, 8 and 9 and
  // reports the shortfall both in the result and in size.
  EXPECT_EQ(MemoryInputStream_Read(s, out, &size), kSzErrorInputEof);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(out[2], 9);
  s.mPosition = 2;
  size = 4;
  EXPECT_EQ(MemoryInputStream_Read(s, out, &size), kSzOk);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(s.mPosition, 6u);

  struct {
    size_t from;
    int64_t offset;
    int origin;
    int result;
    // Position after the call, which for a failed seek is the starting one. Targets before the
    // start and unknown origins give kSzErrorRead, targets past byte 10 give kSzErrorInputEof.
    // From 4, an offset of -5 aims at -1 and one of 7 aims at 11.
    size_t after;
  } const kSeeks[] = {
      {4, 0, kSzSeekSet, kSzOk, 0},        {4, 10, kSzSeekSet, kSzOk, 10},
      {4, 11, kSzSeekSet, kSzErrorInputEof, 4}, {4, -1, kSzSeekSet, kSzErrorRead, 4},
      {4, -4, kSzSeekCur, kSzOk, 0},       {4, -5, kSzSeekCur, kSzErrorRead, 4},
      {4, 6, kSzSeekCur, kSzOk, 10},       {4, 7, kSzSeekCur, kSzErrorInputEof, 4},
      {4, 0, kSzSeekEnd, kSzOk, 10},       {4, -10, kSzSeekEnd, kSzOk, 0},
      {4, -11, kSzSeekEnd, kSzErrorRead, 4}, {4, 1, kSzSeekEnd, kSzErrorInputEof, 4},
      {4, 0, 3, kSzErrorRead, 4},
  };
  for (const auto& c : kSeeks) {
    SCOPED_TRACE(testing::Message() << c.offset << " from origin " << c.origin);
    s.mPosition = c.from;
    int64_t position = c.offset;
    EXPECT_EQ(MemoryInputStream_Seek(s, &position, c.origin), c.result);
    EXPECT_EQ(s.mPosition, c.after);
    // The position is handed back on failure too, so the caller's offset is overwritten in each
    // case.
    EXPECT_EQ(position, static_cast<int64_t>(c.after));
  }
}

TEST(SevenZipUtils, NamesAndRealFiles) {
  std::string out = "old";
  EXPECT_TRUE(TLzmaDecoderUtils::Utf16ToUtf8String(u"ui.pvr", out));
  EXPECT_EQ(out, "ui.pvr");
  EXPECT_FALSE(TLzmaDecoderUtils::Utf16ToUtf8String(u"\u00e9t\u00e9.pvr", out));
  EXPECT_FALSE(TLzmaDecoderUtils::Utf16ToUtf8String(nullptr, out));
  EXPECT_TRUE(out.empty());

  const std::string dir = jxTestMakeTempDir("jx7z");
  const std::string path = dir + "/ui.pv7";
  const std::string archive = Build({{Stored("PVR bytes")}, {u"ui.pvr"}});
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);

  // Starts at a wrong value so that the checks prove size is written, also when the file cannot be
  // read.
  unsigned long size = 99;
  EXPECT_EQ(TLzmaDecoderUtils::GetFileBytes(path.c_str(), size).size(), archive.size());
  EXPECT_EQ(size, archive.size());
  {
    TDbgCapture log;
    EXPECT_TRUE(TLzmaDecoderUtils::GetFileBytes((dir + "/missing").c_str(), size).empty());
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(TLzmaDecoderUtils::GetFileBytes("", size).empty());
    EXPECT_EQ(log.Lines().size(), 0u);  // both fail silently
  }
  std::vector<uint8_t> entry;
  ASSERT_TRUE(TLzmaDecoder::ExtractDiskArchiveEntryToMemory(path.c_str(), "ui.pvr", entry));
  EXPECT_EQ(std::string(entry.begin(), entry.end()), "PVR bytes");
  // entry still holds the bytes of the successful call here; only the result of these two calls is
  // checked.
  EXPECT_FALSE(TLzmaDecoder::ExtractDiskArchiveEntryToMemory("", "ui.pvr", entry));
  EXPECT_FALSE(TLzmaDecoder::ExtractDiskArchiveEntryToMemory((dir + "/missing").c_str(), "ui.pvr", entry));
  jxTestRemoveTree(dir);
}

// An entry serves only when it fills a decoded block by itself.
TEST(SevenZipArchive, EntryMustFillItsOwnBlock) {
  // The two contents differ in length and letters, so handing back the neighbour's bytes would
  // show up as a mismatch.
  const std::string big(3000, 'u'), small = "other";
  struct {
    const char* what;
    std::string archive;
    bool loads;
  } const kCases[] = {
      {"stored, each file its own block", SevenZip({{"a.pvr", small}, {"ui.pvr", big}}, "store"), true},
      {"lzma1, one file", SevenZip({{"ui.pvr", big}}, "lzma1"), true},
      {"lzma2, one file", SevenZip({{"ui.pvr", big}}, "lzma2"), true},
      {"ppmd, one file", SevenZip({{"ui.pvr", big}}, "ppmd"), true},
      {"deflate, one file", SevenZip({{"ui.pvr", big}}, "deflate"), true},
      {"lzma1, an empty file beside it", SevenZip({{"ui.pvr", big}, {"e.pvr", ""}}, "lzma1"), true},
      {"solid, entry first", SevenZip({{"ui.pvr", big}, {"a.pvr", small}}, "lzma1"), false},
      {"solid, entry second", SevenZip({{"a.pvr", small}, {"ui.pvr", big}}, "lzma2"), false},
      {"hand-built, two blocks", Build({{Stored(small), Stored(big)}, {u"a.pvr", u"ui.pvr"}}), true},
      {"hand-built, shared block",
       Build({{Stored(small + big, {small.size(), big.size()})}, {u"a.pvr", u"ui.pvr"}}), false},
  };
  // Entries sharing a block are refused wherever they stand in it. An empty file beside the entry
  // does no harm, because it has no stream and takes no room in the block.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    EXPECT_EQ(Extract(c.archive, "ui.pvr", &bytes), c.loads);
    if (c.loads) {
      EXPECT_EQ(bytes, big);
    }
  }
}

TEST(SevenZipArchive, EntriesThatDoNotServe) {
  const std::string archive = SevenZip({{"e.pvr", ""}, {"dir/x.pvr", "x"}, {"ui.pvr", "u"}}, "store");
  EXPECT_FALSE(Extract(archive, "e.pvr"));         // size 0
  EXPECT_FALSE(Extract(archive, "missing.pvr"));
  EXPECT_FALSE(Extract(archive, "UI.PVR"));         // names compare byte-wise
  EXPECT_TRUE(Extract(archive, "dir/x.pvr"));
  EXPECT_FALSE(Extract(archive, ""));
  EXPECT_FALSE(Extract(archive, nullptr));

  // A name above 127 ends the search before a later match; so does an empty one.
  EXPECT_FALSE(Extract(Build({{Stored("a"), Stored("b")}, {u"\u00fc.pvr", u"ui.pvr"}}), "ui.pvr"));
  EXPECT_FALSE(Extract(Build({{Stored("a"), Stored("b")}, {u"", u"ui.pvr"}}), "ui.pvr"));
  // The same two names the other way round: the match comes first, so the search never gets to the
  // name it cannot convert.
  EXPECT_TRUE(Extract(Build({{Stored("a"), Stored("b")}, {u"ui.pvr", u"\u00fc.pvr"}}), "ui.pvr"));
}

// Every count and size of the database is checked before anything is
// allocated or decoded by it (this runs under the address sanitizer).
TEST(SevenZipArchive, LyingDatabasesAreRefused) {
  const std::string data = "0123456789";
  // Starts from a fresh valid archive for each case, so the one edit is the only thing wrong and
  // the reason given can be tied to it.
  auto lying = [&](auto edit) {
    TArchiveSpecimen a{{Stored(data)}, {u"ui.pvr"}};
    edit(a);
    return Build(a);
  };
  struct {
    const char* what;
    std::string archive;
    const char* reason;
  } const kCases[] = {
      {"block of 5 GiB", lying([](TArchiveSpecimen& a) { a.mBlocks[0].mUnpackSize = uint64_t{5} << 30; }),
       "2 GiB"},
      {"packed size past the end", lying([](TArchiveSpecimen& a) { a.mPackSizeBias = uint64_t{1} << 40; }),
       "beyond the end"},
      {"file count without names", lying([](TArchiveSpecimen& a) { a.mNumFilesBias = uint64_t{1} << 32; }),
       "count"},
      {"header size past the end", lying([](TArchiveSpecimen& a) { a.mNextHeaderBias = 1000; }), "beyond the end"},
      {"streams larger than their block",
       lying([](TArchiveSpecimen& a) { a.mBlocks[0].mStreams = {uint64_t{1} << 40, 1}; }), "larger than the block"},
      {"more streams than the header names",
       lying([](TArchiveSpecimen& a) { a.mStreamCountBias = uint64_t{1} << 40; }), "more streams"},
      {"more files with data than streams", lying([](TArchiveSpecimen& a) { a.mNames.push_back(u"b.pvr"); }),
       "more files"},
      {"LZMA dictionary of 4 GiB",
       lying([](TArchiveSpecimen& a) {
         a.mBlocks[0].mMethod = "\x03\x01\x01";
         // After the first byte comes the dictionary size, lowest byte first: 0xFFFFFFFF, one byte
         // short of 4 GiB.
         a.mBlocks[0].mProps = std::string("\x5D\xFF\xFF\xFF\xFF", 5);
       }),
       "256 MiB"},
      {"LZMA2 dictionary of 4 GiB",
       lying([](TArchiveSpecimen& a) {
         a.mBlocks[0].mMethod = "\x21";
         a.mBlocks[0].mProps = "\x28";
       }),
       "256 MiB"},
      {"PPMd model of 2 GiB",
       lying([](TArchiveSpecimen& a) {
         a.mBlocks[0].mMethod = "\x03\x04\x01";
         // The last four bytes are the model size, 0x80000000 or 2 GiB. Without the explicit
         // length the string would stop at the first zero byte and hold only 06.
         a.mBlocks[0].mProps = std::string("\x06\x00\x00\x00\x80", 5);
       }),
       "256 MiB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    T7zDatabase db;
    str why;
    // Read directly first, because this call gives the reason for the refusal. The extraction
    // below shows that the same archive is refused there as well, with one log line.
    EXPECT_FALSE(jxRead7zDatabase(reinterpret_cast<const uint8_t*>(c.archive.data()), c.archive.size(), db, &why));
    EXPECT_NE(why.find(c.reason), -1) << why;
    TDbgCapture log;
    EXPECT_FALSE(Extract(c.archive, "ui.pvr"));
    EXPECT_EQ(log.Count("7z archive refused"), 1u);
  }

  // A broken checksum, and every cut of a real archive.
  std::string archive = SevenZip({{"ui.pvr", std::string(500, 'q')}}, "lzma1");
  // Cuts run from the empty archive to one byte short of the whole, so no truncated length is
  // accepted.
  for (size_t n = 0; n < archive.size(); ++n) EXPECT_FALSE(Extract(archive.substr(0, n), "ui.pvr")) << n;
  // Comes after the loop, which needs the intact archive. One flipped bit leaves the length
  // unchanged, so no size check can notice it.
  archive[archive.size() - 3] ^= 1;
  EXPECT_FALSE(Extract(archive, "ui.pvr"));
}
