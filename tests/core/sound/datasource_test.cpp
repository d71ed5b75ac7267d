// Sound files to decoded audio: the factory's choice of file and kind, Ogg
// sources streamed, kept compressed or decoded into memory, reads at any
// position, decoding errors, and the spooler that fills playback buffers.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/sound/ima4.h"
#include "core/sound/sound_system_fixture.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundspooler.h"
#include "support/fs_fixture.h"

using namespace CV52;
using namespace jxsoundtest;

namespace {

std::string Read(TSoundDataSource& source, unsigned position, unsigned count) {
  std::string out(count, '\0');
  out.resize(source.Read(out.data(), position, count));
  return out;
}

// The byte ranges of the pages of an Ogg file.
std::vector<std::pair<size_t, size_t>> Pages(const std::string& ogg) {
  std::vector<std::pair<size_t, size_t>> pages;
  for (size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
    const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += static_cast<uint8_t>(ogg[at + 27 + i]);
    pages.push_back({at, length});
    at += length;
  }
  return pages;
}

}  // namespace

class SoundSources : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    TOggDataSource::Register();
    TIma4DataSource::Register();
    ASSERT_TRUE(TVorbisEncoder::Get().Ok()) << "libvorbisenc.so.2 could not be loaded";
  }

  static std::string Tone(double seconds, int channels = 1, int rate = 22050) {
    return Ogg(SineF(static_cast<int>(seconds * rate), channels, rate, 441, 0.5), channels, rate);
  }
};

TEST_F(SoundSources, FilesAndKindsFollowTheRegisteredExtensions) {
  const std::string ogg = Tone(0.2);
  const std::string caf = Caf(Sine(640, 1, 22050, 440, 0.5), 1, 22050);
  Put("assets/sfx/a.ogg", ogg);
  Put("assets/sfx/b.ogg", ogg);
  Put("assets/sfx/b.caf", caf);
  Put("assets/sfx/c.spx", ogg);
  Put("assets/sfx/d.caf", caf);
  Put("assets/v1.0/e.ogg", ogg);
  TFile::ScanForResources();

  const std::vector<std::pair<const char*, const char*>> found = {
      {"sfx/a.ogg", "sfx/a.ogg"}, {"sfx/a", "sfx/a.ogg"},   {"sfx/a.wav", "sfx/a.ogg"},
      {"sfx/b", "sfx/b.caf"},     {"sfx/c.spx", "sfx/c.spx"}, {"sfx/c", ""},
      {"v1.0/e", "v1.0/e.ogg"},   {"sfx/none", ""},          {"", ""}};
  for (const auto& [name, file] : found) EXPECT_EQ(TSoundDataSourceFactory::FindSoundFile(name), str(file)) << name;

  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(TSoundDataSourceFactory::Create("sfx/a.ogg", true)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(TSoundDataSourceFactory::Create("sfx/a", true)));
  // Without an extension the first registered kind that has a file wins,
  // and it is handed the file that exists.
  EXPECT_TRUE(std::dynamic_pointer_cast<TIma4DataSource>(TSoundDataSourceFactory::Create("sfx/b", true)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TIma4DataSource>(TSoundDataSourceFactory::Create("sfx/d", true)));
  // No kind reads ".spx".
  EXPECT_FALSE(TSoundDataSourceFactory::Create("sfx/c.spx", true));
  EXPECT_FALSE(TSoundDataSourceFactory::Create("sfx/none", true));
}

TEST_F(SoundSources, OggKeptInMemoryIsDecodedWhenShortOrWhenAsked) {
  Put("assets/short.ogg", Tone(1.9));
  Put("assets/long.ogg", Tone(3.0));
  TFile::ScanForResources();
  TOggDataSourceBuilder builder;
  const std::shared_ptr<TSoundDataSource> shortMem = builder.Create("short.ogg", false);
  EXPECT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(shortMem));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(builder.Create("short.ogg", true)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(builder.Create("long.ogg", false)));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(builder.Create("long.ogg", true)));
  {
    TSoundConfigScope keep(TPlatform::kKeepOGGUncompressed, "1");
    EXPECT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(builder.Create("long.ogg", false)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(builder.Create("long.ogg", true)));
  }
  ASSERT_TRUE(shortMem);
  EXPECT_EQ(shortMem->GetChannels(), 1);
  EXPECT_EQ(shortMem->GetBitRate(), 22050);
  EXPECT_EQ(shortMem->GetRawLength(), uint64_t{41895} * 2);
  EXPECT_NEAR(shortMem->GetSeconds(), 1.9, 1e-3);
}

