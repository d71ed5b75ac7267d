/*
 * Exercises two XML readers, the TXmlNode tree and the TinyXML-based TXmlDocument, and the
 * escaping done by jxAppendXmlEscaped. Both readers get the same plain texts, ZXML containers and
 * damaged inputs, which the helpers at the top build in memory. TXmlNode trees are compared
 * through the one-line form from jxTestXmlDump, documents through AsString, attribute values and
 * error ids. The file tests write their inputs, call TFile::ScanForResources, and only then load
 * them by name. Where log lines are counted, the TDbgCapture is created before the call that
 * should write them.
 */
#include "core/xml.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/xml_dump.h"
#include "support/fs_fixture.h"

using namespace CV52;

namespace {

// A packed container of `text`; the lengths in its header can be made to lie.
std::string Zxml(const std::string& text, int64_t packedDelta = 0, int64_t unpackedDelta = 0) {
  // compress2 reads this variable as the room available and overwrites it with the bytes used. So
  // it starts at the worst-case bound, and the buffer is cut to the real length afterwards.
  uLongf packedSize = compressBound(text.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 9);
  packed.resize(packedSize);
  // Writes the lowest byte first, independent of the host's byte order: 0x01000000 becomes 00 00
  // 00 01.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out = "ZXML";
  // The sum is made in 64 bits so that a negative delta works, then narrowed to the 32-bit field.
  // The deltas change only what the header claims; the stream that follows stays whole.
  u32(out, static_cast<uint32_t>(static_cast<int64_t>(packed.size()) + packedDelta));
  u32(out, static_cast<uint32_t>(static_cast<int64_t>(text.size()) + unpackedDelta));
  return out + packed;
}

// The 12 header bytes alone: the magic, the packed length, then the unpacked length, in the order
// Zxml writes them. The caller appends whatever body should follow.
std::string Header(uint32_t packed, uint32_t unpacked) {
  std::string out = "ZXML";
  for (uint32_t v : {packed, unpacked})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// Returns the dump of a text that is expected to parse. It uses EXPECT because the ASSERT macros
// return without a value and so cannot stand in a function that returns a string. The explicit
// length lets the text hold NUL bytes.
std::string Parsed(const std::string& text) {
  TXmlNode root;
  EXPECT_TRUE(root.ParseString(str(text.data(), static_cast<unsigned long>(text.size()))));
  return jxTestXmlDump(&root);
}

// Gives `depth` elements inside one another with "x" in the innermost: Nested(2) is
// "<a><a>x</a></a>".
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  s += "x";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

// Holds a declaration, a doctype, a comment, an unquoted attribute, an empty element and uneven
// blanks, so one text takes both readers through many kinds of node.
const char* const kDocument =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE prefs>\n"
    "<prefs version=\"2\">\n"
    "  <!-- saved by the game -->\n"
    "  <user name=\"Anna Lee\" level=7>likes   the\tgarden</user>\n"
    "  <flag/>\n"
    "</prefs>\n";

// Each of these containers lies about its lengths or is damaged.
struct TBadContainer {
  // Shown with a failed check, to tell which container caused it.
  const char* what;
  std::string bytes;
};

// Each entry is aimed at a different check. The text is 18 bytes, so the deltas of -3 and +3 claim
// 15 and 21. The 4 GiB case subtracts the true packed size (all but the 12 header bytes), which
// makes the field exactly 0xFFFFFFFF. Eight packed bytes claiming 1 << 24 exceed what deflate can
// reach, about 1032 to 1.
std::vector<TBadContainer> BadContainers() {
  const std::string text = "<a>packed text</a>";
  const std::string good = Zxml(text);
  // The two cut streams differ in their headers. "stream cut short" also lowers the packed length
  // by 6, so length and data agree and only unpacking can show the damage. The last entry keeps
  // the full length, which then points 6 bytes past the end.
  return {
      {"header cut off", "ZXML\x05"},
      {"packed length past the end", Zxml(text, +1000)},
      {"packed length of 4 GiB", Zxml(text, 0xFFFFFFFFll - static_cast<int64_t>(good.size() - 12))},
      {"unpacked length too small", Zxml(text, 0, -3)},
      {"unpacked length too large", Zxml(text, 0, +3)},
      {"unpacked length over the cap", Header(4, kZxmlMaxUnpacked + 1) + "abcd"},
      {"unpacked length no stream could make", Header(8, 1u << 24) + std::string(8, 'x')},
      {"not a zlib stream", Header(8, 8) + "notzlib!"},
      {"stream cut short", Zxml(text, -6).substr(0, good.size() - 6)},
      {"packed length past the end, stream cut", good.substr(0, good.size() - 6)},
  };
}

}  // namespace

// ---------------------------------------------------------------------------
// TXmlNode

TEST(XmlNode, ElementWithQuotedAndUnquotedAttributesAndWords) {
  TXmlNode root;
  ASSERT_TRUE(root.ParseString("<item name=\"first one\" kind=plain>one   two \t\n three</item>"));
  TXmlNode* item = root.GetChild("item");
  ASSERT_NE(item, nullptr);
  // GetAttribute reports through this flag whether the value stood in quotes. It starts out
  // opposite to the first expected result, so a call that left it alone would be noticed.
  bool quoted = false;
  EXPECT_EQ(item->GetAttribute("name", &quoted), str("first one"));
  EXPECT_TRUE(quoted);
  EXPECT_EQ(item->GetAttribute("kind", &quoted), str("plain"));
  EXPECT_FALSE(quoted);
  // Runs of blanks, tabs and newlines between words shrink to one space.
  EXPECT_EQ(item->GetContent(), str("one two three"));
  // A missing attribute reads empty and leaves the flag alone.
  quoted = true;
  EXPECT_TRUE(item->GetAttribute("none", &quoted).empty());
  EXPECT_TRUE(quoted);
}

TEST(XmlNode, TreeShapes) {
  struct {
    // In "<a><b>x</a>y</b>z" the "</a>" closes b, so y goes to a; "</b>" then closes a, and z is
    // left to the root.
    const char* input;
    // In the dump the nameless root is "<>" and "</>" closes an element. An element's words come
    // first and its children after them, so the dump does not show where between the words a child
    // stood: "after<br />tail" gives "after tail" followed by the child.
    const char* tree;
  } const kCases[] = {
      // "/>" right after the name or after a blank: no content; the text
      // after it belongs to the parent.
      {"<r><br/>after<br />tail</r>", "<><r>after tail<br></><br></></></>"},
      {"<r><e x=1/><f y=\"2\"/></r>", "<><r><e x=1></><f y=\"2\"></></></>"},
      // References around a word are text, not a tag.
      {"<p>&lt;b&gt; and &amp;</p>", "<><p><b> and &</></>"},
      // A comment is a child; "=" inside it makes an attribute.
      {"<r><!-- just words --></r>", "<><r><!--></></></>"},
      {"<r><!-- a=b --></r>", "<><r><!-- a=b></></></>"},
      // Declaration and doctype are top-level children.
      {kDocument,
       "<><?xml version=\"1.0\"></><!DOCTYPE></><prefs version=\"2\"><!--></>"
       "<user name=\"Anna Lee\" level=7>likes the garden</><flag></></></>"},
      // An end tag closes the element being filled, whatever its name.
      {"<a><b>x</a>y</b>z", "<>z<a>y<b>x</></></>"},
      // A quoted value may hold markup characters.
      {"<a t=\">\" u=\"=\">v</a>", "<><a t=\">\" u=\"=\">v</></>"},
      // Text outside elements belongs to the root.
      {"loose words <a/> more", "<>loose words more<a></></>"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Parsed(c.input), c.tree) << c.input;
}

TEST(XmlNode, CharacterReferences) {
  // The refused numbers sit on the edges of Unicode: 1114112 is 0x110000, one past the last code
  // point, and 55296 is 0xD800, the first surrogate. Accepted ones come out as UTF-8: 8364 is
  // 0x20AC, the bytes E2 82 AC. This reader leaves hexadecimal references as written.
  struct {
    const char* text;
    const char* content;
  } const kCases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#233;&#8364;", "A\xC3\xA9\xE2\x82\xAC"},
      {"a&amp;lt;b", "a&lt;b"},  // one pass only
      // Not well formed: kept as written, and the reader moves on.
      {"&#;", "&#;"},
      {"&#0;", "&#0;"},
      {"&#99999999999999999999999999;", "&#99999999999999999999999999;"},
      {"&#1114112;", "&#1114112;"},
      {"&#55296;", "&#55296;"},
      {"&#12", "&#12"},
      {"&#12a;", "&#12a;"},
      {"&#x41;", "&#x41;"},
      {"&bogus; &", "&bogus; &"},
  };
  for (const auto& c : kCases) {
    TXmlNode root;
    ASSERT_TRUE(root.ParseString(str("<t>") + c.text + "</t>"));
    ASSERT_NE(root.GetChild("t"), nullptr) << c.text;
    EXPECT_EQ(root.GetChild("t")->GetContent(), str(c.content)) << c.text;
  }
}

TEST(XmlNode, FourByteUtf8SequenceDecodes) {
  TXmlNode root;
  ASSERT_TRUE(root.ParseString("<t>\xF0\x9F\x98\x80 \xC3\xA9</t>"));
  const str content = root.GetChild("t")->GetContent();
  // Length and index count code points, not bytes: the seven bytes between the tags are one
  // four-byte character, a space and one two-byte character.
  ASSERT_EQ(content.length_u(), 3);
  EXPECT_EQ(content[0], 0x1F600u);
  EXPECT_EQ(content[2], 0xE9u);
}

TEST(XmlNode, ChildAndAttributeIteration) {
  TXmlNode root;
  ASSERT_TRUE(root.ParseString("<r a=1 b=\"2\"><x/><y/><x/></r>"));
  TXmlNode* r = root.GetChild("r");
  std::string names;
  str name, value;
  TXmlNode* child = nullptr;
  // The node itself holds the position of the iteration, so a walk has to start with a reset.
  // Children come in document order, and a repeated name is given again.
  r->ResetChildren();
  while (r->GetNextChild(&name, &child)) names += name.get_utf8();
  EXPECT_EQ(names, "xyx");
  // Once at its end the iteration stays there until the next reset.
  EXPECT_FALSE(r->GetNextChild(&name, &child));
  r->ResetChildren();
  ASSERT_TRUE(r->GetNextChild(&name, &child));
  EXPECT_EQ(name, str("x"));
  std::string attributes;
  r->ResetAttributes();
  while (r->GetNextAttribute(&name, &value)) attributes += std::string(name.get_utf8()) + value.get_utf8();
  EXPECT_EQ(attributes, "a1b2");
  TXmlNode* z = r->CreateChild("z");
  EXPECT_EQ(r->GetChild("z"), z);
  EXPECT_TRUE(z->GetContent().empty());
}

TEST(XmlNode, EndOfInputInsideATagIsNoted) {
  // The input stops after a value, within the name and before a value. The flag is on the source,
  // not the node, and the element begun so far is still added to the tree.
  for (const char* text : {"<a x=\"1\"", "<a", "<a x=\"1\" y="}) {
    TGetCharString source(text, std::strlen(text));
    TXmlNode root;
    root.Parse(&source);
    EXPECT_TRUE(source.mEndInTag) << text;
    EXPECT_NE(root.GetChild("a"), nullptr) << text;
  }
  // Here the tag is complete and only the end tag is absent, which does not count as ending inside
  // a tag.
  const char* text = "<a x=\"\">";
  TGetCharString source(text, std::strlen(text));
  TXmlNode root;
  root.Parse(&source);
  EXPECT_FALSE(source.mEndInTag);
}

TEST(XmlNode, NestingPastTheLimitIsRefused) {
  TDbgCapture log;
  TXmlNode deep;
  // A refused text leaves an empty root, not the levels read up to the limit.
  EXPECT_FALSE(deep.ParseString(str(Nested(100000).c_str())));
  EXPECT_EQ(jxTestXmlDump(&deep), "<></>");
  EXPECT_EQ(log.Count("nests deeper than 256 elements"), 1u);

  TXmlNode justOver;
  EXPECT_FALSE(justOver.ParseString(str(Nested(kXmlMaxDepth + 1).c_str())));
  TXmlNode atLimit;
  ASSERT_TRUE(atLimit.ParseString(str(Nested(kXmlMaxDepth).c_str())));
  TXmlNode* n = &atLimit;
  // Goes down one level per step, so after kXmlMaxDepth steps n is the innermost element, the one
  // holding "x".
  for (int i = 0; i < kXmlMaxDepth; ++i) n = n->GetChild("a");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetContent(), str("x"));
}

