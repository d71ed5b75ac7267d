/*
 * Turns the bytes of an animation description into a TAnimationDescription, from XML through
 * TinyXML or from two binary layouts through a checked cursor. Data flows one way: header fields
 * first, then frames through AddFrame, then timelines, then an optional script. The binary paths
 * share TBinaryReader, which sits on TCursor and turns a failed read into one logged refusal. A
 * reader that answers false may already have written part of the description, so the result counts
 * only after true. Each successful parse leaves at least one timeline, the default one if the data
 * defines none.
 */
#include "core/anim/animation_readers.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/clocale.h"
#include "base/debug.h"
#include "core/lua/lua_loader.h"
#include "core/xml.h"

namespace CV52 {

namespace {

// The tags are compared as little-endian numbers: the bytes 61 6e 69 46 on disk read as
// 0x46696e61.
constexpr uint32_t kAniMagic = 0x46696e61;  // "aniF"
constexpr uint32_t kAnimTag = 0x4d494e41;   // "ANIM"
constexpr uint32_t kImgnTag = 0x4e474d49;   // "IMGN"
constexpr uint32_t kFrmsTag = 0x534d5246;   // "FRMS"
constexpr uint32_t kScrpTag = 0x50524353;   // "SCRP"

// The fewest bytes each record can take, so that a count can be checked
// against what is left before anything is made for it.
constexpr size_t kAniFrameMin = 4 * 4 + 2 + 4 + 2 * 4 + 6 * 4 + 2;
// An empty text still costs its length field, 2 bytes here and 4 in the "ANIM" layout, so an
// anchor takes at least 2 + 8 = 10 bytes. A field added to a record must be added to its minimum
// too.
constexpr size_t kAniAnchorMin = 2 + 2 * 4;
constexpr size_t kAniTimelineMin = 2 + 4 + 2;
constexpr size_t kAniKeyFrameMin = 4 + 1 + 2 + 2 + 4;
// Comes to 56 bytes: six integers, six transform floats, an empty name's length and an anchor
// count.
constexpr size_t kAnmFrameMin = 6 * 4 + 6 * 4 + 4 + 4;  // without alpha
constexpr size_t kAnmAnchorMin = 2 * 4 + 4;

// A missing attribute arrives as null and counts as 0, so callers for whom absence matters test
// the pointer first.
int32_t ToInt(const char* text) { return text ? str(text).to_int() : 0; }
float ToFloat(const char* text) { return text ? str(text).to_float() : 0.0f; }

// Up to `max` numbers separated by blanks, without the process locale.
int ReadFloats(const char* text, float* out, int max) {
  int n = 0;
  const char* p = text;
  while (p && *p && n < max) {
    char* end = nullptr;
    const double v = strtod_l(p, &end, jxCLocale());
    // strtod_l leaves end at p when it finds no number, which ends the loop on trailing blanks or
    // foreign text. "1 2,3" gives 1 and 2, then stops at the comma; the slots after them keep what
    // the caller put there.
    if (end == p) break;
    out[n++] = static_cast<float>(v);
    p = end;
  }
  return n;
}

// One log line about a refused file; the reader then answers false.
bool Refuse(const TAnimationReadOptions& options, const char* why) {
  jxWriteDbg(str::getFormatted("ERROR: Animation %s: %s", jxLogExcerpt(options.mName), why));
  return false;
}

void NoteDroppedLua(const TAnimationReadOptions& options) {
  jxWriteDbg(str::getFormatted(
      "Animation %s comes from a writable or downloaded place: its Lua keyframes and script are ignored",
      options.mName));
}

// Little-endian fields over a byte range; every read checks what is left.
class TCursor {
 public:
  // Null data counts as empty, so the first read fails instead of touching the pointer.
  TCursor(const uint8_t* data, size_t size) : mData(data), mLeft(data ? size : 0) {}

