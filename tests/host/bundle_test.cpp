// The bundle: content folder, Info.plist reading, the working directory and
// the preferred localisation.
#include "host/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/debug.h"
#include "host/hostfacts_support.h"

using namespace CV52;

namespace {

const char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";
const char kPlistTail[] = "</dict>\n</plist>\n";

std::string Plist(const std::string& body) { return kPlistHead + body + kPlistTail; }

std::vector<std::string> Texts(const std::vector<str>& items) {
  std::vector<std::string> out;
  for (const str& s : items) out.push_back(s.get_utf8());
  return out;
}

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

TEST(Bundle, ReadsInfoPlistStringsAndArrays) {
  TTempDir dir;
  PutFile(dir / "content/Info.plist",
          Plist("  <!-- the name shown under the icon -->\n"
                "  <key>CFBundleDisplayName</key><string>Wedding &amp; Co</string>\n"
                "  <key>CFBundleName</key><string>Ignored while a display name exists</string>\n"
                "  <key>CFBundleIdentifier</key><string>com.example.wedding</string>\n"
                "  <key>CFBundleShortVersionString</key><string>1.2</string>\n"
                "  <key>CFBundleVersion</key><string>1.2.345</string>\n"
                "  <key>CFBundleLocalizations</key><array><string>en</string><string>fr</string>"
                "<integer>3</integer><string>de</string></array>\n"
                "  <key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeLeft</string>\n"
                "  <key>UIStatusBarHidden</key><true/>\n"
                "  <key>Empty</key><string/>\n"
                "  <key>Twice</key><string>first</string>\n"
                "  <key>Twice</key><string>second</string>\n"
                "  <key>Changes</key><string>text</string>\n"
                "  <key>Changes</key><array><string>a</string></array>\n"
                "  <key>UILaunchImageFile</key><string>Default-Wedding.png</string>\n"));
  TBundle bundle;
  TDbgCapture log;
  ASSERT_TRUE(bundle.Open(str((dir / "content").c_str())));
  EXPECT_TRUE(log.Lines().empty());

  EXPECT_STREQ(bundle.GetDisplayName().get_utf8(), "Wedding & Co");
  EXPECT_STREQ(bundle.GetIdentifier().get_utf8(), "com.example.wedding");
  EXPECT_STREQ(bundle.GetVersion().get_utf8(), "1.2.345");
  EXPECT_STREQ(bundle.GetInfoPlistString("CFBundleShortVersionString").get_utf8(), "1.2");
  EXPECT_EQ(Texts(bundle.GetLocalizations()), (std::vector<std::string>{"en", "fr", "de"}));
  EXPECT_STREQ(bundle.GetInfoPlistString("UIInterfaceOrientation").get_utf8(), "UIInterfaceOrientationLandscapeLeft");
  EXPECT_STREQ(bundle.GetInfoPlistString("UILaunchImageFile").get_utf8(), "Default-Wedding.png");
  // A present empty string is empty, not the fallback.
  EXPECT_STREQ(bundle.GetInfoPlistString("Empty", "fallback").get_utf8(), "");
  // A repeated key keeps its last value, whatever its kind.
  EXPECT_STREQ(bundle.GetInfoPlistString("Twice").get_utf8(), "second");
  EXPECT_STREQ(bundle.GetInfoPlistString("Changes", "fallback").get_utf8(), "fallback");
  EXPECT_EQ(Texts(bundle.GetInfoPlistArray("Changes")), (std::vector<std::string>{"a"}));
  // Values that are not text are not read as text, and the reverse.
  EXPECT_STREQ(bundle.GetInfoPlistString("UIStatusBarHidden", "none").get_utf8(), "none");
  EXPECT_STREQ(bundle.GetInfoPlistString("CFBundleLocalizations", "none").get_utf8(), "none");
  EXPECT_TRUE(bundle.GetInfoPlistArray("CFBundleIdentifier").empty());
  EXPECT_STREQ(bundle.GetInfoPlistString("Missing", "none").get_utf8(), "none");
}

TEST(Bundle, NameAndVersionFallBackToTheOtherKeys) {
  TTempDir dir;
  PutFile(dir / "Info.plist", Plist("<key>CFBundleName</key><string>Plain</string>"
                                    "<key>CFBundleShortVersionString</key><string>2.0</string>"));
  TBundle bundle;
  ASSERT_TRUE(bundle.Open(str(dir.Path().c_str())));
  EXPECT_STREQ(bundle.GetDisplayName().get_utf8(), "Plain");
  EXPECT_STREQ(bundle.GetVersion().get_utf8(), "2.0");
  EXPECT_STREQ(bundle.GetIdentifier().get_utf8(), "");
}

TEST(Bundle, FoldersAreAbsoluteAndTheWorkingDirectoryMoves) {
  TTempDir dir;
  PutFile(dir / "content/assets/settings.xml", "<settings/>");
  const std::string old = Cwd();
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  TBundle bundle;
  TDbgCapture log;
  // Given relatively; kept absolute so the change of directory below does not
  // move it.
  ASSERT_TRUE(bundle.Open("content"));
  EXPECT_TRUE(log.Contains("Info.plist"));  // no Info.plist: logged, still open
  const std::string real = Cwd() + "/content";
  EXPECT_EQ(std::string(bundle.GetResourceDir().get_utf8()), real);
  EXPECT_EQ(std::string(bundle.GetAssetsDir().get_utf8()), real + "/assets");
  ASSERT_TRUE(bundle.MakeResourceDirCurrent());
  EXPECT_EQ(Cwd(), real);
  EXPECT_TRUE(Exists("assets/settings.xml"));
  ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST(Bundle, MissingFolderLeavesItClosed) {
  TTempDir dir;
  TBundle bundle;
  TDbgCapture log;
  EXPECT_FALSE(bundle.Open(str((dir / "nowhere").c_str())));
  EXPECT_FALSE(bundle.IsOpen());
  EXPECT_EQ(log.Count("nowhere"), 1u);
  EXPECT_STREQ(bundle.GetAssetsDir().get_utf8(), "");
  EXPECT_FALSE(bundle.MakeResourceDirCurrent());
  // A file is not a content folder either.
  PutFile(dir / "file", "x");
  EXPECT_FALSE(bundle.Open(str((dir / "file").c_str())));
}

TEST(Bundle, BadInfoPlistFailsWithOneLineNamingTheFile) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<array>";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not XML", "this is not a plist"},
      {"unclosed", Plist("<key>CFBundleIdentifier</key><string>x")},
      {"wrong root", "<dict><key>CFBundleIdentifier</key><string>x</string></dict>"},
      {"no dict", "<plist><array/></plist>"},
      {"nested past the limit", kPlistHead + std::string("<key>A</key>") + deep},
      {"too large", Plist("<key>A</key><string>" + std::string(TBundle::kMaxInfoPlistBytes, 'x') +
                          "</string>")},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    PutFile(dir / "Info.plist", c.text);
    TBundle bundle;
    TDbgCapture log;
    EXPECT_TRUE(bundle.Open(str(dir.Path().c_str())));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(dir / "Info.plist"));
    EXPECT_STREQ(bundle.GetIdentifier().get_utf8(), "");
  }
}

