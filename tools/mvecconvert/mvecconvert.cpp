// Converts a TrueType font into a ".mvec" vector font with FreeType: the
// glyphs of printable ASCII (32 to 126) and Latin-1 (160 to 255) that the
// font has. Each glyph is one fill layer of colour 1 (the run colour), its
// quadratic outlines kept as curves (command 6), in 1/128 font units with y
// downwards. One font unit is a sixteenth of the em, so a TrueType font of
// 2048 units to the em keeps its coordinates exactly.
//
// Fill layers fill by the even-odd rule while TrueType fills by the non-zero
// rule; the two differ only where contours overlap. Every glyph is rendered
// both ways and compared, and the conversion fails (naming the glyph) when
// they differ, so a font with overlapping contours never slips in.
//
//   mvecconvert FONT.ttf OUT.mvec      writes the font file
//   mvecconvert FONT.ttf OUT.cpp NAME  writes it as a C++ byte array CV52::NAME
//                                      with its size NAME + "Size"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TGlyphOut {
  uint32_t codePoint;
  int16_t minX, maxX, top, bottom, advance;
  std::vector<uint8_t> program;
};

struct TWalk {
  std::vector<uint8_t>* out;
  double scale;
  FT_Vector last;
};

void Put16(std::vector<uint8_t>& out, long v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
long X(const TWalk* w, FT_Pos v) { return std::lround(v * w->scale); }
long Y(const TWalk* w, FT_Pos v) { return -std::lround(v * w->scale); }

int MoveTo(const FT_Vector* to, void* user) {
  TWalk* w = static_cast<TWalk*>(user);
  w->out->push_back(4);
  Put16(*w->out, X(w, to->x));
  Put16(*w->out, Y(w, to->y));
  w->last = *to;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  TWalk* w = static_cast<TWalk*>(user);
  w->out->push_back(5);
  Put16(*w->out, X(w, to->x));
  Put16(*w->out, Y(w, to->y));
  w->last = *to;
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  TWalk* w = static_cast<TWalk*>(user);
  w->out->push_back(6);
  Put16(*w->out, X(w, control->x));
  Put16(*w->out, Y(w, control->y));
  Put16(*w->out, X(w, to->x));
  Put16(*w->out, Y(w, to->y));
  w->last = *to;
  return 0;
}
// TrueType has no cubic curves; other outline formats are approximated by
// one quadratic through the mean of the control points.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  TWalk* w = static_cast<TWalk*>(user);
  FT_Vector c;
  c.x = (3 * (c1->x + c2->x) - w->last.x - to->x) / 4;
  c.y = (3 * (c1->y + c2->y) - w->last.y - to->y) / 4;
  return ConicTo(&c, to, user);
}

// Renders the outline at 64 px with the given fill rule.
std::vector<uint8_t> Render(FT_Library lib, FT_Outline* outline, bool evenOdd) {
  const int size = 160;
  std::vector<uint8_t> pixels(size * size, 0);
  FT_Bitmap bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.rows = size;
  bitmap.width = size;
  bitmap.pitch = size;
  bitmap.buffer = pixels.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  const int saved = outline->flags;
  if (evenOdd) outline->flags |= FT_OUTLINE_EVEN_ODD_FILL;
  else outline->flags &= ~FT_OUTLINE_EVEN_ODD_FILL;
  FT_Outline_Translate(outline, 32 * 64, 48 * 64);
  FT_Outline_Get_Bitmap(lib, outline, &bitmap);
  FT_Outline_Translate(outline, -32 * 64, -48 * 64);
  outline->flags = saved;
  return pixels;
}

// Whether the outline (in font units) fills the same under both rules.
bool SameUnderBothRules(FT_Library lib, const FT_Outline* outline, int unitsPerEm) {
  FT_Outline copy;
  FT_Outline_New(lib, outline->n_points, outline->n_contours, &copy);
  FT_Outline_Copy(outline, &copy);
  // 64 px to the em, in 26.6.
  FT_Matrix m = {static_cast<FT_Fixed>(65536.0 * 4096 / unitsPerEm), 0, 0,
                 static_cast<FT_Fixed>(65536.0 * 4096 / unitsPerEm)};
  FT_Outline_Transform(&copy, &m);
  const bool same = Render(lib, &copy, false) == Render(lib, &copy, true);
  FT_Outline_Done(lib, &copy);
  return same;
}

// The parts of a composite glyph, placed, each filling the same under both
// rules; false when the glyph is no composite or a part overlaps itself.
bool ComponentOutlines(FT_Library lib, FT_Face face, FT_UInt index, std::vector<FT_Outline>* parts) {
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE) ||
      face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
    return false;
  struct TPart {
    FT_Int index;
    FT_UInt flags;
    FT_Int dx, dy;
    FT_Matrix m;
  };
  std::vector<TPart> list;
  for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
    TPart p;
    if (FT_Get_SubGlyph_Info(face->glyph, i, &p.index, &p.flags, &p.dx, &p.dy, &p.m)) return false;
    if (!(p.flags & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES)) return false;
    list.push_back(p);
  }
  for (const TPart& p : list) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(p.index), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
      return false;
    FT_Outline* o = &face->glyph->outline;
    FT_Outline part;
    FT_Outline_New(lib, o->n_points, o->n_contours, &part);
    FT_Outline_Copy(o, &part);
    if (p.flags & (FT_SUBGLYPH_FLAG_SCALE | FT_SUBGLYPH_FLAG_XY_SCALE | FT_SUBGLYPH_FLAG_2X2)) {
      FT_Matrix m = p.m;
      FT_Outline_Transform(&part, &m);
    }
    FT_Outline_Translate(&part, p.dx, p.dy);
    parts->push_back(part);
    if (!SameUnderBothRules(lib, &part, face->units_per_EM)) return false;
  }
  return true;
}

