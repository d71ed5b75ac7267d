// str against std::string and snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_main.h"
#include "base/str.h"

using CV52::str;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout =
    jxbench::About(
        "the string type: appending code points, a 4 KB copy, an index loop and a format, against std::string and "
        "snprintf") &&
    jxbench::WhyMissed("Copy4K",
                       "a copy only shares the text, but takes and drops a reference with two atomic operations") &&
    jxbench::WhyMissed("Format", "not examined");

// Each name here must match the part before /ours and /ref in kRegistered.
const bool kGoals = jxbench::Goal("AppendCodePoint", 3.0, "at each size") &&
                    jxbench::Goal("Copy4K", 0.1, "copies only share") &&
                    jxbench::Goal("IndexLoop", 5.0, "at each size") &&
                    jxbench::Goal("Format", 3.0);

// The string starts empty in every iteration, so the time includes its growth and its release as
// well as the appends.
void AppendOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    str s;
    // The sum is an int, so this appends by code point. The values cycle through 'a' to 'p', all
    // one byte in UTF-8, so n appends are also the n bytes reported below.
    for (int i = 0; i < n; ++i) s += 'a' + (i & 15);
    benchmark::DoNotOptimize(s.get_utf8());
  }
  state.SetBytesProcessed(state.iterations() * n);
}

void AppendRef(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + (i & 15));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * n);
}

void CopyOurs(benchmark::State& state) {
  const str text(std::string(4096, 'x').c_str());
  for (auto _ : state) {
    // The copy is made and destroyed inside the loop, so taking and dropping the reference are
    // both timed. text outlives every copy, so the shared characters are never freed here.
    str copy(text);
    benchmark::DoNotOptimize(copy.GetData());
  }
}

void CopyRef(benchmark::State& state) {
  const std::string text(4096, 'x');
  for (auto _ : state) {
    // Each iteration allocates and copies all 4,096 characters, then frees them.
    std::string copy(text);
    benchmark::DoNotOptimize(copy.data());
  }
}

// Every fifth code point, starting with the first, takes two bytes in UTF-8 and the others one: 10
// code points make 12 bytes. An index by code point therefore differs from a byte offset.
std::string MixedText(int codepoints) {
  std::string t;
  for (int i = 0; i < codepoints; ++i) t += (i % 5 == 0) ? "\xC3\xA9" : "a";
  return t;
}

void IndexOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const str text(MixedText(n).c_str());
  for (auto _ : state) {
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += text[i];
      // Forces the sum out at every step, so the compiler cannot merge or vectorise the loop;
      // IndexRef does the same.
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void IndexRef(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = MixedText(n);
  for (auto _ : state) {
    unsigned sum = 0;
    // Steps by byte, not by code point: for n = 100,000 it makes 120,000 steps, while the items
    // reported stay n as in IndexOurs.
    for (size_t i = 0; i < text.size(); ++i) {
      sum += static_cast<unsigned char>(text[i]);
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void FormatOurs(benchmark::State& state) {
  const str fmt("%s=%d");
  const str key("volume");
  int v = 0;
  for (auto _ : state) {
    // v grows each time, so the text differs from one iteration to the next and no result can be
    // reused.
    str r = str::getFormatted(fmt, key, ++v);
    benchmark::DoNotOptimize(r.GetData());
  }
}

void FormatRef(benchmark::State& state) {
  const std::string key("volume");
  int v = 0;
  for (auto _ : state) {
    char buf[64];
    // The longest result for a positive int is "volume=" and 10 digits, 17 characters, so it fits
    // in buf and n is the length actually written.
    const int n = std::snprintf(buf, sizeof buf, "%s=%d", key.c_str(), ++v);
    std::string r(buf, static_cast<size_t>(n));
    benchmark::DoNotOptimize(r.data());
  }
}

const bool kRegistered = [] {
  // Gives both sides the same sizes, which they read through state.range(0): 262,144, 1,048,576
  // and 4,194,304 appends.
  for (auto* b : {benchmark::RegisterBenchmark("AppendCodePoint/ours", AppendOurs),
                  benchmark::RegisterBenchmark("AppendCodePoint/ref", AppendRef)})
    b->Arg(1 << 18)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Copy4K/ours", CopyOurs);
  benchmark::RegisterBenchmark("Copy4K/ref", CopyRef);
  for (auto* b : {benchmark::RegisterBenchmark("IndexLoop/ours", IndexOurs),
                  benchmark::RegisterBenchmark("IndexLoop/ref", IndexRef)})
    b->Arg(100000)->Arg(400000)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Format/ours", FormatOurs);
  benchmark::RegisterBenchmark("Format/ref", FormatRef);
  return kGoals;
}();

}  // namespace
