// The game's settings over a real preference store in a scratch user
// folder: the profiles module with its store, a sound manager whose volumes
// the settings set, the settings themselves; Reload() ends them all and
// makes them again from the file on disk, as the next launch does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/settings.h"
#include "core/config.h"
#include "core/prefs.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "mobile/profiles/profilesmodule.h"
#include "support/fs_fixture.h"
#include "support/source_tree.h"

class SettingsFixture : public TFsFixture {
 protected:
  static constexpr const char* kKey = "U2V0dGluZ3NL";

  void SetUp() override {
    CV52::TEngineServices::Reset();
    TFsFixture::SetUp();
    CV52::TConfig::Set(CV52::TConfig::kEncryptionKey, kKey);
    CV52::TSoundManager::TOptions options;
    options.mStreamingThread = false;
    mSound = std::make_unique<CV52::TSoundManager>(std::move(options));
    Start();
  }

  void TearDown() override {
    Stop();
    mSound.reset();
    TFsFixture::TearDown();
    CV52::TEngineServices::Reset();
  }

  void Start() {
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    mSettings = TSettings::CreateSettings();
    ASSERT_NE(mSettings, nullptr);
  }
  void Stop() {
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    mSettings = nullptr;
  }
  // Everything made again from the store file.
  void Reload() {
    Stop();
    Start();
  }

  CV52::TPrefsBase& Prefs() { return *TProfilesModule::GetInstance()->GetPrefs(); }
  // A profile written straight into the store, as an earlier launch left it.
  void PutProfile(int index, const char* name) { Prefs().SetStr("name", name, index, true); }
  // The folder as a first start finds it: the store goes, and its backup,
  // which a missing store would give way to.
  void RemoveStoreFiles() {
    for (const char* name : {"prefs.dat", "prefs.dat.bak"}) std::filesystem::remove(mRoot + "/home/user/" + name);
  }
  // The effects and music volumes.
  std::pair<float, float> Volumes() const {
    return {mSound->GetVolumeForSoundGroup(0), mSound->GetVolumeForSoundGroup(1)};
  }

  // A file of the sample content (content/).
  static std::filesystem::path SampleContent(const std::string& name) { return jxTestSampleContentDir() / name; }

  std::unique_ptr<CV52::TSoundManager> mSound;
  TSettings* mSettings = nullptr;
};