TEST(XmlNode, PackedTextGivesTheSameTree) {
  // The container has to be passed with its length, because its header holds zero bytes at which a
  // C string would end. ParseString recognises the magic itself; DecompressAndParse takes the same
  // bytes directly.
  const std::string packed = Zxml(kDocument);
  TXmlNode fromString;
  ASSERT_TRUE(fromString.ParseString(str(packed.data(), static_cast<unsigned long>(packed.size()))));
  TXmlNode fromMemory;
  ASSERT_TRUE(fromMemory.DecompressAndParse(packed.data(), packed.size()));
  const std::string plain = Parsed(kDocument);
  EXPECT_EQ(jxTestXmlDump(&fromString), plain);
  EXPECT_EQ(jxTestXmlDump(&fromMemory), plain);
}

TEST(XmlNode, DamagedContainersFailCleanly) {
  for (const TBadContainer& bad : BadContainers()) {
    TDbgCapture log;
    TXmlNode root;
    // A child from before the call shows that a failed parse also empties the node of its earlier
    // content.
    root.CreateChild("old");
    EXPECT_FALSE(root.DecompressAndParse(bad.bytes.data(), bad.bytes.size())) << bad.what;
    EXPECT_EQ(jxTestXmlDump(&root), "<></>") << bad.what;
    // Counted before the second reader runs, so the one line belongs to DecompressAndParse alone.
    EXPECT_EQ(log.Count("ZXML"), 1u) << bad.what;
    TXmlNode viaString;
    EXPECT_FALSE(viaString.ParseString(str(bad.bytes.data(), static_cast<unsigned long>(bad.bytes.size()))))
        << bad.what;
  }
}

