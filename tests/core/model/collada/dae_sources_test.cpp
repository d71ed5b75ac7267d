// The importer's data layer: arrays, accessors, component counts, integer
// lists and matrices read from source elements and raw texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"
#include "dae_fixture.h"

namespace {

using namespace CV52;
using daetest::DaeEmptyParser;
using daetest::TParsedXml;

// Every element (i, j) of an accessor, row by row.
template <class T>
std::vector<T> DaeSourcesAll(const TDAEModelParser::ArrayAccessor<T>& accessor) {
  // Walks mCount rows and one column per bound parameter. An accessor that bound no parameter
  // gives an empty list, whatever its count is.
  std::vector<T> out;
  for (uint32_t i = 0; i < accessor.mCount; ++i)
    for (uint32_t j = 0; j < accessor.mParams.size(); ++j) out.push_back(accessor.Get(i, j));
  return out;
}

// Runs ParseSource on one source at a time and checks three things: its answer, which of the three
// accessor maps received "s", and the values read back through it. The answer and the stored
// accessor are separate matters: a name array that is too short answers false but still stores an
// accessor, padded with an empty name.
TEST(DaeSources, SourcesTable) {
  // A parameter without a name is not bound, but its place still counts: over 1 2 3 4 5 6 with
  // stride 3, binding places 1 and 2 reads 2, 3, 5, 6. A float4x4 parameter opens into 16 places.
  // With offset 1 and stride 2, element (1, 1) is value 1 + 2 + 1 = 4 of the array, counted from
  // 0. Two rows of stride 3 need 6 values, so an array of 5 is refused.
  struct {
    const char* what;
    const char* xml;      // one <source id="s">
    bool ok;              // ParseSource's answer
    char kind;            // accessor stored under "s": 'f', 'i', 'n' (names) or 0 (none)
    // Places of the bound parameters within one stride; these are the columns that Get's second
    // argument counts.
    std::vector<uint32_t> params;
    std::vector<double> numbers;  // every element of a float or int accessor
    // Elements expected from a name accessor, including the empty names that fill up a short
    // array.
    std::vector<std::string> names;
  } const kCases[] = {
      {"xyz", R"(<source id="s"><float_array id="a" count="6">1 2 3 4 5 6</float_array>
          <technique_common><accessor source="#a" count="2" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common></source>)",
       true, 'f', {0, 1, 2}, {1, 2, 3, 4, 5, 6}, {}},
      {"first param unnamed", R"(<source id="s"><float_array id="a" count="6">1 2 3 4 5 6</float_array>
          <technique_common><accessor source="#a" count="2" stride="3">
          <param type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common></source>)",
       true, 'f', {1, 2}, {2, 3, 5, 6}, {}},
      {"offset", R"(<source id="s"><float_array id="a" count="5">9 1 2 3 4</float_array>
          <technique_common><accessor source="#a" count="2" offset="1" stride="2">
          <param name="U" type="float"/><param name="V" type="float"/>
          </accessor></technique_common></source>)",
       true, 'f', {0, 1}, {1, 2, 3, 4}, {}},
      {"float4x4", R"(<source id="s"><float_array id="a" count="16">0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15</float_array>
          <technique_common><accessor source="#a" count="1" stride="16"><param name="T" type="float4x4"/>
          </accessor></technique_common></source>)",
       true, 'f', {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
      {"FLOAT4X4", R"(<source id="s"><float_array id="a" count="16">0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15</float_array>
          <technique_common><accessor source="#a" count="1" stride="16"><param name="T" type="FLOAT4X4"/>
          </accessor></technique_common></source>)",
       true, 'f', {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
      {"self-named accessor", R"(<source id="s"><float_array id="own" count="2">0.5 -7e1</float_array>
          <technique_common><accessor source="#s" count="2"><param name="W" type="float"/>
          </accessor></technique_common></source>)",
       true, 'f', {0}, {0.5, -70}, {}},
      {"values over several lines", "<source id=\"s\"><float_array id=\"a\" count=\"4\">1 2 \n3\t4 \r\n</float_array>"
       "<technique_common><accessor source=\"#a\" count=\"4\"><param name=\"W\" type=\"float\"/>"
       "</accessor></technique_common></source>",
       true, 'f', {0}, {1, 2, 3, 4}, {}},
      {"int array padded to its count", R"(<source id="s"><int_array id="a" count="4">7 8</int_array>
          <technique_common><accessor source="#a" count="4"><param name="I" type="int"/>
          </accessor></technique_common></source>)",
       true, 'i', {0}, {7, 8, 0, 0}, {}},
      {"float accessor over an empty array", R"(<source id="s"><float_array id="a" count="0"/>
          <technique_common><accessor source="#a" count="2"><param name="W" type="float"/>
          </accessor></technique_common></source>)",
       true, 'f', {}, {}, {}},
      {"names", R"(<source id="s"><Name_array id="a" count="3">hip knee_left_with_a_name_longer_than_thirty_one_bytes
          toe</Name_array><technique_common><accessor source="#a" count="3"><param name="JOINT" type="name"/>
          </accessor></technique_common></source>)",
       true, 'n', {0}, {}, {"hip", "knee_left_with_a_name_longer_than_thirty_one_bytes", "toe"}},
      {"name array short of its count", R"(<source id="s"><Name_array id="a" count="3">a b</Name_array>
          <technique_common><accessor source="#a" count="3"><param name="JOINT" type="name"/>
          </accessor></technique_common></source>)",
       false, 'n', {0}, {}, {"a", "b", ""}},
      {"IDREF array", R"(<source id="s"><IDREF_array id="a" count="2">n1 n2</IDREF_array>
          <technique_common><accessor source="#a" count="2"><param name="JOINT" type="IDREF"/>
          </accessor></technique_common></source>)",
       true, 'n', {0}, {}, {"n1", "n2"}},
      {"accessor past its array", R"(<source id="s"><float_array id="a" count="5">1 2 3 4 5</float_array>
          <technique_common><accessor source="#a" count="2" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common></source>)",
       false, 0, {}, {}, {}},
      {"accessor naming no array", R"(<source id="s"><float_array id="a" count="1">1</float_array>
          <technique_common><accessor source="#b" count="1"><param name="X" type="float"/>
          </accessor></technique_common></source>)",
       false, 0, {}, {}, {}},
      {"array count past the document", R"(<source id="s"><float_array id="a" count="2000000000">1 2</float_array>
          <technique_common><accessor source="#a" count="2"><param name="X" type="float"/>
          </accessor></technique_common></source>)",
       false, 0, {}, {}, {}},
      {"accessor count past the document", R"(<source id="s"><float_array id="a" count="0"/>
          <technique_common><accessor source="#a" count="2000000000"><param name="X" type="float"/>
          </accessor></technique_common></source>)",
       false, 0, {}, {}, {}},
      {"name count past the document", R"(<source id="s"><Name_array id="a" count="18446744073709551616">a</Name_array>
          <technique_common><accessor source="#a" count="1"><param name="X" type="name"/>
          </accessor></technique_common></source>)",
       false, 0, {}, {}, {}},
      {"no accessor", R"(<source id="s"><float_array id="a" count="1">1</float_array></source>)", true, 0, {}, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TParsedXml empty("<COLLADA/>");
    // A new parser for each row is needed because arrays and accessors are stored by id, and the
    // rows reuse "s" and "a": an array left from the row before would be used in place of the new
    // one. The counts called past the document start at 2,000,000,000, far above the 4096 given
    // here.
    auto parser = DaeEmptyParser(empty, 4096);
    TParsedXml source(c.xml);
    TDbgCapture log;
    EXPECT_EQ(parser->ParseSource(source.Root()), c.ok);
    const auto& maps = parser->mStateMaps;
    const str key("s");
    // The three checks together show that an accessor goes into the map of its own kind and no
    // other, and that kind 0 leaves all three without it.
    EXPECT_EQ(maps.mFloatAccessors.count(key), c.kind == 'f' ? 1u : 0u);
    EXPECT_EQ(maps.mIntAccessors.count(key), c.kind == 'i' ? 1u : 0u);
    EXPECT_EQ(maps.mStringAccessors.count(key), c.kind == 'n' ? 1u : 0u);
    // A refused count is reported once, naming the document, and stores no array.
    if (std::string(c.what).find("past the document") != std::string::npos) {
      EXPECT_EQ(log.Count("models/doc"), 1u);
      // An entry under the array's id may exist as long as it holds nothing; one of these rows
      // declares an empty array and has only its accessor count refused. For names, no entry may
      // exist at all.
      for (const auto& [id, values] : maps.mFloatArrays) EXPECT_EQ(values.size(), 0u);
      EXPECT_EQ(maps.mStringArrays.size(), 0u);
    }
    if (c.kind == 'f') {
      const auto& accessor = maps.mFloatAccessors.at(key);
      EXPECT_EQ(accessor.mParams, c.params);
      const std::vector<float> all = DaeSourcesAll(accessor);
      // The sizes must agree before the loop indexes both lists with the same k. The same guard
      // stands in the two branches below.
      ASSERT_EQ(all.size(), c.numbers.size());
      for (size_t k = 0; k < all.size(); ++k) EXPECT_FLOAT_EQ(all[k], static_cast<float>(c.numbers[k])) << k;
    } else if (c.kind == 'i') {
      // Integers are compared exactly. The zeros that pad a short int array to its declared count
      // are elements like any other and have to be read back too.
      const auto& accessor = maps.mIntAccessors.at(key);
      EXPECT_EQ(accessor.mParams, c.params);
      const std::vector<int32_t> all = DaeSourcesAll(accessor);
      ASSERT_EQ(all.size(), c.numbers.size());
      for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k], static_cast<int32_t>(c.numbers[k])) << k;
    } else if (c.kind == 'n') {
      // Names come back whole, also one longer than thirty-one bytes, and the line break between
      // two names separates them like a space.
      const auto& accessor = maps.mStringAccessors.at(key);
      EXPECT_EQ(accessor.mParams, c.params);
      const std::vector<str> all = DaeSourcesAll(accessor);
      ASSERT_EQ(all.size(), c.names.size());
      for (size_t k = 0; k < all.size(); ++k) EXPECT_STREQ(all[k].get_utf8(), c.names[k].c_str()) << k;
    }
  }
}

