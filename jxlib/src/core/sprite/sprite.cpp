#include "core/sprite/sprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/config.h"
#include "base/debug.h"
#include "core/display.h"
#include "core/lua/lua_table.h"
#include "core/outside_number.h"
#include "core/logonce.h"
#include "core/texture/texture.h"
#include "core/window/window_style.h"

namespace CV52 {

namespace {

constexpr double kSpriteMaxTurn = 20 * 3.14159265358979323846;

std::atomic<int> sLiveSprites{0};

void PublishLiveCount(int count) { TConfig::Set("current_sprite_count", str::getFormatted("%d", count)); }

// A style number that becomes a float, held within [lo, hi] (NaN gives the
// fallback) with one line naming the key and the sprite.
float StyleFloat(TWindowStyle& style, const char* key, float fallback, double lo, double hi,
                 TWindowStyle::ERangeMode mode = TWindowStyle::kClamp) {
  return static_cast<float>(style.GetNumberIn(str(key), fallback, lo, hi, mode));
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads an unsigned number at `*p` as C's number reading with base 0 does:
// "0x" and a hexadecimal digit start hexadecimal, a leading 0 octal, else
// decimal. Leading blanks and a "+" are skipped. Saturates at 2^32 - 1.
// False, with `*p` unchanged, when no digit follows.
bool ReadUnsigned(const char** p, uint32_t* out) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '+') ++s;
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2]) < 16) {
    base = 16;
    s += 2;
  } else if (s[0] == '0') {
    base = 8;
  }
  uint64_t value = 0;
  bool any = false;
  for (; DigitValue(*s) < base; ++s) {
    any = true;
    value = std::min<uint64_t>(value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*s)),
                               std::numeric_limits<uint32_t>::max());
  }
  if (!any) return false;
  *out = static_cast<uint32_t>(value);
  *p = s;
  return true;
}

// A signed number as C's signed reading with base 0; 0 when none follows.
int64_t ReadSigned(const char** p) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  uint32_t magnitude = 0;
  if (!ReadUnsigned(&s, &magnitude)) return 0;
  *p = s;
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// "WxH+X+Y" (H, X and Y optional) to the centre of that rectangle; "W" alone
// to (W/2, 0). False when the text does not start with a width.
bool ParseGeometry(const str& text, TVec2* centre) {
  const char* p = text.get_utf8();
  uint32_t width = 0;
  if (!ReadUnsigned(&p, &width)) return false;
  if (*p != 'x') {
    *centre = TVec2(static_cast<float>(width / 2.0), 0.0f);
    return true;
  }
  ++p;
  uint32_t height = 0;
  ReadUnsigned(&p, &height);
  const int64_t x = ReadSigned(&p);
  const int64_t y = ReadSigned(&p);
  *centre = TVec2(static_cast<float>(static_cast<double>(x) + width / 2.0),
                  static_cast<float>(static_cast<double>(y) + height / 2.0));
  return true;
}

// Children in ascending layer order, equal layers in the order they were
// added. A binary insertion sort: stable, allocation-free (it runs on layer
// changes during play) and linear on the nearly sorted lists that an
// insertion or one layer change leave.
void SortByLayer(std::vector<std::shared_ptr<TSprite>>& children) {
  for (size_t i = 1; i < children.size(); ++i) {
    const int32_t layer = children[i]->mLayer;
    if (!(layer < children[i - 1]->mLayer)) continue;
    const auto to = children.begin() + static_cast<std::ptrdiff_t>(i);
    const auto at = std::upper_bound(children.begin(), to, layer,
                                     [](int32_t l, const std::shared_ptr<TSprite>& s) { return l < s->mLayer; });
    std::rotate(at, to, to + 1);
  }
}

}  // namespace

TSprite::TSprite(int layer) : mLayer(layer) { PublishLiveCount(sLiveSprites.fetch_add(1) + 1); }

TSprite::~TSprite() {
  // Children held elsewhere live on as roots.
  for (const std::shared_ptr<TSprite>& child : mChildren)
    if (child) child->mParent = nullptr;
  PublishLiveCount(sLiveSprites.fetch_sub(1) - 1);
}

int TSprite::GetLiveCount() { return sLiveSprites.load(); }

std::shared_ptr<TSprite> TSprite::Create(int layer, std::shared_ptr<TTexture> texture) {
  std::shared_ptr<TSprite> sprite = std::make_shared<TSprite>(layer);
  if (texture) sprite->SetTexture(std::move(texture));
  return sprite;
}

std::shared_ptr<TSprite> TSprite::CreateFromId(int id) {
  return std::shared_ptr<TSprite>(static_cast<TSprite*>(TClassRegistry::Create(id, jxClassFamily<TSprite>())));
}

