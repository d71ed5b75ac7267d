// Readers of animation description files: the XML, ".ani" and ".anm"
// readers of the animated texture, and the pieces the older interface's
// readers (compat/cv40/animation_readers40.h) share with them.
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
#include "base/str.h"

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

// The shared pieces.
// The ".anm" chunks up to the frames, then the "SCRP" chunk when one
// follows (*hasScript, *script); the file may end right after its frames.
// The first failure is one log line.
bool jxReadAnmChunks(const uint8_t* data, size_t size, TAnimationDescription& out,
                     const TAnimationReadOptions& options, bool* hasScript, str* script);
// One log line naming the refused file and why; answers false.
bool jxRefuseAnimation(const TAnimationReadOptions& options, const char* why);
// The one log line saying the file's Lua is ignored.
void jxNoteAnimationLuaDropped(const TAnimationReadOptions& options);
// Up to `max` numbers separated by blanks, without the process locale;
// answers how many were read.
int jxReadAnimationNumbers(const char* text, float* out, int max);

}  // namespace CV52