TEST(DaeSources, EmptyArrayAndUncoveredElementsReadDefaults) {
  TParsedXml empty("<COLLADA/>");
  auto parser = DaeEmptyParser(empty);
  TParsedXml source(R"(<source id="s"><float_array id="a" count="0"/>
      <technique_common><accessor source="#a" count="3"><param name="X" type="float"/>
      </accessor></technique_common></source>)");
  ASSERT_TRUE(parser->ParseSource(source.Root()));
  const auto& accessor = parser->mStateMaps.mFloatAccessors.at(str("s"));
  // The count is kept as declared even though the array is empty and no column could be bound, so
  // callers cannot take a non-zero mCount as proof that there is data.
  EXPECT_EQ(accessor.mCount, 3u);
  // The loops go beyond what the accessor covers: row 3 is one past the count of 3, and no column
  // is bound. Get must answer 0 for those instead of reading the array.
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(accessor.Get(i, j), 0.0f);
}

TEST(DaeSources, ArraysAreReadOnceAndSharedByAccessorsAndInputs) {
  TParsedXml empty("<COLLADA/>");
  auto parser = DaeEmptyParser(empty);
  TParsedXml first(R"(<source id="s1"><float_array id="a" count="2">1 2</float_array>
      <technique_common><accessor source="#a" count="2"><param name="X" type="float"/>
      </accessor></technique_common></source>)");
  // The same array id again, with other values: the stored array is used.
  TParsedXml second(R"(<source id="s2"><float_array id="a" count="2">8 9</float_array>
      <technique_common><accessor source="#a" count="1" stride="2"><param type="float"/><param name="Y" type="float"/>
      </accessor></technique_common></source>)");
  // The order matters: "s1" has to be read first so that its values 1 and 2 are the ones stored
  // under "a" when "s2" arrives with 8 and 9.
  ASSERT_TRUE(parser->ParseSource(first.Root()));
  ASSERT_TRUE(parser->ParseSource(second.Root()));
  const auto& maps = parser->mStateMaps;
  EXPECT_EQ(maps.mFloatArrays.size(), 1u);
  // Both accessors point to the same data, so the array is shared and not copied.
  EXPECT_EQ(maps.mFloatAccessors.at(str("s1")).mData, maps.mFloatAccessors.at(str("s2")).mData);
  // The first parameter of "s2" has no name, so column 0 is the second place of the stride. That
  // reads 2 from the stored array; 9 would mean the repeated array had been read.
  EXPECT_EQ(maps.mFloatAccessors.at(str("s2")).Get(0, 0), 2.0f);
  // The id and pointer of the array last used stay set after parsing. The pointer leads to the
  // map's own entry, and the pointers for the two other kinds are null, so only one kind is
  // current at a time.
  EXPECT_EQ(maps.mCurrentId, str("a"));
  EXPECT_EQ(maps.mCurrentFloats, &maps.mFloatArrays.at(str("a")));
  EXPECT_EQ(maps.mCurrentInts, nullptr);
  EXPECT_EQ(maps.mCurrentStrings, nullptr);

  // Inputs name their source with one leading character, whatever it is.
  for (const char* ref : {"#s2", "Xs2"}) {
    // Both spellings must lead to "s2", which shows that the first character is dropped without
    // being looked at.
    TParsedXml input(std::string("<input semantic=\"POSITION\" source=\"") + ref + "\"/>");
    EXPECT_EQ(parser->GetFloatSourceFromInput(input.Root()), &maps.mFloatAccessors.at(str("s2"))) << ref;
    // The same input looked up as a name source gives null, because "s2" exists only among the
    // float accessors.
    EXPECT_EQ(parser->GetStringSourceFromInput(input.Root()), nullptr) << ref;
  }
  // An unknown id, an empty reference and a missing attribute all give null, so a caller has to
  // test the result before using it.
  for (const char* xml : {"<input source=\"#nothing\"/>", "<input source=\"\"/>", "<input/>"}) {
    TParsedXml input(xml);
    EXPECT_EQ(parser->GetFloatSourceFromInput(input.Root()), nullptr) << xml;
  }
}

