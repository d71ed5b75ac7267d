// An application of the test's own, for tests that start the engine's
// services or the whole shell: a scratch folder holding a content bundle
// ("content/") and a user root ("home/"), chosen through the environment as
// the host reads it (English, the default device), and every process-wide
// record fresh: the engine's services context (TEngineServices::Reset), the
// user defaults, the outside-service recorders, the push client's enabled
// types and the host's run options.
// On destruction all of it is put back and the folder removed; the working
// folder is restored (the start-up moves into the bundle).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/services.h"
#include "host/analytics.h"
#include "host/bundle.h"
#include "host/hostapp.h"
#include "host/notify.h"
#include "host/offerwall.h"
#include "host/servicerecorders.h"
#include "host/userdefaults.h"
#include "support/scratch.h"

class TAppSandbox {
 public:
  // Makes "/tmp/<prefix>-XXXXXX" with content/Info.plist and
  // content/assets/settings.xml as given.
  TAppSandbox(const char* prefix, const std::string& infoPlist, const std::string& settings)
      : mRoot(jxTestMakeTempDir(prefix)), mOldCwd(jxTestCurrentDir()) {
    Fresh();
    if (mRoot.empty()) return;
    jxTestWriteFile(Content("Info.plist"), infoPlist);
    jxTestWriteFile(Content("assets/settings.xml"), settings);
    setenv("JX_USER_ROOT", (mRoot + "/home").c_str(), 1);
    setenv("LANGUAGE", "en", 1);
    mOk = CV52::TBundle::SetMainContentDir(Content("").c_str());
  }

  ~TAppSandbox() {
    Fresh();
    (void)chdir(mOldCwd.c_str());
    jxTestRemoveTree(mRoot);
  }

  TAppSandbox(const TAppSandbox&) = delete;
  TAppSandbox& operator=(const TAppSandbox&) = delete;

  // The folder was made and the bundle found.
  bool Ok() const { return mOk; }
  const std::string& Root() const { return mRoot; }
  std::string Content(const std::string& name) const { return mRoot + "/content/" + name; }

  // A minimal Info.plist with this identifier and, when given, name and
  // version.
  static std::string InfoPlist(const std::string& identifier, const std::string& name = "",
                               const std::string& version = "") {
    std::string s = "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key><string>" + identifier +
                    "</string>";
    if (!name.empty()) s += "<key>CFBundleDisplayName</key><string>" + name + "</string>";
    if (!version.empty()) s += "<key>CFBundleVersion</key><string>" + version + "</string>";
    return s + "</dict></plist>";
  }

 private:
  // What the engine and the host keep for the process, as a new process has
  // it; the variables a test may have set, unset.
  static void Fresh() {
    CV52::TEngineServices::Reset();
    CV52::TUserDefaults::ResetStandard();
    CV52::THostCrashReporter::Reset();
    CV52::THostInstallTracker::Reset();
    CV52::THostAdNetwork::Reset();
    CV52::THostAnalytics::Reset();
    CV52::THostOfferWall::Reset();
    CV52::THostPushClient::Shared().SetEnabledRemoteNotificationTypes(0);
    CV52::THostApp::SetOptions(CV52::THostApp::TOptions());
    for (const char* name : {"JX_USER_ROOT", "LANGUAGE", "JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE",
                             "JX_DEVICE_MODEL", "JX_HEADLESS_DATE"})
      unsetenv(name);
  }

  std::string mRoot;
  std::string mOldCwd;
  bool mOk = false;
};
