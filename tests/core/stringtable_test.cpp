/*
 * Runs string tables from file to finished text: a test writes spreadsheet XML, plain or packed,
 * into the asset folder, rescans the resources, loads or merges the table and then looks labels
 * up. The rescan has to come between writing and loading. Lookups fill in numbered arguments and
 * references to other labels, and one that fails gives "#####". Captured debug lines show what is
 * reported and how often, which is why the fixture starts each test with fresh engine services.
 */
#include "core/stringtable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"
#include "core/services.h"
#include "support/fs_fixture.h"

using namespace CV52;

namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

// A spreadsheet saved as XML, as the localisation tools write it.
std::string Sheet(const TRows& rows) {
  std::string s =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      " <Worksheet ss:Name=\"Strings\">\n  <Table ss:ExpandedColumnCount=\"2\">\n";
  // Labels and texts go in unescaped, so a caller has to write "&amp;" for "&"; this also lets a
  // test pass in raw entities and tags.
  for (const auto& [id, text] : rows)
    s += "   <Row>\n    <Cell><Data ss:Type=\"String\">" + id + "</Data></Cell>\n    <Cell><Data ss:Type=\"String\">" +
         text + "</Data></Cell>\n   </Row>\n";
  return s + "  </Table>\n </Worksheet>\n</Workbook>\n";
}

// Builds a packed table: the tag "ZXML", the packed size and the unpacked size as four bytes each,
// then the zlib data. A nonzero unpackedDelta makes the stored unpacked size wrong while the data
// stays intact.
std::string TableZxml(const std::string& text, int64_t unpackedDelta = 0) {
  // compressBound gives the worst case for the buffer; compress2 then overwrites packedSize with
  // the size really used, and the resize below drops the rest.
  uLongf packedSize = compressBound(text.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 9);
  packed.resize(packedSize);
  std::string out = "ZXML";
  // Both sizes are written low byte first, whatever the byte order of the machine: 0x0102 becomes
  // 02 01 00 00.
  for (uint32_t v : {static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(text.size() + unpackedDelta)})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out + packed;
}

class StringTable : public TFsFixture {
 protected:
  void SetUp() override {
    // Content failures are reported once a process; a fresh context forgets.
    TEngineServices::Reset();
    TFsFixture::SetUp();
  }
  void TearDown() override {
    // The config map is static and outlives the test, so a "stringtest" left in it would turn the
    // texts of later tests into layout marks.
    TConfig::mConfigMap.erase(str("stringtest"));
    TFsFixture::TearDown();
  }

  // Writes the table as a bundle file and loads it.
  void Load(const TRows& rows) {
    // The file must exist before the scan, which is what lets the load find it by its bare name,
    // without "assets/".
    Put("assets/strings.xml", Sheet(rows));
    TFile::ScanForResources();
    // A failed ASSERT leaves only this helper, so the calling test runs on and its lookups fail as
    // well.
    ASSERT_TRUE(mTable.LoadStringTable("strings.xml"));
  }

  // Starts out new in every test, because gtest builds a fixture object for each one.
  TStringTable mTable;
};

}  // namespace

TEST_F(StringTable, ArgumentsAreSubstituted) {
  Load({{"greet", "Hello %1%, meet %2%!"}, {"name", "the Gardener"}, {"cost", "%1% coins"}});
  // Arguments are filled in by number, so %1% takes the first one after the label.
  EXPECT_EQ(mTable.GetString("greet", "Anna", "Ben"), str("Hello Anna, meet Ben!"));
  // Arguments that are identifiers or "%%".
  EXPECT_EQ(mTable.GetString("greet", "%name%", "%%"), str("Hello the Gardener, meet %!"));
  // The form with a count takes its arguments from an array and knows how many there are, unlike
  // the five-argument form below.
  const str args[] = {str("7")};
  EXPECT_EQ(mTable.GetString("cost", 1, args), str("7 coins"));
  // Arguments not given to the five-argument form are empty.
  EXPECT_EQ(mTable.GetString("cost"), str(" coins"));
}