  size_t Left() const { return mLeft; }
  // Compares with the bytes left rather than adding to the pointer, so a huge n cannot wrap
  // around.
  bool Has(size_t n) const { return n <= mLeft; }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    mData += n;
    mLeft -= n;
    return true;
  }
  // Builds the value byte by byte, so neither the host's byte order nor the alignment of the data
  // matters. A failed read leaves the cursor and *v as they were.
  bool U32(uint32_t* v) {
    if (!Has(4)) return false;
    *v = static_cast<uint32_t>(mData[0]) | static_cast<uint32_t>(mData[1]) << 8 |
         static_cast<uint32_t>(mData[2]) << 16 | static_cast<uint32_t>(mData[3]) << 24;
    return Skip(4);
  }
  bool I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool U16(uint16_t* v) {
    if (!Has(2)) return false;
    *v = static_cast<uint16_t>(mData[0] | mData[1] << 8);
    return Skip(2);
  }
  bool I16(int16_t* v) {
    uint16_t u;
    if (!U16(&u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
  }
  bool I8(int8_t* v) {
    if (!Has(1)) return false;
    *v = static_cast<int8_t>(mData[0]);
    return Skip(1);
  }
  bool F32(float* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(v, &u, 4);
    return true;
  }
  // `n` bytes as text; the caller has checked n.
  bool Text(size_t n, str* out) {
    if (!Has(n)) return false;
    *out = str(reinterpret_cast<const char*>(mData), static_cast<unsigned long>(n));
    return Skip(n);
  }

 private:
  const uint8_t* mData;
  size_t mLeft;
};

// Reads a binary description; the first failure names its cause once.
class TBinaryReader {
 public:
  TBinaryReader(const uint8_t* data, size_t size, const TAnimationReadOptions& options)
      : mIn(data, size), mOptions(options) {}

  bool Fail(const char* why) {
    // A failure passes up through several callers; the flag keeps a second call from logging
    // again.
    if (!mFailed) Refuse(mOptions, why);
    mFailed = true;
    return false;
  }
  bool Truncated() { return Fail("the file is truncated"); }

  // These wrappers reach Truncated() only when the cursor refuses, so a plain false from them has
  // already been logged and callers just return it.
  bool I32(int32_t* v) { return mIn.I32(v) || Truncated(); }
  bool U32(uint32_t* v) { return mIn.U32(v) || Truncated(); }
  bool I16(int16_t* v) { return mIn.I16(v) || Truncated(); }
  bool U16(uint16_t* v) { return mIn.U16(v) || Truncated(); }
  bool I8(int8_t* v) { return mIn.I8(v) || Truncated(); }
  bool F32(float* v) { return mIn.F32(v) || Truncated(); }
  bool Skip(size_t n) { return mIn.Skip(n) || Truncated(); }

  // An int16 length, then the text.
  bool AniString(str* out) {
    int16_t n;
    if (!I16(&n)) return false;
    // Checked before the cast to size_t, which would turn -1 into an enormous length and report a
    // truncation instead.
    if (n < 0) return Fail("a text has a negative length");
    if (!mIn.Has(static_cast<size_t>(n))) return Truncated();
    return mIn.Text(static_cast<size_t>(n), out);
  }
  // An int32 length, then the text.
  bool AnmString(str* out) {
    int32_t n;
    if (!I32(&n)) return false;
    if (n < 0) return Fail("a text has a negative length");
    if (!mIn.Has(static_cast<size_t>(n))) return Truncated();
    return mIn.Text(static_cast<size_t>(n), out);
  }
  // A count of records of at least `minBytes` each, checked against what
  // is left.
  bool Count(int64_t count, size_t minBytes, const char* what) {
    if (count < 0) return Fail(str::getFormatted("a negative %s count", what).get_utf8());
    // Divides the bytes left instead of multiplying the count, so nothing can overflow. With 112
    // bytes left and 56 per frame, 2 frames pass and 3 are refused. Passing does not promise that
    // the records fit, since texts can make them longer; the field reads still check.
    if (static_cast<uint64_t>(count) > mIn.Left() / minBytes)
      return Fail(str::getFormatted("a %s count of %lld is more than the file holds", what,
                                    static_cast<long long>(count))
                      .get_utf8());
    return true;
  }

  size_t Left() const { return mIn.Left(); }
  const TAnimationReadOptions& Options() const { return mOptions; }

 private:
  TCursor mIn;
  // Held by reference, so the options must outlive the reader.
  const TAnimationReadOptions& mOptions;
  bool mFailed = false;
};

// A Lua keyframe from a place that may not bring code becomes a comment,
// so that the indices of the timeline stay as written.
void DropLua(T2dKeyFrame& k, bool* dropped) {
  // Name, time and frame stay as read, so a jump to this keyframe by name still finds it.
  // CalcDuration does not count comments, just as it does not count Lua keyframes.
  k.mKind = T2dKeyFrame::kComment;
  k.mArgument = str();
  *dropped = true;
}

// Reads the chunks in their fixed order and leaves the cursor right behind the last frame, where
// ReadAnmScript goes on. The version goes back to the caller and also decides the layout below.
bool ReadAnmBody(TBinaryReader& in, TAnimationDescription& out, int32_t* version) {
  uint32_t tag;
  int32_t unused;
  if (!in.U32(&tag)) return false;
  if (tag != kAnimTag) return in.Fail("the \"ANIM\" chunk is missing");
  if (!in.I32(&unused) || !in.I32(version)) return false;
  if (!in.AnmString(&out.mAnimationName) || !in.AnmString(&out.mSource)) return false;
  if (!in.U32(&tag)) return false;
  if (tag != kImgnTag) return in.Fail("the \"IMGN\" chunk is missing");
  if (!in.I32(&out.mRegX) || !in.I32(&out.mRegY) || !in.I32(&out.mImageWidth) || !in.I32(&out.mImageHeight))
    return false;
  // Version 1 has 16 more bytes at this point; they must be stepped over or the image name would
  // be read from the wrong place.
  if (*version == 1 && !in.Skip(16)) return false;
  if (!in.AnmString(&out.mImage) || !in.AnmString(&out.mMask)) return false;
  if (!in.U32(&tag)) return false;
  if (tag != kFrmsTag) return in.Fail("the \"FRMS\" chunk is missing");
  int32_t count;
  if (!in.I32(&count)) return false;
  if (count == 0) return in.Fail("the description has no frames");
  // From version 2 each frame carries an alpha float, raising its minimum from 56 to 60 bytes.
  // Older frames keep the alpha that TAnimationFrame starts with.
  const bool alpha = *version >= 2;
  if (!in.Count(count, kAnmFrameMin + (alpha ? 4 : 0), "frame")) return false;
  // Comes after the count check, so a refused count leaves earlier frames alone and the reserve
  // below is bounded by the file's size.
  out.ClearFrames();
  out.mFrames.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TAnimationFrame f;
    if (!in.I32(&f.mRegX) || !in.I32(&f.mRegY) || !in.I32(&f.mX) || !in.I32(&f.mY) || !in.I32(&f.mWidth) ||
        !in.I32(&f.mHeight))
      return false;
    if (alpha && !in.F32(&f.mAlpha)) return false;
    for (float& t : f.mTransform)
      if (!in.F32(&t)) return false;
    if (!in.AnmString(&f.mName)) return false;
    int32_t anchors;
    if (!in.I32(&anchors) || !in.Count(anchors, kAnmAnchorMin, "anchor")) return false;
    // Sized only after Count has accepted the number, so the file's length bounds this allocation.
    f.mAnchors.resize(static_cast<size_t>(anchors));
    for (TAnimationAnchor& a : f.mAnchors)
      if (!in.I32(&a.mX) || !in.I32(&a.mY) || !in.AnmString(&a.mName)) return false;
    out.AddFrame(std::move(f));
  }
  return true;
}

// After the frames: true with *script set when a "SCRP" chunk follows.
// Nothing after the frames is no script; a part of a tag is a truncation.
bool ReadAnmScript(TBinaryReader& in, bool* hasScript, str* script) {
  *hasScript = false;
  if (in.Left() == 0) return true;
  uint32_t tag;
  if (!in.U32(&tag)) return false;
  // A different tag is not an error: the reader answers true without a script and ignores the
  // rest.
  if (tag != kScrpTag) return true;
  *hasScript = true;
  return in.AnmString(script);
}

}  // namespace

// Applies the same path rule as Lua bytecode, so both kinds of code are allowed or refused
// together.
bool jxAnimationLuaAllowed(const str& path) { return jxLuaBytecodeAllowed(path.get_utf8()); }

// This and the next two functions open the file-local helpers to other readers, so their messages
// and number parsing stay the same.
bool jxRefuseAnimation(const TAnimationReadOptions& options, const char* why) { return Refuse(options, why); }

void jxNoteAnimationLuaDropped(const TAnimationReadOptions& options) { NoteDroppedLua(options); }

int jxReadAnimationNumbers(const char* text, float* out, int max) { return ReadFloats(text, out, max); }

void TAnimationDescription::ClearFrames() {
  // The extremes must be reset along with the list, because AddFrame only ever raises them.
  mFrames.clear();
  mWidestFrame = mTallestFrame = 0;
  mFrameCount = 0;
}

// Frames must come in through here: the widest and tallest sizes and mFrameCount are kept in step
// with mFrames. Sizes 30x10 and 20x40 give 30 and 40, which no single frame need have.
void TAnimationDescription::AddFrame(TAnimationFrame frame) {
  if (frame.mWidth > mWidestFrame) mWidestFrame = frame.mWidth;
  if (frame.mHeight > mTallestFrame) mTallestFrame = frame.mHeight;
  mFrames.push_back(std::move(frame));
  mFrameCount = static_cast<int32_t>(mFrames.size());
}

// Makes one show keyframe per frame, in order, each with the default time of 50 ms: 10 frames last
// 0.5 seconds. The frames must be complete before the call, and an existing "main" timeline is
// replaced.
void TAnimationDescription::SetDefaultTimeline() {
  auto timeline = std::make_shared<TKeyFramedAnimation>(str("main"), 50);
  std::vector<T2dKeyFrame>& keys = timeline->EditKeyFrames();
  keys.reserve(mFrames.size());
  for (size_t i = 0; i < mFrames.size(); ++i) {
    T2dKeyFrame k;
    k.mFrame = static_cast<int32_t>(i);
    keys.push_back(std::move(k));
  }
  // Editing the keyframe list does not update the duration, so it is computed once the list is
  // full. ProcessFrames is not needed, as there are no jumps to resolve.
  timeline->CalcDuration();
  mTimelines[str("main")] = std::move(timeline);
}

// ---------------------------------------------------------------------------
// XML

bool jxParseAnimationXml(const char* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options) {
  TXmlDocument doc;
  if (!doc.LoadBytes(data, size, options.mName)) return false;
  // The first element is taken as the sequence whatever its tag is called.
  const TiXmlElement* sequence = doc.FirstChildElement();
  if (!sequence) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain a sequence node", options.mName));
    return false;
  }
  if (const char* v = sequence->Attribute("name")) out.mAnimationName = str(v);
  if (const char* v = sequence->Attribute("source")) out.mSource = str(v);

