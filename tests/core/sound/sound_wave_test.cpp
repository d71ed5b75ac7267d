// The one real-time test: the sound manager on the system's default device,
// with its streaming thread, where the default device is OpenAL Soft's wave
// file writer. The device must be chosen before OpenAL reads its
// configuration, once per process, so the sound plays in a fresh copy of
// the test program (a death-test child) and this process reads the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/soundmanager.h"
#include "host/thread.h"

using namespace CV52;

namespace {

constexpr double kTone = 441.0;

uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

struct TWave {
  uint32_t rate = 0;
  uint32_t channels = 0;
  std::vector<double> left;  // in [-1, 1]
};

// Reads 16-bit or float PCM (plain or extensible) from a RIFF WAVE file.
bool ReadWave(const std::string& bytes, TWave* wave) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  uint32_t format = 0, bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string type = bytes.substr(at, 4);
    size_t size = Le(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (type == "data" && (size == 0 || body + size > bytes.size())) size = bytes.size() - body;  // not finished
    if (body + size > bytes.size()) return false;
    if (type == "fmt " && size >= 16) {
      format = Le(bytes, body, 2);
      wave->channels = Le(bytes, body + 2, 2);
      wave->rate = Le(bytes, body + 4, 4);
      bits = Le(bytes, body + 14, 2);
      if (format == 0xFFFE && size >= 26) format = Le(bytes, body + 24, 2);  // the sub-format
    } else if (type == "data" && wave->channels > 0) {
      const size_t frame = wave->channels * bits / 8;
      for (size_t f = body; f + frame <= body + size; f += frame) {
        if (format == 1 && bits == 16) {
          wave->left.push_back(static_cast<int16_t>(Le(bytes, f, 2)) / 32768.0);
        } else if (format == 3 && bits == 32) {
          const uint32_t raw = Le(bytes, f, 4);
          float v;
          std::memcpy(&v, &raw, sizeof v);
          wave->left.push_back(v);
        } else {
          return false;
        }
      }
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

// In the child: a looping tone for a second of real time, then a clean shutdown
// (closing the device finishes the file).
void PlayForReal() {
  static const std::string sCaf = jxsoundtest::Caf(jxsoundtest::Sine(22050, 1, 22050, kTone, 0.5), 1, 22050);
  TFile::AddMemoryFile("smoke.caf", sCaf.data(), sCaf.size());
  TIma4DataSource::Register();
  bool ok = false;
  {
    TSoundManager manager;
    const std::shared_ptr<TSound> sound = TSound::Get("smoke.caf", true);
    ok = sound && sound->Play(true, 0) && manager.GetData()->GetContext();
    jxSleepMs(1000);
  }
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}

}  // namespace

TEST(SoundWaveThreaded, RealTimeOutputOnTheDefaultDeviceHoldsTheTone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again up to the statement below; it finds the
  // names this process chose in its environment.
  const char* chosen = std::getenv("JX_SOUND_WAVE_FILE");
  std::string wav;
  if (chosen) {
    wav = chosen;
  } else {
    char name[] = "/tmp/jxsound-wave-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    wav = name;
    setenv("JX_SOUND_WAVE_FILE", wav.c_str(), 1);
  }
  const std::string conf = wav + ".conf";
  {
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\n[wave]\nfile = " << wav << "\n";
  }
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  EXPECT_EXIT(PlayForReal(), testing::ExitedWithCode(0), "");

  std::ifstream in(wav, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(wav.c_str());
  std::remove(conf.c_str());
  unsetenv("JX_SOUND_WAVE_FILE");

  TWave wave;
  ASSERT_TRUE(ReadWave(bytes.str(), &wave)) << bytes.str().size() << " bytes";
  EXPECT_EQ(wave.rate, 22050u);  // the mixing rate asked of the context
  // The device writes from the moment it opens, so the file begins (and, on
  // a loaded machine where the streaming thread runs late, may pause) with
  // silence: judge the longest stretch of sound.
  size_t bestFrom = 0, bestCount = 0;
  for (size_t i = 0; i < wave.left.size();) {
    size_t j = i;
    // A stretch ends at 64 silent samples in a row (the tone's zero
    // crossings are single samples).
    size_t quiet = 0;
    while (j < wave.left.size() && quiet < 64) {
      quiet = std::fabs(wave.left[j]) < 1e-4 ? quiet + 1 : 0;
      ++j;
    }
    const size_t count = j - i - quiet;
    if (count > bestCount) bestFrom = i, bestCount = count;
    i = j;
  }
  ASSERT_GT(bestCount, wave.rate / 4) << "no quarter second of sound in " << wave.left.size() << " samples";
  // The middle of that stretch: the tone, and little else.
  const size_t from = bestFrom + bestCount / 4, count = bestCount / 2;
  const double tone = jxsoundtest::ToneAmplitude(wave.left.data() + from, count, 1, wave.rate, kTone);
  const double other = jxsoundtest::ToneAmplitude(wave.left.data() + from, count, 1, wave.rate, 1000.0);
  EXPECT_GT(tone, 0.2);
  EXPECT_LT(other, tone / 20);
}
