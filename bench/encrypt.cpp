// Enciphering stored data against the cipher library called directly on the
// same bytes: our padding, copies and size checks should cost next to
// nothing beside the cipher itself.
#include <benchmark/benchmark.h>
#include <nettle/blowfish.h>

#include <cstdio>
#include <vector>

#include "bench_main.h"
#include "core/encrypt.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About("1 MB enciphered and deciphered, against the cipher library called directly") &&
    jxbench::WhyMissed("Decrypt1MB",
                       "not examined: the decipher is the cipher library's own call with a copy beside it");

constexpr unsigned kMegabyte = 1u << 20;

// The names are the parts before "/ours" and "/ref" in the registrations at the end, and "MB/s" is
// the counter set in ReportSpeed; a renamed case or counter must be renamed here too. The calls
// are chained with &&, so each runs only if the one before it returned true.
const bool kGoals = jxbench::Goal("Encrypt1MB", 1.2) && jxbench::Goal("Decrypt1MB", 1.2) &&
                    jxbench::AtLeast("Encrypt1MB", "MB/s", 50) && jxbench::AtLeast("Decrypt1MB", "MB/s", 50);

// The seed is fixed, so each call returns the same bytes and both sides work on equal input.
std::vector<uint8_t> Source() {
  std::vector<uint8_t> data(kMegabyte);
  uint32_t x = 12345;
  // The top byte of the 32-bit state is kept because the low bits of such a generator repeat after
  // short periods.
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  return data;
}

// The 9 key bytes the normalised key text below decodes to.
const uint8_t kKey[9] = {0x69, 0xB7, 0x1D, 0x79, 0xF8, 0x21, 0x88, 0x00, 0x00};
const char* const kKeyText = "abcdefghiAAA";

// MB here means 1e6 bytes, so one pass over 1 << 20 bytes counts as about 1.049 MB.
void ReportSpeed(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void EncryptOurs(benchmark::State& state) {
  const std::vector<uint8_t> src = Source();
  TEncrypt e{str(kKeyText)};
  // With a null destination the call returns the size the output needs; with a real buffer, as in
  // the loop, 0 means success.
  std::vector<uint8_t> dest(e.EncryptBinary(src.data(), kMegabyte, nullptr, 0, false));
  for (auto _ : state) {
    if (e.EncryptBinary(src.data(), kMegabyte, dest.data(), static_cast<unsigned>(dest.size()), false) != 0)
      state.SkipWithError("encrypt failed");
    benchmark::DoNotOptimize(dest.data());
  }
  ReportSpeed(state, kMegabyte);
}

void EncryptRef(benchmark::State& state) {
  const std::vector<uint8_t> src = Source();
  // The key schedule is set up once, outside the timed loop, as the TEncrypt object is on our
  // side. The cipher takes whole 8-byte blocks, and 1 << 20 is a multiple of 8, so no padding is
  // needed here.
  blowfish_ctx ctx;
  blowfish_set_key(&ctx, sizeof kKey, kKey);
  std::vector<uint8_t> dest(kMegabyte);
  for (auto _ : state) {
    blowfish_encrypt(&ctx, kMegabyte, dest.data(), src.data());
    benchmark::DoNotOptimize(dest.data());
  }
  ReportSpeed(state, kMegabyte);
}

void DecryptOurs(benchmark::State& state) {
  const std::vector<uint8_t> src = Source();
  TEncrypt e{str(kKeyText)};
  std::vector<uint8_t> enc(e.EncryptBinary(src.data(), kMegabyte, nullptr, 0, false));
  e.EncryptBinary(src.data(), kMegabyte, enc.data(), static_cast<unsigned>(enc.size()), false);
  std::vector<uint8_t> dest(kMegabyte);
  for (auto _ : state) {
    if (e.DecryptBinary(enc.data(), static_cast<unsigned>(enc.size()), dest.data(), kMegabyte, false) != 0)
      state.SkipWithError("decrypt failed");
    benchmark::DoNotOptimize(dest.data());
  }
  // Checked once after the timing, so the comparison costs the measurement nothing.
  if (dest != src) state.SkipWithError("round trip differs");
  ReportSpeed(state, kMegabyte);
}

// This deciphers the plain source, not enciphered data. Blowfish does the same work for any bytes,
// so the time holds although the output means nothing.
void DecryptRef(benchmark::State& state) {
  const std::vector<uint8_t> src = Source();
  blowfish_ctx ctx;
  blowfish_set_key(&ctx, sizeof kKey, kKey);
  std::vector<uint8_t> dest(kMegabyte);
  for (auto _ : state) {
    blowfish_decrypt(&ctx, kMegabyte, dest.data(), src.data());
    benchmark::DoNotOptimize(dest.data());
  }
  ReportSpeed(state, kMegabyte);
}

const bool kRegistered = [] {
  for (auto* b : {benchmark::RegisterBenchmark("Encrypt1MB/ours", EncryptOurs),
                  benchmark::RegisterBenchmark("Encrypt1MB/ref", EncryptRef),
                  benchmark::RegisterBenchmark("Decrypt1MB/ours", DecryptOurs),
                  benchmark::RegisterBenchmark("Decrypt1MB/ref", DecryptRef)})
    b->Unit(benchmark::kMillisecond);
  return kGoals;
}();

}  // namespace