TEST(Bundle, NestingCheckSkipsCommentsAndQuotedValues) {
  // Tags inside comments, CDATA and attribute values do not count as
  // nesting, so a legal plist with them still loads.
  std::string noise;
  for (int i = 0; i < 100; ++i) noise += "<x>";
  TTempDir dir;
  PutFile(dir / "Info.plist",
          "<?xml version=\"1.0\"?>\n<!-- " + noise + " -->\n<plist version=\"1.0\" note=\"" + "&lt;&gt;" +
              "\" other='a>b'>\n<dict><key>CFBundleIdentifier</key><string>com.example.ok</string>"
              "<key>Note</key><string><![CDATA[" + noise + "]]></string></dict></plist>\n");
  TBundle bundle;
  TDbgCapture log;
  ASSERT_TRUE(bundle.Open(str(dir.Path().c_str())));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_STREQ(bundle.GetIdentifier().get_utf8(), "com.example.ok");
  EXPECT_EQ(std::string(bundle.GetInfoPlistString("Note").get_utf8()), noise);
}

TEST(Bundle, NestingIsMeasuredAsTheParserReadsIt) {
  // Markup that a scan of its own could read differently from the parser:
  // here a processing instruction, which the parser ends at its first ">"
  // rather than at "?>", so everything up to the final "?>" is elements to
  // it. Parsed, 84,000 levels overflow the stack.
  const struct {
    const char* name;
    std::string before;
    int levels;
  } kCases[] = {
      {"instruction", "<?x>", 84000},
      {"instruction after the declaration", "<?xml version=\"1.0\"?>\n<?pi a >", 16000},
      {"declaration", "<?xml version=\"1.0\" >", 16000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = c.before;
    for (int i = 0; i < c.levels; ++i) text += "<a>";
    text += "?>";
    ASSERT_LE(text.size(), static_cast<size_t>(TBundle::kMaxInfoPlistBytes));
    TTempDir dir;
    PutFile(dir / "Info.plist", text);
    TBundle bundle;
    TDbgCapture log;
    EXPECT_TRUE(bundle.Open(str(dir.Path().c_str())));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(dir / "Info.plist"));
    EXPECT_TRUE(log.Contains("elements nested deeper than " + std::to_string(TBundle::kMaxInfoPlistDepth)));
  }

  // At the limit a plist still loads.
  std::string deep = "<key>Deep</key>";
  const int arrays = TBundle::kMaxInfoPlistDepth - 2;  // under <plist><dict>
  for (int i = 0; i < arrays; ++i) deep += "<array>";
  for (int i = 0; i < arrays; ++i) deep += "</array>";
  TTempDir dir;
  PutFile(dir / "Info.plist", Plist(deep + "<key>CFBundleIdentifier</key><string>com.example.deep</string>"));
  TBundle bundle;
  TDbgCapture log;
  ASSERT_TRUE(bundle.Open(str(dir.Path().c_str())));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_STREQ(bundle.GetIdentifier().get_utf8(), "com.example.deep");
}