TEST_F(SoundSources, OggReadsMatchOneWholeDecodeAtAnyPosition) {
  Put("assets/music.ogg", Tone(0.5, 2, 44100));
  TFile::ScanForResources();
  for (bool stream : {true, false}) {
    SCOPED_TRACE(stream ? "streamed" : "memory image");
    TOggDataSource source;
    ASSERT_TRUE(source.InitFromFile("music", stream));  // the extension is tried too
    EXPECT_EQ(source.GetChannels(), 2);
    EXPECT_EQ(source.GetBitRate(), 44100);
    const unsigned length = static_cast<unsigned>(source.GetRawLength());
    EXPECT_EQ(length, 22050u * 4);
    const std::string whole = Read(source, 0, length + 1000);
    ASSERT_EQ(whole.size(), length);
    EXPECT_NEAR(ToneAmplitude(Samples(whole).data(), 22050, 2, 44100, 441, 32767), 0.5, 0.02);

    // Reading on where the last read ended, in pieces of any size.
    std::string pieces;
    for (unsigned at = 0, step = 1; at < length; at += step, step = step * 3 + 1) pieces += Read(source, at, step);
    EXPECT_EQ(pieces, whole);
    for (const auto& [position, count] : std::vector<std::pair<unsigned, unsigned>>{
             {0, 4}, {1, 2}, {3, 6}, {4097, 1}, {50001, 3333}, {length - 3, 10}, {0, length}}) {
      EXPECT_EQ(Read(source, position, count), whole.substr(position, count)) << position << "+" << count;
    }
    EXPECT_EQ(Read(source, length, 10), "");
    EXPECT_EQ(Read(source, 0, 400), whole.substr(0, 400));  // rewinds after the end

    const std::shared_ptr<TMemDataSource> mem = TMemDataSource::CreateFrom(source);
    ASSERT_TRUE(mem);
    EXPECT_EQ(Read(*mem, 0, length), whole);
    EXPECT_EQ(Read(*mem, length - 2, 10), whole.substr(length - 2));
    EXPECT_EQ(Read(*mem, length, 10), "");
  }
}

TEST_F(SoundSources, OggDecodingErrorsNeverMoveTheWritePosition) {
  // Noise fills many pages.
  std::vector<float> noise(44100 * 4);
  uint32_t seed = 1;
  for (float& x : noise) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
  const std::string ogg = Ogg(noise, 2, 44100, 0.9f);
  const auto pages = Pages(ogg);
  ASSERT_GT(pages.size(), 6u);
  // Cut one page out of the middle of the audio: the decoder reports a hole.
  const auto cut = pages[pages.size() / 2];
  Put("assets/clean.ogg", ogg);
  Put("assets/holed.ogg", ogg.substr(0, cut.first) + ogg.substr(cut.first + cut.second));
  TFile::ScanForResources();

  TOggDataSource clean, holed;
  ASSERT_TRUE(clean.InitFromFile("clean.ogg", true));
  ASSERT_TRUE(holed.InitFromFile("holed.ogg", true));
  const unsigned length = static_cast<unsigned>(clean.GetRawLength());
  const std::string reference = Read(clean, 0, length);

  std::string buffer(length + 64, '\x5A');
  const unsigned got = holed.Read(buffer.data(), 0, length);
  EXPECT_LE(got, length);
  EXPECT_GT(got, length / 2);  // decoding went on after the hole
  EXPECT_EQ(buffer.substr(length), std::string(64, '\x5A'));
  // What came before the hole was not overwritten by a step backwards.
  EXPECT_EQ(buffer.substr(0, 8000), reference.substr(0, 8000));
  // The tail after the hole is the tail of the clean stream, shifted by the
  // samples the missing page held.
  EXPECT_EQ(buffer.substr(got - 4000, 4000), reference.substr(length - 4000));
}

