// Image decoding through the engine (file layer, checks, BGRA words) against
// each library called directly on the same bytes in memory, per megapixel;
// and the peak heap of one 1024 x 1024 PNG load against its pixel bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/file/file.h"
#include "core/image/image.h"
#include "../tests/support/image_encoders.h"
#include <webp/decode.h>

// Replaces the C heap functions with versions that keep a live-byte count and its peak, then times
// image decoders on pictures made and encoded in memory. The fixtures are built once, on first
// use, and registered as memory files; the engine side loads them by name, while the reference
// side hands the same bytes straight to each library. Both sides report pixels as items, so their
// rates compare directly. The peak case depends on the heap counters: it lowers the peak to the
// live level, loads one PNG and reads how far the peak rose.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "decoding per megapixel (PNG, JPEG, WebP, JPEG 2000) against the libraries called directly; the heap's peak while "
    "a 1024 x 1024 PNG loads");

// Heap accounting for the peak measurement: every allocation of the process
// passes through these while the benchmark binary runs.
std::atomic<long long> gLive{0}, gPeak{0};

// Runs inside malloc and free, so it must not allocate, or it would call itself without end.
// fetch_add returns the old total, so adding delta gives the level this very call produced: 100
// live and a delta of 50 give 150, whatever other threads do meanwhile.
void Note(long long delta) {
  const long long now = gLive.fetch_add(delta) + delta;
  long long peak = gPeak.load();
  // A failed exchange reloads peak, so the loop ends once this level is stored or another thread
  // has stored one at least as high.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Counts the usable size, not n, because free receives only the pointer and has to subtract the
// same figure.
extern "C" void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  if (p) Note(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
// Passing both factors on leaves the overflow check of a * b and the zeroing to the C library.
extern "C" void* calloc(size_t a, size_t b) {
  void* p = __libc_calloc(a, b);
  if (p) Note(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
extern "C" void* realloc(void* old, size_t n) {
  // Read before the call, since realloc may release the old block.
  const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  // Growing from 1000 to 3000 usable bytes adds 2000; shrinking adds a negative number. A null
  // result for a nonzero n leaves the old block allocated, so the count stays; for n == 0 it means
  // the block was freed.
  if (p) Note(static_cast<long long>(malloc_usable_size(p)) - before);
  else if (n == 0) Note(-before);
  return p;
}
extern "C" void free(void* p) {
  // The size has to be read while the block still exists.
  if (p) Note(-static_cast<long long>(malloc_usable_size(p)));
  __libc_free(p);
}

using namespace CV52;
namespace img = jxtestimg;

namespace {

constexpr uint32_t kSide = 1024;
constexpr uint32_t kJp2Side = 512;

const bool kGoals = jxbench::Goal("Png", 1.1) && jxbench::Goal("Jpeg", 1.1) && jxbench::Goal("Webp", 1.1) &&
                    jxbench::Goal("Jp2", 1.1) &&
                    jxbench::AtMost("PngPeakMemory", "peak_over_image", 3, "the heap's peak over the image's bytes");

// A repeatable pattern in tightly packed rows, so each run encodes the same picture. At x = 2, y =
// 1 the channels are 8, 9, 10 and 11; sums above 255 wrap through the mask.
std::vector<uint8_t> Picture(uint32_t side, int channels) {
  std::vector<uint8_t> out(size_t{side} * side * channels);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      for (int c = 0; c < channels; ++c)
        out[(size_t{y} * side + x) * channels + c] = static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + (x ^ y)) & 0xFF);
  return out;
}

struct TFixtures {
  std::string png, jpg, webp, jp2;
  TFixtures() {
    png = img::Png(kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA, 8, Picture(kSide, 4));
    const std::vector<uint8_t> rgb = Picture(kSide, 3);
    jpg = img::Jpeg(kSide, kSide, 3, rgb, 90);
    webp = img::Webp(kSide, kSide, false, false, rgb);
    std::vector<std::vector<int>> planes(3, std::vector<int>(size_t{kJp2Side} * kJp2Side));
    const std::vector<uint8_t> small = Picture(kJp2Side, 3);
    // Splits interleaved RGB into one array per component: pixel 2's green sample comes from index
    // 2 * 3 + 1 = 7.
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < planes[c].size(); ++i) planes[c][i] = small[i * 3 + c];
    jp2 = img::Jp2(kJp2Side, kJp2Side, 8, planes);
    TFile::AddMemoryFile("bench.png", png.data(), png.size());
    TFile::AddMemoryFile("bench.jpg", jpg.data(), jpg.size());
    TFile::AddMemoryFile("bench.webp", webp.data(), webp.size());
    TFile::AddMemoryFile("bench.jp2", jp2.data(), jp2.size());
  }
};

// The static is built on the first call and lives until the program ends, so references to its
// strings stay valid across benchmarks.
const TFixtures& Fix() {
  static TFixtures f;
  return f;
}

template <bool (*Load)(const char*, TImagePixels&)>
void Ours(benchmark::State& state, const char* name, uint32_t side) {
  // Called for its side effect: the memory file must be registered before Load looks up its name.
  Fix();
  for (auto _ : state) {
    // Made anew in each pass, so its construction and destruction are part of the measured time.
    TImagePixels p;
    if (!Load(name, p)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p.Bytes());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void PngOurs(benchmark::State& s) { Ours<EzPngLoadImage>(s, "bench.png", kSide); }
void JpegOurs(benchmark::State& s) { Ours<EzJpegLoadImage>(s, "bench.jpg", kSide); }
void Jp2Ours(benchmark::State& s) { Ours<EzJp2LoadImage>(s, "bench.jp2", kJp2Side); }
// This loader takes two more arguments than the Load template parameter allows, hence a loop of
// its own.
void WebpOurs(benchmark::State& state) {
  Fix();
  for (auto _ : state) {
    TImagePixels p;
    if (!EzWebpLoadImage("bench.webp", true, 4096, p)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p.Bytes());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void PngRef(benchmark::State& state) {
  const std::string& bytes = Fix().png;
  std::vector<uint8_t> out(size_t{kSide} * kSide * 4);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    // Set after the header is read, because begin_read fills in format from the file and would
    // overwrite an earlier choice.
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void JpegRef(benchmark::State& state) {
  const std::string& bytes = Fix().jpg;
  std::vector<uint8_t> out(size_t{kSide} * kSide * 4);
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    // The error manager must be in place before the decompressor is created, since creation itself
    // can report errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&c, TRUE);
    // jpeg_read_header chooses a default output colour space, so the override belongs between it
    // and jpeg_start_decompress.
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = out.data() + size_t{c.output_scanline} * kSide * 4;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void WebpRef(benchmark::State& state) {
  const std::string& bytes = Fix().webp;
  std::vector<uint8_t> out(size_t{kSide} * kSide * 3);
  for (auto _ : state) {
    if (!WebPDecodeRGBInto(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(), out.size(),
                           kSide * 3))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Jp2Ref(benchmark::State& state) {
  img::TMemStream mem;
  mem.mBytes = Fix().jp2;
  for (auto _ : state) {
    // The previous pass left the position advanced; without the rewind the next header read would
    // not start at the file's beginning.
    mem.mPos = 0;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &mem, nullptr);
    opj_stream_set_user_data_length(stream, mem.mBytes.size());
    opj_stream_set_read_function(stream, [](void* buf, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
      auto* m = static_cast<img::TMemStream*>(user);
      const size_t left = m->mBytes.size() - m->mPos;
      // OpenJPEG takes -1, not 0, as the end of the stream. Short reads are allowed: with 10 bytes
      // left and 64 asked for, 10 are returned.
      if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
      n = n < left ? n : left;
      std::memcpy(buf, m->mBytes.data() + m->mPos, n);
      m->mPos += n;
      return n;
    });
    opj_stream_set_skip_function(stream, img::Jp2Skip);
    opj_stream_set_seek_function(stream, img::Jp2Seek);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_setup_decoder(codec, &params);
    opj_image_t* image = nullptr;
    if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image) ||
        !opj_end_decompress(codec, stream))
      state.SkipWithError("decode failed");
    // The same interleave into words the engine does.
    std::vector<uint32_t> words(size_t{kJp2Side} * kJp2Side);
    // Samples 0x12, 0x34 and 0x56 become 0xFF123456, with alpha always opaque.
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = 0xFF000000u | uint32_t(image->comps[0].data[i] & 0xFF) << 16 |
                 uint32_t(image->comps[1].data[i] & 0xFF) << 8 | uint32_t(image->comps[2].data[i] & 0xFF);
    benchmark::DoNotOptimize(words.data());
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
  }
  state.SetItemsProcessed(state.iterations() * kJp2Side * kJp2Side);
}

// Peak heap above the level before the load, over the picture's own bytes.
void PngPeakMemory(benchmark::State& state) {
  // Builds the fixtures before the base level is taken, so that encoding them does not count
  // towards the peak.
  Fix();
  double ratio = 0;
  for (auto _ : state) {
    const long long base = gLive.load();
    // Drops the earlier high mark, which would otherwise hide this load's own peak.
    gPeak.store(base);
    {
      TImagePixels p;
      if (!EzPngLoadImage("bench.png", p)) state.SkipWithError("decode failed");
    }
    // The peak outlasts the release of p. The divisor is 4,194,304 bytes, so a rise of 8,388,608
    // gives 2.0. Each pass overwrites the ratio, and the last one is reported.
    ratio = static_cast<double>(gPeak.load() - base) / (double{kSide} * kSide * 4);
  }
  state.counters["peak_over_image"] = ratio;
}

}  // namespace

BENCHMARK(PngOurs)->Name("Png/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngRef)->Name("Png/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegOurs)->Name("Jpeg/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegRef)->Name("Jpeg/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(WebpOurs)->Name("Webp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WebpRef)->Name("Webp/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(Jp2Ours)->Name("Jp2/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Jp2Ref)->Name("Jp2/ref")->Unit(benchmark::kMillisecond);
// A fixed, small count is enough, as the result is the counter and not the time.
BENCHMARK(PngPeakMemory)->Name("PngPeakMemory/ours")->Iterations(3);
