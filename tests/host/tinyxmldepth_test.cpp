// The nesting-depth walk run before TinyXML parses: it must never answer
// less than the depth the library's own parse reaches, whatever hides tags
// (comments, CDATA, attribute values, entities, multi-byte characters).
#include "host/tinyxmldepth.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace CV52;

namespace {

std::string DepthWalkPadded(std::string text) {
  text.append(kXmlPadding, '\0');
  return text;
}

int DepthWalkTreeDepth(const TiXmlNode* root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->ToElement() && depth > deepest) deepest = depth;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) stack.push_back({c, depth + 1});
  }
  return deepest;
}

}  // namespace

// Well-formed documents whose '<' outnumber their depth, so the walk runs in
// full: it answers exactly the depth of the tree the library builds.
TEST(TinyXmlDepthTest, AnswersTheParsedDepthWhateverHidesTags) {
  const std::string utf8Bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    int depth;
  } cases[] = {
      {"siblings", "<a><b/><b/><b><c/></b></a>", 3},
      {"tags in a comment", "<a><!-- <b><b><b> --><b/></a>", 2},
      {"a comment with dashes", "<a><!-- - -- <b><b> ---><b/></a>", 2},
      {"tags in CDATA", "<a><![CDATA[<b><b><b>]]><b/></a>", 2},
      {"tags in attribute values", "<a x=\"<b><b>\" y='</a><c>'><b z=\"'\"/></a>", 2},
      {"an unquoted attribute", "<a x=1 y=two><b/></a>", 2},
      {"entities", "<a>&lt;b&gt;&#60;&#x3C;&amp;<b>&quot;</b></a>", 2},
      {"text around children", "<a> one <b> two <c>three</c> four </b> five </a>", 3},
      {"a declaration and a doctype", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE a><a><b/></a>", 2},
      {"a legacy declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9<b>\xE9</b></a>", 2},
      {"UTF-8 text and names", utf8Bom + "<a>\xE2\x82\xAC<b\xC3\xA9 x='\xC3\xA9'>\xC3\xA9</b\xC3\xA9></a>", 2},
      {"white space in tags", "<a ><b x = 'y' /><c\n></c\n></a >", 2},
      {"names with punctuation", "<x:a-b.c_d><_e/></x:a-b.c_d>", 2},
      {"two top-level elements", "<a/><b><c><d/></c></b>", 3},
  };
  for (const auto& c : cases) {
    const std::string text = DepthWalkPadded(c.text);
    TiXmlDocument doc;
    doc.Parse(text.data());
    ASSERT_FALSE(doc.Error()) << c.what << ": " << doc.ErrorDesc();
    ASSERT_EQ(DepthWalkTreeDepth(&doc), c.depth) << c.what;
    EXPECT_EQ(jxTinyXmlDepth(text.data(), TIXML_DEFAULT_ENCODING, c.depth), c.depth) << c.what;
    // One level short, the walk answers past the limit.
    if (c.depth > 1) {
      EXPECT_GT(jxTinyXmlDepth(text.data(), TIXML_DEFAULT_ENCODING, c.depth - 1), c.depth - 1) << c.what;
    }
  }
}

// Where the text ends inside a comment, CDATA, an attribute value or a tag,
// the library stops; so does the walk, at the depth reached so far.
TEST(TinyXmlDepthTest, StopsWhereTheParseStops) {
  const struct {
    const char* what;
    const char* text;
    int depth;
  } cases[] = {
      {"an open comment", "<a><b><!-- <c><c><c>", 2},
      {"open CDATA", "<a><b><![CDATA[ <c><c><c>", 2},
      {"an open attribute value", "<a><b x=\"<c><c><c>", 2},
      {"a mismatched end tag", "<a><b></c><c><c><c>", 2},
      {"a bad numeric entity", "<a><b>&#x4g;<c><c><c></c></c></c></b></a>", 2},
      {"a quote in an unquoted value", "<a><b x=y'><c><c><c>", 2},
  };
  for (const auto& c : cases) {
    const std::string text = DepthWalkPadded(c.text);
    EXPECT_EQ(jxTinyXmlDepth(text.data(), TIXML_DEFAULT_ENCODING, 4), c.depth) << c.what;
  }
}
