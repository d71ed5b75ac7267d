/*
 * Builds a COLLADA 1.4.1 document as text, appending to one string in document order: geometry,
 * optional skin controller, visual scene, optional animations. Number lists are first formatted by
 * the GenDaeAppend overloads and then wrapped by GenDaeFloatSource. The sections find each other
 * by id ("grid", "skin", "b0"), so an id changed in one section must change in those that refer to
 * it. Bone positions come from BoneX throughout, which keeps the bind matrices, bone nodes and
 * animation keys in agreement.
 */
#include "dae_grid_sample.h"

#include <cstdio>
#include <string>

namespace CV52 {

namespace {

void GenDaeAppend(std::string* out, float value) {
  // Nine significant digits bring a float back exactly when read (0.1f is written as 0.100000001).
  // The trailing space separates list items.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g ", static_cast<double>(value));
  *out += buffer;
}

void GenDaeAppend(std::string* out, int value) {
  *out += std::to_string(value);
  *out += ' ';
}

// A row-major matrix moving by (x, y, 0).
void GenDaeTranslation(std::string* out, float x, float y) {
  const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
  for (float v : m) GenDaeAppend(out, v);
}

// `values` must already hold count * stride numbers; nothing here checks it. Each character of
// `params` becomes one param element, so "XYZ" gives three, while a 4x4 matrix source has stride
// 16 but the single param "T".
std::string GenDaeFloatSource(const std::string& id, const std::string& values, int count, int stride,
                              const char* params, const char* type = "float") {
  std::string out = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
                    std::to_string(count * stride) + "\">" + values +
                    "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
                    std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">";
  for (const char* p = params; *p; ++p) out += std::string("<param name=\"") + *p + "\" type=\"" + type + "\"/>";
  return out + "</accessor></technique_common></source>\n";
}

}  // namespace

std::string jxDaeGridSample(const SDaeGridSample& s) {
  // Animation needs the skin as well as keys, because its channels target bone nodes that are
  // written only for a skinned grid. The empty string is the failure result.
  if (s.mCells <= 0 || (s.mSkin && s.mBones <= 0) || (s.mAnimate && (!s.mSkin || s.mKeys <= 0))) return {};
  const int side = s.mCells + 1;
  const int vertices = side * side;
  std::string positions, uvs, indices;
  positions.reserve(static_cast<size_t>(vertices) * 12);
  // Vertices go row by row, so vertex (i, j) has index j * side + i; the triangle and weight loops
  // below depend on this order.
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      GenDaeAppend(&positions, static_cast<float>(i));
      GenDaeAppend(&positions, static_cast<float>(j));
      GenDaeAppend(&positions, 0.0f);
      // The cast comes before the division, so this is no integer division; i reaches mCells,
      // which gives exactly 1 at the far edge.
      GenDaeAppend(&uvs, static_cast<float>(i) / s.mCells);
      GenDaeAppend(&uvs, static_cast<float>(j) / s.mCells);
    }
  indices.reserve(static_cast<size_t>(s.mCells) * s.mCells * 6 * 3 * 7);
  for (int j = 0; j < s.mCells; ++j)
    for (int i = 0; i < s.mCells; ++i) {
      // With 2 cells (side 3), cell i = 1, j = 0 has a = 1, b = 2, c = 5, d = 4, giving triangles
      // 1 2 5 and 1 5 4. Both run counterclockwise seen from +z, in keeping with the normal.
      const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
      for (int corner : {a, b, c, a, c, d}) {
        // Three indices a corner, in the order of the input offsets 0, 1 and 2 below: position,
        // normal, texture coordinate. The normal index stays 0 because the whole grid shares one
        // normal.
        GenDaeAppend(&indices, corner);
        GenDaeAppend(&indices, 0);
        GenDaeAppend(&indices, corner);
      }
    }
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
      "<asset><unit meter=\"1\" name=\"meter\"/><up_axis>Y_UP</up_axis></asset>\n"
      "<library_geometries><geometry id=\"grid\"><mesh>\n";
  doc += GenDaeFloatSource("grid-pos", positions, vertices, 3, "XYZ");
  doc += GenDaeFloatSource("grid-nrm", "0 0 1", 1, 3, "XYZ");
  doc += GenDaeFloatSource("grid-uv", uvs, vertices, 2, "ST");
  doc += "<vertices id=\"grid-v\"><input semantic=\"POSITION\" source=\"#grid-pos\"/></vertices>\n";
  doc += "<triangles count=\"" + std::to_string(2 * s.mCells * s.mCells) +
         "\" material=\"surface\"><input semantic=\"VERTEX\" source=\"#grid-v\" offset=\"0\"/>"
         "<input semantic=\"NORMAL\" source=\"#grid-nrm\" offset=\"1\"/>"
         "<input semantic=\"TEXCOORD\" source=\"#grid-uv\" offset=\"2\" set=\"0\"/><p>" +
         indices + "</p></triangles>\n</mesh></geometry></library_geometries>\n";
  if (s.mSkin) {
    std::string names, inverse, vcount, v;
    for (int b = 0; b < s.mBones; ++b) {
      names += "b" + std::to_string(b) + " ";
      // The inverse of the bone's node matrix: the node moves by +BoneX, this moves back.
      GenDaeTranslation(&inverse, -s.BoneX(b), 0.0f);
    }
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        vcount += "4 ";
        for (int k = 0; k < 4; ++k) {
          // Pairs of bone and weight index, four a vertex to match the "4 " in vcount. With 2
          // bones and first bone 0 the wrap gives bones 0 1 0 1, so a bone may occur twice on a
          // vertex.
          GenDaeAppend(&v, (s.FirstBone(i) + k) % s.mBones);
          GenDaeAppend(&v, k);
        }
      }
    doc += "<library_controllers><controller id=\"skin\"><skin source=\"#grid\">"
           "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n";
    doc += "<source id=\"skin-joints\"><Name_array id=\"skin-joints-array\" count=\"" + std::to_string(s.mBones) +
           "\">" + names + "</Name_array><technique_common><accessor source=\"#skin-joints-array\" count=\"" +
           std::to_string(s.mBones) + "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common>"
           "</source>\n";
    doc += GenDaeFloatSource("skin-bind", inverse, s.mBones, 16, "T", "float4x4");
    // One table of four weights serves every vertex; they add up to 1.
    doc += GenDaeFloatSource("skin-weights", "0.4 0.3 0.2 0.1", 4, 1, "W");
    doc += "<joints><input semantic=\"JOINT\" source=\"#skin-joints\"/>"
           "<input semantic=\"INV_BIND_MATRIX\" source=\"#skin-bind\"/></joints>\n"
           "<vertex_weights count=\"" +
           std::to_string(vertices) +
           "\"><input semantic=\"JOINT\" source=\"#skin-joints\" offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#skin-weights\" offset=\"1\"/><vcount>" +
           vcount + "</vcount><v>" + v + "</v></vertex_weights></skin></controller></library_controllers>\n";
  }
  doc += "<library_visual_scenes><visual_scene id=\"scene\">\n";
  if (s.mSkin) {
    doc += "<node id=\"rig\" sid=\"rig\">";
    for (int b = 0; b < s.mBones; ++b) {
      doc += "<node id=\"b" + std::to_string(b) + "\" sid=\"b" + std::to_string(b) + "\"><matrix>";
      // Bones are siblings under "rig", not a chain, so each matrix holds the bone's full BoneX
      // and not a step from its neighbour.
      GenDaeTranslation(&doc, s.BoneX(b), 0.0f);
      doc += "</matrix></node>";
    }
    doc += "</node>\n<node id=\"body\"><instance_controller url=\"#skin\"><skeleton>#b0</skeleton>"
           "<skeleton>#b1</skeleton></instance_controller></node>\n";
  } else {
    doc += "<node id=\"body\"><instance_geometry url=\"#grid\"/></node>\n";
  }
  doc += "</visual_scene></library_visual_scenes>\n";
  if (s.mAnimate) {
    doc += "<library_animations>\n";
    for (int b = 0; b < s.mBones; ++b) {
      const std::string id = "b" + std::to_string(b) + "-anim";
      std::string times, keys;
      for (int k = 0; k < s.mKeys; ++k) {
        // A single key sits at time 0, which avoids dividing by zero. Three keys over 2 seconds
        // fall at 0, 1 and 2.
        GenDaeAppend(&times, s.mKeys > 1 ? s.mDuration * k / (s.mKeys - 1) : 0.0f);
        // A key holds the bone's whole matrix, so it has to repeat BoneX; with the lift alone the
        // bone would move to x = 0.
        GenDaeTranslation(&keys, s.BoneX(b), s.KeyLift(b, k));
      }
      doc += "<animation id=\"" + id + "\">";
      doc += GenDaeFloatSource(id + "-time", times, s.mKeys, 1, "T");
      doc += GenDaeFloatSource(id + "-key", keys, s.mKeys, 16, "T", "float4x4");
      doc += "<sampler id=\"" + id + "-sampler\"><input semantic=\"INPUT\" source=\"#" + id +
             "-time\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-key\"/></sampler><channel source=\"#" + id +
             "-sampler\" target=\"b" + std::to_string(b) + "/matrix\"/></animation>\n";
    }
    doc += "</library_animations>\n";
  }
  doc += "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
  return doc;
}

}  // namespace CV52
