// Shared by the COLLADA importer's tests: documents written from fragments
// and parsed in memory, and an importer over an empty document for the
// tests of its data layer.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

#include "core/model/collada/dae_model_parser.h"
#include "dae_grid_sample.h"

namespace daetest {

using namespace CV52;

// A COLLADA document holding `body` after an "asset" element with `asset`.
inline std::string DaeDocument(const std::string& body, const std::string& asset = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
         "<asset>" +
         asset + "</asset>\n" + body + "\n</COLLADA>\n";
}

// A parsed fragment, kept alive with its document.
struct TParsedXml {
  explicit TParsedXml(const std::string& text) {
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << " in " << text;
  }
  const TiXmlElement* Root() const { return doc.RootElement(); }
  TiXmlDocument doc;
};

// A small grid of `cells` quads a side, skinned to two bones that are
// animated with two keys each: every kind of element and number an import
// reads.
inline std::string DaeSmallRig(int cells) {
  SDaeGridSample sample;
  sample.mCells = cells;
  sample.mSkin = true;
  sample.mBones = 2;
  sample.mAnimate = true;
  sample.mKeys = 2;
  return jxDaeGridSample(sample);
}

// An importer that ran over an empty document named "models/doc", with a
// count bound of `limit` bytes, ready for sources to be read into it.
inline std::unique_ptr<TDAEModelParser> DaeEmptyParser(const TParsedXml& emptyDocument, uint64_t limit = 1u << 20) {
  return std::make_unique<TDAEModelParser>(str("models/doc"), emptyDocument.Root(), str(), limit);
}

}  // namespace daetest
