// The older interface's XML reader: its stated cases, packed files read as
// their plain text, damaged packed files and deep nesting refused.
#include "compat/cv34/xml_node.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "core/file/file.h"
#include "support/fs_fixture.h"

namespace {

using CV52::str;

// Names, contents and children of a legacy tree in one line.
std::string Dump(CV34::TXmlNode* node) {
  std::string out = std::string("<") + node->GetName().get_utf8() + ">" + node->GetContent().get_utf8();
  // GetNextChild takes no position from the caller, so the node itself keeps it. Without the
  // rewind, a second Dump of the same tree, as the packed file test makes, would start where the
  // first one ended.
  node->ResetChildren();
  str name;
  CV34::TXmlNode* child = nullptr;
  while (node->GetNextChild(&name, &child)) {
    EXPECT_EQ(name, child->GetName());
    out += Dump(child);
  }
  // The closing mark carries no name, and the unnamed root opens as "<>", so an empty tree gives
  // "<></>". Attributes are left out, and a node's text comes before its children wherever it
  // stood in the source.
  return out + "</>";
}

// Builds the container: the four-byte tag, the packed size, the unpacked size, then the zlib
// stream. The deltas falsify only the two size fields; the stream itself stays intact.
std::string Zxml(const std::string& text, int64_t packedDelta = 0, int64_t unpackedDelta = 0) {
  uLongf packedSize = compressBound(text.size());
  std::string packed(packedSize, '\0');
  // packedSize goes in as the buffer's capacity and comes back as the length written, hence the
  // resize that follows.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 9);
  packed.resize(packedSize);
  // Lowest byte first: 300, which is 0x12C, becomes 2C 01 00 00.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out = "ZXML";
  u32(out, static_cast<uint32_t>(static_cast<int64_t>(packed.size()) + packedDelta));
  u32(out, static_cast<uint32_t>(static_cast<int64_t>(text.size()) + unpackedDelta));
  return out + packed;
}

class LegacyXml : public TFsFixture {
 protected:
  // Writes the bytes as a bundle file and parses it into `root`.
  bool ParseBytes(const std::string& name, const std::string& bytes, CV34::TXmlNode* root) {
    Put("assets/" + name, bytes);
    // The scan follows the write so that the new file can be found by its name without "assets/".
    CV52::TFile::ScanForResources();
    return root->ParseFile(str(name.c_str()));
  }
};

TEST_F(LegacyXml, TheStatedCases) {
  struct Case {
    const char* what;
    std::string xml;
    std::string tree;
  };
  const Case cases[] = {
      {"words joined by one blank", "<n>a  b</n>", "<><n>a b</></>"},
      {"decimal reference", "<n>&#65;</n>", "<><n>A</></>"},
      {"unknown reference kept", "<n>&foo;</n>", "<><n>&foo;</></>"},
      {"escaped markup is text", "<n>&lt;b&gt;</n>", "<><n><b></></>"},
      {"four-byte code point", "<n>\xF0\x9F\x98\x80</n>", "<><n>\xF0\x9F\x98\x80</></>"},
      {"empty element has no children", "<a x=\"1\"/><b>t</b>", "<><a></><b>t</></>"},
      {"declaration and comment are childless", "<?xml version=\"1.0\"?><!-- c --><r>t</r>",
       "<><?xml></><!--></><r>t</></>"},
  };
  for (const Case& c : cases) {
    // A new root for each case, since a tree left from the last one would show up in the dump.
    CV34::TXmlNode root;
    ASSERT_TRUE(ParseBytes("case.xml", c.xml, &root)) << c.what;
    EXPECT_EQ(Dump(&root), c.tree) << c.what;
  }

  CV34::TXmlNode root;
  ASSERT_TRUE(ParseBytes("attr.xml", "<n a='x' b=\"y\" c=z/>", &root));
  CV34::TXmlNode* n = root.GetChild("n");
  ASSERT_NE(n, nullptr);
  // Starts as true so that the false expected for the first attribute has to come from the call.
  bool quoted = true;
  EXPECT_EQ(n->GetAttribute("a", &quoted), "'x'");  // apostrophes stay, unquoted
  EXPECT_FALSE(quoted);
  EXPECT_EQ(n->GetAttribute("b", &quoted), "y");
  EXPECT_TRUE(quoted);
  EXPECT_EQ(n->GetAttribute("c"), "z");
  EXPECT_EQ(n->GetAttribute("missing"), "");
  EXPECT_EQ(root.GetChild("other"), nullptr);
}

TEST_F(LegacyXml, APackedFileGivesTheTreeOfItsText) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<sequence name=\"walk\"><img name=\"w.png\"/>"
      "<framelist><frame x=\"1\"/><frame x=\"2\">&#65; b</frame></framelist></sequence>";
  CV34::TXmlNode plain, packed;
  ASSERT_TRUE(ParseBytes("plain.xml", text, &plain));
  ASSERT_TRUE(ParseBytes("packed.xml", Zxml(text), &packed));
  EXPECT_EQ(Dump(&packed), Dump(&plain));
  // Dump shows no attributes, so one is compared separately.
  EXPECT_EQ(packed.GetChild("sequence")->GetAttribute("name"), "walk");

  // The same container handed over as bytes.
  const std::string bytes = Zxml(text);
  CV34::TXmlNode fromBuffer;
  // The length is passed explicitly because the size fields contain zero bytes.
  ASSERT_TRUE(fromBuffer.DecompressAndParse(bytes.data(), bytes.size()));
  EXPECT_EQ(Dump(&fromBuffer), Dump(&plain));
}

TEST_F(LegacyXml, DamagedPackedFilesAndDeepNestingFail) {
  const std::string text = "<a><b>text</b></a>";
  const std::string good = Zxml(text);
  // The text has 18 bytes, so the wrong unpacked sizes read 16, 20 and 0xFFFFFFFF, the largest the
  // field can hold. The truncated file still states its full packed size, and 12 bytes are just
  // the tag and the two sizes.
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"truncated", good.substr(0, good.size() - 5)},
      {"header only", good.substr(0, 12)},
      {"packed size past the end", Zxml(text, +100)},
      {"unpacked size too small", Zxml(text, 0, -2)},
      {"unpacked size too large", Zxml(text, 0, +2)},
      {"unpacked size of 4 GiB", Zxml(text, 0, 0xFFFFFFFFll - static_cast<int64_t>(text.size()))},
  };
  for (const auto& b : bad) {
    CV34::TXmlNode root;
    EXPECT_FALSE(ParseBytes("bad.xml", b.bytes, &root)) << b.what;
    // A refused file must leave nothing half built in the root, which the buffer form below then
    // uses again.
    EXPECT_EQ(Dump(&root), "<></>") << b.what;
    EXPECT_FALSE(root.DecompressAndParse(b.bytes.data(), b.bytes.size())) << b.what;
  }

  std::string deep;
  // Ten levels past the limit. The levels within the limit must not remain in the root either.
  for (int i = 0; i < CV52::kXmlMaxDepth + 10; ++i) deep += "<a>";
  CV34::TXmlNode root;
  EXPECT_FALSE(ParseBytes("deep.xml", deep, &root));
  EXPECT_EQ(Dump(&root), "<></>");

  CV34::TXmlNode missing;
  EXPECT_FALSE(missing.ParseFile("nothere.xml"));
  EXPECT_EQ(Dump(&missing), "<></>");
}

}  // namespace