TEST_F(StringTable, UnfillablePlaceholdersGiveTheMissingMark) {
  Load({{"greet", "Hello %1% friend"}, {"six", "%6%"}, {"zero", "%0%"}, {"ref", "see %nothing%"}});
  TDbgCapture log;
  // With a count of 0 nothing can fill %1%, and the whole text is replaced by the mark, not just
  // the placeholder.
  EXPECT_EQ(mTable.GetString("greet", 0, nullptr), str("#####"));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{" ##### : Missing string for label 'greet'"});
  const str one[] = {str("x")};
  EXPECT_EQ(mTable.GetString("greet", 1, one), str("Hello x friend"));
  // An argument that starts with "%" is read as a reference, so it has to be closed and name a
  // known label; none of these do.
  for (const char* arg : {"%", "%x", "%missing%", "%ab"})
    EXPECT_EQ(mTable.GetString("greet", arg), str("#####")) << arg;
  // Five arguments are the most this form takes, so %6% cannot be filled; %0% fails below because
  // numbering starts at 1.
  EXPECT_EQ(mTable.GetString("six", "a", "b", "c", "d", "e"), str("#####"));
  EXPECT_EQ(mTable.GetString("zero", "a"), str("#####"));
  EXPECT_EQ(mTable.GetString("ref"), str("#####"));
  EXPECT_EQ(mTable.GetString("absent"), str("#####"));
  EXPECT_TRUE(log.Contains("Missing string for label 'absent'"));

  bool ok = true;
  // FormatString keeps what it could build, with the placeholder left empty, and reports the
  // failure through ok; GetString gives the mark instead.
  EXPECT_EQ(mTable.FormatString("a %1% b", 0, nullptr, &ok), str("a  b"));
  EXPECT_FALSE(ok);
}

TEST_F(StringTable, PercentSigns) {
  Load({{"sale", "100%% off"}, {"odd", "50% off"}, {"tail", "all 100%"}, {"pair", "%%%1%%%"}});
  EXPECT_EQ(mTable.GetString("sale"), str("100% off"));
  // "%%%1%%%" is read from the left as "%%", "%1%" and "%%", which gives "%", "x" and "%".
  EXPECT_EQ(mTable.GetString("pair", "x"), str("%x%"));
  TDbgCapture log;
  // An unclosed "%": the rest is taken as an identifier (missing here) and
  // also copied as text.
  EXPECT_EQ(mTable.GetString("odd"), str("#####"));
  EXPECT_TRUE(log.Contains("Non-matched percent (%) escape found in '50% off'"));
  bool ok = true;
  // "50" is copied, the unknown identifier " off" adds nothing, and then " off" is copied as text;
  // the "%" itself is lost.
  EXPECT_EQ(mTable.FormatString("50% off", 0, nullptr, &ok), str("50 off"));
  EXPECT_FALSE(ok);
  // A "%" at the very end has an empty name: one "%".
  EXPECT_EQ(mTable.GetString("tail"), str("all 100%"));
}

TEST_F(StringTable, ReferencesAreInsertedAsStored) {
  // Insertion goes one level deep: the %1% and %other% inside "part" come out as written, although
  // "other" exists and an argument is given.
  Load({{"full", "[%part%] and %1%"}, {"part", "inner %1% %other%"}, {"other", "deep"}});
  EXPECT_EQ(mTable.GetString("full", "arg"), str("[inner %1% %other%] and arg"));
  EXPECT_EQ(mTable.GetString("full", "%part%"), str("[inner %1% %other%] and inner %1% %other%"));
}

