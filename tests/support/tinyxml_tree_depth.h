// The depth of the deepest element of a tree TinyXML built, walked without
// recursion so that a deep tree cannot exhaust the stack: what the engine's
// nesting guard must never undercount, for tests and fuzz targets.
#pragma once

#include <tinyxml.h>

#include <utility>
#include <vector>

inline int jxTestTinyXmlTreeDepth(const TiXmlNode* root) {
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
