// IMA4 ADPCM audio in CAF files: the file reader, the packet decoder and the
// data source over them.
//
// A CAF file is a big-endian header ("caff", version 1) followed by chunks
// (four-character type, signed 64-bit size). The reader takes the stream
// description ("desc"), the optional packet table header ("pakt") and the
// audio data ("data", after a 32-bit edit count; size -1 means "to the end
// of the file"), and checks every value it uses against the file before a
// byte of audio is read.
//
// An IMA4 packet holds 64 frames: per channel one block of 34 bytes, a
// 2-byte big-endian header (top 9 bits the predictor, low 7 bits the step
// index) and 32 bytes of 4-bit codes, low nibble first. Stereo packets hold
// the left block, then the right one.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound/sounddatasource.h"
#include "base/str.h"
#include "host/thread.h"

namespace CV52 {

class TFile;

// What the reader takes from a CAF file.
struct TCafInfo {
  double mSampleRate = 0;
  uint32_t mChannels = 0;
  uint32_t mBytesPerPacket = 0;
  uint32_t mFramesPerPacket = 0;
  uint32_t mPacketCount = 0;  // whole packets that the data really holds
  int64_t mDataOffset = 0;    // file offset of the first packet
  double mSeconds = 0;
};

constexpr uint32_t kIma4FramesPerPacket = 64;
constexpr uint32_t kIma4BlockBytes = 34;  // per channel and packet

// Reads and checks a CAF file of IMA4 audio. On failure answers false and
// sets `reason` to a short text naming what is wrong.
bool jxReadCafInfo(TFile& file, TCafInfo* info, str* reason);

// Decodes one channel block (34 bytes) into 64 samples written `stride`
// samples apart, seeding the decoder from the block's own header.
void jxDecodeIma4Block(const uint8_t* block, int16_t* out, int stride);

}  // namespace CV52

class TIma4DataSource : public CV52::TSoundDataSource {
 public:
  TIma4DataSource() = default;
  ~TIma4DataSource() override;

  // Opens and checks the file (it stays open for the reads); `stream` is
  // not used, CAF audio is always read from its file. A bad file is refused
  // with one log line naming it and what is wrong.
  bool InitFromFile(const CV52::str& name, bool stream) override;
  // Decodes exactly the bytes asked for from any byte position (fewer only
  // at the end of the data).
  unsigned Read(void* buffer, unsigned position, unsigned count) override;
  uint64_t GetRawLength() override;
  int32_t GetBitRate() override { return mSampleRate; }
  int32_t GetChannels() override { return mChannels; }
  double GetSeconds() override { return mSeconds; }

  // Registers the IMA4 builder under "caf".
  static void Register();

 private:
  CV52::str mName;
  int32_t mSampleRate = 0;
  int32_t mChannels = 0;
  double mSeconds = 0;
  uint32_t mPacketCount = 0;
  uint32_t mBytesPerPacket = 0;
  uint32_t mFramesPerPacket = 0;
  int64_t mDataOffset = 0;
  std::unique_ptr<CV52::TFile> mFile;
  CV52::TMutex mMutex;
};

class TIma4DataSourceBuilder : public CV52::TSoundDataSourceBuilder {
 public:
  std::shared_ptr<CV52::TSoundDataSource> Create(const CV52::str& name, bool stream) override;
};