  const TiXmlElement* img = sequence->FirstChildElement("img");
  if (!img) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain an img node", options.mName));
    return false;
  }
  if (const char* rx = img->Attribute("regx")) {
    const char* ry = img->Attribute("regy");
    // A registration point is accepted only as a pair; with neither attribute the description
    // keeps its values.
    if (!ry) return Refuse(options, "the img node has regx without regy");
    out.mRegX = ToInt(rx);
    out.mRegY = ToInt(ry);
  }
  if (const char* v = img->Attribute("w")) out.mImageWidth = ToInt(v);
  if (const char* v = img->Attribute("h")) out.mImageHeight = ToInt(v);
  if (const char* v = img->Attribute("name")) out.mImage = str(v);
  if (const char* v = img->Attribute("mask")) out.mMask = str(v);

  const TiXmlElement* list = sequence->FirstChildElement("framelist");
  if (!list) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain a framelist node", options.mName));
    return false;
  }
  out.ClearFrames();
  // Carries the registration point and transform from frame to frame, so the XML need only state
  // changes. If frame 0 gives regx 10 and regy 20, later frames without them also get 10 and 20
  // until one sets new values.
  TAnimationFrame previous;
  int index = 0;
  for (const TiXmlElement* e = list->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame"), ++index) {
    const char *x = e->Attribute("x"), *y = e->Attribute("y"), *w = e->Attribute("w"), *h = e->Attribute("h");
    if (!x || !y || !w || !h)
      return Refuse(options, str::getFormatted("frame %d lacks x, y, w or h", index).get_utf8());
    TAnimationFrame f;
    f.mX = ToInt(x);
    f.mY = ToInt(y);
    f.mWidth = ToInt(w);
    f.mHeight = ToInt(h);
    if (const char* v = e->Attribute("name")) f.mName = str(v);
    const char* alpha = e->Attribute("alpha");
    // Unlike the registration point and transform, alpha is not inherited: a missing or empty one
    // means 1.0.
    f.mAlpha = alpha && *alpha ? ToFloat(alpha) : 1.0f;
    if (const char* rx = e->Attribute("regx")) {
      const char* ry = e->Attribute("regy");
      if (!ry) return Refuse(options, str::getFormatted("frame %d has regx without regy", index).get_utf8());
      f.mRegX = ToInt(rx);
      f.mRegY = ToInt(ry);
    } else {
      f.mRegX = previous.mRegX;
      f.mRegY = previous.mRegY;
    }
    // An xform with fewer than six numbers fills only the first entries; the others keep the
    // starting values of a new frame, not those of the previous one.
    if (const char* xform = e->Attribute("xform"))
      ReadFloats(xform, f.mTransform, 6);
    else
      std::memcpy(f.mTransform, previous.mTransform, sizeof f.mTransform);
    for (const TiXmlElement* a = e->FirstChildElement("anchor"); a; a = a->NextSiblingElement("anchor")) {
      TAnimationAnchor anchor;
      if (const char* v = a->Attribute("name")) anchor.mName = str(v);
      anchor.mX = ToInt(a->Attribute("x"));
      anchor.mY = ToInt(a->Attribute("y"));
      f.mAnchors.push_back(std::move(anchor));
    }
    // Saves the values in effect, inherited or not, so they pass over any number of frames. It has
    // to happen before f is moved away.
    previous.mRegX = f.mRegX;
    previous.mRegY = f.mRegY;
    std::memcpy(previous.mTransform, f.mTransform, sizeof f.mTransform);
    out.AddFrame(std::move(f));
  }
  if (out.mFrames.empty()) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain any frames!", options.mName));
    return false;
  }

  bool dropped = false;
  bool anyTimeline = false;
  for (const TiXmlElement* t = sequence->FirstChildElement("timeline"); t; t = t->NextSiblingElement("timeline")) {
    anyTimeline = true;
    const char* name = t->Attribute("name");
    // Unnamed timelines share the name "main", and of several timelines with one name the last
    // replaces the others.
    const str timelineName = name && *name ? str(name) : str("main");
    const int32_t frameTime = ToInt(t->Attribute("frametime"));
    auto timeline = std::make_shared<TKeyFramedAnimation>(timelineName, static_cast<unsigned>(frameTime));
    for (const TiXmlElement* e = t->FirstChildElement("keyframe"); e; e = e->NextSiblingElement("keyframe")) {
      T2dKeyFrame k;
      if (const char* frame = e->Attribute("frame")) {
        k.mKind = T2dKeyFrame::kShowFrame;
        // The XML counts frames from 1 and the keyframe from 0: frame="1" becomes 0.
        k.mFrame = ToInt(frame) - 1;
      } else {
        k.mKind = T2dKeyFrame::kHold;
      }
      if (const char* v = e->Attribute("name")) k.mName = str(v);
      // Treats an empty attribute as absent, so jumpto="" does not hide a lua attribute beside it.
      auto nonEmpty = [e](const char* attribute) {
        const char* v = e->Attribute(attribute);
        return v && *v ? v : nullptr;
      };
      // The first non-empty command in this order wins and overrides the show or hold kind set
      // above. Jumps and switches also clear the frame number, while Lua and comment keyframes
      // keep it.
      if (const char* v = nonEmpty("jumpto")) {
        k.mKind = T2dKeyFrame::kJump;
        k.mFrame = 0;
        k.mArgument = str(v);
      } else if (const char* v = nonEmpty("switchtotimeline")) {
        k.mKind = T2dKeyFrame::kSwitch;
        k.mFrame = 0;
        k.mArgument = str(v);
      } else if (const char* v = nonEmpty("lua")) {
        k.mKind = T2dKeyFrame::kLua;
        k.mArgument = str(v);
        if (!options.mAllowLua) DropLua(k, &dropped);
      } else if (const char* v = nonEmpty("comment")) {
        k.mKind = T2dKeyFrame::kComment;
        k.mArgument = str(v);
      }
      // Three cases: missing or empty takes the timeline's default time, "pause" waits until
      // resumed, and anything else is read as milliseconds.
      const char* time = e->Attribute("time");
      if (!time || !*time)
        k.mTime = T2dKeyFrame::kDefaultTime;
      else if (std::strcmp(time, "pause") == 0)
        k.mTime = T2dKeyFrame::kPauseTime;
      else
        k.mTime = ToInt(time);
      timeline->EditKeyFrames().push_back(std::move(k));
    }
    // Runs after the last keyframe is in, because a jump may name a keyframe that comes later.
    timeline->ProcessFrames();
    out.mTimelines[timelineName] = std::move(timeline);
  }
  // A timeline element without keyframes still counts, so the default is made only when there is
  // no such element.
  if (!anyTimeline) out.SetDefaultTimeline();

  if (options.mReadOldScript) {
    if (const TiXmlElement* script = sequence->FirstChildElement("script")) {
      const char* attribute = script->Attribute("luascript");
      // The attribute takes precedence; the element's text is used only when the attribute is
      // missing or empty.
      const char* text = attribute && *attribute ? attribute : script->GetText();
      if (text && *text) {
        if (options.mAllowLua)
          out.mScript = str(text);
        else
          dropped = true;
      }
    }
  }
  // Dropped keyframes and a dropped script share one flag, so a file gets one line however many it
  // held.
  if (dropped) NoteDroppedLua(options);
  return true;
}