void TSprite::Draw(const TDrawSpec& parent, int depth) {
  if (!mVisible) return;
  const TDrawSpec spec = mDrawSpec.GetRelative(parent);
  if (depth == 0) {
    DrawSprite(spec);
    return;
  }
  // Indexes, not iterators: a child's draw may change this list.
  size_t i = 0;
  for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i) mChildren[i]->Draw(spec, depth - 1);
  DrawSprite(spec);
  for (; i < mChildren.size(); ++i) mChildren[i]->Draw(spec, depth - 1);
}

void TSprite::Draw(float scale, const TDrawSpec& parent, int depth) {
  if (!mVisible) return;
  const TDrawSpec spec = mDrawSpec.GetRelative(parent);
  TDrawSpec own = spec;
  own.mMatrix.Scale(scale);
  if (depth == 0) {
    DrawSprite(own);
    return;
  }
  size_t i = 0;
  for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i) mChildren[i]->Draw(scale, spec, depth - 1);
  DrawSprite(own);
  for (; i < mChildren.size(); ++i) mChildren[i]->Draw(scale, spec, depth - 1);
}

void TSprite::DrawDevice(const TDrawSpec& parent, int depth) {
  TDisplay* display = TDisplay::GetInstance();
  Draw(display ? display->GetSpriteDrawScale() : 1.0f, parent, depth);
}

bool TSprite::RemoveChild(std::shared_ptr<TSprite> child) {
  const auto found = std::find(mChildren.begin(), mChildren.end(), child);
  if (!child || found == mChildren.end()) return false;
  child->mParent = nullptr;
  mChildren.erase(found);
  return true;
}

TRect TSprite::GetRect(const TDrawSpec& parent, int depth) {
  const TDrawSpec spec = mDrawSpec.GetRelative(parent);
  TRect rect(kEmptyExtent, kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
  if (mTexture) rect = TextureRect(*mTexture, spec);
  if (depth != 0)
    for (size_t i = 0; i < mChildren.size(); ++i) rect.Union(rect, mChildren[i]->GetRect(spec, depth - 1));
  return rect;
}

TRect TSprite::TextureRect(TTexture& texture, const TDrawSpec& spec) {
  TVec2 corners[4];
  texture.GetRenderVerts(spec, corners, nullptr);
  float minX = corners[0].x, minY = corners[0].y, maxX = corners[0].x, maxY = corners[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, corners[i].x);
    minY = std::min(minY, corners[i].y);
    maxX = std::max(maxX, corners[i].x);
    maxY = std::max(maxY, corners[i].y);
  }
  auto truncate = [](float v) { return ClampToInt(v, INT32_MIN, INT32_MAX); };
  return TRect(truncate(minX), truncate(minY), truncate(maxX), truncate(maxY));
}