using XmlFiles = TFsFixture;

TEST_F(XmlFiles, NodeParsesPlainAndPackedFilesAlike) {
  Put("assets/plain.xml", kDocument);
  Put("assets/packed.xml", Zxml(kDocument));
  TFile::ScanForResources();
  TXmlNode plain, packed;
  // Files are opened without the "assets/" they were written under.
  ASSERT_TRUE(plain.ParseFile("plain.xml"));
  ASSERT_TRUE(packed.ParseFile("packed.xml"));
  EXPECT_EQ(jxTestXmlDump(&plain), Parsed(kDocument));
  EXPECT_EQ(jxTestXmlDump(&packed), jxTestXmlDump(&plain));

  TXmlNode missing;
  missing.CreateChild("old");
  EXPECT_FALSE(missing.ParseFile("missing.xml"));
  EXPECT_EQ(jxTestXmlDump(&missing), "<></>");
}

TEST_F(XmlFiles, DamagedPackedFilesFailCleanly) {
  const auto bad = BadContainers();
  // The index goes into the file name, so each container has its own file and the loop below can
  // find its description again.
  for (size_t i = 0; i < bad.size(); ++i) Put("assets/bad" + std::to_string(i) + ".xml", bad[i].bytes);
  TFile::ScanForResources();
  for (size_t i = 0; i < bad.size(); ++i) {
    const str name(("bad" + std::to_string(i) + ".xml").c_str());
    TDbgCapture log;
    TXmlNode node;
    EXPECT_FALSE(node.ParseFile(name)) << bad[i].what;
    EXPECT_EQ(jxTestXmlDump(&node), "<></>") << bad[i].what;
    TXmlDocument doc;
    EXPECT_FALSE(doc.LoadFile(name)) << bad[i].what;
    EXPECT_EQ(doc.RootElement(), nullptr) << bad[i].what;
    // One line from each reader, each naming the file.
    EXPECT_EQ(log.Lines().size(), 2u) << bad[i].what;
    EXPECT_EQ(log.Count(std::string("'") + name.get_utf8() + "'"), 2u) << bad[i].what;
  }
}