TEST_F(SoundSources, OggFilesThatCannotPlayAreRefused) {
  Put("assets/garbage.ogg", std::string(5000, 'g'));
  Put("assets/six.ogg", Ogg(SineF(2205, 6, 22050, 441, 0.3), 6, 22050));
  Put("assets/empty.ogg", "");
  TFile::ScanForResources();
  TDbgCapture log;
  for (bool stream : {true, false}) {
    TOggDataSource garbage, six, empty, missing;
    EXPECT_FALSE(garbage.InitFromFile("garbage.ogg", stream));
    EXPECT_FALSE(six.InitFromFile("six.ogg", stream));
    EXPECT_FALSE(empty.InitFromFile("empty.ogg", stream));
    EXPECT_FALSE(missing.InitFromFile("missing.ogg", stream));
    char byte;
    EXPECT_EQ(garbage.Read(&byte, 0, 1), 0u);
  }
  EXPECT_EQ(log.Count("OGG file could not be opened"), 4u);  // garbage and empty, twice
  EXPECT_EQ(log.Count("OGG file six.ogg is refused"), 2u);
  EXPECT_EQ(log.Lines().size(), 6u);  // a missing file is no error of its own
}

namespace {

// Sets the checksum of the Ogg page at `at` (after a change to it).
void FixPageCrc(std::string& ogg, size_t at, size_t length) {
  for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = at; i < at + length; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<uint8_t>(ogg[i])) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace

// Headers are outside data: a last page claiming 100 million frames does
// not make a sound kept in memory allocate 200 MB (it holds what it really
// decodes to), and a rate no device plays is refused with one line.
TEST_F(SoundSources, OggHeadersThatLieCostNoMoreThanTheFileHolds) {
  const int frames = 1600, rate = 8000;
  const std::string clean = Ogg(SineF(frames, 1, rate, 440, 0.5), 1, rate);
  const auto pages = Pages(clean);
  ASSERT_GE(pages.size(), 3u);
  // The last page loses its end-of-stream flag to a page of no packets
  // whose position claims 100 million frames.
  std::string longer = clean;
  const auto [last, lastLength] = pages.back();
  longer[last + 5] = 0;
  FixPageCrc(longer, last, lastLength);
  std::string extra = clean.substr(last, 27);
  extra[5] = 4;
  const uint64_t claimed = 100000000;
  for (int i = 0; i < 8; ++i) extra[6 + i] = static_cast<char>(claimed >> (8 * i));
  extra[18] = static_cast<char>(extra[18] + 1);  // the page sequence number
  extra[26] = 0;
  FixPageCrc(extra, 0, extra.size());
  longer += extra;
  std::string fast = clean;
  // The identification packet starts after the first page's header and its
  // one segment byte: type, "vorbis", version, channels, then the rate.
  ASSERT_EQ(fast.compare(pages[0].first + 28, 7, "\x01vorbis"), 0);
  const uint32_t absurd = 2000000000u;
  for (int i = 0; i < 4; ++i) fast[pages[0].first + 40 + i] = static_cast<char>(absurd >> (8 * i));
  FixPageCrc(fast, pages[0].first, pages[0].second);
  Put("assets/longer.ogg", longer);
  Put("assets/fast.ogg", fast);
  TFile::ScanForResources();

  TSoundConfigScope keep(TPlatform::kKeepOGGUncompressed, "1");
  TOggDataSourceBuilder builder;
  {
    TOggDataSource plain;
    ASSERT_TRUE(plain.InitFromFile("longer.ogg", true));
    ASSERT_GE(plain.GetRawLength(), claimed) << "the lie reaches the decoder's length";
  }
  const size_t before = mallinfo2().hblkhd;
  const std::shared_ptr<TSoundDataSource> kept = builder.Create("longer.ogg", false);
  const size_t held = mallinfo2().hblkhd - std::min(before, mallinfo2().hblkhd);
  ASSERT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(kept));
  EXPECT_LT(held, size_t{16} << 20);
  EXPECT_GE(kept->GetRawLength(), uint64_t{frames} * 2);
  EXPECT_LT(kept->GetRawLength(), uint64_t{frames} * 2 + 8192);
  EXPECT_NEAR(kept->GetSeconds(), static_cast<double>(kept->GetRawLength()) / 2 / rate, 1e-6);

