/*
 * Fills an animation description from the older XML or from ".anm" bytes, and makes sure it ends
 * up with a Lua script. The XML reader walks the sequence, img and framelist nodes itself, while
 * the ".anm" reader leaves the chunks to jxReadAnmChunks and deals only with the script. Frames
 * are read before the script in both, because the default script is built from the number of
 * frames. A script that the options do not allow is treated as if there were none.
 */
#include "compat/cv40/animation_readers40.h"

#include <cstring>
#include <string>
#include <utility>

#include "compat/cv34/xml_node.h"
#include "base/debug.h"

namespace CV40 {

using CV52::jxLogExcerpt;
using CV52::jxWriteDbg;
using CV52::TAnimationAnchor;
using CV52::TAnimationFrame;

// Only ".lua" found after the first "require" is removed, so require("walk.lua") becomes
// require("walk") while a ".lua" earlier in the text stays. The log line uses out.mAnimationName,
// so the name should be filled in before this call.
void jxSetScriptStr40(TAnimationDescription& out, const str& script) {
  std::string text = script.get_utf8();
  const size_t require = text.find("require");
  if (require != std::string::npos && text.find(".lua", require) != std::string::npos) {
    jxWriteDbg(str::getFormatted("FOUND .lua in %s script string [%s]", jxLogExcerpt(out.mAnimationName),
                                 jxLogExcerpt(script)));
    // The search resumes at the same index because the erase moves the rest of the text down to
    // it.
    for (size_t at = text.find(".lua", require); at != std::string::npos; at = text.find(".lua", at))
      text.erase(at, 4);
  }
  out.mScript = str(text.data(), static_cast<unsigned long>(text.size()));
}

// Frame numbers in the script count from 1. Three frames give frames{1,2,3}; inside DoAnim, and
// zero frames leave out the frames statement, so DoAnim only sets the delay.
str jxDefaultScript40(size_t frames) {
  std::string s = "function DoAnim() delay(60); ";
  if (frames > 0) {
    s += "    frames{";
    for (size_t i = 1; i <= frames; ++i) {
      if (i > 1) s += ",";
      s += std::to_string(i);
    }
    s += "};\n";
  }
  s += "end\n";
  return str(s.c_str());
}

// Counts the frames at the time of the call; frames added later are not in the script.
void jxSetDefaultScript40(TAnimationDescription& out) { out.mScript = jxDefaultScript40(out.mFrames.size()); }

namespace {

using CV34::TXmlNode;

int32_t ToInt40(const str& text) { return text.to_int(); }

}  // namespace

bool jxParseAnimationXml40(const str& path, TAnimationDescription& out, const TAnimationReadOptions& options) {
  TXmlNode root;
  root.ParseFile(path);
  TXmlNode* sequence = root.GetChild("sequence");
  if (!sequence) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain a sequence node", jxLogExcerpt(options.mName)));
    return false;
  }
  out.mAnimationName = sequence->GetAttribute("name");
  out.mSource = sequence->GetAttribute("source");
  // A missing img node does not stop the read: frames and script are still filled in, and only the
  // final result turns false.
  bool ok = true;
  if (TXmlNode* img = sequence->GetChild("img")) {
    const str rx = img->GetAttribute("regx");
    // regx decides: without it a lone regy is ignored, and with it regy is required.
    if (!rx.empty()) {
      const str ry = img->GetAttribute("regy");
      if (ry.empty()) return CV52::jxRefuseAnimation(options, "the img node has regx without regy");
      out.mRegX = ToInt40(rx);
      out.mRegY = ToInt40(ry);
    }
    out.mImageWidth = ToInt40(img->GetAttribute("w"));
    out.mImageHeight = ToInt40(img->GetAttribute("h"));
    out.mImage = img->GetAttribute("name");
    out.mMask = img->GetAttribute("mask");
  } else {
    jxWriteDbg(str::getFormatted("Animation %s does not contain an img node", jxLogExcerpt(options.mName)));
    ok = false;
  }
  TXmlNode* list = sequence->GetChild("framelist");
  if (!list) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain a framelist node", jxLogExcerpt(options.mName)));
    return false;
  }
  // The first frame is recognised by the list being empty, so frames left in the description would
  // pass their values on to it.
  out.ClearFrames();
  list->ResetChildren();
  str name;
  TXmlNode* e = nullptr;
  // Counts frame elements only, from 0, for the refusal message; other children of the list are
  // skipped.
  int index = 0;
  while (list->GetNextChild(&name, &e)) {
    if (name != "frame") continue;
    TAnimationFrame f;
    f.mX = ToInt40(e->GetAttribute("x"));
    f.mY = ToInt40(e->GetAttribute("y"));
    f.mWidth = ToInt40(e->GetAttribute("w"));
    f.mHeight = ToInt40(e->GetAttribute("h"));
    f.mName = e->GetAttribute("name");
    const str alpha = e->GetAttribute("alpha");
    f.mAlpha = alpha.empty() ? 1.0f : alpha.to_float();
    // Looked up again for each frame, since AddFrame below changes the list it points into.
    const TAnimationFrame* previous = out.mFrames.empty() ? nullptr : &out.mFrames.back();
    const str rx = e->GetAttribute("regx");
    // A frame without regx takes over the point of the frame before it. If frame 0 has 10,20 and
    // frame 2 has 5,6, then frame 1 gets 10,20 and frame 3 gets 5,6. The img node's point is not
    // used here.
    if (!rx.empty()) {
      const str ry = e->GetAttribute("regy");
      if (ry.empty())
        return CV52::jxRefuseAnimation(options,
                                       str::getFormatted("frame %d has regx without regy", index).get_utf8());
      f.mRegX = ToInt40(rx);
      f.mRegY = ToInt40(ry);
    } else if (previous) {
      f.mRegX = previous->mRegX;
      f.mRegY = previous->mRegY;
    }
    const str xform = e->GetAttribute("xform");
    // The transform is inherited in the same way, as all six numbers together; the first frame
    // goes to the number reader even when its text is empty.
    if (xform.empty() && previous)
      std::memcpy(f.mTransform, previous->mTransform, sizeof f.mTransform);
    else
      CV52::jxReadAnimationNumbers(xform.get_utf8(), f.mTransform, 6);
    e->ResetChildren();
    str childName;
    TXmlNode* a = nullptr;
    while (e->GetNextChild(&childName, &a)) {
      if (childName != "anchor") continue;
      TAnimationAnchor anchor;
      anchor.mName = a->GetAttribute("name");
      anchor.mX = ToInt40(a->GetAttribute("x"));
      anchor.mY = ToInt40(a->GetAttribute("y"));
      f.mAnchors.push_back(std::move(anchor));
    }
    out.AddFrame(std::move(f));
    ++index;
  }
  if (out.mFrames.empty()) {
    jxWriteDbg(str::getFormatted("Animation %s does not contain any frames!", jxLogExcerpt(options.mName)));
    return false;
  }
  TXmlNode* script = sequence->GetChild("script");
  if (script && !options.mAllowLua) {
    CV52::jxNoteAnimationLuaDropped(options);
    script = nullptr;
  }
  if (script) {
    // The attribute wins over the element's text and is stored unchanged; only the text goes
    // through the filter.
    const str attribute = script->GetAttribute("luascript");
    if (!attribute.empty())
      out.mScript = attribute;
    else
      jxSetScriptStr40(out, script->GetContent());
  } else {
    jxSetDefaultScript40(out);
  }
  return ok;
}

bool jxParseAnimationAnm40(const uint8_t* data, size_t size, TAnimationDescription& out,
                           const TAnimationReadOptions& options) {
  bool hasScript = false;
  str script;
  // On failure the script in the description is not touched by this function.
  if (!CV52::jxReadAnmChunks(data, size, out, options, &hasScript, &script)) return false;
  if (hasScript && !options.mAllowLua) {
    CV52::jxNoteAnimationLuaDropped(options);
    hasScript = false;
  }
  if (hasScript)
    jxSetScriptStr40(out, script);
  else
    jxSetDefaultScript40(out);
  return true;
}

}  // namespace CV40