// ---------------------------------------------------------------------------
// TinyXML over the file system

TEST_F(XmlFiles, DocumentLoadsPlainAndPackedFilesAlike) {
  Put("assets/plain.xml", kDocument);
  Put("assets/packed.xml", Zxml(kDocument));
  TFile::ScanForResources();
  // The constructor only stores the name, and LoadFile without an argument uses it. The other
  // document gets its name from LoadFile, which keeps it as the document's value.
  TXmlDocument plain("plain.xml");
  ASSERT_TRUE(plain.LoadFile());
  TXmlDocument packed;
  ASSERT_TRUE(packed.LoadFile("packed.xml"));
  EXPECT_STREQ(packed.Value(), "packed.xml");
  const TiXmlElement* user = plain.RootElement()->FirstChildElement("user");
  ASSERT_NE(user, nullptr);
  EXPECT_STREQ(user->Attribute("name"), "Anna Lee");
  EXPECT_STREQ(user->Attribute("level"), "7");
  EXPECT_FALSE(plain.AsString().empty());
  EXPECT_EQ(packed.AsString(), plain.AsString());
}

TEST_F(XmlFiles, DocumentErrorsOfTheGlue) {
  Put("assets/empty.xml", "");
  Put("assets/blank.xml", "  \n ");
  TFile::ScanForResources();
  // One document serves all the loads on purpose, so an error id left over from an earlier load
  // would show up in the next check.
  TXmlDocument doc;
  EXPECT_FALSE(doc.LoadFile("missing.xml"));
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
  EXPECT_STREQ(doc.ErrorDesc(), "Failed to open file");
  EXPECT_FALSE(doc.LoadFile("empty.xml"));
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  EXPECT_STREQ(doc.ErrorDesc(), "Error document empty.");
  // The error of an earlier load does not hide the next one's.
  EXPECT_FALSE(doc.LoadFile("blank.xml"));
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  // The cast selects the overload that takes an open file; a null one is reported like a file that
  // could not be opened.
  EXPECT_FALSE(doc.LoadFile(static_cast<TFile*>(nullptr)));
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
}