// Type names are matched without regard to case, and a matrix type counts rows times columns:
// "float3x2" gives 6 and "INT3" gives 3. Types that are not known, such as "float5" or an empty
// name, count as one component and not zero.
TEST(DaeSources, ComponentCounts) {
  struct {
    const char* type;
    uint32_t n;
  } const kCases[] = {
      {"float", 1},    {"DateTime", 1},  {"bool2", 2},      {"INT3", 3},         {"float2x2", 4},
      {"float3x2", 6}, {"float7", 7},    {"float4x2", 8},   {"int3x3", 9},       {"float3x4", 12},
      {"float4x4", 16}, {"Float4X4", 16}, {"int4x4", 16},   {"name", 1},         {"IDREF", 1},
      {"fx_surface_face_enum", 1},       {"", 1},           {"float5", 1},       {"quaternion", 1},
  };
  for (const auto& c : kCases) EXPECT_EQ(TDAEModelParser::ParamTypeToNumComponents(c.type), c.n) << c.type;
}

TEST(DaeSources, IntegerListsSplitOnAnyWhiteSpace) {
  // The last row shows how odd tokens are read: "7.9" stops at the point and gives 7, "x" gives 0
  // but keeps its place in the list, and 99999999999 is held at the largest 32-bit value,
  // 2147483647.
  struct {
    const char* text;
    std::vector<int32_t> values;
  } const kCases[] = {
      {"1 2 3 ", {1, 2, 3}},
      {"\n  1 2 3", {1, 2, 3}},
      {"4\t5\r\n6\n", {4, 5, 6}},
      {"  ", {}},
      {"", {}},
      {"-3 +4 7.9 x 99999999999", {-3, 4, 7, 0, 2147483647}},
  };
  for (const auto& c : kCases) {
    // The list starts with a value in it to show that parsing replaces the content and does not
    // append, also when the text is empty.
    std::vector<int32_t> list = {42};
    TDAEModelParser::ParseIntArray(&list, c.text);
    EXPECT_EQ(list, c.values) << '"' << c.text << '"';
  }
  std::vector<int32_t> list = {42};
  // A null text is accepted and treated as an empty one: the old value is cleared.
  TDAEModelParser::ParseIntArray(&list, nullptr);
  EXPECT_TRUE(list.empty());
}

