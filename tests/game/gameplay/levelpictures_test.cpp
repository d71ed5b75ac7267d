// The pictures a level file names that cannot be found: each is named in
// one line with the file and the key that names it, once however many
// entries name it, and the level still plays. The sample levels name none
// that is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

constexpr const char* kLevelPictureLine = "TGameLevel: assets/scripts/game1.1.lua: ";

class LevelPictures : public LevelPlayTest {
 protected:
  LevelPictures() {
    mOptions.deviceScale = 1.0f;
    MakeOverlay("levelpictures");
    // Two tables share the missing mark.
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua",
                    SampleAsset("scripts/game1.1.lua") +
                        "\ngameObject.availableTables[1].tableImage = 'tables/no_table'\n"
                        "gameObject.availableTables[1].markImage = 'tables/no_mark'\n"
                        "gameObject.availableTables[2].markImage = 'tables/no_mark'\n"
                        "levelSetting.chair_image = 'tables/no_chair'\n"
                        "charImg[2][1] = 'characters/guests/no_still.png'\n"
                        // Found whole, but not without the four letters
                        // the game takes for an extension.
                        "charImg[3][1] = 'characters/guests/type2'\n"
                        "guestHighlightImages[2] = 'characters/guests/no_highlight'\n"
                        "headIcon[3] = 'ui/no_headicon'\n");
  }

  std::vector<std::string> PictureLines() const {
    std::vector<std::string> lines;
    for (const SLogLine& l : LogLines())
      if (l.line.find("TGameLevel: ") != std::string::npos && l.line.find("cannot be found") != std::string::npos)
        lines.push_back(l.line);
    return lines;
  }
};

TEST_F(LevelPictures, EachMissingPictureIsNamedOnceWithItsKey) {
  ASSERT_NE(PlayLevel(1, 0), nullptr) << "the level plays on without the pictures";
  Ticks(20);
  const std::string at = kLevelPictureLine;
  const std::vector<std::string> expected = {
      at + "charImg names the picture characters/guests/no_still.png, which cannot be found",
      at + "charImg's first name characters/guests/type2 is shown without its extension, as characters/guests/t, "
           "which cannot be found",
      at + "guestHighlightImages names the picture characters/guests/no_highlight, which cannot be found",
      at + "headIcon names the picture ui/no_headicon, which cannot be found",
      at + "chair_image names the picture tables/no_chair, which cannot be found",
      at + "tableImage names the picture tables/no_table, which cannot be found",
      at + "markImage names the picture tables/no_mark, which cannot be found",
  };
  EXPECT_EQ(PictureLines(), expected);
}

// The sample's levels: every picture they name is there, so none is named.
class SampleLevelPictures : public LevelPlayTest {};

TEST_F(SampleLevelPictures, TheSampleLevelsNameNoMissingPicture) {
  ASSERT_NE(PlayLevel(1, 0), nullptr);
  for (const SLogLine& l : LogLines()) EXPECT_EQ(l.line.find("which cannot be found"), std::string::npos) << l.line;
}

}  // namespace