TEST_F(XmlFiles, LineEndsAreNormalised) {
  // Holds all three line ends inside one value: "\r\n" counts as one, while a lone "\r" and a lone
  // "\n" count as one each.
  Put("assets/ends.xml", "<a v=\"1\r\n2\r3\n4\">\r\n</a>\r");
  TFile::ScanForResources();
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile("ends.xml"));
  EXPECT_STREQ(doc.RootElement()->Attribute("v"), "1\n2\n3\n4");
}

// Carriage returns anywhere in the text, in runs and pairs, become single
// newlines; the text ends at its first NUL, whatever follows it.
TEST(XmlLineEnds, EveryCarriageReturnBecomesOneNewline) {
  // The last case needs its explicit length of 20, as a string built from the literal alone would
  // stop at the NUL. The NUL is byte 14, and six more bytes follow it, up to "<jun"; reading on
  // would meet that unfinished tag.
  const struct {
    std::string text;
    const char* value;
  } cases[] = {
      {"<a v=\"x\ny\"/>", "x\ny"},
      {"<a v=\"x\r\r\ny\"/>", "x\n\ny"},
      {"<a v=\"\r\n\r\n\"/>", "\n\n"},
      {"\r\n<a v=\"\r\r\"/>\r", "\n\n"},
      {std::string("<a v=\"a\rb\"/>\r\0\r\n<junk", 20), "a\nb"},
  };
  for (const auto& c : cases) {
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadBytes(c.text.data(), c.text.size(), "ends")) << c.value;
    EXPECT_STREQ(doc.RootElement()->Attribute("v"), c.value);
  }
}