TEST_F(StringTable, RowsAndCells) {
  // Named and numeric entities are decoded in labels and texts alike: &#65; is "A" and &#x42; is
  // "B". A zero, a number too large for a character and an unknown name stay as they were written.
  std::string sheet = Sheet({{"a&amp;b", "x &lt;y&gt; &#65;&#x42; &#0; &#99999999999; &bogus;"},
                             {"rich", "bold<Font>ignored</Font>"},
                             {"utf", "caf\xC3\xA9 \xF0\x9F\x8C\xB8"}});
  // A row without a second cell maps to the empty text; one without any
  // cell is skipped; text before the first row is not a row.
  sheet += "<Row><Cell><Data>lonely</Data></Cell></Row>\n<Row><Cell/></Row>\n";
  // The added pieces lie outside the Workbook element, before and after it, so this also shows
  // that rows are read wherever they stand.
  sheet = "<Data>header</Data>" + sheet;
  Put("assets/strings.xml", sheet);
  TFile::ScanForResources();
  ASSERT_TRUE(mTable.LoadStringTable("strings.xml"));
  // Three rows from the sheet and "lonely"; the row with the empty cell does not count.
  EXPECT_EQ(mTable.Size(), 4u);
  EXPECT_EQ(mTable.GetString("a&b"), str("x <y> AB &#0; &#99999999999; &bogus;"));
  // The cell's text ends at the first tag inside it.
  EXPECT_EQ(mTable.GetString("rich"), str("bold"));
  EXPECT_EQ(mTable.GetString("utf"), str("caf\xC3\xA9 \xF0\x9F\x8C\xB8"));
  TDbgCapture log;
  // A label with an empty text is found, not missing, so there is neither a mark nor a log line.
  EXPECT_EQ(mTable.GetString("lonely"), str(""));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StringTable, MergeReplacesAndLoadEmpties) {
  // Both files have "b", so a merge has one label to replace and one to add.
  Put("assets/strings.xml", Sheet({{"a", "1"}, {"b", "2"}}));
  Put("assets/more.xml", Sheet({{"b", "3"}, {"c", "4"}}));
  TFile::ScanForResources();
  ASSERT_TRUE(mTable.LoadStringTable("strings.xml"));
  ASSERT_TRUE(mTable.MergeStringTable("more.xml"));
  EXPECT_EQ(mTable.GetString("a"), str("1"));
  EXPECT_EQ(mTable.GetString("b"), str("3"));
  EXPECT_EQ(mTable.GetString("c"), str("4"));
  EXPECT_FALSE(mTable.MergeStringTable("missing.xml"));
  // The failed merge leaves the three labels as they were.
  EXPECT_EQ(mTable.Size(), 3u);
  // Loading empties the table first, so only "b" and "c" remain and "a" is missing again.
  ASSERT_TRUE(mTable.LoadStringTable("more.xml"));
  EXPECT_EQ(mTable.Size(), 2u);
  EXPECT_EQ(mTable.GetString("a"), str("#####"));
}

TEST_F(StringTable, PackedTablesReadAsPlainOnes) {
  const TRows rows = {{"one", "first &amp; only"}, {"two", "%1% second"}, {"three", ""}};
  Put("assets/plain.xml", Sheet(rows));
  Put("assets/packed.xml", TableZxml(Sheet(rows)));
  // Intact data, but the header promises five bytes more than it unpacks to.
  Put("assets/lying.xml", TableZxml(Sheet(rows), +5));
  // 40 bytes hold the 12-byte header and only the first 28 bytes of the packed data.
  Put("assets/cut.xml", TableZxml(Sheet(rows)).substr(0, 40));
  TFile::ScanForResources();
  TStringTable plain, packed;
  ASSERT_TRUE(plain.LoadStringTable("plain.xml"));
  ASSERT_TRUE(packed.LoadStringTable("packed.xml"));
  EXPECT_EQ(packed.Size(), plain.Size());
  // The argument matters only to the text with %1%; the others ignore it.
  for (const auto& row : rows)
    EXPECT_EQ(packed.GetString(row.first.c_str(), "a"), plain.GetString(row.first.c_str(), "a")) << row.first;
  // A damaged container changes nothing.
  for (const char* bad : {"lying.xml", "cut.xml"}) {
    TDbgCapture log;
    EXPECT_FALSE(packed.MergeStringTable(bad)) << bad;
    EXPECT_EQ(log.Count(std::string("ZXML: '") + bad + "'"), 1u) << bad;
    EXPECT_EQ(packed.Size(), plain.Size());
  }
}

TEST_F(StringTable, StringTestShowsTheLayout) {
  Load({{"plain", "Hello big world"}, {"arg", "%1% go"}, {"utf", "\xC3\xA9 a"}});
  // This has to be set before the table's first successful lookup, when the setting is read.
  TPlatform::SetConfig("stringtest", "1");
  EXPECT_EQ(mTable.GetString("plain"), str("xxxxx xxx xxxxx"));
  EXPECT_EQ(mTable.GetString("arg", "we"), str("xx xx"));
  // One character per byte, blanks where the code points are blanks.
  EXPECT_EQ(mTable.GetString("utf"), str("x xx"));
  EXPECT_EQ(mTable.GetString("missing"), str("#####"));
  // The setting is read once, at the first successful lookup.
  TPlatform::SetConfig("stringtest", "0");
  EXPECT_EQ(mTable.GetString("plain"), str("xxxxx xxx xxxxx"));
  // Each table keeps its own copy of the setting, so a new one reads the "0" and shows the real
  // text.
  TStringTable fresh;
  ASSERT_TRUE(fresh.LoadStringTable("strings.xml"));
  EXPECT_EQ(fresh.GetString("plain"), str("Hello big world"));
}

