// The CAF reader and the IMA4 decoder: exact decoding of hand-computed
// packets and of whole encoded files, reads at any byte position, and
// every kind of bad file refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/sound/ima4.h"
#include "core/sound/sound_test_support.h"
#include "support/fs_fixture.h"

using namespace CV52;
using namespace jxsoundtest;

namespace {

std::vector<int16_t> DecodeBlock(const std::vector<uint8_t>& block) {
  std::vector<int16_t> out(64);
  jxDecodeIma4Block(block.data(), out.data(), 1);
  return out;
}

std::vector<uint8_t> Block(uint8_t h0, uint8_t h1, std::vector<uint8_t> codes) {
  std::vector<uint8_t> b = {h0, h1};
  codes.resize(32, 0);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

}  // namespace

TEST(Ima4Decoder, HandComputedPacketsDecodeExactly) {
  // Header 0x1285: predictor 0x1280 = 4736 (low 7 bits cleared), index 5,
  // step 12. Codes low nibble first: 0x0, 0x7, 0xF, 0x8, then zeros.
  //  0: +12>>3=1                      -> 4737, index 4 (step 11)
  //  1: 0x7: 1 + 11 + 5 + 2 = 19      -> 4756, index 12 (step 23)
  //  2: 0xF: -(2 + 23 + 11 + 5) = -41 -> 4715, index 20 (step 50)
  //  3: 0x8: -(50>>3) = -6            -> 4709, index 19 (step 45)
  //  then each zero adds step>>3 and lowers the index by one:
  //  45>>3=5, 41>>3=5, 37>>3=4, 34>>3=4, 31>>3=3, 28>>3=3, 25>>3=3,
  //  23>>3=2, 21>>3=2, 19>>3=2, 17>>3=2, 16>>3=2, 14>>3=1, 13>>3=1,
  //  12>>3=1, 11>>3=1, 10>>3=1, 9>>3=1, 8>>3=1, then 7>>3=0 for good.
  const std::vector<int16_t> a = DecodeBlock(Block(0x12, 0x85, {0x70, 0x8F}));
  const std::vector<int16_t> expectedA = {4737, 4756, 4715, 4709, 4714, 4719, 4723, 4727, 4730, 4733, 4736, 4738,
                                          4740, 4742, 4744, 4746, 4747, 4748, 4749, 4750, 4751, 4752, 4753, 4753};
  for (size_t i = 0; i < expectedA.size(); ++i) EXPECT_EQ(a[i], expectedA[i]) << "sample " << i;
  for (size_t i = expectedA.size(); i < 64; ++i) EXPECT_EQ(a[i], 4753) << "sample " << i;

  // Header 0x7FFF: predictor 32640, index 127 clamped to 88 (step 32767).
  // Codes 0x7, 0x8, 0xF, 0xF, then zeros: the predictor clamps at both ends.
  //  0: 0x7: 4095 + 32767 + 16383 + 8191 = 61436 -> 32767 (clamped), index 88
  //  1: 0x8: -4095                               -> 28672, index 87 (29794)
  //  2: 0xF: -(3724 + 29794 + 14897 + 7448)      -> -27191, index 88 (32767)
  //  3: 0xF: -61436                              -> -32768 (clamped)
  //  4: 0x0: +4095 -> -28673 (index 87); 5: +3724 -> -24949 (86, 27086);
  //  6: +3385 -> -21564 (85, 24623); 7: +3077 -> -18487
  const std::vector<int16_t> b = DecodeBlock(Block(0x7F, 0xFF, {0x87, 0xFF}));
  const std::vector<int16_t> expectedB = {32767, 28672, -27191, -32768, -28673, -24949, -21564, -18487};
  for (size_t i = 0; i < expectedB.size(); ++i) EXPECT_EQ(b[i], expectedB[i]) << "sample " << i;
}

class Ima4File : public TFsFixture {
 protected:
  // Writes the file into the bundle and opens it as a source.
  std::unique_ptr<TIma4DataSource> Open(const std::string& name, const std::string& bytes) {
    Put("assets/" + name, bytes);
    TFile::ScanForResources();
    auto source = std::make_unique<TIma4DataSource>();
    if (!source->InitFromFile(name.c_str(), true)) return nullptr;
    return source;
  }

