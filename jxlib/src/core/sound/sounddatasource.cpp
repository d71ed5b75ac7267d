#include "core/sound/sounddatasource.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/config.h"

namespace CV52 {

std::map<str, TSoundDataSourceBuilder*> TSoundDataSourceFactory::mBuilderMap;

namespace {

// Byte position of the dot that starts the extension of the last path
// segment, or -1; a dot in a folder name starts no extension.
int ExtensionDot(const str& name) {
  const char* bytes = name.get_utf8();
  for (int i = name.bytes() - 1; i >= 0; --i) {
    if (bytes[i] == '.') return i;
    if (bytes[i] == '/' || bytes[i] == '\\') break;
  }
  return -1;
}

// Consecutive holes in the data that a read steps over before it gives up.
constexpr int kMaxHoles = 64;

// The sample rates a sound may have (those of the CAF reader too).
constexpr long kMinRate = 1000;
constexpr long kMaxRate = 192000;

}  // namespace

// --- TMemDataSource ----------------------------------------------------------

TMemDataSource::TMemDataSource(int32_t channels, int32_t sampleRate, std::vector<uint8_t> pcm)
    : mChannels(channels), mSampleRate(sampleRate), mBytes(std::move(pcm)) {
  const size_t frame = channels > 0 ? static_cast<size_t>(channels) * 2 : 2;
  mBytes.resize(mBytes.size() - mBytes.size() % frame);
  mSeconds = sampleRate > 0 ? static_cast<double>(mBytes.size() / frame) / sampleRate : 0.0;
}

std::shared_ptr<TMemDataSource> TMemDataSource::CreateFrom(TSoundDataSource& source) {
  const uint64_t length = source.GetRawLength();
  if (length > static_cast<uint64_t>(INT32_MAX)) {
    jxWriteDbg(str::getFormatted("TMemDataSource: %llu decoded bytes are too many to keep in memory",
                                 static_cast<unsigned long long>(length)));
    return nullptr;
  }
  std::shared_ptr<TMemDataSource> mem(new (std::nothrow) TMemDataSource());
  if (!mem) return nullptr;
  mem->mChannels = source.GetChannels();
  mem->mSampleRate = source.GetBitRate();
  mem->mSeconds = source.GetSeconds();
  // The length comes from the file's headers, which may claim far more than
  // the file holds: the buffer grows with what really decodes, chunk by
  // chunk, never to the claimed length up front.
  constexpr size_t kChunk = size_t{1} << 16;
  std::vector<uint8_t>& bytes = mem->mBytes;
  try {
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(length, kChunk * 16)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  while (bytes.size() < length) {
    const size_t at = bytes.size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, length - at));
    try {
      bytes.resize(at + want);
    } catch (const std::bad_alloc&) {
      jxWriteDbg(str::getFormatted("TMemDataSource: no memory for %llu decoded bytes",
                                   static_cast<unsigned long long>(at + want)));
      return nullptr;
    }
    const unsigned got = source.Read(bytes.data() + at, static_cast<unsigned>(at), static_cast<unsigned>(want));
    bytes.resize(at + std::min<size_t>(got, want));
    if (got < want) break;
  }
  if (bytes.size() < length) {
    // The stream ended before the length its headers announced: keep what
    // was decoded, and a duration that matches it.
    const size_t frame = static_cast<size_t>(std::max(mem->mChannels, 1)) * 2;
    bytes.resize(bytes.size() - bytes.size() % frame);
    mem->mSeconds = mem->mSampleRate > 0 ? static_cast<double>(bytes.size() / frame) / mem->mSampleRate : 0.0;
  }
  // Growing left spare room behind the sound; it is kept for as long as the
  // sound is.
  bytes.shrink_to_fit();
  return mem;
}

unsigned TMemDataSource::Read(void* buffer, unsigned position, unsigned count) {
  if (position >= mBytes.size()) return 0;
  const unsigned n = static_cast<unsigned>(std::min<size_t>(count, mBytes.size() - position));
  std::memcpy(buffer, mBytes.data() + position, n);
  return n;
}

// --- Vorbisfile callbacks ------------------------------------------------------

size_t TOggMem::ogg_mem_read(void* buffer, size_t size, size_t count, void* datasource) {
  TOggMem* mem = static_cast<TOggMem*>(datasource);
  if (!mem || size == 0) return 0;
  const size_t left = static_cast<size_t>(mem->mSize - mem->mPosition);
  const size_t wanted = count > left / size ? left / size * size : size * count;
  std::memcpy(buffer, mem->mBytes.get() + mem->mPosition, wanted);
  mem->mPosition += static_cast<int32_t>(wanted);
  return wanted / size;
}

int TOggMem::ogg_mem_seek(void* datasource, int64_t offset, int origin) {
  TOggMem* mem = static_cast<TOggMem*>(datasource);
  if (!mem) return -1;
  int64_t target;
  switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = mem->mPosition + offset; break;
    case SEEK_END: target = mem->mSize + offset; break;
    default: return -1;
  }
  mem->mPosition = static_cast<int32_t>(std::clamp<int64_t>(target, 0, mem->mSize));
  return 0;
}

