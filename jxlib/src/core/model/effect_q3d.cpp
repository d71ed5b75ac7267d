/*
 * Translates render effects to and from the model file's Effect message. Enum values pass through
 * pairs of switch functions, where a value without a case becomes the other side's "not set". The
 * write and read steps follow the class hierarchy: a dispatcher tests derived classes before their
 * bases, and each step fills its own part of the message and runs its base's step. The plain step
 * also follows the link to the next effect and goes back through the dispatcher, so a chain of
 * effects becomes nested messages. Create picks the class from the parts present, then fills the
 * new effect through the same reading steps.
 */
#include "core/model/effect_q3d.h"

#include "base/debug.h"
#include "core/model/model_convert.h"
#include "core/texture/texture.h"

namespace CV52 {

namespace {

// The format's enums keep 1 for "not set"; the engine's settings keep -1.
constexpr int32_t kEffectUnset = -1;

// A mode without a case, BLEND_MODE_NOT_SET among them, reads as -1, so an unknown value counts as
// unset and not as some particular blend.
int32_t BlendFromQ3d(CvProtoBuf::BlendMode mode) {
  switch (mode) {
    case CvProtoBuf::BLEND_MODE_ALPHA:
      return TEffect::kBlendAlpha;
    case CvProtoBuf::BLEND_MODE_NONE:
      return TEffect::kBlendOff;
    case CvProtoBuf::BLEND_MODE_ADD_ALPHA:
      return TEffect::kBlendAdditive;
    case CvProtoBuf::BLEND_MODE_ONE_MINUS_SOURCE_COLOR:
      return TEffect::kBlendInverseMultiply;
    case CvProtoBuf::BLEND_MODE_MODULATE:
      return TEffect::kBlendMultiply;
    default:
      return kEffectUnset;
  }
}

// The way back is lossy: an engine mode without a case is written as not set and reads as -1 the
// next time.
CvProtoBuf::BlendMode BlendToQ3d(int32_t mode) {
  switch (mode) {
    case TEffect::kBlendAlpha:
      return CvProtoBuf::BLEND_MODE_ALPHA;
    case TEffect::kBlendOff:
      return CvProtoBuf::BLEND_MODE_NONE;
    case TEffect::kBlendAdditive:
      return CvProtoBuf::BLEND_MODE_ADD_ALPHA;
    case TEffect::kBlendInverseMultiply:
      return CvProtoBuf::BLEND_MODE_ONE_MINUS_SOURCE_COLOR;
    case TEffect::kBlendMultiply:
      return CvProtoBuf::BLEND_MODE_MODULATE;
    default:
      return CvProtoBuf::BLEND_MODE_NOT_SET;  // one-zero, one-one and none have no value
  }
}

// The pairs must stay the exact reverse of those in CullToQ3d, or a model that is written and read
// again changes its culling.
int32_t CullFromQ3d(CvProtoBuf::CullMode mode) {
  switch (mode) {
    case CvProtoBuf::CULL_MODE_NONE:
      return TEffect::kCullOff;
    case CvProtoBuf::CULL_MODE_CCW_FRONT:
      return TEffect::kCullCounterClockwise;
    case CvProtoBuf::CULL_MODE_CW_FRONT:
      return TEffect::kCullClockwise;
    default:
      return kEffectUnset;
  }
}

CvProtoBuf::CullMode CullToQ3d(int32_t mode) {
  switch (mode) {
    case TEffect::kCullOff:
      return CvProtoBuf::CULL_MODE_NONE;
    case TEffect::kCullCounterClockwise:
      return CvProtoBuf::CULL_MODE_CCW_FRONT;
    case TEffect::kCullClockwise:
      return CvProtoBuf::CULL_MODE_CW_FRONT;
    default:
      return CvProtoBuf::CULL_MODE_NOT_SET;
  }
}

int32_t FilterFromQ3d(CvProtoBuf::FilterMode mode) {
  switch (mode) {
    case CvProtoBuf::FILTER_MODE_NEAREST:
      return TBasicEffect::kFilterNearest;
    case CvProtoBuf::FILTER_MODE_LINEAR:
      return TBasicEffect::kFilterLinear;
    default:
      return kEffectUnset;
  }
}

CvProtoBuf::FilterMode FilterToQ3d(int32_t mode) {
  switch (mode) {
    case TBasicEffect::kFilterNearest:
      return CvProtoBuf::FILTER_MODE_NEAREST;
    case TBasicEffect::kFilterLinear:
      return CvProtoBuf::FILTER_MODE_LINEAR;
    default:
      return CvProtoBuf::FILTER_MODE_NOT_SET;
  }
}

int32_t WrapFromQ3d(CvProtoBuf::WrapMode mode) {
  switch (mode) {
    case CvProtoBuf::WRAP_MODE_CLAMP:
      return TBasicEffect::kMapClamp;
    case CvProtoBuf::WRAP_MODE_REPEAT:
      return TBasicEffect::kMapWrap;
    case CvProtoBuf::WRAP_MODE_MIRROR:
      return TBasicEffect::kMapMirror;
    default:
      return kEffectUnset;
  }
}

CvProtoBuf::WrapMode WrapToQ3d(int32_t mode) {
  switch (mode) {
    case TBasicEffect::kMapClamp:
      return CvProtoBuf::WRAP_MODE_CLAMP;
    case TBasicEffect::kMapWrap:
      return CvProtoBuf::WRAP_MODE_REPEAT;
    case TBasicEffect::kMapMirror:
      return CvProtoBuf::WRAP_MODE_MIRROR;
    default:
      return CvProtoBuf::WRAP_MODE_NOT_SET;
  }
}

// An unset or unknown shade becomes -1, and Read3dEffect hands that -1 to SetShadeMode like any
// other value.
int32_t ShadeFromQ3d(CvProtoBuf::ShadeMode mode) {
  switch (mode) {
    case CvProtoBuf::SHADE_MODE_FLAT:
      return T3dEffect::kShadeFlat;
    case CvProtoBuf::SHADE_MODE_SMOOTH:
      return T3dEffect::kShadeSmooth;
    default:
      return kEffectUnset;
  }
}

CvProtoBuf::ShadeMode ShadeToQ3d(int32_t mode) {
  switch (mode) {
    case T3dEffect::kShadeFlat:
      return CvProtoBuf::SHADE_MODE_FLAT;
    case T3dEffect::kShadeSmooth:
      return CvProtoBuf::SHADE_MODE_SMOOTH;
    default:
      return CvProtoBuf::SHADE_MODE_NOT_SET;
  }
}

// A texture name from a model file may name no writable folder's file,
// climb out of no folder and start at no file system root: the effect would
// open whatever it names.
bool EffectTextureNameAllowed(const std::string& name) {
  // Compares just the start of the name with each root: "user:a.png" and "/a.png" are refused. A
  // name shorter than the root cannot match it.
  for (const char* root : {"user:", "cache:", "common:", "desktop:", "/"})
    if (name.compare(0, std::char_traits<char>::length(root), root) == 0) return false;
  // Walks the parts between slashes of either kind and refuses a part that is exactly "..".
  // "a/../b" fails at its second part, while "a..b/c" passes. The loop runs while `start` is at
  // most the size, so the empty part after a final slash is looked at too, and the step past the
  // end then stops it.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The texture a file's name stands for, or empty (a refused name logged).
// `besideModel`: sought in the model file's folder (its base name up to the
// last "/") first, then by the name alone.
std::shared_ptr<TTexture> EffectTextureFromQ3d(const std::string& name, const str& baseName, bool besideModel) {
  // Tested before either lookup, so a refused name is never handed to the texture loader. The
  // caller receives an empty pointer and stores it like any other result.
  if (!EffectTextureNameAllowed(name)) {
    jxWriteDbg(str::getFormatted("ERROR Q3d effect: %s refuses the texture name %s", jxLogExcerpt(baseName),
                                 jxLogExcerpt(name.data(), name.size()).c_str()));
    return nullptr;
  }
  // With the base name "models/hut" and the texture "roof.png" the last slash is at 6, so
  // "models/roof.png" is tried first with GetIfPresent, and "roof.png" is asked for only when that
  // finds nothing.
  const std::string base = baseName.get_utf8();
  const size_t slash = base.rfind('/');
  // A base name without a folder would make "/" + name, a path from the
  // file system's root: the name alone is sought instead.
  if (besideModel && slash != std::string::npos && slash > 0)
    if (std::shared_ptr<TTexture> beside = TTexture::GetIfPresent(str((base.substr(0, slash + 1) + name).c_str())))
      return beside;
  return TTexture::Get(str(name.c_str()));
}

// The message holds a texture by name alone. The callers test for a texture first and leave the
// field absent without one, because the readers tell an absent name from one that is set.
std::string EffectTextureName(const std::shared_ptr<TTexture>& texture) {
  return texture ? std::string(texture->GetName().get_utf8()) : std::string();
}

// Each class's steps, as its own pair of virtual operations would run them.

void WriteEffectChain(const TEffect& e, CvProtoBuf::Effect& to, int linked);

// The last step of each class's write, and the place where the chain continues. `linked` is the
// number of effects written so far, this one included.
void WritePlainEffect(const TEffect& e, CvProtoBuf::Effect& to, int linked) {
  CvProtoBuf::AbstractEffect& a = *to.mutable_abstract();
  a.set_zwrite(e.mDepthWrite);
  a.set_ztest(e.mDepthTest);
  a.set_colorwrite(e.mColorWrite);
  a.set_blend(BlendToQ3d(e.mBlendMode));
  a.set_cull(CullToQ3d(e.mCullMode));
  if (!e.mNext) return;
  // The count starts at 1, so with a limit of 64 the 64th effect is still written and its
  // successor is not. This is what ends the recursion for a chain that leads back to itself.
  if (linked >= TEffectQ3d::kChainLimit) {
    jxWriteDbg(str::getFormatted("ERROR Q3d effect: a chain of effects is longer than %d; the rest is not written",
                                 TEffectQ3d::kChainLimit));
    return;
  }
  // mutable_next creates the nested message, so it is called only when a next effect is certain to
  // be written; earlier it would leave an empty message behind, for which Create gives no effect.
  WriteEffectChain(*e.mNext, *to.mutable_next(), linked + 1);
}

void WriteBasicEffect(const TBasicEffect& e, CvProtoBuf::Effect& to, int linked) {
  CvProtoBuf::BasicEffect& b = *to.mutable_basic();
  b.set_filter(FilterToQ3d(e.mFiltering));
  b.set_wrapu(WrapToQ3d(e.mMapModeU));
  b.set_wrapv(WrapToQ3d(e.mMapModeV));
  // Without a texture the field stays absent, and a later read then leaves the effect's texture as
  // it is.
  if (e.mTexture) b.set_texturename(EffectTextureName(e.mTexture));
  WritePlainEffect(e, to, linked);
}

// The base steps fill the basic and abstract parts of the same message, so a 3D effect's message
// carries three parts. Read3dEffect needs them all, and Create goes by the most specific.
void Write3dEffect(const T3dEffect& e, CvProtoBuf::Effect& to, int linked) {
  WriteBasicEffect(e, to, linked);
  CvProtoBuf::Effect3d& d = *to.mutable_effect3d();
  WriteMaterialToProto(e.mMaterial, *d.mutable_material());
  d.set_useambient(e.mUseOwnAmbient);
  d.set_shade(ShadeToQ3d(e.mShadeMode));
  WriteColorToProto(e.mAmbientColor, *d.mutable_ambient());
}

void WriteInkingEffect(const TInkingEffect& e, CvProtoBuf::Effect& to, int linked) {
  Write3dEffect(e, to, linked);
  CvProtoBuf::InkingEffect& i = *to.mutable_inking();
  i.set_inkwidth(e.mInkWidth);
  WriteColorToProto(e.mInkColor, *i.mutable_inkcolor());
}

// Goes straight to the plain step, so a toon effect's message gets no basic part: its texture
// names, material and ambient colour all sit in the toon part.
void WriteToonEffect(const TToonShadingEffect& e, CvProtoBuf::Effect& to, int linked) {
  CvProtoBuf::ToonShadingEffect& t = *to.mutable_toon();
  if (e.mTexture) t.set_texturename(EffectTextureName(e.mTexture));
  if (e.mLuminanceTexture) t.set_luminancetexturename(EffectTextureName(e.mLuminanceTexture));
  t.set_useambient(e.mUseOwnAmbient);
  WriteColorToProto(e.mAmbientColor, *t.mutable_color());
  WriteMaterialToProto(e.mMaterial, *t.mutable_material());
  WritePlainEffect(e, to, linked);
}

// IsKindOf also holds for the base classes, so derived classes have to be tested first: with 3D
// before inking, an inking effect would lose its ink width and colour. Each static cast relies on
// the test just above it, and a new effect class needs its branch ahead of its base's.
void WriteEffectChain(const TEffect& e, CvProtoBuf::Effect& to, int linked) {
  if (e.IsKindOf(TInkingEffect::ClassId()))
    WriteInkingEffect(static_cast<const TInkingEffect&>(e), to, linked);
  else if (e.IsKindOf(T3dEffect::ClassId()))
    Write3dEffect(static_cast<const T3dEffect&>(e), to, linked);
  else if (e.IsKindOf(TToonShadingEffect::ClassId()))
    WriteToonEffect(static_cast<const TToonShadingEffect&>(e), to, linked);
  else if (e.IsKindOf(TBasicEffect::ClassId()))
    WriteBasicEffect(static_cast<const TBasicEffect&>(e), to, linked);
  else
    WritePlainEffect(e, to, linked);
}

void ReadPlainEffect(TEffect& e, const str& baseName, const CvProtoBuf::Effect& from) {
  // For an absent part protobuf returns a default message, so the settings below are overwritten
  // with its default values even when the file gave none.
  const CvProtoBuf::AbstractEffect& a = from.abstract();
  e.mDepthWrite = a.zwrite();
  e.mDepthTest = a.ztest();
  e.mColorWrite = a.colorwrite();
  e.mBlendMode = BlendFromQ3d(a.blend());
  e.mCullMode = CullFromQ3d(a.cull());
  // A message without `next` leaves the present link alone, whereas a `next` from which Create can
  // make nothing clears it.
  if (!from.has_next()) return;
  // Create comes back to this step for the new effect's own link, so nested messages turn into a
  // chain, built from its far end.
  std::shared_ptr<TEffect> next = TEffectQ3d::Create(baseName, from.next());
  // mDirty is raised only when the link really changes; an empty result over an empty link leaves
  // it as it was.
  if (next != e.mNext) {
    e.mNext = next;
    e.mDirty = true;
  }
}

void ReadBasicEffect(TBasicEffect& e, const str& baseName, const CvProtoBuf::Effect& from) {
  const CvProtoBuf::BasicEffect& b = from.basic();
  e.mFiltering = FilterFromQ3d(b.filter());
  e.mMapModeU = WrapFromQ3d(b.wrapu());
  e.mMapModeV = WrapFromQ3d(b.wrapv());
  // A name that is present but refused still reaches SetTexture, as an empty pointer, and replaces
  // the former texture. Only an absent name keeps it.
  if (b.has_texturename()) e.SetTexture(EffectTextureFromQ3d(b.texturename(), baseName, true));
  ReadPlainEffect(e, baseName, from);
}

void Read3dEffect(T3dEffect& e, const str& baseName, const CvProtoBuf::Effect& from) {
  ReadBasicEffect(e, baseName, from);
  const CvProtoBuf::Effect3d& d = from.effect3d();
  ReadMaterialFromProto(d.material(), e.mMaterial);
  e.mUseOwnAmbient = d.useambient();
  e.SetShadeMode(ShadeFromQ3d(d.shade()));
  ReadColorFromProto(d.ambient(), e.mAmbientColor);
}

void ReadInkingEffect(TInkingEffect& e, const str& baseName, const CvProtoBuf::Effect& from) {
  Read3dEffect(e, baseName, from);
  const CvProtoBuf::InkingEffect& i = from.inking();
  e.mInkWidth = i.inkwidth();
  ReadColorFromProto(i.inkcolor(), e.mInkColor);
}

// Mirrors WriteToonEffect: the toon part first, then the plain step, with no basic part consulted.
// A texture whose name is absent stays as it was, while the flag, colour and material are read in
// either case.
void ReadToonEffect(TToonShadingEffect& e, const str& baseName, const CvProtoBuf::Effect& from) {
  const CvProtoBuf::ToonShadingEffect& t = from.toon();
  // Toon textures are sought by the bare name, not beside the model file.
  if (t.has_texturename()) e.mTexture = EffectTextureFromQ3d(t.texturename(), baseName, false);
  if (t.has_luminancetexturename())
    e.mLuminanceTexture = EffectTextureFromQ3d(t.luminancetexturename(), baseName, false);
  e.mUseOwnAmbient = t.useambient();
  ReadColorFromProto(t.color(), e.mAmbientColor);
  ReadMaterialFromProto(t.material(), e.mMaterial);
  ReadPlainEffect(e, baseName, from);
}

}  // namespace

void TEffectQ3d::CopyToQ3dEffect(const TEffect& effect, CvProtoBuf::Effect& to) { WriteEffectChain(effect, to, 1); }

// The effect's own class decides which parts are read, not the parts the message has; a part the
// class uses but the message lacks supplies default values. The tests need the same derived-first
// order as in WriteEffectChain.
void TEffectQ3d::SerializeFromQ3d(TEffect& effect, const str& baseName, const CvProtoBuf::Effect& from) {
  if (effect.IsKindOf(TInkingEffect::ClassId()))
    ReadInkingEffect(static_cast<TInkingEffect&>(effect), baseName, from);
  else if (effect.IsKindOf(T3dEffect::ClassId()))
    Read3dEffect(static_cast<T3dEffect&>(effect), baseName, from);
  else if (effect.IsKindOf(TToonShadingEffect::ClassId()))
    ReadToonEffect(static_cast<TToonShadingEffect&>(effect), baseName, from);
  else if (effect.IsKindOf(TBasicEffect::ClassId()))
    ReadBasicEffect(static_cast<TBasicEffect&>(effect), baseName, from);
  else
    ReadPlainEffect(effect, baseName, from);
}

// One message usually has several parts: an inking effect is written with inking, effect3d, basic
// and abstract. The tests therefore run from the most specific down; asking for abstract first
// would turn that effect into a plain one.
std::shared_ptr<TEffect> TEffectQ3d::Create(const str& baseName, const CvProtoBuf::Effect& from) {
  std::shared_ptr<TEffect> effect;
  if (from.has_inking())
    effect = TInkingEffect::Create();
  else if (from.has_toon())
    effect = TToonShadingEffect::Create();
  else if (from.has_effect3d())
    effect = T3dEffect::Create();
  else if (from.has_effect2d())
    effect = T2dEffect::Create();
  else if (from.has_basic()) {
    jxWriteDbg("An un-subclassed TBasicEffect was found in the q3d file.  TBasicEffects cannot be instantiated.");
    return nullptr;
  } else if (from.has_abstract())
    effect = TEffect::Create();
  else
    return nullptr;
  // Dispatches again on the class just made, so new and existing effects are filled by the same
  // steps.
  SerializeFromQ3d(*effect, baseName, from);
  return effect;
}

}  // namespace CV52
