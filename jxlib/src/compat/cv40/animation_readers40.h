// The older interface's readers of animation descriptions: its XML, read
// through the CV34 reader, and its ".anm", whose script goes through the
// older script filter. Both read the frames as the engine's readers do
// (core/anim/animation_readers.h) and bring a script instead of timelines.
//
// Configuration read: none (the caller passes its options).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/anim/animation_readers.h"
#include "base/str.h"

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
// That script for a description of `frames` frames.
str jxDefaultScript40(size_t frames);

}  // namespace CV40