  static std::string ReadAll(TSoundDataSource& source, unsigned position, unsigned count) {
    std::string out(count, '\x55');
    out.resize(source.Read(out.data(), position, count));
    return out;
  }
};

TEST_F(Ima4File, HandComputedPacketsReadThroughTheFile) {
  const std::vector<uint8_t> a = Block(0x12, 0x85, {0x70, 0x8F});
  const std::vector<uint8_t> b = Block(0x7F, 0xFF, {0x87, 0xFF});
  const std::string packets = std::string(a.begin(), a.end()) + std::string(b.begin(), b.end());
  auto source = Open("golden.caf", CafHeader() + Chunk("desc", DescBody(22050, 1)) + Chunk("data", DataBody(packets)));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetRawLength(), 256u);
  const std::vector<int16_t> all = Samples(ReadAll(*source, 0, 256));
  ASSERT_EQ(all.size(), 128u);
  // Each packet starts from its own header, not from where the last ended.
  EXPECT_EQ(all[0], 4737);
  EXPECT_EQ(all[63], 4753);
  EXPECT_EQ(all[64], 32767);
  EXPECT_EQ(all[67], -32768);
  EXPECT_EQ(all[71], -18487);
}

TEST_F(Ima4File, EncodedSinesDecodeExactlyAndAboveTheNoiseFloor) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::vector<int16_t> tone = Sine(22050, channels, 22050, 440, 0.5, 1000);
    TIma4Encoded encoded;
    auto source = Open("tone.caf", Caf(tone, channels, 22050, &encoded));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetChannels(), channels);
    EXPECT_EQ(source->GetBitRate(), 22050);
    EXPECT_EQ(source->GetRawLength(), uint64_t{encoded.packetCount} * 128 * channels);
    EXPECT_NEAR(source->GetSeconds(), encoded.packetCount * 64 / 22050.0, 1e-9);

    const std::vector<int16_t> decoded = Samples(ReadAll(*source, 0, static_cast<unsigned>(source->GetRawLength())));
    ASSERT_EQ(decoded, encoded.decoded);
    for (int c = 0; c < channels; ++c) {
      double signal = 0, noise = 0;
      for (size_t i = static_cast<size_t>(c); i < tone.size(); i += channels) {
        const double want = tone[i], got = decoded[i];
        signal += want * want;
        noise += (got - want) * (got - want);
      }
      EXPECT_GT(10 * std::log10(signal / noise), 25.0) << "channel " << c;
    }
    // Stereo blocks are not played as one interleaved stream: each channel
    // holds its own tone.
    if (channels == 2) {
      EXPECT_GT(ToneAmplitude(decoded.data() + 1, 22050, 2, 22050, 1000, 32767), 0.45);
      EXPECT_LT(ToneAmplitude(decoded.data() + 1, 22050, 2, 22050, 440, 32767), 0.01);
    }
  }
}

TEST_F(Ima4File, ReadsGiveExactlyTheBytesAskedForAtAnyPosition) {
  struct TCase {
    int channels;
    unsigned position, count;
  };
  for (const TCase& c : std::vector<TCase>{
           {1, 0, 10},       // under one packet, at a packet start
           {1, 0, 1},        // one byte
           {1, 1, 7},        // odd position: starts with the high byte of sample 0
           {1, 127, 3},      // across a packet boundary
           {1, 128, 63},     // inside the second packet only
           {1, 100, 1000},   // across several packets
           {1, 333, 131072}, // more than one chunk of packets
           {1, 0, 131072},   // 1024 packets
           {2, 3, 9},        // stereo, mid-frame
           {2, 255, 2},      // stereo, across a packet boundary
           {2, 1000, 4097},
       }) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.position << "+" << c.count);
    const std::vector<int16_t> tone = Sine(70000, c.channels, 22050, 330, 0.7, 660);
    TIma4Encoded encoded;
    auto source = Open("pos.caf", Caf(tone, c.channels, 22050, &encoded));
    ASSERT_TRUE(source);
    const std::string whole = Bytes(encoded.decoded);
    // Reads in between move nothing: each read names its position.
    ReadAll(*source, 5000, 77);
    EXPECT_EQ(ReadAll(*source, c.position, c.count), whole.substr(c.position, c.count));
  }
}

TEST_F(Ima4File, ReadsStopAtTheEndOfTheData) {
  const std::vector<int16_t> tone = Sine(640, 1, 22050, 440, 0.5);
  TIma4Encoded encoded;
  auto source = Open("end.caf", Caf(tone, 1, 22050, &encoded));
  ASSERT_TRUE(source);
  const unsigned length = static_cast<unsigned>(source->GetRawLength());
  ASSERT_EQ(length, 1280u);
  EXPECT_EQ(ReadAll(*source, length - 5, 100), Bytes(encoded.decoded).substr(length - 5));
  EXPECT_EQ(ReadAll(*source, length, 100), "");
  EXPECT_EQ(ReadAll(*source, 0xFFFFFFF0u, 100), "");
}

