// Every picture, sound and effect script that the code or the sample
// content names by a literal name is in the content: the names are
// gathered from the sources' and the content's text
// (game/support/content_names.h), the families that take a number or a
// value of a script's table expanded over their range, so a name the code
// or a level asks for and the content lacks fails here, with where it is
// named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/support/content_names.h"
#include "game/support/level_harness.h"
#include "support/scratch.h"

namespace {

using contentnames::EKind;

// Names the content leaves out by design, each with why; none today: every
// name the code or the content gives is drawn or made.
struct SNamedContentOptional {
  const char* mName;
  const char* mWhy;
};
const std::vector<SNamedContentOptional> kNamedContentOptional = {};

bool NamedContentIsOptional(const std::string& name) {
  for (const SNamedContentOptional& optional : kNamedContentOptional)
    if (name == optional.mName) return true;
  return false;
}

// The gathering itself: comments name nothing, options are no part of a
// name, a literal that starts a name is a family, what lies outside the
// content's folders is no name, and a name is held as the engine looks it
// up (an extension of its kind, a sound under another sound extension).
TEST(ContentNamesScan, LiteralsFamiliesKindsAndLookUps) {
  EXPECT_EQ(contentnames::CppStringLiterals("// \"fx/comment.lua\"\n/* \"fx/block.lua\" */ f(\"fx/one.lua\"); g('\"'); "
                                            "h(R\"x(a \"b\" c)x\"); k(\"say \\\"fx/two.lua\\\"\");"),
            (std::vector<std::string>{"fx/one.lua", "a \"b\" c", "say \"fx/two.lua\""}));
  EXPECT_EQ(contentnames::LuaWithoutComments("a = 'x' -- 'fx/no.lua'\n--[[ \"fx/no.lua\" ]] b = '--c'"),
            "a = 'x' \n b = '--c'");
  const std::vector<contentnames::SLuaLiteral> lua =
      contentnames::LuaStringLiterals("x = \"ui/a_\" .. n .. \"_down\"; y = 'ui/b'..z; w = \"ui/c\"");
  ASSERT_EQ(lua.size(), 4u);
  EXPECT_TRUE(lua[0].mJoinedAfter && !lua[0].mJoinedBefore);
  EXPECT_TRUE(lua[1].mJoinedBefore && !lua[1].mJoinedAfter);
  EXPECT_TRUE(lua[2].mJoinedAfter);
  EXPECT_FALSE(lua[3].mJoinedBefore || lua[3].mJoinedAfter);

  const struct {
    const char* literal;
    bool joined;
    const char* name;  // "" when no name
    EKind kind;
    bool family;
  } kCases[] = {
      {"objects/card", false, "objects/card", EKind::kPicture, false},
      {"audio/sfx/x?group=0", false, "audio/sfx/x", EKind::kSound, false},
      {"fx/fx_a.lua", false, "fx/fx_a.lua", EKind::kEffectScript, false},
      {"fx/star", false, "fx/star", EKind::kPicture, false},
      {"scripts/game1.1.lua", false, "", EKind::kPicture, false},
      {"hello world", false, "", EKind::kPicture, false},
      {"ui/%d/x", false, "ui/%d/x", EKind::kPicture, true},
      {"characters/couples/", false, "characters/couples/", EKind::kPicture, true},
      {"tables/table", true, "tables/table", EKind::kPicture, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.literal);
    contentnames::SGathered gathered;
    contentnames::AddLiteral(gathered, c.literal, c.joined, "here", false);
    if (*c.name == '\0') {
      EXPECT_TRUE(gathered.mNames.empty() && gathered.mFamilies.empty());
    } else if (c.family) {
      EXPECT_EQ(gathered.mFamilies.count(c.name), 1u);
      EXPECT_TRUE(gathered.mNames.empty());
    } else {
      ASSERT_EQ(gathered.mNames.count(c.name), 1u);
      EXPECT_EQ(gathered.mNames[c.name].mKind, c.kind);
    }
  }
  contentnames::SGathered inEffect;
  contentnames::AddLiteral(inEffect, "fx/pfx_b.lua", false, "content/assets/fx/fx_a.lua", true);
  EXPECT_EQ(inEffect.mNames["fx/pfx_b.lua"].mKind, EKind::kParticleScript);

  const std::filesystem::path root = jxTestMakeTempDir("content_names");
  for (const char* file : {"ui/pic.png", "ui/anim.xml", "audio/beep.ogg", "fx/fx_a.lua"}) {
    std::filesystem::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
  }
  EXPECT_TRUE(contentnames::ContentHolds(root, "ui/pic", EKind::kPicture));
  EXPECT_TRUE(contentnames::ContentHolds(root, "ui/pic.png", EKind::kPicture));
  EXPECT_TRUE(contentnames::ContentHolds(root, "ui/anim", EKind::kPicture));
  EXPECT_FALSE(contentnames::ContentHolds(root, "ui/pic.jpg", EKind::kPicture));
  EXPECT_FALSE(contentnames::ContentHolds(root, "ui/beep", EKind::kPicture));
  EXPECT_TRUE(contentnames::ContentHolds(root, "audio/beep.caf", EKind::kSound));
  EXPECT_TRUE(contentnames::ContentHolds(root, "audio/beep", EKind::kSound));
  EXPECT_FALSE(contentnames::ContentHolds(root, "audio/pic", EKind::kSound));
  EXPECT_TRUE(contentnames::ContentHolds(root, "fx/fx_a.lua", EKind::kEffectScript));
  EXPECT_FALSE(contentnames::ContentHolds(root, "fx/fx_a", EKind::kEffectScript));
  jxTestRemoveTree(root);
}

TEST(NamedContent, EveryPictureSoundAndEffectScriptTheCodeOrTheContentNamesIsInTheContent) {
  const std::filesystem::path content = leveltest::SampleContentDir();
  const std::filesystem::path assets = content / "assets";
  contentnames::SGathered gathered = contentnames::GatherAll(content.parent_path(), assets);
  for (const std::string& family : contentnames::ExpandFamilies(gathered, assets))
    ADD_FAILURE() << "a family of names with no range to expand it over: " << family;

  // The scan reaches the code's names and the families' (a level's own
  // sounds, the favours' pictures, a venue's end of level, a comic's
  // panel, a level's table).
  EXPECT_GT(gathered.mNames.size(), 500u);
  for (const char* known : {"objects/card", "objects/card_box", "tables/table_cards", "audio/sfx/cake_teetering.caf",
                            "audio/sfx/guest_happy.caf", "audio/sfx/guest_done_eating.caf",
                            "fx/fx_end_of_level_15.lua", "comics/comic1/comic1_10", "tables/table_green_2",
                            "characters/couples/groom10/groom10_4.xml", "ui/upgrades/icon_1_down"})
    EXPECT_EQ(gathered.mNames.count(known), 1u) << known;

  std::set<EKind> kinds;
  for (const auto& [name, named] : gathered.mNames) {
    kinds.insert(named.mKind);
    if (NamedContentIsOptional(name)) continue;
    EXPECT_TRUE(contentnames::ContentHolds(assets, name, named.mKind))
        << "the " << contentnames::KindName(named.mKind) << " " << name << " (named in " << named.mWhere
        << ") is not in the content";
  }
  EXPECT_EQ(kinds.size(), 4u) << "pictures, sounds, effect and particle scripts are all named";
  for (const SNamedContentOptional& optional : kNamedContentOptional)
    EXPECT_EQ(gathered.mNames.count(optional.mName), 1u) << "no longer named: " << optional.mName;
}

}  // namespace