int TOggMem::ogg_mem_close(void* datasource) {
  delete static_cast<TOggMem*>(datasource);
  return 0;
}

long TOggMem::ogg_mem_tell(void* datasource) {
  const TOggMem* mem = static_cast<const TOggMem*>(datasource);
  return mem ? mem->mPosition : -1;
}

size_t jx_read_func(void* buffer, size_t size, size_t count, void* datasource) {
  TFile* file = static_cast<TFile*>(datasource);
  if (!file || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  const unsigned long got = jx_read(file, buffer, static_cast<unsigned long>(size * count));
  // A trailing part of an item is handed back to the file, so the next read
  // starts with the whole item.
  const unsigned long partial = got % size;
  if (partial) jx_seek(file, -static_cast<long>(partial), kSeekCurrent);
  return got / size;
}

int jx_seek_func(void* datasource, int64_t offset, int origin) {
  TFile* file = static_cast<TFile*>(datasource);
  if (!file) return -1;
  // Vorbisfile speaks C's origins; the file layer numbers them differently.
  _eFileSeek from;
  switch (origin) {
    case SEEK_SET: from = kSeekStart; break;
    case SEEK_CUR: from = kSeekCurrent; break;
    case SEEK_END: from = kSeekEnd; break;
    default: return -1;
  }
  jx_seek(file, static_cast<long>(offset), from);
  return 0;
}

int jx_close_func(void* datasource) {
  jx_close(static_cast<TFile*>(datasource));
  return 0;
}

long jx_tell_func(void* datasource) { return datasource ? jx_tell(static_cast<TFile*>(datasource)) : -1; }

// --- TOggDataSource --------------------------------------------------------------

TOggDataSource::TOggDataSource() = default;

TOggDataSource::~TOggDataSource() { Close(); }

void TOggDataSource::Close() {
  if (!mFile) return;
  ov_clear(mFile);  // closes the file or frees the image through the close callback
  delete mFile;
  mFile = nullptr;
}

bool TOggDataSource::InitFromFile(const str& name, bool stream) {
  Close();
  TFile* file = jx_open(name, kFileRead);
  if (!file) file = jx_open(name + ".ogg", kFileRead);
  if (!file) return false;

  mFile = new (std::nothrow) OggVorbis_File();
  if (!mFile) {
    jx_close(file);
    return false;
  }
  int opened = -1;
  if (stream) {
    const ov_callbacks callbacks = {jx_read_func, jx_seek_func, jx_close_func, jx_tell_func};
    opened = ov_open_callbacks(file, mFile, nullptr, 0, callbacks);
    // A failed open leaves the file to us; a successful one hands it to the
    // decoder, whose close callback closes it.
    if (opened < 0) jx_close(file);
  } else {
    const int64_t size = file->Size();
    TOggMem* mem = nullptr;
    if (size > 0 && size <= INT32_MAX) {
      mem = new (std::nothrow) TOggMem();
      if (mem) mem->mBytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    }
    if (mem && mem->mBytes) {
      file->Seek(0, kSeekStart);
      mem->mSize = static_cast<int32_t>(file->Read(mem->mBytes.get(), static_cast<unsigned long>(size)));
    }
    jx_close(file);
    if (mem && mem->mBytes && mem->mSize > 0) {
      const ov_callbacks callbacks = {TOggMem::ogg_mem_read, TOggMem::ogg_mem_seek, TOggMem::ogg_mem_close,
                                      TOggMem::ogg_mem_tell};
      opened = ov_open_callbacks(mem, mFile, nullptr, 0, callbacks);
      if (opened >= 0) mem = nullptr;  // the decoder frees it
    }
    delete mem;
  }
  if (opened < 0) {
    jxWriteDbg("OGG file could not be opened");
    delete mFile;
    mFile = nullptr;
    return false;
  }

  // Every link of a chained file must decode to the same layout, or the
  // byte positions of the whole stream would mean nothing.
  const vorbis_info* info = ov_info(mFile, -1);
  if (info && (info->rate < kMinRate || info->rate > kMaxRate)) {
    jxWriteDbg(str::getFormatted("OGG file %s is refused: sample rate %d is outside %d to %d", name,
                                 static_cast<int64_t>(info->rate), kMinRate, kMaxRate));
    Close();
    return false;
  }
  bool usable = info && (info->channels == 1 || info->channels == 2);
  for (long link = 0; usable && link < ov_streams(mFile); ++link) {
    const vorbis_info* other = ov_info(mFile, static_cast<int>(link));
    usable = other && other->channels == info->channels && other->rate == info->rate;
  }
  const ogg_int64_t frames = usable ? ov_pcm_total(mFile, -1) : -1;
  if (!usable || frames < 0) {
    jxWriteDbg(str::getFormatted("OGG file %s is refused: only mono or stereo streams of one rate play", name));
    Close();
    return false;
  }
  mSampleRate = static_cast<int32_t>(info->rate);
  mChannels = info->channels;
  mSeconds = ov_time_total(mFile, -1);
  mRawLength = static_cast<uint64_t>(frames) * static_cast<uint64_t>(mChannels) * 2;
  ov_pcm_seek(mFile, 0);
  mPosition = 0;
  mPositionKnown = true;
  return true;
}

unsigned TOggDataSource::Read(void* buffer, unsigned position, unsigned count) {
  std::lock_guard<std::mutex> hold(mReadLock);
  if (!mFile || count == 0 || position >= mRawLength) return 0;
  char* out = static_cast<char*>(buffer);
  const unsigned frameBytes = static_cast<unsigned>(mChannels) * 2;
  unsigned done = 0;
  int bitstream = 0;

  if (!mPositionKnown || position != mPosition) {
    mPositionKnown = false;
    if (ov_pcm_seek(mFile, position / frameBytes) != 0) return 0;
    // A position inside a frame: decode that frame and keep its tail.
    const unsigned skip = position % frameBytes;
    if (skip) {
      char frame[4];
      if (ov_read(mFile, frame, static_cast<int>(frameBytes), 0, 2, 1, &bitstream) != static_cast<long>(frameBytes))
        return 0;
      done = std::min(count, frameBytes - skip);
      std::memcpy(out, frame + skip, done);
      if (done < frameBytes - skip) return done;  // the decoder now stands past the position
    }
    mPosition = position;
    mPositionKnown = true;
  }

  int holes = 0;
  while (done < count) {
    const unsigned want = count - done;
    if (want < frameBytes) {
      // The decoder hands out whole frames only: take one, keep its head,
      // and let the next read seek.
      char frame[4];
      const long n = ov_read(mFile, frame, static_cast<int>(frameBytes), 0, 2, 1, &bitstream);
      if (n == static_cast<long>(frameBytes)) {
        std::memcpy(out + done, frame, want);
        done += want;
      }
      mPositionKnown = false;
      break;
    }
    const long n = ov_read(mFile, out + done, static_cast<int>(std::min<unsigned>(want, 1u << 30)), 0, 2, 1, &bitstream);
    if (n == 0) break;  // end of stream
    if (n < 0) {
      // A hole in the data is stepped over; any other error ends this read
      // without moving the write position, and the next read seeks afresh.
      if (n == OV_HOLE && ++holes <= kMaxHoles) continue;
      mPositionKnown = false;
      break;
    }
    holes = 0;
    done += static_cast<unsigned>(n);
  }
  if (mPositionKnown) mPosition = position + done;
  return done;
}

void TOggDataSource::Register() {
  static TOggDataSourceBuilder sBuilder;
  TSoundDataSourceFactory::Register("ogg", &sBuilder);
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(const str& name, bool stream) {
  auto ogg = std::make_shared<TOggDataSource>();
  if (!ogg->InitFromFile(name, stream)) return nullptr;
  if (stream) return ogg;
  if (ogg->GetSeconds() < 2.0 || TConfig::IsEnabled(TConfig::kKeepOGGUncompressed)) {
    // A sound too long to decode into memory still plays from its image.
    if (std::shared_ptr<TMemDataSource> mem = TMemDataSource::CreateFrom(*ogg)) return mem;
  }
  return ogg;
}

// --- TSoundDataSourceFactory -------------------------------------------------------

void TSoundDataSourceFactory::Register(const str& extension, TSoundDataSourceBuilder* builder) {
  if (builder)
    mBuilderMap[extension] = builder;
  else
    mBuilderMap.erase(extension);
}

str TSoundDataSourceFactory::FindSoundFile(const str& name) {
  if (name.empty()) return str();
  if (TFile::Exists(name)) return name;
  const int dot = ExtensionDot(name);
  const str base = dot < 0 ? name : str(name.get_utf8(), static_cast<unsigned long>(dot));
  for (const auto& entry : mBuilderMap) {
    const str candidate = base + "." + entry.first;
    if (TFile::Exists(candidate)) return candidate;
  }
  return str();
}

std::shared_ptr<TSoundDataSource> TSoundDataSourceFactory::Create(str name, bool stream) {
  const int dot = ExtensionDot(name);
  if (dot >= 0) {
    const str extension(name.get_utf8() + dot + 1, static_cast<unsigned long>(name.bytes() - dot - 1));
    const auto it = mBuilderMap.find(extension);
    if (it != mBuilderMap.end()) return it->second->Create(name, stream);
  }
  for (const auto& entry : mBuilderMap) {
    // The builder gets the file that exists, so that every kind (not only
    // one that retries with its own extension) can open it.
    const str candidate = name + "." + entry.first;
    if (TFile::Exists(candidate)) return entry.second->Create(candidate, stream);
  }
  return nullptr;
}

}  // namespace CV52
