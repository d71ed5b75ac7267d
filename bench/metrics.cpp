// The metrics queue's round: loading a queue file of 10,000 events, building
// the body of one 1,024-event post, recording one event and flushing the
// queue back, against reading and writing the same bytes with fread and
// fwrite and joining the same texts into one std::string. Our flush is the
// crash-safe write (temporary file, flush, rename, folder flush); the
// "VsFlush" pair weighs it against the reference doing the same flushes by
// hand, which shows what the queue itself costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/file/file.h"
#include "core/metrics/metrics.h"
#include "core/services.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
                        "the metrics queue's round (load a 10,000-event file, one 1,024-event body, one event, a "
                        "crash-safe flush) against fread, joining the texts and fwrite") &&
                    jxbench::Sides("Queue", "loads, builds the body and saves the queue crash-safe, with its flushes",
                                   "fread, joins the texts, fwrite, without any flush") &&
                    jxbench::Sides("QueueVsFlush", "the same as Queue/ours",
                                   "the same as Queue/ref, with the same flushes done by hand");

// Each pass expects this many events back from the file, so Restore has to undo the event that the
// pass before it added.
constexpr int kEvents = 10000;
constexpr size_t kPostEvents = 1024;

const bool kGoals =
    jxbench::Goal("Queue", 1.5, "load 10,000, one 1,024-event body, flush; ours flushes to the disk, the ref does not") &&
    jxbench::Goal("QueueVsFlush", 1.5, "the same, the ref with the same flushes by hand");

// Lowest byte first, whatever the host's byte order: 300 (0x12C) gives 2C 01 00 00. The braces
// build the string from four chars, so zero bytes are kept and the length is always 4.
std::string Le32(uint32_t n) {
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
                     static_cast<char>(n >> 24 & 0xFF)};
}

// One scratch user folder holding the queue file.
struct TTree {
  std::string root;
  std::string user;
  std::string path;
  std::string image;  // the queue file's bytes
  std::string event;  // the text of the event each round records

  TTree() {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/jxbench-metrics-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    user = root + "/user";
    mkdir(user.c_str(), 0700);
    path = user + "/metrics.dat";
    // Must come before a queue is opened, since Ours names its file "user:metrics.dat" while
    // Restore and Ref use the plain path.
    TFile::SetUserDataDirs(user.c_str(), "", "", "");
    for (int i = 0; i < kEvents; ++i) {
      const str text = TMetricsManager::FormatEvent(str::getFormatted("level_%d_end", i),
                                                    str::getFormatted("{ \"level\":%d, \"stars\":%d, \"score\":%d }",
                                                                      i % 120, i % 4, i * 37),
                                                    1330949229 + i);
      // A record is its text's length in bytes, then the text with no terminator; the parsing loop
      // in Ref relies on this layout.
      image += Le32(static_cast<uint32_t>(text.bytes()));
      image.append(text.get_utf8(), text.bytes());
    }
    // Built once here, so Ref appends a ready text and formats nothing while timed.
    event = TMetricsManager::FormatEvent(str("bench"), str("null"), 1330949229).get_utf8();
    Restore();
  }
  ~TTree() {
    TEngineServices::Reset();
    TFile::ShutDownFileSystem();
    // FTW_DEPTH reports a folder after its contents, so rmdir finds it empty; FTW_PHYS keeps the
    // walk from following symbolic links out of the tree.
    nftw(root.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
      return (type == FTW_DP || type == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  }
  // Opening with "wb" truncates, so the event added by the last pass is gone and the file again
  // holds exactly the image.
  void Restore() const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) std::abort();
    std::fclose(f);
  }
};

// Built on the first call, which both benchmarks make before their timed loop, and shared by all
// the runs until the program exits.
TTree& Tree() {
  static TTree sTree;
  return sTree;
}

void Report(benchmark::State& state) {
  // Twice the image, as a pass reads it and writes it back; the one added event is left out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Tree().image.size() * 2));
  state.counters["KiB"] = static_cast<double>(Tree().image.size()) / 1024.0;
}

