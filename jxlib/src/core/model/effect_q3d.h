// The render effects read from and written into the model file's Effect
// message. The effects belong to the renderer, which may not see protobuf,
// so their two model-file operations live here, over the effects' public
// state: each call picks the most specific class the effect is of (as a
// virtual call would) and runs that class's steps, which run their base
// class's in the order the class hierarchy gives. A 2D effect reads and
// writes as a basic effect.
#pragma once

#include <memory>

#include "base/str.h"
#include "core/model/proto/effect.pb.h"
#include "core/render/effect.h"

namespace CV52 {

class TEffectQ3d {
 public:
  // How many linked effects a write follows along `next`: a chain that
  // code made circular stops there.
  static constexpr int kChainLimit = 64;

  // Fills the parts of `to` that the effect's class uses, and `next` from
  // the effect's next effect.
  static void CopyToQ3dEffect(const TEffect& effect, CvProtoBuf::Effect& to);
  // Sets the effect's settings from the parts of `from` its class uses.
  // `baseName` is the model file's base name: a basic effect seeks its
  // texture in the file's folder first.
  static void SerializeFromQ3d(TEffect& effect, const str& baseName, const CvProtoBuf::Effect& from);
  // The effect of the class the message's most specific part names (inking,
  // toon shading, 3D, 2D, plain), with its defaults and then the message's
  // settings; empty for a message with no part, or with a basic part and
  // nothing more specific (logged).
  static std::shared_ptr<TEffect> Create(const str& baseName, const CvProtoBuf::Effect& from);
};

}  // namespace CV52