bool WriteFile(const char* path, const std::string& bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUT.mvec | FONT.ttf OUT.cpp NAME\n", argv[0]);
    return 2;
  }
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
    std::fprintf(stderr, "mvecconvert: cannot open %s\n", argv[1]);
    return 1;
  }
  const double toMvec = 2048.0 / face->units_per_EM;
  std::vector<TGlyphOut> glyphs;
  FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  for (uint32_t cp = 32; cp < 256; ++cp) {
    if (cp >= 127 && cp < 160) continue;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      std::fprintf(stderr, "mvecconvert: glyph U+%04X has no outline\n", cp);
      return 1;
    }
    TGlyphOut g;
    g.codePoint = cp;
    FT_Outline* outline = &face->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    const bool empty = outline->n_points == 0;
    g.minX = static_cast<int16_t>(empty ? 0 : std::lround(box.xMin * toMvec));
    g.maxX = static_cast<int16_t>(empty ? 0 : std::lround(box.xMax * toMvec));
    g.top = static_cast<int16_t>(empty ? 0 : -std::lround(box.yMax * toMvec));
    g.bottom = static_cast<int16_t>(empty ? 0 : -std::lround(box.yMin * toMvec));
    g.advance = static_cast<int16_t>(std::lround(face->glyph->advance.x * toMvec));
    // One layer when the fill rules agree on the whole glyph; else each part
    // of a composite glyph (a letter and its accent) on a layer of its own,
    // where the layers' union is what the non-zero rule fills.
    std::vector<FT_Outline> parts;
    FT_Outline whole;
    FT_Outline_New(lib, outline->n_points, outline->n_contours, &whole);
    FT_Outline_Copy(outline, &whole);
    if (!empty && !SameUnderBothRules(lib, &whole, face->units_per_EM)) {
      FT_Outline_Done(lib, &whole);
      if (!ComponentOutlines(lib, face, index, &parts)) {
        std::fprintf(stderr, "mvecconvert: glyph U+%04X has overlapping contours; even-odd filling would leave "
                             "holes\n", cp);
        return 1;
      }
    } else {
      parts.push_back(whole);
    }
    for (size_t p = 0; p < parts.size(); ++p) {
      if (p > 0) g.program.push_back(1);
      g.program.push_back(2);
      g.program.push_back(1);
      TWalk walk{&g.program, toMvec, {0, 0}};
      const bool bad = FT_Outline_Decompose(&parts[p], &funcs, &walk) != 0;
      FT_Outline_Done(lib, &parts[p]);
      if (bad) {
        std::fprintf(stderr, "mvecconvert: glyph U+%04X cannot be decomposed\n", cp);
        return 1;
      }
    }
    g.program.push_back(8);
    glyphs.push_back(std::move(g));
  }
  if (glyphs.size() > 65535) return 1;
  std::string file = "MVC4";
  auto put = [&file](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>(i < 4 ? v >> (8 * i) : 0));
  };
  put(static_cast<uint32_t>(glyphs.size()), 2);
  put(0, 6);
  uint32_t offset = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TGlyphOut& g : glyphs) {
    put(g.codePoint, 4);
    for (int16_t v : {g.minX, g.maxX, g.top, g.bottom, g.advance}) put(static_cast<uint16_t>(v), 2);
    put(offset, 4);
    offset += static_cast<uint32_t>(g.program.size());
  }
  for (const TGlyphOut& g : glyphs) file.append(g.program.begin(), g.program.end());
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  std::string out = file;
  if (argc == 4) {
    const std::string name = argv[3];
    out = "// Written by tools/mvecconvert from " + std::string(std::strrchr(argv[1], '/') ? std::strrchr(argv[1], '/') + 1 : argv[1]) +
          "; do not edit.\n#include <cstddef>\n\nnamespace CV52 {\n\nextern const unsigned char " + name +
          "[];\nextern const size_t " + name + "Size;\nconst unsigned char " + name + "[] = {";
    for (size_t i = 0; i < file.size(); ++i) {
      if (i % 20 == 0) out += "\n ";
      out += " " + std::to_string(static_cast<unsigned char>(file[i])) + ",";
    }
    out += "\n};\nconst size_t " + name + "Size = sizeof " + name + ";\n\n}  // namespace CV52\n";
  }
  if (!WriteFile(argv[2], out)) {
    std::fprintf(stderr, "mvecconvert: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("mvecconvert: %zu glyphs, %zu bytes\n", glyphs.size(), file.size());
  return 0;
}
