// A platform object started against a small content folder and user root of
// the test's own, whose game routines record every engine event. Events of
// kind 18 also record the notification user data readable at that moment.
#pragma once

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "support/scratch.h"
#include "core/event.h"
#include "core/gameroutines.h"
#include "core/net/notifications.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "host/bundle.h"
#include "host/userdefaults.h"

struct TSeenEvent {
  int type = 0;
  int code = 0;
  std::map<std::string, std::string> userData;  // kind 18 only
};

inline std::vector<TSeenEvent>& SeenEvents() {
  static std::vector<TSeenEvent> sEvents;
  return sEvents;
}

inline std::vector<int> SeenTypes() {
  std::vector<int> types;
  for (const TSeenEvent& e : SeenEvents()) types.push_back(e.type);
  return types;
}

class TRunningPlatform : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = jxTestMakeTempDir("jxnet");
    ASSERT_FALSE(mRoot.empty());
    mOldCwd = jxTestCurrentDir();
    Write(mRoot + "/content/Info.plist",
          "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key><string>org.test.net</string>"
          "<key>CFBundleDisplayName</key><string>Net Test</string>"
          "<key>CFBundleVersion</key><string>1.0</string></dict></plist>");
    Write(mRoot + "/content/assets/settings.xml", "<settings><gamename>nettest</gamename></settings>");
    setenv("JX_USER_ROOT", (mRoot + "/home").c_str(), 1);
    ASSERT_TRUE(CV52::TBundle::SetMainContentDir((mRoot + "/content").c_str()));
    CV52::TUserDefaults::ResetStandard();
    CV52::TConfig::mConfigMap.clear();
    CV52::gGameRoutines = CV52::GameRoutines();
    SeenEvents().clear();
    CV52::gGameRoutines.event = [](const CV52::TEvent& e) {
      TSeenEvent seen;
      seen.type = e.type;
      seen.code = e.code;
      if (e.type == CV52::TEvent::kLocalNotificationEvent) {
        std::map<CV52::str, CV52::str> data;
        CV52::TLocalNotifications::GetCurrentLaunchNotificationUserData(data);
        for (const auto& [k, v] : data) seen.userData[k.get_utf8()] = v.get_utf8();
      }
      SeenEvents().push_back(seen);
      return true;
    };
    CV52::jxCVInit();
    mBoot.AssembleServices();
    ASSERT_NE(CV52::TPlatform::GetInstance(), nullptr);
  }

  void TearDown() override {
    mBoot.DestroyServices();
    CV52::gGameRoutines = CV52::GameRoutines();
    CV52::TUserDefaults::ResetStandard();
    unsetenv("JX_USER_ROOT");
    (void)chdir(mOldCwd.c_str());
    jxTestRemoveTree(mRoot);
  }

  static void Write(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

  CV52::TPlatformData* Data() { return mBoot.mPlatformData; }

  CV52::TBootstrapper mBoot;
  std::string mRoot;
  std::string mOldCwd;
};
