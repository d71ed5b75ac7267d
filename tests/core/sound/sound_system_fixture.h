// A whole sound system for one test: the bundle with sound files, the asset
// manager, a manual clock and a sound manager mixing into a loopback device
// that the test renders, with the streaming step run by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/sound/ima4.h"
#include "core/sound/sound.h"
#include "core/sound/sound_test_support.h"
#include "core/sound/soundmanager.h"
#include "host/timesource.h"
#include "support/fs_fixture.h"

// Restores a configuration value when it goes.
class TSoundConfigScope {
 public:
  TSoundConfigScope(const char* key, const char* value) : mKey(key) {
    const auto it = CV52::TConfig::mConfigMap.find(mKey);
    mHad = it != CV52::TConfig::mConfigMap.end();
    if (mHad) mOld = it->second;
    CV52::TPlatform::SetConfig(mKey, value);
  }
  ~TSoundConfigScope() {
    if (mHad)
      CV52::TPlatform::SetConfig(mKey, mOld);
    else
      CV52::TConfig::mConfigMap.erase(mKey);
  }
  TSoundConfigScope(const TSoundConfigScope&) = delete;
  TSoundConfigScope& operator=(const TSoundConfigScope&) = delete;

 private:
  CV52::str mKey, mOld;
  bool mHad = false;
};

class TSoundSystemTest : public TFsFixture {
 protected:
  static constexpr int kRate = jxsoundtest::TLoopback::kRate;
  static constexpr double kTone = 441.0;

  void SetUp() override {
    TFsFixture::SetUp();
    // A loopback device needs no output back end: keeping OpenAL from
    // probing the machine's sound servers (before its first use in the
    // process) keeps the tests independent of them.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(mLoopback.Available()) << "OpenAL Soft without loopback devices";
    ASSERT_TRUE(jxsoundtest::TVorbisEncoder::Get().Ok()) << "libvorbisenc.so.2 could not be loaded";
    CV52::TOggDataSource::Register();
    TIma4DataSource::Register();
    CV52::TSound::RegisterLoaders();
    CV52::TAssetManager::SetInstance(&mAssets);
    // One second of a 441 Hz tone at half scale, as IMA4 (1.0014 s in whole
    // packets), and two seconds of it as 44.1 kHz stereo Ogg Vorbis (the
    // tone's period divides the length, so the loop is seamless).
    Put("assets/sfx/sine.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate, 1, kRate, kTone, 0.5), 1, kRate));
    Put("assets/sfx/short.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate / 4, 1, kRate, kTone, 0.5), 1, kRate));
    Put("assets/music/song.ogg", jxsoundtest::Ogg(jxsoundtest::SineF(88200, 2, 44100, kTone, 0.5), 2, 44100));
    CV52::TFile::ScanForResources();
  }

  void TearDown() override {
    mManager.reset();
    CV52::TAssetManager::SetInstance(nullptr);
    for (const char* extension : {"ogg", "spx", "caf"}) CV52::TAssetManager::UnregisterLoader(extension);
    TFsFixture::TearDown();
  }

  // The manager, on a loopback device; without its streaming thread unless
  // asked (the tests then run the step by hand).
  void Start(bool streamingThread = false, uint32_t periodMs = 300) {
    CV52::TSoundManager::TOptions options;
    options.mStreamingThread = streamingThread;
    options.mStreamPeriodMs = periodMs;
    options.mOutput = mLoopback.Output();
    mManager = std::make_unique<CV52::TSoundManager>(std::move(options));
  }

  // Mixes `ms` of audio while the clock moves on; the left channel.
  std::vector<float> Run(int ms) {
    const std::vector<float> stereo = mLoopback.Render(ms * kRate / 1000);
    mClock.AdvanceMs(ms);
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
  }
  // Mixes and runs the streaming step, as the thread would every 300 ms.
  std::vector<float> Period(int ms = 300) {
    std::vector<float> left = Run(ms);
    mManager->UpdateSoundInstances();
    return left;
  }

  static double Tone(const std::vector<float>& left) {
    return jxsoundtest::ToneAmplitude(left.data(), left.size(), 1, kRate, kTone);
  }
  static float Gain(const std::shared_ptr<CV52::TSoundInstance>& instance) {
    ALfloat gain = -1;
    alGetSourcef(instance->GetData()->GetSourceName(), AL_GAIN, &gain);
    return alGetError() == AL_NO_ERROR ? gain : -1.0f;
  }
  static ALint State(const std::shared_ptr<CV52::TSoundInstance>& instance) {
    ALint state = 0;
    alGetSourcei(instance->GetData()->GetSourceName(), AL_SOURCE_STATE, &state);
    return alGetError() == AL_NO_ERROR ? state : 0;
  }

  CV52::TManualTimeScope mClock{1000};
  CV52::TAssetManager mAssets;
  jxsoundtest::TLoopback mLoopback;
  std::unique_ptr<CV52::TSoundManager> mManager;
};