void Ours(benchmark::State& state) {
  TTree& t = Tree();
  for (auto _ : state) {
    {
      // The inner block destroys the queue before the timer pauses, so its destruction is timed
      // and is over when Restore rewrites the file.
      TMetricsManager queue(str("user:metrics.dat"));
      if (queue.GetEvents().size() != static_cast<size_t>(kEvents)) state.SkipWithError("the queue did not load");
      uint32_t count = 0;
      const str body = queue.CreateMessage(&count);
      if (count != kPostEvents) state.SkipWithError("the body is short");
      benchmark::DoNotOptimize(body.get_utf8());
      queue.Record(str("bench"), nullptr);
      if (!queue.Flush()) state.SkipWithError("flush failed");
    }
    state.PauseTiming();
    t.Restore();
    state.ResumeTiming();
  }
  Report(state);
}

// Follows the same steps as Ours with plain strings; `flushes` chooses between overwriting the
// file directly and the temporary file with its flushes and rename.
void Ref(benchmark::State& state, bool flushes) {
  TTree& t = Tree();
  const std::string temp = t.path + ".tmp";
  for (auto _ : state) {
    FILE* f = std::fopen(t.path.c_str(), "rb");
    std::string bytes(t.image.size(), '\0');
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("read failed");
    if (f) std::fclose(f);
    std::vector<std::string> events;
    // With a length of 50 at offset 0, the text fills bytes 4 to 53 and the next record starts at
    // 54. The condition ensures four length bytes remain to be read.
    for (size_t at = 0; at + 4 <= bytes.size();) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
      // Unsigned bytes avoid sign extension, and the cast keeps a top byte of 128 or more from
      // shifting into an int's sign bit.
      const size_t n = p[0] | p[1] << 8 | p[2] << 16 | static_cast<size_t>(p[3]) << 24;
      events.emplace_back(bytes, at + 4, n);
      at += 4 + n;
    }
    std::string body = "{ header:{model:\"unknown\", systemName:\"unknown\", systemVersion:\"unknown\", "
                       "name:\"unknown\", gameVersion:\"\", sdkVersion:\"5, 2, 18, 0\", metricsId:\"\", "
                       "user_id:\"\" },events:[";
    for (size_t i = 0; i < kPostEvents && i < events.size(); ++i) {
      if (i) body += ", ";
      body += events[i];
    }
    body += "]}";
    benchmark::DoNotOptimize(body.data());
    // Added after the body is joined, matching the order of CreateMessage and Record in Ours.
    events.push_back(t.event);
    std::string out;
    for (const std::string& e : events) {
      out += Le32(static_cast<uint32_t>(e.size()));
      out += e;
    }
    const std::string& target = flushes ? temp : t.path;
    f = std::fopen(target.c_str(), "wb");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fflush hands stdio's buffer to the kernel and fsync sends it to the disk, so the order
    // matters; a failed open or write skips both.
    if (flushes) ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // fclose stands on the left so that the file is closed even when an earlier step failed.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (flushes) {
      // Renaming only after the data is synced means the old file stays whole until a complete new
      // one replaces it.
      ok = ok && std::rename(temp.c_str(), t.path.c_str()) == 0;
      // The rename changes the folder, so the folder needs its own fsync for the new name to
      // survive a crash.
      const int dir = open(t.user.c_str(), O_RDONLY | O_DIRECTORY);
      ok = ok && dir >= 0 && fsync(dir) == 0;
      if (dir >= 0) close(dir);
    }
    if (!ok) state.SkipWithError("write failed");
    state.PauseTiming();
    t.Restore();
    state.ResumeTiming();
  }
  Report(state);
}

}  // namespace

BENCHMARK(Ours)->Name("Queue/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ref, plain, false)->Name("Queue/ref")->Unit(benchmark::kMillisecond);
// Ours is registered again unchanged, so that each pair has its own run to compare with its
// reference.
BENCHMARK(Ours)->Name("QueueVsFlush/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ref, flushes, true)->Name("QueueVsFlush/ref")->Unit(benchmark::kMillisecond);
