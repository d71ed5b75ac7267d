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
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "support/app_sandbox.h"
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
    mSandbox.emplace("jxnet", TAppSandbox::InfoPlist("org.test.net", "Net Test", "1.0"),
                     "<settings><gamename>nettest</gamename></settings>");
    ASSERT_TRUE(mSandbox->Ok());
    mRoot = mSandbox->Root();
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

  void TearDown() override { mSandbox.reset(); }

  static void Write(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

  CV52::TPlatformData* Data() { return mBoot.mPlatformData; }

  std::optional<TAppSandbox> mSandbox;
  CV52::TBootstrapper mBoot;
  std::string mRoot;
};