// ---------------------------------------------------------------------------
// ".ani"

bool jxParseAnimationAni(const uint8_t* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options) {
  TBinaryReader in(data, size, options);
  uint32_t magic;
  if (!in.U32(&magic)) return false;
  if (magic != kAniMagic) {
    jxWriteDbg(str::getFormatted("ERROR: Invalid .ani file %s -- header (expected 0x%08x, found 0x%08x)",
                                 options.mName, kAniMagic, magic));
    return false;
  }
  if (!in.AniString(&out.mAnimationName) || !in.AniString(&out.mSource)) return false;
  if (!in.I32(&out.mRegX) || !in.I32(&out.mRegY) || !in.I32(&out.mImageWidth) || !in.I32(&out.mImageHeight))
    return false;
  if (!in.AniString(&out.mImage) || !in.AniString(&out.mMask)) return false;
  int16_t count;
  if (!in.I16(&count)) return false;
  // Zero passes Count, so it needs its own refusal; a negative count goes on to Count and is
  // refused there.
  if (count == 0) return in.Fail("the description has no frames");
  if (!in.Count(count, kAniFrameMin, "frame")) return false;
  out.ClearFrames();
  out.mFrames.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TAnimationFrame f;
    if (!in.I32(&f.mX) || !in.I32(&f.mY) || !in.I32(&f.mWidth) || !in.I32(&f.mHeight)) return false;
    // The field order differs from the "FRMS" chunk: name and alpha come before the registration
    // point, and an anchor's name before its position.
    if (!in.AniString(&f.mName) || !in.F32(&f.mAlpha) || !in.I32(&f.mRegX) || !in.I32(&f.mRegY)) return false;
    for (float& t : f.mTransform)
      if (!in.F32(&t)) return false;
    int16_t anchors;
    if (!in.I16(&anchors) || !in.Count(anchors, kAniAnchorMin, "anchor")) return false;
    f.mAnchors.resize(static_cast<size_t>(anchors));
    for (TAnimationAnchor& a : f.mAnchors)
      if (!in.AniString(&a.mName) || !in.I32(&a.mX) || !in.I32(&a.mY)) return false;
    out.AddFrame(std::move(f));
  }

  int16_t timelines;
  if (!in.I16(&timelines) || !in.Count(timelines, kAniTimelineMin, "timeline")) return false;
  bool dropped = false;
  // Timelines collect here and move to the description only after the last read has succeeded, so
  // a file cut off among them adds none.
  std::map<str, std::shared_ptr<TKeyFramedAnimation>> read;
  for (int t = 0; t < timelines; ++t) {
    str name;
    int32_t frameTime;
    uint16_t keys;
    if (!in.AniString(&name) || !in.I32(&frameTime) || !in.U16(&keys) || !in.Count(keys, kAniKeyFrameMin, "keyframe"))
      return false;
    auto timeline = std::make_shared<TKeyFramedAnimation>(name, static_cast<unsigned>(frameTime));
    std::vector<T2dKeyFrame>& list = timeline->EditKeyFrames();
    list.reserve(keys);
    for (int i = 0; i < keys; ++i) {
      T2dKeyFrame k;
      int8_t kind;
      if (!in.I32(&k.mFrame) || !in.I8(&kind)) return false;
      // The kind is a signed byte: 0 to 5 pass, while 6 or a byte of 0xff, read as -1, refuses the
      // file.
      if (kind < T2dKeyFrame::kShowFrame || kind > T2dKeyFrame::kComment)
        return in.Fail(str::getFormatted("a keyframe has the unknown kind %d", kind).get_utf8());
      k.mKind = kind;
      if (!in.AniString(&k.mName) || !in.AniString(&k.mArgument) || !in.I32(&k.mTime)) return false;
      // Done after the whole record is read, so the cursor stands at the next keyframe whether or
      // not the Lua is kept.
      if (k.mKind == T2dKeyFrame::kLua && !options.mAllowLua) DropLua(k, &dropped);
      list.push_back(std::move(k));
    }
    timeline->ProcessFrames();
    read[name] = std::move(timeline);
  }
  // With the option set the script's length field must be present, and a file ending after its
  // timelines is refused as truncated. Without it, whatever follows the timelines stays unread.
  if (options.mReadOldScript) {
    str script;
    if (!in.AniString(&script)) return false;
    if (!script.empty()) {
      if (options.mAllowLua)
        out.mScript = script;
      else
        dropped = true;
    }
  }
  for (auto& entry : read) out.mTimelines[entry.first] = std::move(entry.second);
  if (timelines == 0) out.SetDefaultTimeline();
  if (dropped) NoteDroppedLua(options);
  return true;
}

// ---------------------------------------------------------------------------
// ".anm"

bool jxReadAnmChunks(const uint8_t* data, size_t size, TAnimationDescription& out,
                     const TAnimationReadOptions& options, bool* hasScript, str* script) {
  TBinaryReader in(data, size, options);
  int32_t version = 0;
  // The script is looked for only behind complete frames. If the body fails, *hasScript and
  // *script are not touched, so callers initialise them.
  return ReadAnmBody(in, out, &version) && ReadAnmScript(in, hasScript, script);
}

bool jxParseAnimationAnm(const uint8_t* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options) {
  bool hasScript = false;
  str script;
  if (!jxReadAnmChunks(data, size, out, options, &hasScript, &script)) return false;
  // An empty script is passed over silently, so no line about ignored Lua appears for it.
  if (hasScript && !script.empty()) {
    if (options.mAllowLua)
      out.mScript = script;
    else
      NoteDroppedLua(options);
  }
  // This texture never runs the old script: with or without one it plays
  // the default timeline.
  out.SetDefaultTimeline();
  return true;
}

}  // namespace CV52