TEST_F(Ima4File, PacketCountComesFromThePacketTableOrTheWholePacketsOfTheData) {
  const TIma4Encoded e = EncodeIma4(Sine(640, 1, 22050, 440, 0.5), 1);  // 10 packets
  const std::string desc = Chunk("desc", DescBody(11025, 1));
  // Without a table: whole packets only; a partial one at the end is left out.
  auto noTable = Open("a.caf", CafHeader() + desc + Chunk("data", DataBody(e.packets + std::string(20, '\0'))));
  ASSERT_TRUE(noTable);
  EXPECT_EQ(noTable->GetRawLength(), 10u * 128);
  EXPECT_NEAR(noTable->GetSeconds(), 640 / 11025.0, 1e-9);
  // A table counting fewer packets than the data holds wins; a data chunk
  // of size -1 runs to the end of the file; unknown chunks are skipped.
  auto table = Open("b.caf", CafHeader() + desc + Chunk("free", std::string(7, 'x')) + Chunk("pakt", PaktBody(6, 384)) +
                                 Chunk("data", DataBody(e.packets), -1));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetRawLength(), 6u * 128);
}

TEST_F(Ima4File, BadFilesAreRefusedWithOneLineNamingTheFileAndTheFault) {
  const TIma4Encoded e = EncodeIma4(Sine(640, 1, 22050, 440, 0.5), 1);
  const std::string head = CafHeader();
  const std::string desc = Chunk("desc", DescBody(22050, 1));
  const std::string data = Chunk("data", DataBody(e.packets));
  std::string version2 = head;
  version2[5] = 2;
  struct TCase {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const std::vector<TCase> cases = {
      {"empty", "", "too short for a CAF header"},
      {"other magic", "RIFF" + head.substr(4) + desc + data, "not a CAF file"},
      {"version 2", version2 + desc + data, "CAF version 2"},
      {"no description", head + data, "no stream description"},
      {"short description", head + Chunk("desc", DescBody(22050, 1).substr(0, 20)) + data, "stream description of 20 bytes"},
      {"two descriptions", head + desc + desc + data, "two stream descriptions"},
      {"linear PCM", head + Chunk("desc", DescBody(22050, 1, 2, 1, "lpcm")) + data, "is not IMA4"},
      {"32 frames per packet", head + Chunk("desc", DescBody(22050, 1, 34, 32)) + data, "32 frames per packet"},
      {"no channels", head + Chunk("desc", DescBody(22050, 0, 34)) + data, "0 channels"},
      {"three channels", head + Chunk("desc", DescBody(22050, 3)) + data, "3 channels"},
      {"35 bytes per packet", head + Chunk("desc", DescBody(22050, 1, 35)) + data, "35 bytes per packet"},
      {"stereo with mono packets", head + Chunk("desc", DescBody(22050, 2, 34)) + data, "34 bytes per packet"},
      {"rate 0", head + Chunk("desc", DescBody(0, 1)) + data, "sample rate"},
      {"rate NaN", head + Chunk("desc", DescBody(std::nan(""), 1)) + data, "sample rate"},
      {"rate 1e9", head + Chunk("desc", DescBody(1e9, 1)) + data, "sample rate"},
      {"no data", head + desc, "no audio data"},
      {"data without edit count", head + desc + Chunk("data", "ab"), "without its edit count"},
      {"data longer than the file", head + desc + Chunk("data", DataBody(e.packets), 100000), "truncated data"},
      {"file cut inside the data", (head + desc + data).substr(0, (head + desc + data).size() - 40), "truncated data"},
      {"packet table beyond the data", head + desc + Chunk("pakt", PaktBody(11, 704)) + data, "counts 11 packets"},
      {"negative packet count", head + desc + Chunk("pakt", PaktBody(-1, 0)) + data, "negative packet count"},
      {"short packet table", head + desc + Chunk("pakt", "1234") + data, "packet table of 4 bytes"},
      {"negative chunk size", head + desc + Chunk("free", "", -5) + data, "negative size"},
      {"chunk header cut", head + desc + data + "fre", "truncated chunk header"},
      {"chunk beyond the file", head + desc + data + Chunk("free", "abc", 1000), "truncated chunk"},
      {"two data chunks", head + desc + data + data, "two data chunks"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDbgCapture log;
    EXPECT_FALSE(Open("bad.caf", c.bytes));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Error opening .ima4 file: bad.caf (")) << log.Lines()[0];
    EXPECT_TRUE(log.Contains(c.reason)) << log.Lines()[0];
  }
}

TEST_F(Ima4File, MissingFileIsReported) {
  TDbgCapture log;
  TIma4DataSource source;
  EXPECT_FALSE(source.InitFromFile("nothere.caf", true));
  EXPECT_TRUE(log.Contains("Error opening audio TFile : nothere.caf"));
  char byte;
  EXPECT_EQ(source.Read(&byte, 0, 1), 0u);
}
