// One node of the sprite scene graph: every picture on screen that is not a
// window's own drawing. A sprite may carry a texture and has a local draw
// state, a draw layer, a visibility flag, a name and children kept in
// ascending layer order. Drawing, measuring and hit testing walk the tree,
// composing each child's draw state with its parent's (TDrawSpec::
// GetRelative). Children on negative layers draw under their parent's own
// picture, the others over it.
//
// Sprites are always held by std::shared_ptr (Create, CreateFromId); a
// parent owns its children and each child names its parent with a plain
// pointer. Classes built on the sprite read and write the fields directly;
// the parent and children fields change only through AddChild, RemoveChild
// and RemoveChildren, which keep them in step.
//
// The number of live sprites is written to configuration value
// "current_sprite_count" at every construction and destruction.
//
// Main thread only. Configuration read: none (written: "current_sprite_count").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "core/classregistry.h"
#include "base/math.h"
#include "core/sprite/draw_state.h"
#include "base/str.h"

namespace CV52 {

class TTexture;
class TWindowStyle;

class TSprite : public std::enable_shared_from_this<TSprite> {
 public:
  // The rectangle of a sprite with nothing to show: any union with it gives
  // the other rectangle.
  static constexpr int32_t kEmptyExtent = 10000000;

  explicit TSprite(int layer = 0);
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // A new sprite on `layer`; a non-empty texture is given through SetTexture.
  static std::shared_ptr<TSprite> Create(int layer, std::shared_ptr<TTexture> texture = nullptr);

  // Class identity: ids from the shared class registry (core/classidentity.h).
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char* name) {
    if constexpr (kMadeByNumber)
      return RegisterClass<T>(name);
    else
      return TClassRegistry::Register(name, jxClassFamily<TSprite>(), nullptr);
  }
  // A new sprite of the class `id` names, made on layer 0 by the class's
  // factory and held at once; empty (with one log line) when the id names no
  // sprite class.
  static std::shared_ptr<TSprite> CreateFromId(int id);
  // Registers a sprite class that can be made by number under `name`; the
  // class needs a default constructor.
  template <class T>
  static int RegisterClass(const char* name) {
    return TClassRegistry::Register(name, jxClassFamily<TSprite>(), &MakeSprite<T>);
  }
  // A handle of type T on this sprite when it is a kind of T, else empty
  // (also while no shared handle holds the sprite).
  template <class T>
  std::shared_ptr<T> GetCast() {
    if (!IsKindOf(T::ClassId())) return nullptr;
    return std::dynamic_pointer_cast<T>(weak_from_this().lock());
  }

  // The virtual operations, in their fixed order.
  JX_ROOT_CLASS_IDENTITY(TSprite, true)
  virtual ~TSprite();
  // Draws the subtree under `parent` down to `depth` levels of children (0:
  // the own picture only; negative: the whole subtree).
  virtual void Draw(const TDrawSpec& parent, int depth);
  // As Draw, with every own picture enlarged by `scale` about its own
  // position; positions do not move.
  virtual void Draw(float scale, const TDrawSpec& parent, int depth);
  // Draw at the display's device draw scale.
  virtual void DrawDevice(const TDrawSpec& parent, int depth);
  // Takes the child out of the list (the others keep their order) and clears
  // its parent; false when it is not a child.
  virtual bool RemoveChild(std::shared_ptr<TSprite> child);
  // The bounds of the subtree down to `depth` in the parent's space,
  // children included whether visible or not.
  virtual TRect GetRect(const TDrawSpec& parent, int depth);
  // Inside GetRect, right and bottom edges excluded; an invisible sprite is
  // never hit. The int argument is not read.
  virtual bool HitTest(const TPoint& point, const TDrawSpec& parent, int unused, int depth);
  virtual void SetTexture(std::shared_ptr<TTexture> texture);
  // Reads "name", "layer", "image", "visible", "alpha", "flags", "tint" and
  // either "matrix" or "x", "y", "scale", "rotate" and "geometry". The
  // numbers are outside data, each held to what its key can mean with one
  // line naming the key (TWindowStyle::GetInt, GetNumberIn): the layer, "x"
  // and "y" within the style range (core/outside_number.h), the alpha and the
  // tint's channels within 0..1, the scale within TWindowStyle::kMaxScale
  // either way; a rotation beyond ten turns and flags that are no 32-bit
  // number are refused, and the value stands. A matrix element that is not
  // finite is refused too.
  virtual void Init(TWindowStyle& style);
  virtual void PostChildrenInit(TWindowStyle& style);
  // Sorts the children by ascending layer, equal layers in insertion order.
  virtual void ResortSprites();
  // Draws the own picture, when there is one.
  virtual void DrawSprite(const TDrawSpec& spec);

  // Appends `child` (moving it from its old parent) and, unless `noSort`,
  // sorts the children. Adding a child twice changes nothing; adding the
  // sprite itself or one of its ancestors is refused with one log line.
  void AddChild(std::shared_ptr<TSprite> child, bool noSort = false);
  void RemoveChildren();
  // Pre-order, depth first: this sprite when its name matches, else the
  // first match among the children down to `depth` levels (negative: all).
  std::shared_ptr<TSprite> GetChildSprite(const str& name, int depth);
  void SetVisible(bool visible) { mVisible = visible; }
  // Stores the layer and, unless `noResort`, has the parent re-sort.
  void SetLayer(int layer, bool noResort = false);

  static int GetLiveCount();

  TSprite* mParent = nullptr;
  bool mVisible = true;
  int32_t mLayer;
  std::shared_ptr<TTexture> mTexture;
  TDrawSpec mDrawSpec;
  str mName;
  std::vector<std::shared_ptr<TSprite>> mChildren;

 protected:
  // The bounds of the texture's quad under `spec`, truncated toward zero.
  static TRect TextureRect(TTexture& texture, const TDrawSpec& spec);

 private:
  template <class T>
  static void* MakeSprite() {
    return static_cast<TSprite*>(new T());
  }
};

}  // namespace CV52