TEST(Bundle, ContentSearchLooksUpFromTheExecutableThenTheWorkingDirectory) {
  TTempDir dir;
  PutFile(dir / "project/content/Info.plist", Plist(""));
  PutFile(dir / "project/build/x/tests/exe", "");
  PutFile(dir / "other/content/assets/a.txt", "a");
  PutFile(dir / "other/work/file", "");
  PutFile(dir / "plain/content/readme", "no marker");
  PutFile(dir / "plain/a/file", "");
  PutFile(dir / "far/content/Info.plist", Plist(""));
  PutFile(dir / "far/1/2/3/4/5/file", "");

  const auto find = [&dir](const std::string& exe, const std::string& work) {
    return std::string(TBundle::FindContentDir(str((dir / exe).c_str()), str((dir / work).c_str())).get_utf8());
  };
  // Three folders up from the executable.
  EXPECT_EQ(find("project/build/x/tests", "other/work"), dir / "project/content");
  // The executable's side has none: the working directory's is taken (an
  // "assets" folder marks it as well as an Info.plist).
  EXPECT_EQ(find("plain/a", "other/work"), dir / "other/content");
  // A "content" folder without either is not a bundle.
  EXPECT_EQ(find("plain/a", "plain/a"), "");
  // The search stops kContentSearchDepth folders up.
  EXPECT_EQ(find("far/1/2/3/4", "plain"), dir / "far/content");
  EXPECT_EQ(find("far/1/2/3/4/5", "plain"), "");
}

TEST(Bundle, MainBundleFollowsTheSetterThenTheEnvironment) {
  TTempDir dir;
  PutFile(dir / "a/Info.plist", Plist("<key>CFBundleIdentifier</key><string>com.example.a</string>"));
  PutFile(dir / "b/Info.plist", Plist("<key>CFBundleIdentifier</key><string>com.example.b</string>"));
  TEnvGuard env{{"JX_CONTENT_DIR", dir / "b"}};

  ASSERT_TRUE(TBundle::SetMainContentDir(str((dir / "a").c_str())));
  EXPECT_STREQ(TBundle::Main().GetIdentifier().get_utf8(), "com.example.a");
  // Back to the default rule: the environment names the folder.
  ASSERT_TRUE(TBundle::SetMainContentDir(str()));
  EXPECT_STREQ(TBundle::Main().GetIdentifier().get_utf8(), "com.example.b");
  EXPECT_EQ(std::string(TBundle::DefaultContentDir().get_utf8()), dir / "b");

  // A wrong setting is logged, not replaced by a guess.
  env.Set("JX_CONTENT_DIR", dir / "missing");
  TBundle::SetMainContentDir(str());
  {
    TDbgCapture log;
    EXPECT_FALSE(TBundle::Main().IsOpen());
    EXPECT_TRUE(log.Contains("missing"));
  }
  EXPECT_FALSE(TBundle::SetMainContentDir(str((dir / "missing").c_str())));
  TBundle::SetMainContentDir(str());
}

