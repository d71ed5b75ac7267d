// The game's helpers in the engine as the game runs it, with the profiles
// module and the game's settings, and the status blocks they record read
// back from the metrics handler's comma-separated file.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/metrics/glimmerlyhandler.h"
#include "mobile/profiles/profilesmodule.h"
#include "support/scratch.h"
#include "support/window_system_fixture.h"

namespace addonstest {

using namespace CV52;

// One line of the metrics file: the block's name and its values (the date,
// time and play-time columns left out), each value as the file writes it
// (text in double quotes, a value that reads as a number bare).
struct SBlock {
  std::string name;
  std::vector<std::string> values;
  bool operator==(const SBlock& o) const { return name == o.name && values == o.values; }
};

inline std::ostream& operator<<(std::ostream& os, const SBlock& b) {
  os << b.name << "[";
  for (const std::string& v : b.values) os << v << ";";
  return os << "]";
}

class AddonsTest : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    // The metrics go only to the user's folders: a folder of the sandbox's.
    mFolder = std::string(TFile::mUserDir.get_utf8()) + "/addons-metrics";
    ASSERT_EQ(mkdir(mFolder.c_str(), 0700), 0);
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    TGameState::RegisterHandler(new TGlimmerlyHandler());
    state->SetState(str("userdatadir"), str(mFolder.c_str()));
  }
  void TearDown() override {
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    jxtest::WindowScriptFixture::TearDown();
    if (!mFolder.empty()) jxTestRemoveTree(mFolder);
  }

  std::vector<SBlock> Blocks() const {
    std::vector<SBlock> blocks;
    const std::optional<std::string> text = jxTestReadFileIfAny(mFolder + "/metrics.txt");
    if (!text) return blocks;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      if (fields.size() < 4) {
        blocks.push_back({"<short line> " + line, {}});
        continue;
      }
      blocks.push_back({fields[0], std::vector<std::string>(fields.begin() + 4, fields.end())});
    }
    return blocks;
  }

  std::string mFolder;
};

}  // namespace addonstest
