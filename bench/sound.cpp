// The sound system's costs:
// - StreamStep: the streaming step over one streamed 44.1 kHz stereo Ogg
//   track and eight short effects, per three seconds of audio, against the
//   bare vorbisfile decoding of the same audio; the counters give the step's
//   share of one core per second of audio and its longest single run (what
//   the main thread would wait if the step held the manager lock throughout);
// - OggRead: the Ogg source's reads over the file layer against vorbisfile's
//   own reads of the same file;
// - MainThreadWait: the longest single main-thread sound call (volume, play,
//   pause) of 4,500 frames while the streaming thread decodes, against 2 ms:
//   the worst, not a mean. A call that the scheduler took the core from
//   without its ever blocking waited for no lock, so for no other thread:
//   it is left out of the figure (on a loaded machine any call may be
//   preempted), and counted in worst_wall_ms, which takes every call. A
//   call that blocked counts whole, its time to get the core back included.
//   worst_cpu_ms is the worst counted call's own CPU time and worst_kind
//   what it was (0 volume, 1 start, 2 pause, 3 resume): a worst call whose
//   CPU time is its whole time did its own work and waited for nobody.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/core/sound/sound_test_support.h"
#include "bench_main.h"
#include "core/file/file.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"

using namespace CV52;
using Clock = std::chrono::steady_clock;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the streaming step over one Ogg track and eight effects against bare decoding; the Ogg source's reads against the "
    "decoder's own; the main thread's worst wait on a sound call while the streaming thread decodes");

const bool kGoals =
    jxbench::Goal("StreamStep", 1.5) && jxbench::AtMost("StreamStep", "core%", 2, "of one core per second of audio") &&
    jxbench::Goal("OggRead", 1.05) && jxbench::Goal("MainThreadWait", 1.0, "worst single wait (ms) against 2 ms");

