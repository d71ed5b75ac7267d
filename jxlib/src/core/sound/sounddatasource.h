// Decoded audio that can be read at any byte position: interleaved signed
// 16-bit little-endian PCM, one or two channels. A source is picked for a
// sound file by its extension through a static factory of builders; the Ogg
// Vorbis kind lives here, the IMA4-in-CAF kind in ima4.h.
//
// Every read names its byte position, so one source can serve every playing
// instance of a sound; a kind whose reads move shared state (a decoder, a
// file position) serialises them itself, so the back end reads without a
// lock of its own (see openal.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/str.h"

struct OggVorbis_File;

namespace CV52 {

class TFile;

class TSoundDataSource {
 public:
  virtual ~TSoundDataSource() = default;
  // Copies up to `count` bytes of decoded audio starting at byte `position`;
  // fewer at the end of the stream, 0 at or beyond it.
  virtual unsigned Read(void* buffer, unsigned position, unsigned count) = 0;
  // Length of the decoded stream in bytes.
  virtual uint64_t GetRawLength() = 0;
  // Frames per second (also the OpenAL buffer frequency).
  virtual int32_t GetBitRate() = 0;
  virtual int32_t GetChannels() = 0;
  virtual double GetSeconds() = 0;
  // Opens and inspects a file (file-backed kinds only).
  virtual bool InitFromFile(const str& name, bool stream) {
    (void)name;
    (void)stream;
    return false;
  }
};

// A whole sound already decoded, so that replaying it costs no decoding.
class TMemDataSource : public TSoundDataSource {
 public:
  // Takes decoded PCM as it is; an odd trailing byte is dropped with the
  // rest of an incomplete frame.
  TMemDataSource(int32_t channels, int32_t sampleRate, std::vector<uint8_t> pcm);
  // Decodes the whole of `source` into memory; empty (with a log line) when
  // it is too long for the 32-bit length or the memory cannot be had.
  static std::shared_ptr<TMemDataSource> CreateFrom(TSoundDataSource& source);

  unsigned Read(void* buffer, unsigned position, unsigned count) override;
  uint64_t GetRawLength() override { return mBytes.size(); }
  int32_t GetBitRate() override { return mSampleRate; }
  int32_t GetChannels() override { return mChannels; }
  double GetSeconds() override { return mSeconds; }

 private:
  TMemDataSource() = default;

  int32_t mChannels = 0;
  int32_t mSampleRate = 0;
  double mSeconds = 0;
  std::vector<uint8_t> mBytes;
};

// The in-memory image of an Ogg file, read through the memory callbacks.
struct TOggMem {
  std::unique_ptr<uint8_t[]> mBytes;
  int32_t mSize = 0;
  int32_t mPosition = 0;

  // Vorbisfile callbacks over the image (C's seek origins).
  static size_t ogg_mem_read(void* buffer, size_t size, size_t count, void* datasource);
  static int ogg_mem_seek(void* datasource, int64_t offset, int origin);
  static int ogg_mem_close(void* datasource);
  static long ogg_mem_tell(void* datasource);
};

// Vorbisfile callbacks over an open TFile (the data source pointer). The
// seek translates C's origins to the file layer's own numbers.
size_t jx_read_func(void* buffer, size_t size, size_t count, void* datasource);
int jx_seek_func(void* datasource, int64_t offset, int origin);
int jx_close_func(void* datasource);
long jx_tell_func(void* datasource);

class TOggDataSource : public TSoundDataSource {
 public:
  TOggDataSource();
  ~TOggDataSource() override;

  // With `stream` the file stays open and is decoded as it is read;
  // otherwise the whole file is copied into memory first.
  bool InitFromFile(const str& name, bool stream) override;
  unsigned Read(void* buffer, unsigned position, unsigned count) override;
  uint64_t GetRawLength() override { return mRawLength; }
  int32_t GetBitRate() override { return mSampleRate; }
  int32_t GetChannels() override { return mChannels; }
  double GetSeconds() override { return mSeconds; }

  // Registers the Ogg builder under "ogg".
  static void Register();

 private:
  void Close();

  std::mutex mReadLock;  // the decoder and its position, for one read at a time
  int32_t mSampleRate = 0;
  int32_t mChannels = 0;
  double mSeconds = 0;
  uint64_t mRawLength = 0;
  OggVorbis_File* mFile = nullptr;  // open decoder, or null
  uint32_t mPosition = 0;           // where the last read ended
  bool mPositionKnown = false;      // false after a decoding error: the next read seeks
};

class TSoundDataSourceBuilder {
 public:
  // The source for a file, empty on failure.
  virtual std::shared_ptr<TSoundDataSource> Create(const str& name, bool stream) = 0;
  virtual ~TSoundDataSourceBuilder() = default;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  // Streamed sounds decode from their file. Sounds kept in memory under 2 s
  // (or any length with "keepogguncompressed") are decoded once now; longer
  // ones keep their compressed image.
  std::shared_ptr<TSoundDataSource> Create(const str& name, bool stream) override;
};

class TSoundDataSourceFactory {
 public:
  // Sets the builder of an extension (without the dot), replacing an
  // earlier one; a null builder removes the entry.
  static void Register(const str& extension, TSoundDataSourceBuilder* builder);
  // The file a sound name stands for: the name itself when it exists, else
  // its base with the first registered extension (in map order) that
  // exists; "" when none does.
  static str FindSoundFile(const str& name);
  // The source for a sound file, empty when none can be made. `stream` is
  // false for sounds asked to stay in memory.
  static std::shared_ptr<TSoundDataSource> Create(str name, bool stream);

  // Extension -> builder; map order is string order ("caf" before "ogg").
  static std::map<str, TSoundDataSourceBuilder*> mBuilderMap;
};

}  // namespace CV52