TEST(DaeSources, IntegerElementsCutOrPadToTheirCount) {
  // The function takes its limit and the name for its messages from the state passed in, so these
  // two fields are enough and no parser has to be built.
  TDAEModelParser::StateMaps limits;
  limits.mFileName = str("models/doc.dae");
  limits.mCountLimit = 1000;
  struct {
    const char* xml;
    // With 0 the length comes from the element's count attribute; otherwise this number is the
    // length. A longer text is cut, so 1 2 3 4 5 with 3 gives 1 2 3, and a shorter one is filled
    // with zeros. The type has 64 bits because the last row asks for more than 32 bits can hold.
    uint64_t expected;
    // False for a length above the limit of 1000, whether it comes from the attribute, as 1001
    // does, or from `expected`.
    bool ok;
    std::vector<int32_t> values;
  } const kCases[] = {
      {"<p count=\"3\">1 2 3 </p>", 0, true, {1, 2, 3}},
      {"<p>1 2 3 4 5</p>", 3, true, {1, 2, 3}},
      {"<p>1 2</p>", 4, true, {1, 2, 0, 0}},
      {"<p/>", 2, true, {0, 0}},
      {"<p count=\"1001\">1</p>", 0, false, {}},
      {"<p>1</p>", 5000000000ull, false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.xml);
    TParsedXml element(c.xml);
    std::vector<int32_t> list = {42};
    TDbgCapture log;
    EXPECT_EQ(TDAEModelParser::ParseIntArrayElement(&list, element.Root(), c.expected, limits), c.ok);
    // A refused element also loses the 42 put in beforehand, so the list is empty after a failure
    // and does not keep old values.
    EXPECT_EQ(list, c.values);
    // A refusal leaves exactly one message naming the file. Cutting or padding is silent.
    EXPECT_EQ(log.Count("models/doc.dae"), c.ok ? 0u : 1u);
  }
}

