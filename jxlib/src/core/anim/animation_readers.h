// Readers of animation description files: the XML, ".ani" and ".anm"
// readers of the animated texture, and the XML and ".anm" readers of the
// older interface (whose XML is read by the CV34 reader and whose script
// goes through the older script filter).
//
// Descriptions are outside data (a promotion package can replace a bundle
// key): every length and count is checked against the bytes left before
// anything is allocated or read, and a bad file is refused with one log line
// naming it. Numbers are read without the process locale. Lua from a
// description (Lua keyframes, old-format scripts) is kept only when the
// options allow it; otherwise it is dropped with one log line and Lua
// keyframes become comments, so jump indices stay.
//
// Configuration read: none (the caller passes "animreadoldscript").
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/anim/animated_texture.h"
#include "core/str.h"

namespace CV52 {

struct TAnimationReadOptions {
  str mName;                   // the texture's asset name, for messages
  bool mReadOldScript = false;  // "animreadoldscript"
  bool mAllowLua = true;        // false for descriptions from writable or downloaded places
};

// Description files are small; a larger one is refused unread.
constexpr size_t kAnimationFileMaxBytes = 16u << 20;

// Whether Lua in the file at `path` may run: false below "user:", "cache:",
// "common:" or a download overlay.
bool jxAnimationLuaAllowed(const str& path);

bool jxParseAnimationXml(const char* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options);
bool jxParseAnimationAni(const uint8_t* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options);
bool jxParseAnimationAnm(const uint8_t* data, size_t size, TAnimationDescription& out,
                         const TAnimationReadOptions& options);

}  // namespace CV52

namespace CV40 {

using CV52::str;
using CV52::TAnimationDescription;
using CV52::TAnimationReadOptions;

// The older XML format, read from a file (plain or packed) through the CV34
// reader. No timelines; a script element, or else the default script.
bool jxParseAnimationXml40(const str& path, TAnimationDescription& out, const TAnimationReadOptions& options);
// The ".anm" bytes; the "SCRP" chunk goes through the script filter, its
// absence gives the default script.
bool jxParseAnimationAnm40(const uint8_t* data, size_t size, TAnimationDescription& out,
                           const TAnimationReadOptions& options);
// The script filter: the text becomes the script; ".lua" after a "require"
// is removed (logged).
void jxSetScriptStr40(TAnimationDescription& out, const str& script);
// "function DoAnim() delay(60); " then the frame list, then "end".
void jxSetDefaultScript40(TAnimationDescription& out);

}  // namespace CV40