TEST_F(StringTable, AMissingCutShortOrRowlessTableSaysSoOnceNamingTheFile) {
  const std::string whole = Sheet({{"a", "1"}, {"b", "2"}});
  // Searching from one past the first "<Row" finds the second.
  const size_t secondRow = whole.find("<Row", whole.find("<Row") + 1);
  // Lines count from 1, so a position's line is one more than the number of line breaks before it.
  const auto lineOf = [&](size_t at) {
    return std::to_string(1 + std::count(whole.begin(), whole.begin() + at, '\n'));
  };
  const std::string noWorkbookEnd = whole.substr(0, whole.find("</Workbook>"));
  // One damaged or odd file: the single line it should log, what the load returns and how many
  // rows remain. Only the file that does not exist fails to load; an empty one loads with no rows.
  struct Case {
    const char* file;
    const char* text;  // null: no such file
    std::string line;  // empty: nothing to say
    bool loads;
    size_t rows;
  };
  // The cut comes after both cells of the second row, so that row is still kept and the table has
  // two.
  const std::string rowCut = whole.substr(0, whole.find("</Row>", secondRow));
  // The text stops just after a line break, so the line named is the empty one where "</Workbook>"
  // would have stood.
  const std::string lastLine = std::to_string(1 + std::count(noWorkbookEnd.begin(), noWorkbookEnd.end(), '\n'));
  // A whole workbook saved without a row, and one whose rows have no cells.
  const std::string noRows = Sheet({});
  std::string noCells = whole;
  // Tag names are matched by case, so "<data" no longer counts as a cell. Each change also removes
  // one match from the search, which ends the loop.
  for (size_t at = noCells.find("<Data"); at != std::string::npos; at = noCells.find("<Data")) noCells[at + 1] = 'd';
  const std::vector<Case> cases = {
      {"strings.xml", nullptr, "String table strings.xml cannot be opened; its texts are missing", false, 0},
      {"empty.xml", "", "String table empty.xml is cut short: it is empty", true, 0},
      {"blank.xml", " \n\t\r\n", "String table blank.xml is cut short: it is empty", true, 0},
      {"rowcut.xml", rowCut.c_str(),
       "String table rowcut.xml is cut short: the row at line " + lineOf(secondRow) + " does not end", true, 2},
      {"bookcut.xml", noWorkbookEnd.c_str(),
       "String table bookcut.xml is cut short: it ends at line " + lastLine + " before \"</Workbook>\"", true, 2},
      {"norows.xml", noRows.c_str(), "String table norows.xml has no rows; its texts are missing", true, 0},
      {"nocells.xml", noCells.c_str(), "String table nocells.xml has no rows; its texts are missing", true, 0},
      {"whole.xml", whole.c_str(), "", true, 2},
  };
  for (const Case& c : cases)
    if (c.text) Put(std::string("assets/") + c.file, c.text);
  TFile::ScanForResources();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The second load uses a new table and has to be silent: a file is reported once for the
    // process, not once for each table.
    for (int time = 0; time < 2; ++time) {
      TDbgCapture log;
      TStringTable table;
      EXPECT_EQ(table.LoadStringTable(c.file), c.loads);
      // The rows before a cut are kept.
      EXPECT_EQ(table.Size(), c.rows);
      const std::vector<std::string> want =
          time == 0 && !c.line.empty() ? std::vector<std::string>{c.line} : std::vector<std::string>{};
      EXPECT_EQ(log.Lines(), want) << "load " << time;
    }
  }
}

TEST_F(StringTable, LinesQuoteAtMostTwoHundredCharactersOfALabelOrText) {
  Load({{"a", "1"}});
  // One shifted by 20 is 1048576, the byte count that the shortened line has to name.
  const std::string huge(1 << 20, 'q');
  {
    TDbgCapture log;
    EXPECT_EQ(mTable.GetString(str(huge.c_str())), str("#####"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], " ##### : Missing string for label '" + huge.substr(0, 200) + "... (1048576 bytes)'");
  }
  {
    TDbgCapture log;
    // The "%" is never closed, so the message quotes the text itself; with that "%" it is one byte
    // longer than the label above.
    mTable.FormatString(str(("%" + huge).c_str()), 0, nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    // 200 quoted characters leave less than 100 for the rest of the message.
    EXPECT_LT(log.Lines()[0].size(), 300u);
    EXPECT_NE(log.Lines()[0].find("... (1048577 bytes)"), std::string::npos) << log.Lines()[0].substr(0, 300);
  }
}