TEST_F(XmlFiles, SaveKeepsTheByteOrderMarkAndReloads) {
  Put("assets/bom.xml", "\xEF\xBB\xBF<a x=\"1\"><b>text</b></a>");
  Put("assets/nobom.xml", "<a x=\"1\"><b>text</b></a>");
  TFile::ScanForResources();
  for (const char* name : {"bom.xml", "nobom.xml"}) {
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(name));
    TFile out;
    ASSERT_TRUE(out.Open("user:saved.xml", kFileWrite));
    ASSERT_TRUE(doc.SaveFile(&out));
    // The file is closed before it is read back by name.
    out.Close();
    const std::string saved = Slurp("user:saved.xml");
    const bool bom = std::string(name) == "bom.xml";
    // rfind with position 0 looks only at the start, so this asks whether the file begins with the
    // mark. AsString leaves the mark out, hence the three bytes skipped below.
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0) == 0, bom) << name;
    EXPECT_EQ(saved.substr(bom ? 3 : 0), std::string(doc.AsString().get_utf8())) << name;
    TXmlDocument again;
    ASSERT_TRUE(again.LoadFile("user:saved.xml"));
    EXPECT_EQ(again.AsString(), doc.AsString());
    EXPECT_STREQ(again.RootElement()->FirstChildElement("b")->GetText(), "text");
  }
}

TEST_F(XmlFiles, SaveReportsFailedWrites) {
  Put("assets/doc.xml", "<a>text</a>");
  TFile::ScanForResources();
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile("doc.xml"));
  TDbgCapture log;
  // A file open only for reading has a back end but takes no bytes.
  TFile readOnly;
  ASSERT_TRUE(readOnly.Open("doc.xml", kFileRead));
  EXPECT_FALSE(doc.SaveFile(&readOnly));
  TFile closed;
  EXPECT_FALSE(doc.SaveFile(&closed));
  EXPECT_FALSE(doc.SaveFile(nullptr));
  // One line for each refused save: the read-only file, the one never opened and the null pointer.
  EXPECT_EQ(log.Count("XML: could not write"), 3u);
  EXPECT_EQ(Slurp("doc.xml"), "<a>text</a>");
}

TEST(XmlDocument, NestingPastTheLimitIsRefusedBeforeParsing) {
  struct {
    const char* what;
    std::string text;
  } const kDeep[] = {
      {"nested", Nested(100000)},
      {"never closed", [] {
         std::string s;
         // Each round opens one element that stays open; the comment and the empty element add no
         // depth. A check that relied on end tags would not see this nesting.
         for (int i = 0; i < 100000; ++i) s += "<a x='1'><!-- c --><b/>";
         return s;
       }()},
      {"behind a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Nested(100000)},
  };
  for (const auto& c : kDeep) {
    TDbgCapture log;
    TXmlDocument doc;
    EXPECT_FALSE(doc.LoadBytes(c.text.data(), c.text.size(), "deep.xml")) << c.what;
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR) << c.what;
    // No nodes exist after the refusal, so the depth was judged on the text before a tree was
    // built.
    EXPECT_EQ(doc.FirstChild(), nullptr) << c.what;
    EXPECT_EQ(log.Count("'deep.xml': nests deeper than 256 elements"), 1u) << c.what;
  }
  TXmlDocument atLimit;
  const std::string limit = Nested(kXmlMaxDepth);
  EXPECT_TRUE(atLimit.LoadBytes(limit.data(), limit.size(), "limit.xml"));
  TXmlDocument over;
  const std::string past = Nested(kXmlMaxDepth + 1);
  EXPECT_FALSE(over.LoadBytes(past.data(), past.size(), "over.xml"));
  // Wide is not deep: many siblings, comments and tags in quoted values.
  std::string wide = "<r>";
  // The real depth here never passes 2. Each round holds seven "<a>" that are not tags: three in
  // the value, two in the comment, two in the CDATA section. Counting them as open elements would
  // pass the limit of 256 within 37 rounds.
  for (int i = 0; i < 5000; ++i) wide += "<e v=\"<a><a><a>\"/><!-- <a><a> --><![CDATA[<a><a>]]>";
  wide += "</r>";
  TXmlDocument flat;
  EXPECT_TRUE(flat.LoadBytes(wide.data(), wide.size(), "wide.xml"));
}