TEST(DaeSources, MatricesKeepTheDocumentsOrderAndScaleTheirTranslation) {
  TMat4 matrix;
  // The text mixes spaces, tabs and line ends on purpose. The scale applies to the translation
  // column only: 100, 200 and 300 become 1, 2 and 3, while the diagonal and the final 1 stay as
  // they are.
  TDAEModelParser::ScanMatrix(&matrix, "1 0 0 100\n0 1 0\t200\n  0 0 1 300\r\n0 0 0 1", 0.01f);
  const float expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  // k / 4 is the row and k % 4 the column, so k = 7 checks m[1][3], the y translation, against 2.
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(matrix.m[k / 4][k % 4], expected[k]) << k;
  // A short text leaves the rest 0; an empty one all 0.
  TDAEModelParser::ScanMatrix(&matrix, "5 6", 1.0f);
  EXPECT_EQ(matrix.m[0][0], 5.0f);
  EXPECT_EQ(matrix.m[0][1], 6.0f);
  // The matrix still held a 1 here from the text before, so this shows that values missing from a
  // short text are set to 0 and not left over.
  EXPECT_EQ(matrix.m[3][3], 0.0f);
  TDAEModelParser::ScanMatrix(&matrix, "", 1.0f);
  EXPECT_EQ(matrix.m[0][0], 0.0f);

  TParsedXml empty("<COLLADA/>");
  auto parser = DaeEmptyParser(empty);
  // Two matrices follow each other in one array. The stride of 16 separates them, and the second
  // has a scale of 2 on its diagonal to show that only translations are changed by the factor.
  TParsedXml source(R"(<source id="m"><float_array id="a" count="32">
      1 0 0 10 0 1 0 20 0 0 1 30 0 0 0 1
      2 0 0 -4 0 2 0 0 0 0 2 8 0 0 0 1</float_array>
      <technique_common><accessor source="#a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/>
      </accessor></technique_common></source>)");
  ASSERT_TRUE(parser->ParseSource(source.Root()));
  std::vector<TMat4> list;
  // The factor 0.5 turns the translation 10 20 30 into 5 10 15, and -4 and 8 of the second matrix
  // into -2 and 4. These values are exact in binary, so plain equality works here, unlike with
  // 0.01 above.
  ASSERT_TRUE(TDAEModelParser::ReadMat4s(&list, parser->mStateMaps.mFloatAccessors.at(str("m")), 0.5f));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m[0][3], 5.0f);
  EXPECT_EQ(list[0].m[1][3], 10.0f);
  EXPECT_EQ(list[0].m[2][3], 15.0f);
  EXPECT_EQ(list[1].m[0][0], 2.0f);
  EXPECT_EQ(list[1].m[0][3], -2.0f);
  EXPECT_EQ(list[1].m[2][3], 4.0f);
  EXPECT_EQ(list[1].m[3][3], 1.0f);

  // A stride-16 accessor that binds nothing leaves the list as it was.
  TParsedXml unbound(R"(<source id="u"><float_array id="b" count="16">0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0</float_array>
      <technique_common><accessor source="#b" count="1" stride="16"><param type="float4x4"/>
      </accessor></technique_common></source>)");
  // The only parameter has no name, so none of the 16 places is bound, although the source itself
  // parses without error.
  ASSERT_TRUE(parser->ParseSource(unbound.Root()));
  // Having nothing to read is not a failure: the call answers true and keeps the two earlier
  // matrices. A caller that reuses a list therefore cannot tell from the answer that it holds new
  // values.
  ASSERT_TRUE(TDAEModelParser::ReadMat4s(&list, parser->mStateMaps.mFloatAccessors.at(str("u")), 1.0f));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m[0][3], 5.0f);
}

TEST(DaeSources, NumberTokensReadTheirLeadingNumber) {
  // Reading stops at the first character that does not belong to a number, so "7abc" gives 7, and
  // "x", with no number at all, gives 0. "1e-400" is too small for a double and becomes 0.
  struct {
    const char* token;
    double value;
  } const kCases[] = {
      {"1.5", 1.5}, {"-2.25e1", -22.5}, {"+3", 3}, {".5", 0.5}, {"x", 0}, {"7abc", 7}, {"1e-400", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(jxDaeParseDouble(c.token), c.value) << c.token;
  // A value too large for a double becomes infinity and is not held at the largest finite number,
  // so later arithmetic has to expect it.
  EXPECT_TRUE(std::isinf(jxDaeParseDouble("1e400")));
  // A NaN is unequal to everything, itself included, so it cannot be a row of the table above and
  // needs its own check.
  EXPECT_TRUE(std::isnan(jxDaeParseDouble("nan")));
}

}  // namespace