// A relative JX_CONTENT_DIR counts from the folder the program was started
// in, whatever the working folder is when the bundle is first asked for.
TEST(Bundle, RelativeContentFolderCountsFromTheLaunchFolder) {
  TTempDir dir;
  PutFile(dir / "content/Info.plist", Plist("<key>CFBundleIdentifier</key><string>com.example.rel</string>"));
  const std::string launch = jxLaunchDir().get_utf8();
  ASSERT_FALSE(launch.empty());
  const std::string fromLaunch = std::filesystem::relative(dir / "content", launch).string();
  ASSERT_NE(fromLaunch[0], '/');
  TEnvGuard env{{"JX_CONTENT_DIR", fromLaunch}};
  const std::string old = Cwd();
  PutFile(dir / "elsewhere/content/Info.plist", Plist("<key>CFBundleIdentifier</key><string>com.example.no</string>"));
  ASSERT_EQ(chdir((dir / "elsewhere").c_str()), 0);
  TBundle::SetMainContentDir(str());
  const std::string chosen = TBundle::DefaultContentDir().get_utf8();
  const std::string identifier = TBundle::Main().GetIdentifier().get_utf8();
  const std::string resource = TBundle::Main().GetResourceDir().get_utf8();
  ASSERT_EQ(chdir(old.c_str()), 0);
  TBundle::SetMainContentDir(str());
  EXPECT_EQ(chosen, launch + "/" + fromLaunch);
  EXPECT_EQ(identifier, "com.example.rel");
  EXPECT_EQ(resource, std::filesystem::canonical(dir / "content").string());
  // An empty value is no choice; an absolute one is taken as it is.
  env.Set("JX_CONTENT_DIR", "");
  EXPECT_STREQ(jxPathFromEnvironment("JX_CONTENT_DIR").get_utf8(), "");
  env.Set("JX_CONTENT_DIR", dir / "content");
  EXPECT_EQ(std::string(jxPathFromEnvironment("JX_CONTENT_DIR").get_utf8()), dir / "content");
}

TEST(Localization, LanguageOfALocaleName) {
  const struct {
    const char* name;
    const char* language;
  } cases[] = {
      {"de_DE.UTF-8", "de"}, {"fr", "fr"},        {"en_US@euro", "en"}, {"pt-BR", "pt"},
      {"EN_gb", "en"},       {"sr@latin", "sr"},  {"fil_PH", "fil"},    {"C", ""},
      {"POSIX", ""},         {"C.UTF-8", ""},     {"", ""},             {"../x", ""},
      {"english", ""},       {"d3_DE", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(jxLanguageFromLocaleName(c.name).get_utf8(), c.language) << c.name;
}

TEST(Localization, PreferenceFromTheEnvironment) {
  using V = std::vector<std::string>;
  const struct {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    V user;
    V bundle;
    const char* preferred;
  } cases[] = {
      // LC_ALL overrides LC_MESSAGES, which overrides LANG.
      {nullptr, "de_DE.UTF-8", "fr_FR", "it_IT", {"de"}, {"en", "fr", "de", "it"}, "de"},
      {nullptr, nullptr, "fr_FR", "it_IT", {"fr"}, {"en", "fr", "de", "it"}, "fr"},
      {nullptr, "", "", "it_IT.UTF-8", {"it"}, {"en", "fr", "de", "it"}, "it"},
      // LANGUAGE is a list of preferences ahead of the locale.
      {"es:fr_CA:de", nullptr, nullptr, "it_IT", {"es", "fr", "de", "it"}, {"en", "de", "fr"}, "fr"},
      {"::de:", nullptr, nullptr, "de_AT", {"de"}, {"de"}, "de"},
      // "C", "POSIX" and nothing at all mean English.
      {nullptr, "C", nullptr, "de_DE", {"en"}, {"de", "en"}, "en"},
      {nullptr, nullptr, nullptr, "POSIX", {"en"}, {"fr"}, "fr"},
      {nullptr, nullptr, nullptr, nullptr, {"en"}, {}, "en"},
      // Nothing the user prefers: the bundle's first; no localisations: the
      // user's first.
      {nullptr, nullptr, nullptr, "ja_JP", {"ja"}, {"fr", "en"}, "fr"},
      {nullptr, nullptr, nullptr, "ja_JP", {"ja"}, {}, "ja"},
      // Bundle entries with a region match by language.
      {nullptr, nullptr, nullptr, "pt_PT", {"pt"}, {"en", "pt-BR"}, "pt"},
      // An entry that is no language cannot reach a folder name.
      {"../../etc", nullptr, nullptr, "xx_YY", {"en", "xx"}, {"xx"}, "xx"},
      {nullptr, nullptr, nullptr, nullptr, {"en"}, {"English"}, "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " " +
                 (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
    const auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    TEnvGuard env{{"LANGUAGE", value(c.language)},
                  {"LC_ALL", value(c.lcAll)},
                  {"LC_MESSAGES", value(c.lcMessages)},
                  {"LANG", value(c.lang)}};
    EXPECT_EQ(Texts(jxGetUserLanguages()), c.user);
    std::vector<str> offered;
    for (const std::string& b : c.bundle) offered.push_back(str(b.c_str()));
    EXPECT_STREQ(jxGetPreferredLocalization(offered).get_utf8(), c.preferred);
  }
}
