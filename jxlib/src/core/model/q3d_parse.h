// The model file's parse entry: a ".q3d" file's bytes into its Q3dFile
// message. The file is outside data: the parse is bounded by the input's
// length and by a nesting limit, and it fails as a whole on anything
// malformed, on input left over, and on a required field missing anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/str.h"
#include "core/model/proto/q3dfile.pb.h"

namespace CV52 {

// Messages nested deeper than this below the file message fail the parse
// (chains of effects linked by `next` are the deep ones in practice).
constexpr int kQ3dNestingLimit = 64;

// The largest input the parse takes (its coded stream counts in int): a
// reader checks a file's size against it before allocating its buffer.
constexpr size_t kQ3dMaxFileBytes = 0x7fffffff;

// Fills `file` from the bytes; on failure answers false with `file` cleared
// and one line naming `fileName`. Lines of the protobuf runtime (such as its
// missing-required-fields error) reach the engine's log as well.
bool jxQ3dParse(const uint8_t* data, size_t size, const str& fileName, CvProtoBuf::Q3dFile& file);

// How many of the file's float values (vectors, quaternions, matrices,
// weights, durations, shininess, ink widths) are NaN or infinite.
uint64_t jxQ3dCountNonFinite(const CvProtoBuf::Q3dFile& file);

// Routes the protobuf runtime's log lines to jxWriteDbg and has the runtime's
// own data freed at process exit; the first call does it, later calls
// nothing. The parse entry calls it.
void jxQ3dRuntimeStart();

}  // namespace CV52