  for (bool stream : {true, false}) {
    TDbgCapture log;
    TOggDataSource source;
    EXPECT_FALSE(source.InitFromFile("fast.ogg", stream));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count("fast.ogg"), 1u);
  }
}

// --- The spooler -------------------------------------------------------------------

namespace {

std::shared_ptr<TMemDataSource> Pcm(const std::string& bytes, int channels = 1) {
  return std::make_shared<TMemDataSource>(channels, 22050, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string Fill(TSoundSpooler& spooler, int size, bool loop, bool* more = nullptr) {
  std::string buffer(static_cast<size_t>(size), '\x77');
  unsigned written = 12345;
  const bool result = spooler.StreamToBuffer(size, buffer.data(), &written, loop);
  if (more) *more = result;
  EXPECT_LE(written, static_cast<unsigned>(size));
  // The part not filled is silence.
  EXPECT_EQ(buffer.substr(written), std::string(size - written, '\0'));
  return buffer.substr(0, written);
}

}  // namespace

TEST(SoundSpooler, LoopingWrapsSeamlesslyAndOneShotEndsWithSilence) {
  const std::string sound = "0123456789";  // five 16-bit mono samples
  TSoundSpooler looping(Pcm(sound), nullptr);
  bool more = false;
  EXPECT_EQ(Fill(looping, 24, true, &more), "012345678901234567890123");
  EXPECT_TRUE(more);
  EXPECT_EQ(Fill(looping, 8, true), "45678901");  // goes on where it stood

  TSoundSpooler once(Pcm(sound), nullptr);
  EXPECT_EQ(Fill(once, 6, false, &more), "012345");
  EXPECT_TRUE(more);
  EXPECT_EQ(Fill(once, 24, false, &more), "6789");
  EXPECT_FALSE(more);
  EXPECT_EQ(Fill(once, 24, false, &more), "");
  EXPECT_FALSE(more);

  // Queued sources follow each other without a gap.
  TSoundSpooler queue(Pcm("abcd"), nullptr);
  queue.QueueSource(Pcm("efgh"), nullptr);
  EXPECT_NEAR(queue.GetLength(), 4 / 22050.0, 1e-7);
  EXPECT_EQ(Fill(queue, 6, false), "abcdef");
  EXPECT_EQ(Fill(queue, 6, false, &more), "gh");
  EXPECT_FALSE(more);
}

TEST(SoundSpooler, LoopingSourceThatYieldsNothingEndsInsteadOfSpinning) {
  TSoundSpooler empty(Pcm(""), nullptr);
  bool more = true;
  EXPECT_EQ(Fill(empty, 64, true, &more), "");
  EXPECT_FALSE(more);
  EXPECT_EQ(empty.GetBitRate(), 0);  // the queue is empty now

  // A source shorter than it claims wraps at its real end and goes on.
  class TShortSource : public TMemDataSource {
   public:
    TShortSource() : TMemDataSource(1, 22050, {'x', 'y'}) {}
    uint64_t GetRawLength() override { return 10; }
  };
  TSoundSpooler lying(std::make_shared<TShortSource>(), nullptr);
  EXPECT_EQ(Fill(lying, 6, true, &more), "xyxyxy");
  EXPECT_TRUE(more);
}

TEST(SoundSpooler, PositionsAreWholeFrames) {
  TSoundSpooler stereo(Pcm(std::string(4000, '\0'), 2), nullptr);
  EXPECT_EQ(stereo.GetNumChannels(), 2);
  stereo.SetPosition(0.5f / 22050);  // half a frame
  EXPECT_EQ(stereo.GetPosition(), 0u);
  stereo.SetPosition(3.0f / 22050 + 1e-7f);
  EXPECT_EQ(stereo.GetPosition(), 12u);
  stereo.SetPosition(0);
  EXPECT_EQ(stereo.GetPosition(), 0u);
}