TEST(XmlDocument, PackedBytesAndAReadPastTheEnd) {
  const std::string packed = Zxml(kDocument);
  TXmlDocument doc, plain;
  // The last argument is the name used in log lines. It does not enter the text, so documents
  // loaded under different names can still compare equal.
  ASSERT_TRUE(doc.LoadBytes(packed.data(), packed.size(), "packed"));
  ASSERT_TRUE(plain.LoadBytes(kDocument, std::strlen(kDocument), "plain"));
  EXPECT_EQ(doc.AsString(), plain.AsString());
  for (const TBadContainer& bad : BadContainers()) {
    TDbgCapture log;
    TXmlDocument damaged;
    EXPECT_FALSE(damaged.LoadBytes(bad.bytes.data(), bad.bytes.size(), "damaged")) << bad.what;
    EXPECT_EQ(damaged.ErrorId(), TiXmlBase::TIXML_ERROR) << bad.what;
    EXPECT_EQ(log.Lines().size(), 1u) << bad.what;
    EXPECT_EQ(log.Count("ZXML: 'damaged'"), 1u) << bad.what;
  }
  // In UTF-8 a lead byte at the very end makes the parser step past the
  // terminator; the padding keeps that inside the buffer and stops it.
  for (const char* text : {"\xEF\xBB\xBF<a>x\xF0", "\xEF\xBB\xBF<a b='\xF0", "<?xml encoding=\"UTF-8\"?><a>\xE2"}) {
    // F0 announces four bytes and E2 three, so a step over the last byte lands up to three bytes
    // past the text. The byte order mark or the declared encoding is what makes TinyXML step by
    // these lengths.
    TXmlDocument tail;
    EXPECT_FALSE(tail.LoadBytes(text, std::strlen(text), "tail")) << text;
  }
}

// Escaped text reads back as it was written, whatever characters it holds,
// and can neither end its quotes nor open markup.
TEST(XmlEscape, EveryCharacterReadsBackAsWritten) {
  std::string all;
  // Starts at 1 because the value is read back as a C string, which a NUL would end.
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  // Text that already looks like a reference has to come back as those characters, not as "A" or
  // "&", so its ampersands must be escaped too.
  all += "caf\xC3\xA9 \xE6\x97\xA5 &#x41; &amp;";
  std::string doc = "<a v=\"";
  jxAppendXmlEscaped(&doc, all.data(), all.size());
  doc += "\"/>";
  // The search starts at 1 to pass over the "<" that opens the element itself.
  EXPECT_EQ(doc.find('<', 1), std::string::npos);
  EXPECT_EQ(doc.find('\'', 0), std::string::npos);
  TXmlDocument parsed;
  ASSERT_TRUE(parsed.LoadBytes(doc.data(), doc.size(), str("escaped")));
  ASSERT_NE(parsed.RootElement(), nullptr);
  // The carriage return survives only because it is written as a reference; a raw one would be
  // turned into a newline when the document is loaded.
  EXPECT_EQ(std::string(parsed.RootElement()->Attribute("v")), all);

  // In "a\xE5\"b\xC3" the E5 announces three bytes and would take the quote and the b with it, so
  // it is written as a reference and the quote is escaped on its own. C0 80 is an overlong form,
  // and F5 and FF never occur in UTF-8.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\"b'c<d>e&f", "a&quot;b&apos;c&lt;d&gt;e&amp;f"},
      {"tab\tcr\rlf\n\x7F", "tab&#x09;cr&#x0D;lf&#x0A;&#x7F;"},
      // Bytes that are no whole UTF-8 sequence cannot take the quote after
      // them along.
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xE5\"b\xC3", "a&#xE5;&quot;b&#xC3;"},
      {"\x80\xC0\x80\xF5\xFF", "&#x80;&#xC0;&#x80;&#xF5;&#xFF;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Starts non-empty to show that the function appends to the string and does not replace it.
    std::string out = "x";
    jxAppendXmlEscaped(&out, c.in, std::strlen(c.in));
    EXPECT_EQ(out, std::string("x") + c.out);
  }
}
