// Small writers of the binary animation descriptions (".ani" and ".anm"),
// for tests and fuzz seeds. Every field is written as the readers expect;
// tests cut or alter the bytes afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jxtest {

struct TAnimFrameSpec {
  int32_t x = 0, y = 0, w = 8, h = 8;
  std::string name;
  float alpha = 1.0f;
  int32_t regX = 0, regY = 0;
  float xform[6] = {-10000000.0f, 0, 0, 0, 0, 0};
  std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> anchors;
};

struct TAnimKeySpec {
  int32_t frame = 0;
  int8_t kind = 0;
  std::string name, argument;
  int32_t time = -2;
};

struct TAnimTimelineSpec {
  std::string name;
  int32_t frameTime = 50;
  std::vector<TAnimKeySpec> keys;
};

struct TAnimSpec {
  std::string name = "walk", source = "anims/walk.psd";
  int32_t regX = 1, regY = 2, imageW = 64, imageH = 32;
  std::string image = "walk.png", mask;
  std::vector<TAnimFrameSpec> frames;
  std::vector<TAnimTimelineSpec> timelines;
};

// Three frames, each at its own place and size, named "f0" to "f2", at
// half alpha, with its own registration point and a "hand" anchor.
inline TAnimSpec ThreeFrames() {
  TAnimSpec a;
  for (int i = 0; i < 3; ++i) {
    TAnimFrameSpec f;
    f.x = i * 10;
    f.w = 10 + i;
    f.h = 20 - i;
    f.name = "f" + std::to_string(i);
    f.alpha = 0.5f;
    f.regX = i;
    f.regY = -i;
    f.anchors = {{"hand", {i, 7}}};
    a.frames.push_back(f);
  }
  return a;
}

class TByteWriter {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I16(int v) {
    mBytes.push_back(static_cast<char>(v & 0xFF));
    mBytes.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  void I8(int v) { mBytes.push_back(static_cast<char>(v)); }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Raw(const std::string& s) { mBytes += s; }
  void AniString(const std::string& s) {
    I16(static_cast<int>(s.size()));
    Raw(s);
  }
  void AnmString(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    Raw(s);
  }
  const std::string& Bytes() const { return mBytes; }

 private:
  std::string mBytes;
};

// ".ani": magic, names, registration, image, frames, timelines and, when
// `script` is given, the old script.
inline std::string AniFile(const TAnimSpec& a, const std::string* script = nullptr) {
  TByteWriter w;
  w.Raw("aniF");
  w.AniString(a.name);
  w.AniString(a.source);
  for (int32_t v : {a.regX, a.regY, a.imageW, a.imageH}) w.I32(v);
  w.AniString(a.image);
  w.AniString(a.mask);
  w.I16(static_cast<int>(a.frames.size()));
  for (const TAnimFrameSpec& f : a.frames) {
    for (int32_t v : {f.x, f.y, f.w, f.h}) w.I32(v);
    w.AniString(f.name);
    w.F32(f.alpha);
    w.I32(f.regX);
    w.I32(f.regY);
    for (float t : f.xform) w.F32(t);
    w.I16(static_cast<int>(f.anchors.size()));
    for (const auto& an : f.anchors) {
      w.AniString(an.first);
      w.I32(an.second.first);
      w.I32(an.second.second);
    }
  }
  w.I16(static_cast<int>(a.timelines.size()));
  for (const TAnimTimelineSpec& t : a.timelines) {
    w.AniString(t.name);
    w.I32(t.frameTime);
    w.I16(static_cast<int>(t.keys.size()));
    for (const TAnimKeySpec& k : t.keys) {
      w.I32(k.frame);
      w.I8(k.kind);
      w.AniString(k.name);
      w.AniString(k.argument);
      w.I32(k.time);
    }
  }
  if (script) w.AniString(*script);
  return w.Bytes();
}

// ".anm" of a version (1: 16 extra bytes, no alpha); a "SCRP" chunk when
// `script` is given.
inline std::string AnmFile(const TAnimSpec& a, int32_t version, const std::string* script = nullptr) {
  TByteWriter w;
  w.Raw("ANIM");
  w.I32(0);
  w.I32(version);
  w.AnmString(a.name);
  w.AnmString(a.source);
  w.Raw("IMGN");
  for (int32_t v : {a.regX, a.regY, a.imageW, a.imageH}) w.I32(v);
  if (version == 1)
    for (int i = 0; i < 4; ++i) w.I32(0x55555555);
  w.AnmString(a.image);
  w.AnmString(a.mask);
  w.Raw("FRMS");
  w.I32(static_cast<int32_t>(a.frames.size()));
  for (const TAnimFrameSpec& f : a.frames) {
    for (int32_t v : {f.regX, f.regY, f.x, f.y, f.w, f.h}) w.I32(v);
    if (version >= 2) w.F32(f.alpha);
    for (float t : f.xform) w.F32(t);
    w.AnmString(f.name);
    w.I32(static_cast<int32_t>(f.anchors.size()));
    for (const auto& an : f.anchors) {
      w.I32(an.second.first);
      w.I32(an.second.second);
      w.AnmString(an.first);
    }
  }
  if (script) {
    w.Raw("SCRP");
    w.AnmString(*script);
  }
  return w.Bytes();
}

}  // namespace jxtest