bool TSprite::HitTest(const TPoint& point, const TDrawSpec& parent, int, int depth) {
  if (!mVisible) return false;
  const TRect r = GetRect(parent, depth);
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

void TSprite::SetTexture(std::shared_ptr<TTexture> texture) { mTexture = std::move(texture); }

void TSprite::Init(TWindowStyle& style) {
  mName = style.GetString("name", str());
  // Kept within the style numbers' range, so that a layer added to or
  // compared by difference with another stays inside an int.
  const int32_t layer = style.GetInt(str("layer"), StyleNumberToInt(mLayer), -kStyleNumberLimit, kStyleNumberLimit);
  if (layer != mLayer) SetLayer(layer, false);
  const str image = style.GetString("image", str());
  if (!image.empty()) {
    std::shared_ptr<TTexture> texture = TTexture::GetIfPresent(image);
    if (!texture)
      jxWriteDbgOnce(TTexture::MissingPictureKey(image),
                     str::getFormatted("TSprite::Init: image \"%s\" of sprite \"%s\" does not load; it draws no picture",
                                       jxLogExcerpt(image), jxLogExcerpt(mName)));
    SetTexture(std::move(texture));
  }
  mVisible = style.GetBool("visible", true);
  mDrawSpec.mAlpha = StyleFloat(style, "alpha", mDrawSpec.mAlpha, 0.0, 1.0);
  // Flags are bits: a number from -2^31 to 2^32 - 1 gives its 32 bits (a
  // negative one its two's complement); any other is refused.
  const double flags = std::trunc(style.GetNumber("flags", mDrawSpec.mFlags));
  if (flags >= -2147483648.0 && flags < 4294967296.0) {
    mDrawSpec.mFlags =
        static_cast<uint32_t>(ClampToInt(flags >= 2147483648.0 ? flags - 4294967296.0 : flags, INT32_MIN, INT32_MAX));
  } else {
    jxWriteDbg(str::getFormatted("TSprite::Init: \"flags\" of sprite \"%s\" is not a 32-bit number; %u is kept", mName,
                                 mDrawSpec.mFlags));
  }
  mDrawSpec.mTint = style.GetColor("tint", mDrawSpec.mTint);

  std::unique_ptr<TLuaTable> matrix(style.GetTable("matrix"));
  if (matrix) {
    lua_State* L = matrix->GetState();
    matrix->Push();
    const bool isTable = lua_istable(L, -1);
    lua_pop(L, 1);
    if (isTable) {
      auto element = [&](int index, double fallback) {
        const float value = static_cast<float>(matrix->GetNumber(static_cast<double>(index), fallback));
        if (std::isfinite(value)) return value;
        jxWriteDbg(str::getFormatted(
            "TSprite::Init: \"matrix\"[%d] of sprite \"%s\" is not a finite number; %g is used", index, mName,
            fallback));
        return static_cast<float>(fallback);
      };
      mDrawSpec.mMatrix = TMat3(element(1, 1), element(2, 0), 0, element(3, 0), element(4, 1), 0, element(5, 0),
                                element(6, 0), 1);
      return;
    }
    jxWriteDbg(str::getFormatted("TSprite::Init: \"matrix\" of sprite \"%s\" is not a table; it is ignored",
                                 jxLogExcerpt(mName)));
  }

  // Within the style coordinates' bound, as a window's; a negative scale
  // mirrors the picture.
  TVec2 position(StyleFloat(style, "x", 0, -kStyleNumberLimit, kStyleNumberLimit),
                 StyleFloat(style, "y", 0, -kStyleNumberLimit, kStyleNumberLimit));
  const float scale = StyleFloat(style, "scale", 1, -TWindowStyle::kMaxScale, TWindowStyle::kMaxScale);
  // Ten turns either way in radians is already more than a description means.
  const float rotate = StyleFloat(style, "rotate", 0, -kSpriteMaxTurn, kSpriteMaxTurn, TWindowStyle::kRefuse);
  const str geometry = style.GetString("geometry", str());
  if (!geometry.empty() && !ParseGeometry(geometry, &position))
    jxWriteDbg(str::getFormatted(
        "TSprite::Init: geometry \"%s\" of sprite \"%s\" does not start with a width; \"x\" and \"y\" are used",
        jxLogExcerpt(geometry), jxLogExcerpt(mName)));
  TMat3 m;
  if (scale != 1.0f) m.Scale(scale);
  if (rotate != 0.0f) m.Rotate(rotate);
  m.m[2][0] = position.x;
  m.m[2][1] = position.y;
  mDrawSpec.mMatrix = m;
}

void TSprite::PostChildrenInit(TWindowStyle&) {}

void TSprite::ResortSprites() { SortByLayer(mChildren); }

void TSprite::DrawSprite(const TDrawSpec& spec) {
  if (mTexture) mTexture->DrawSprite(spec);
}

void TSprite::AddChild(std::shared_ptr<TSprite> child, bool noSort) {
  if (!child) {
    jxWriteDbg(str::getFormatted("TSprite::AddChild: no sprite given to \"%s\"", jxLogExcerpt(mName)));
    return;
  }
  if (child->mParent == this) return;
  // A sprite under itself would draw and measure without end and never be
  // freed.
  for (const TSprite* up = this; up; up = up->mParent) {
    if (up == child.get()) {
      jxWriteDbg(str::getFormatted("TSprite::AddChild: \"%s\" is \"%s\" or one of its parents; not added",
                                   jxLogExcerpt(child->mName), jxLogExcerpt(mName)));
      return;
    }
  }
  if (child->mParent) child->mParent->RemoveChild(child);
  mChildren.push_back(child);
  if (!noSort) SortByLayer(mChildren);
  child->mParent = this;
}

void TSprite::RemoveChildren() {
  for (const std::shared_ptr<TSprite>& child : mChildren) child->mParent = nullptr;
  mChildren.clear();
}

std::shared_ptr<TSprite> TSprite::GetChildSprite(const str& name, int depth) {
  if (mName == name) return weak_from_this().lock();
  if (depth == 0) return nullptr;
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (std::shared_ptr<TSprite> found = mChildren[i]->GetChildSprite(name, depth - 1)) return found;
  return nullptr;
}

void TSprite::SetLayer(int layer, bool noResort) {
  if (layer == mLayer) return;
  mLayer = layer;
  if (mParent && !noResort) mParent->ResortSprites();
}

}  // namespace CV52