constexpr int kTrackSeconds = 10;
constexpr int kEffects = 8;
constexpr int kMixRate = TSoundManagerData::kMixRate;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One scratch bundle for the whole run: the track and the effects.
struct TSetup {
  std::string root;
  bool ok = false;
  TSetup() {
    char tmpl[] = "/tmp/jxbench-sound-XXXXXX";
    root = mkdtemp(tmpl);
    if (chdir(root.c_str()) != 0) std::abort();
    mkdir("assets", 0700);
    // The loopback devices need no output back end; no sound server probed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!jxsoundtest::TVorbisEncoder::Get().Ok()) return;
    // Music-like content: a chord with a little noise, so the stream has a
    // bit rate like a real track's.
    std::vector<float> track(static_cast<size_t>(44100) * kTrackSeconds * 2);
    uint32_t seed = 7;
    for (size_t i = 0; i < track.size() / 2; ++i) {
      const double t = static_cast<double>(i) / 44100;
      const double chord = 0.2 * std::sin(2 * jxsoundtest::kPi * 220 * t) + 0.15 * std::sin(2 * jxsoundtest::kPi * 277 * t) +
                           0.1 * std::sin(2 * jxsoundtest::kPi * 330 * t);
      for (int c = 0; c < 2; ++c) {
        seed = seed * 1664525u + 1013904223u;
        track[2 * i + c] = static_cast<float>(chord + 0.05 * ((seed >> 8) / 16777216.0 - 0.5));
      }
    }
    Write("assets/music.ogg", jxsoundtest::Ogg(track, 2, 44100, 0.4f));
    for (int i = 0; i < kEffects; ++i) {
      const double freq = 300 + 100 * i;
      if (i % 2)
        Write("assets/fx" + std::to_string(i) + ".caf",
              jxsoundtest::Caf(jxsoundtest::Sine(kMixRate / 2, 1, kMixRate, freq, 0.4), 1, kMixRate));
      else
        Write("assets/fx" + std::to_string(i) + ".ogg",
              jxsoundtest::Ogg(jxsoundtest::SineF(kMixRate / 2, 1, kMixRate, freq, 0.4), 1, kMixRate));
    }
    TFile::ScanForResources();
    TOggDataSource::Register();
    TIma4DataSource::Register();
    ok = true;
  }
  ~TSetup() {
    nftw(root.c_str(), [](const char* p, const struct stat*, int t, struct FTW*) {
      return (t == FTW_DP || t == FTW_D) ? rmdir(p) : unlink(p);
    }, 16, FTW_DEPTH | FTW_PHYS);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

TSetup& Setup() {
  static TSetup sSetup;
  return sSetup;
}

struct TSystem {
  jxsoundtest::TLoopback loopback;
  std::unique_ptr<TSoundManager> manager;
  std::shared_ptr<TSoundInstance> music;
  std::vector<std::shared_ptr<TSound>> effects;

  explicit TSystem(bool thread, uint32_t periodMs = 300) {
    TSoundManager::TOptions options;
    options.mStreamingThread = thread;
    options.mStreamPeriodMs = periodMs;
    options.mOutput = loopback.Output();
    manager = std::make_unique<TSoundManager>(std::move(options));
    music = TSound::Get("music.ogg?group=1", true)->Play(true, 0);
    for (int i = 0; i < kEffects; ++i) effects.push_back(TSound::Get(("fx" + std::to_string(i) + "?inmemory").c_str(), true));
  }
  void Render(int ms) { loopback.Render(ms * kMixRate / 1000); }
};

void StreamStepOurs(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("no Vorbis encoder");
  TSystem system(false);
  double stepSeconds = 0, longest = 0, audio = 0;
  for (auto _ : state) {
    double iteration = 0;
    for (int period = 0; period < 10; ++period) {  // three seconds of audio
      if (period % 5 == 0)
        for (const auto& effect : system.effects) effect->Play(false, 0);
      system.Render(300);
      const Clock::time_point start = Clock::now();
      system.manager->UpdateSoundInstances();
      const double step = Seconds(Clock::now() - start);
      iteration += step;
      longest = std::max(longest, step);
    }
    audio += 3.0;
    stepSeconds += iteration;
    state.SetIterationTime(iteration);
  }
  state.counters["core%"] = audio > 0 ? 100.0 * stepSeconds / audio : 0;
  state.counters["longest_step_ms"] = longest * 1000;
}

void StreamStepRef(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("no Vorbis encoder");
  OggVorbis_File file;
  if (ov_fopen("assets/music.ogg", &file) != 0) return state.SkipWithError("ov_fopen failed");
  std::vector<char> buffer(0x20000);
  const long perIteration = 3L * 44100 * 4;
  int bitstream = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (long done = 0; done < perIteration;) {
      const long n = ov_read(&file, buffer.data(), static_cast<int>(std::min<long>(buffer.size(), perIteration - done)), 0, 2, 1,
                             &bitstream);
      if (n <= 0) {
        ov_pcm_seek(&file, 0);
        continue;
      }
      done += n;
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  ov_clear(&file);
}

void OggReadOurs(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("no Vorbis encoder");
  TOggDataSource source;
  if (!source.InitFromFile("music.ogg", true)) return state.SkipWithError("open failed");
  std::vector<char> buffer(0x20000);
  const unsigned length = static_cast<unsigned>(source.GetRawLength());
  for (auto _ : state) {
    for (unsigned at = 0; at < length;) {
      const unsigned n = source.Read(buffer.data(), at, static_cast<unsigned>(buffer.size()));
      if (n == 0) break;
      at += n;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

void OggReadRef(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("no Vorbis encoder");
  OggVorbis_File file;
  if (ov_fopen("assets/music.ogg", &file) != 0) return state.SkipWithError("ov_fopen failed");
  std::vector<char> buffer(0x20000);
  int bitstream = 0;
  int64_t total = 0;
  for (auto _ : state) {
    ov_pcm_seek(&file, 0);
    for (long n; (n = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &bitstream)) > 0;) total += n;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(total);
  ov_clear(&file);
}

// The calling thread's context switches so far: those it made by blocking,
// and those the scheduler forced on it.
struct TSwitches {
  long mBlocked = 0;
  long mPreempted = 0;
  static TSwitches Now() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
  }
};

constexpr double kWaitGoalSeconds = 0.002;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

void MainThreadWaitOurs(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("no Vorbis encoder");
  // The thread steps every millisecond, so that main-thread calls meet its
  // decoding as often as they can.
  TSystem system(true, 1);
  double worst = 0, worstWall = 0, worstCpu = 0;
  int calls = 0, blocked = 0;
  int worstKind = -1;
  auto timed = [&](int kind, auto&& call) {
    const TSwitches before = TSwitches::Now();
    const double cpuStart = ThreadCpuSeconds();
    const Clock::time_point start = Clock::now();
    call();
    const double seconds = Seconds(Clock::now() - start);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const TSwitches after = TSwitches::Now();
    ++calls;
    const bool blocks = after.mBlocked != before.mBlocked;
    blocked += blocks;
    worstWall = std::max(worstWall, seconds);
    if (blocks || after.mPreempted == before.mPreempted) {
      if (seconds > worst) worstCpu = cpu, worstKind = kind;
      worst = std::max(worst, seconds);
    }
  };
  for (auto _ : state) {
    for (int frame = 0; frame < 4500; ++frame) {  // 90 s of audio in 20 ms frames
      system.Render(20);
      timed(0, [&] { system.manager->SetVolume(frame % 2 ? 0.9f : 1.0f); });
      if (frame % 10 == 0) timed(1, [&] { system.effects[frame / 10 % kEffects]->Play(false, 0); });
      if (frame % 25 == 0) timed(2, [&] { system.manager->PauseAllSounds(true, 0); });
      if (frame % 25 == 1) timed(3, [&] { system.manager->PauseAllSounds(false, 0); });
    }
    state.SetIterationTime(worst);
  }
  state.counters["worst_ms"] = worst * 1000;
  state.counters["worst_wall_ms"] = worstWall * 1000;
  state.counters["worst_cpu_ms"] = worstCpu * 1000;
  state.counters["worst_kind"] = worstKind;
  state.counters["calls"] = calls;
  state.counters["blocked"] = blocked;
}

void MainThreadWaitRef(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kWaitGoalSeconds);
}

BENCHMARK(StreamStepOurs)->Name("StreamStep/ours")->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamStepRef)->Name("StreamStep/ref")->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(OggReadOurs)->Name("OggRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OggReadRef)->Name("OggRead/ref")->Unit(benchmark::kMillisecond);
// One iteration: its time is the worst single wait of all its calls.
BENCHMARK(MainThreadWaitOurs)->Name("MainThreadWait/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainThreadWaitRef)->Name("MainThreadWait/ref")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
