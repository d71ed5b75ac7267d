/*
 * Turns a glyph's program of moves, lines and curves into antialiased horizontal spans, written
 * into a locked texture or batched as line vertices for the renderer. Start sets the origin and
 * target, and Stop sends the last batch and unlocks, so drawing belongs between the two. A font's
 * glyph is first looked up in a cache; on a miss Interpret collects edges in quarter pixels,
 * ScanConvert walks them four rows to a pixel, and each pixel row's coverage becomes spans,
 * recorded and output together. Spans hold a colour slot and a level, so a replay uses the colours
 * then in force.
 */
#include "core/text/mini_vec_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/text/mvec_font.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"

namespace CV52 {

namespace {

constexpr int kOriginQ = TJxMiniVecDraw::kCoverageCells / 2 * 4;  // the origin's quarter-pixel cell
constexpr int kCells = TJxMiniVecDraw::kCoverageCells;

// Rounds down for negative values too, so the remainder stays 0 to 3: -5 gives -2 with remainder
// 3, where plain division would give -1 with remainder -1.
int FloorDiv4(int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }
// Joins the bytes low one first, so a coordinate may stand at an odd address in the program.
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// lround(clamp(v, -1e6, 1e6)) without the library call, which the edge walk
// makes twice per span: halves round away from zero. A float of that range
// plus 0.5 is exact in a double, so truncation gives the same integer; NaN
// gives 0 as the library's answer does once cut to an int.
inline int RoundQuarter(float v) {
  // The negated comparison is also true for NaN, which a plain v < -1.0e6f would let through to
  // the cast below.
  if (!(v >= -1.0e6f)) v = v != v ? 0.0f : -1.0e6f;
  else if (v > 1.0e6f) v = 1.0e6f;
  const double d = v;
  // Negative values are rounded as their opposites, to keep halves going away from zero: 2.5 gives
  // 3 and -2.5 gives -3.
  return d >= 0.0 ? static_cast<int>(d + 0.5) : -static_cast<int>(-d + 0.5);
}

// The colour slot of each colour number (see the header).
struct SSlotTable {
  uint8_t mSlot[256];
  constexpr SSlotTable() : mSlot() {
    // Slots 0 and 1 belong to the stroke colours 255 and 254, slot 3 to colour 1; the other
    // numbers share slot 2, so setting one of them changes them all.
    for (int c = 0; c < 256; ++c) mSlot[c] = c == 255 ? 0 : c == 254 ? 1 : c == 1 ? 3 : 2;
  }
};
constexpr SSlotTable kSlots;

}  // namespace

bool TJxMiniVecDraw::SKey::operator==(const SKey& o) const {
  // The floats are compared exactly, so the slightest change of scale, rotation or stroke makes a
  // new entry. Colours are left out because the spans don't contain them.
  return mFont == o.mFont && mGlyph == o.mGlyph && mPhaseX == o.mPhaseX && mPhaseY == o.mPhaseY &&
         mScaleX == o.mScaleX && mScaleY == o.mScaleY && mStroke0 == o.mStroke0 && mStroke1 == o.mStroke1 &&
         mCos == o.mCos && mSin == o.mSin && mItalic == o.mItalic;
}

TJxMiniVecDraw* TJxMiniVecDraw::GetInstance() {
  TServiceSlot<TJxMiniVecDraw>& slot = TEngineServices::Get().mMiniVecDraw;
  // Creates the rasteriser on first use; Peek answers null instead, for callers that must not
  // bring one into being.
  if (TJxMiniVecDraw* current = slot.Get()) return current;
  return slot.Own(std::make_unique<TJxMiniVecDraw>());
}

TJxMiniVecDraw* TJxMiniVecDraw::Peek() { return TEngineServices::Get().mMiniVecDraw.Get(); }

void TJxMiniVecDraw::DestroyInstance() { TEngineServices::Get().mMiniVecDraw.Destroy(); }

void TJxMiniVecDraw::Release() {
  if (Peek()) {
    DestroyInstance();
    return;
  }
  // A new rasteriser has nothing to flush and nothing locked: its end only
  // invalidates the screen.
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->InvalidateScreen();
}

TJxMiniVecDraw::TJxMiniVecDraw() {
  mEdges.reserve(512);
  // The size must not be zero: ScanConvert grows the table by doubling it.
  mBuckets.assign(4096, -1);
  for (int s = 0; s < 4; ++s) {
    // Two cells more than the row needs, because HLineBatch may write at kCells and kCells + 1
    // when a span reaches the right edge.
    mCoverage[s].assign(kCells + 2, 0);
    // A minimum above the maximum marks the slot's row as empty; HLineBatchFlush tests the maximum
    // and sets both back to these values.
    mCoverageMin[s] = kCells + 2;
    mCoverageMax[s] = -1;
  }
  mBatch.resize(kBatchSegments * 2);
  for (TTransformedLitVert& v : mBatch) {
    v.mPosition = TVec3(0, 0, 0);
    // Set once for the whole batch, since Output writes positions and colours but leaves the
    // texture coordinates alone.
    v.mUV = TVec2(0, 0);
  }
  std::fill(std::begin(mHeads), std::end(mHeads), -1);
  SetColor(1, TColor(1, 1, 1, 1), 1.0f);
}

TJxMiniVecDraw::~TJxMiniVecDraw() { Stop(); }

void TJxMiniVecDraw::SetScale(float x, float y) {
  mScaleX = x;
  mScaleY = y;
}
void TJxMiniVecDraw::SetRotation(float cosine, float sine) {
  mCos = cosine;
  mSin = sine;
}
void TJxMiniVecDraw::SetItalic(bool on) { mItalic = on; }
void TJxMiniVecDraw::SetStrokeWidth(int index, float width) {
  if (index == 0 || index == 1) mStroke[index] = width;
}

int TJxMiniVecDraw::SlotOf(int colour) { return kSlots.mSlot[colour & 0xFF]; }

void TJxMiniVecDraw::SetColor(int number, const TColor& colour, float alpha) {
  const TColor32 c(colour);
  // The alpha comes from this product alone; the alpha in the converted colour c is not used.
  const float product = std::clamp(colour.alpha * alpha, 0.0f, 1.0f);
  const int a = static_cast<int>(product * 255.0f);
  TColor32* levels = mLevels[SlotOf(number & 0xFF)];
  for (int k = 0; k < 32; ++k) {
    // Level k stands for a coverage of k + 1 sixteenths. With a = 255, level 0 gives 255 * 16 /
    // 256 = 15, level 7 gives 127 and level 15 the full 255.
    const int scaled = a * (k < 16 ? 16 * k + 16 : 255) / 256;
    levels[k] = TColor32(c.Red(), c.Green(), c.Blue(), static_cast<uint8_t>(scaled));
  }
}

// Points on each round end of a stroke. SetEdgeOutline holds two ends in arrays of 14, so 7 is the
// most that fits.
int TJxMiniVecDraw::CapPoints(float width) { return width > 4.0f ? 7 : width > 2.0f ? 5 : 3; }

bool TJxMiniVecDraw::Start(float x, float y, const std::shared_ptr<TTexture>& target) {
  // The position is cut to quarter pixels, then split into a whole pixel and a phase of 0 to 3.
  // For x = -0.3, qx is -2, the origin -1 and the phase 2.
  const int qx = static_cast<int>(std::floor(x * 4.0f));
  const int qy = static_cast<int>(std::floor(y * 4.0f));
  mOriginX = FloorDiv4(qx);
  mOriginY = FloorDiv4(qy);
  mPhaseX = qx - mOriginX * 4;
  mPhaseY = qy - mOriginY * 4;
  if (!target) {
    if (TRenderer* renderer = TRenderer::Peek())
      if (const auto& effect = renderer->GetDefault2dEffect()) effect->SetTexture(nullptr);
  }
  // A further Start on the same target keeps the lock and the pending batch, and just moves the
  // origin. Another target first ends the old one through Stop.
  if (!mStarted || target != mTarget) {
    Stop();
    mStarted = true;
    mTarget = target;
    if (target) {
      // When the texture is to be cleared its old pixels aren't needed, so the lock is write-only
      // and the rows are filled below; otherwise they must be readable, as the blending modes mix
      // with them.
      const TTexture::ELockModes mode = mClearOnLock ? TTexture::kLockWriteOnly : TTexture::kLockReadWrite;
      TColor32* pixels = nullptr;
      uint32_t pitch = 0;
      // If the lock fails mPixels stays null, and Output then skips its spans.
      if (target->Lock(&pixels, &pitch, mode) && pixels) {
        mPixels = pixels;
        mPitch = pitch;
        mWidth = target->GetWidth();
        mHeight = target->GetHeight();
        if (mode == TTexture::kLockWriteOnly)
          for (uint32_t row = 0; row < mHeight; ++row) std::fill(mPixels + row * mPitch, mPixels + row * mPitch + mWidth, TColor32());
      }
    }
  }
  return true;
}

void TJxMiniVecDraw::Flush() {
  if (mBatchCount == 0) return;
  // Output adds to the batch only without a target, so this must run before mTarget changes.
  if (!mTarget) {
    if (TRenderer* renderer = TRenderer::Peek()) {
      renderer->DrawVertices(TRenderer::kLines, TVertexSet(mBatch.data(), mBatchCount));
      ++mStats.mBatchesDrawn;
    }
  }
  // Emptied even when there is no renderer to draw it; a batch left full would make Output's next
  // write run past its end.
  mBatchCount = 0;
}

void TJxMiniVecDraw::Stop() {
  Flush();
  // A null mPixels means the lock was not obtained, so there is nothing to unlock.
  if (mTarget && mPixels) mTarget->Unlock();
  mTarget.reset();
  mPixels = nullptr;
  mWidth = mHeight = mPitch = 0;
  mStarted = false;
  // What was drawn (on the screen, or into a texture the screen shows) is
  // seen only at the next frame the window manager draws.
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->InvalidateScreen();
}

void TJxMiniVecDraw::Draw(const TMvecFont& font, int glyph, float x, float y) {
  const uint8_t* program = font.GetGlyphData(glyph);
  if (!program) return;
  // x and y are in quarter pixels from the origin given to Start. The sum is split again, so
  // glyphs a whole number of pixels apart share one cache entry.
  const int qx = mOriginX * 4 + mPhaseX + static_cast<int>(std::lround(x));
  const int qy = mOriginY * 4 + mPhaseY + static_cast<int>(std::lround(y));
  const int gx = FloorDiv4(qx), gy = FloorDiv4(qy);
  SKey key{font.GetSerial(), glyph, qx - gx * 4, qy - gy * 4, mScaleX, mScaleY, mStroke[0], mStroke[1],
           mCos, mSin, mItalic};
  const int bucket = static_cast<int>((static_cast<uint64_t>(key.mFont) * 65599u + static_cast<uint32_t>(glyph)) %
                                      kCacheBuckets);
  // Entries of one bucket are chained by index rather than by pointer, so the chain holds when
  // mEntries grows.
  for (int32_t e = mHeads[bucket]; e >= 0; e = mEntries[e].mNext) {
    if (mEntries[e].mKey == key) {
      ++mStats.mCacheHits;
      DrawFromCache(mEntries[e], gx, gy);
      return;
    }
  }
  ++mStats.mCacheMisses;
  SEntry entry{};
  entry.mKey = key;
  entry.mNext = -1;
  // The glyph's spans follow one another from here up to a span of level 255, which ends the
  // entry.
  entry.mFirstSpan = mSpanCount;
  mRecording = true;
  // Starts with the minimum above the maximum, which a glyph without spans keeps.
  mRecordMinX = mRecordMinY = 32767;
  mRecordMaxX = mRecordMaxY = -32768;
  Rasterise(program, font.GetGlyphDataSize(glyph), gx, gy, key.mPhaseX, key.mPhaseY, &entry,
            font.GetName().get_utf8());
  // Recording may have stopped on the way: the glyph was dropped, a row did not fit, or the cache
  // was full. Then no entry is linked, and spans already written stay unreachable. The closing
  // span can itself find the cache full.
  if (mRecording && AppendSpan(SSpan{0, 0, 0, 255, 0})) {
    entry.mMinX = static_cast<int16_t>(mRecordMinX);
    entry.mMaxX = static_cast<int16_t>(mRecordMaxX);
    entry.mMinY = static_cast<int16_t>(mRecordMinY);
    entry.mMaxY = static_cast<int16_t>(mRecordMaxY);
    entry.mNext = mHeads[bucket];
    mHeads[bucket] = static_cast<int32_t>(mEntries.size());
    mEntries.push_back(entry);
  }
  mRecording = false;
}

// Draws a bare program without the cache, since there is no font serial to build a key from; it is
// interpreted again at each call.
void TJxMiniVecDraw::Draw(const uint8_t* program, size_t size, float x, float y) {
  if (!program) return;
  const int qx = mOriginX * 4 + mPhaseX + static_cast<int>(std::lround(x));
  const int qy = mOriginY * 4 + mPhaseY + static_cast<int>(std::lround(y));
  const int gx = FloorDiv4(qx), gy = FloorDiv4(qy);
  mRecording = false;
  Rasterise(program, size, gx, gy, qx - gx * 4, qy - gy * 4, nullptr, "a program");
}

void TJxMiniVecDraw::DrawFromCache(const SEntry& entry, int originX, int originY) {
  for (int s = 0; s < 4; ++s) {
    if (!(entry.mDefinedSlots & (1 << s))) continue;
    const TColor c(entry.mDefined[s].Red() / 255.0f, entry.mDefined[s].Green() / 255.0f,
                   entry.mDefined[s].Blue() / 255.0f, 1.0f);
    // A replay must leave the colours as interpreting the program would. Each number here is one
    // that SlotOf maps back to slot s. One colour per slot is enough, because a glyph's spans are
    // output after its whole program has been read.
    SetColor(s == 0 ? 255 : s == 1 ? 254 : s == 3 ? 1 : 2, c, 1.0f);
  }
  mGlyphX = originX;
  mGlyphY = originY;
  // A glyph whose spans all land inside the locked target is replayed
  // without clipping each span (an empty glyph has min above max: inside).
  if (mTarget && mPixels && originX + entry.mMinX >= 0 && originX + entry.mMaxX <= static_cast<int>(mWidth) &&
      originY + entry.mMinY >= 0 && originY + entry.mMaxY < static_cast<int>(mHeight)) {
    mStats.mSegments += mReplace      ? ReplayInside<0>(entry.mFirstSpan, originX, originY)
                        : mAlphaBlend ? ReplayInside<1>(entry.mFirstSpan, originX, originY)
                                      : ReplayInside<2>(entry.mFirstSpan, originX, originY);
    return;
  }
  for (uint32_t i = entry.mFirstSpan; i < mSpanCount; ++i) {
    const SSpan& s = mBlocks[i / kSpanBlock][i % kSpanBlock];
    if (s.mLevel == 255) break;
    ++mStats.mSegments;
    Output(s.mSlot, s.mLevel, s.mX0, s.mX1, s.mY);
  }
}

template <int kMode>
uint32_t TJxMiniVecDraw::ReplayInside(uint32_t first, int originX, int originY) {
  // kMode: 0 replace, 1 alpha blend, 2 accumulate; the same pixel
  // arithmetic as Output.
  uint32_t count = 0;
  // Span coordinates are relative to the glyph's origin pixel and may be negative; the caller has
  // checked that they all land inside the target.
  TColor32* const base = mPixels + static_cast<ptrdiff_t>(originY) * mPitch + originX;
  for (uint32_t i = first; i < mSpanCount;) {
    const SSpan* block = mBlocks[i / kSpanBlock].get();
    const uint32_t blockStart = i - i % kSpanBlock;
    // The spans lie in separate blocks, so the inner loop runs within one block and the outer one
    // steps to the next.
    const uint32_t end = std::min<uint32_t>(kSpanBlock, mSpanCount - blockStart);
    for (uint32_t k = i % kSpanBlock; k < end; ++k) {
      const SSpan& s = block[k];
      if (s.mLevel == 255) return count;
      ++count;
      const TColor32 colour = mLevels[s.mSlot][s.mLevel];
      TColor32* row = base + static_cast<ptrdiff_t>(s.mY) * mPitch;
      if constexpr (kMode == 0) {
        for (int x = s.mX0; x < s.mX1; ++x) row[x] = colour;
      } else if constexpr (kMode == 1) {
        const uint32_t a = colour.Alpha();
        // Besides saving work, this keeps the sum below from being zero over a fully transparent
        // pixel.
        if (a == 0) continue;
        for (int x = s.mX0; x < s.mX1; ++x) {
          TColor32& d = row[x];
          const uint32_t da = d.Alpha(), sum = a + da;
          // The colours are averaged by their alphas and the alphas added: 128 over 128 mixes half
          // and half, and the sum of 256 is held at 255.
          d = TColor32(static_cast<uint8_t>((a * colour.Red() + da * d.Red()) / sum),
                       static_cast<uint8_t>((a * colour.Green() + da * d.Green()) / sum),
                       static_cast<uint8_t>((a * colour.Blue() + da * d.Blue()) / sum),
                       static_cast<uint8_t>(std::min<uint32_t>(sum, 255)));
        }
      } else {
        const uint32_t a = colour.Alpha();
        for (int x = s.mX0; x < s.mX1; ++x) {
          TColor32& d = row[x];
          // An ordinary blend by the source's alpha that leaves the target's own alpha as it was.
          d = TColor32(static_cast<uint8_t>((a * colour.Red() + (255 - a) * d.Red()) / 255),
                       static_cast<uint8_t>((a * colour.Green() + (255 - a) * d.Green()) / 255),
                       static_cast<uint8_t>((a * colour.Blue() + (255 - a) * d.Blue()) / 255), d.Alpha());
        }
      }
    }
    i = blockStart + kSpanBlock;
  }
  return count;
}

// Adds a span to the cache and answers false when there is no room; the caller must then give up
// the entry, as its first span's index no longer holds.
bool TJxMiniVecDraw::AppendSpan(const SSpan& span) {
  const uint32_t block = mSpanCount / kSpanBlock;
  if (block >= mBlocks.size()) {
    if (mBlocks.size() >= static_cast<size_t>(kMaxCacheBlocks)) {
      // Full: start over rather than grow; this glyph is not kept.
      ClearCache();
      mRecording = false;
      return false;
    }
    mBlocks.push_back(std::make_unique<SSpan[]>(kSpanBlock));
  }
  mBlocks[block][mSpanCount % kSpanBlock] = span;
  ++mSpanCount;
  return true;
}

// The blocks themselves are kept, and AppendSpan fills them again from the first.
void TJxMiniVecDraw::ClearCache() {
  std::fill(std::begin(mHeads), std::end(mHeads), -1);
  mEntries.clear();
  mSpanCount = 0;
}

void TJxMiniVecDraw::Transform(float fx, float fy, float* x, float* y) const {
  fx /= 128.0f;
  fy /= 128.0f;
  // Slants by a third of the height before scaling and rotation. With y growing downwards, a point
  // 3 units above the baseline (fy = -3) moves 1 unit to the right.
  if (mItalic) fx -= fy / 3.0f;
  float tx = fx * mScaleX;
  float ty = fy * mScaleY;
  if (mSin != 0.0f) {
    const float rx = tx * mCos - ty * mSin;
    ty = tx * mSin + ty * mCos;
    tx = rx;
  }
  *x = tx + static_cast<float>(mGlyphPhaseX);
  *y = ty + static_cast<float>(mGlyphPhaseY);
}

// Adds one edge, in font units x 128, to mEdges. Layers 0 and 1 are the two strokes, resolved by
// winding; layers from 2 up are fills. Once mOverflow is set, further edges are ignored and
// Rasterise drops the glyph.
void TJxMiniVecDraw::SetEdge(float x0, float y0, float x1, float y1, int fill, int layer) {
  if (mOverflow) return;
  float ax, ay, bx, by;
  Transform(x0, y0, &ax, &ay);
  Transform(x1, y1, &bx, &by);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  int8_t winding = 0;
  if (layer < 2) {
    mHasStrokes = true;
    // Stroke capsules: an edge that runs upwards carries the fill.
    winding = by < ay ? 1 : -1;
    if (!(by < ay)) fill = 0;
  }
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  // Rows are sampled at their middle: the edge covers rows top .. end - 1.
  const float top = std::ceil(ay - 0.5f), end = std::ceil(by - 0.5f);
  if (top >= end) return;
  // Tested while still floats, before the casts to int, which are undefined for values out of
  // range.
  if (top < -kMaxRows || end > kMaxRows) {
    mOverflow = true;
    return;
  }
  if (mEdges.size() >= kMaxEdges) {
    mOverflow = true;
    return;
  }
  SEdge e;
  e.mX0 = ax;
  e.mY0 = ay;
  e.mX1 = bx;
  e.mY1 = by;
  e.mNext = -1;
  e.mRowEnd = static_cast<int>(end);
  e.mSlope = (bx - ax) / (by - ay);
  e.mX = ax;
  e.mFill = static_cast<uint8_t>(fill);
  e.mLayer = static_cast<uint8_t>(layer);
  e.mWinding = winding;
  const int row = static_cast<int>(top);
  if (mEdges.empty()) {
    mFirstRow = row;
    mLastRow = e.mRowEnd;
  } else {
    mFirstRow = std::min(mFirstRow, row);
    mLastRow = std::max(mLastRow, e.mRowEnd);
  }
  // Two edges may each be within limits yet lie far apart; this bounds the rows ScanConvert needs
  // buckets for.
  if (mLastRow - mFirstRow > kMaxRows) {
    mOverflow = true;
    return;
  }
  mEdges.push_back(e);
  mMaxLayer = std::max(mMaxLayer, layer);
}

// Surrounds the segment with a closed capsule: a half circle at each end, joined by two straight
// sides. The capsules of a glyph all turn the same way, so where they overlap their windings add
// up instead of cancelling.
void TJxMiniVecDraw::SetEdgeOutline(float x0, float y0, float x1, float y1, int index) {
  const float width = mStroke[index];
  const int points = CapPoints(width);
  // In font units x 128, per axis, so the cap is round on the screen.
  const float rx = mScaleX != 0.0f ? 4.0f * width / mScaleX * 128.0f : 0.0f;
  const float ry = mScaleY != 0.0f ? 4.0f * width / mScaleY * 128.0f : 0.0f;
  if (rx == 0.0f || ry == 0.0f) return;
  float ux = (x1 - x0) / rx, uy = (y1 - y0) / ry;
  const float len = std::sqrt(ux * ux + uy * uy);
  if (len > 0.0f) {
    ux /= len;
    uy /= len;
  } else {
    // A segment of no length has no direction; any unit vector will do, and the capsule becomes a
    // round dot.
    ux = 1.0f;
    uy = 0.0f;
  }
  const float nx = -uy, ny = ux;
  float px[14], py[14];
  int n = 0;
  const float pi = 3.14159265f;
  // Around the end from +n through +u to -n, then around the start from -n
  // through -u to +n.
  for (int k = 0; k < points; ++k, ++n) {
    const float t = pi * k / (points - 1);
    px[n] = x1 + (nx * std::cos(t) + ux * std::sin(t)) * rx;
    py[n] = y1 + (ny * std::cos(t) + uy * std::sin(t)) * ry;
  }
  for (int k = 0; k < points; ++k, ++n) {
    const float t = pi * k / (points - 1);
    px[n] = x0 + (-nx * std::cos(t) - ux * std::sin(t)) * rx;
    py[n] = y0 + (-ny * std::cos(t) - uy * std::sin(t)) * ry;
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    SetEdge(px[i], py[i], px[j], py[j], 1, index);
  }
}

void TJxMiniVecDraw::Segment(float x0, float y0, float x1, float y1, int left, int right, int layer) {
  if (mStroke[0] != 0.0f) SetEdgeOutline(x0, y0, x1, y1, 0);
  if (mStroke[1] != 0.0f) SetEdgeOutline(x0, y0, x1, y1, 1);
  // An edge carries a single fill: the left one if set, else the right.
  SetEdge(x0, y0, x1, y1, left != 0 ? left : right, layer);
}

// Reads the program and collects its edges; nothing is drawn yet. False means an unknown command.
// A program cut off inside a command's operands, or one that overflows, ends with true.
bool TJxMiniVecDraw::Interpret(const uint8_t* program, size_t size, SEntry* record) {
  float penX = 0.0f, penY = 0.0f;
  int left = 0, right = 0, layer = 2, base = 0, defined = 0;
  // Fill numbers count from the colours defined before the current layer: with 3 defined by then,
  // fill 1 means colour 4. Zero stays zero, for no fill.
  auto colour = [&base](int n) { return n == 0 ? 0 : std::min(base + n, 255); };
  for (size_t at = 0; at < size;) {
    const uint8_t command = program[at++];
    auto need = [&](size_t n) { return at + n <= size; };
    switch (command) {
      case TMvecFont::kNewLayer:
        left = right = 0;
        base = defined;
        // Held at 255, the largest layer that fits the edge's byte and ScanConvert's fills array.
        layer = std::min(layer + 1, 255);
        break;
      case TMvecFont::kLeftFill:
      case TMvecFont::kRightFill:
        if (!need(1)) return true;
        (command == TMvecFont::kLeftFill ? left : right) = colour(program[at]);
        at += 1;
        break;
      case TMvecFont::kMoveTo:
        if (!need(4)) return true;
        penX = ReadI16(program + at);
        penY = ReadI16(program + at + 2);
        at += 4;
        break;
      case TMvecFont::kLineTo: {
        if (!need(4)) return true;
        const float x = ReadI16(program + at), y = ReadI16(program + at + 2);
        at += 4;
        Segment(penX, penY, x, y, left, right, layer);
        penX = x;
        penY = y;
        break;
      }
      case TMvecFont::kCurveTo: {
        if (!need(8)) return true;
        const float cx = ReadI16(program + at), cy = ReadI16(program + at + 2);
        const float x = ReadI16(program + at + 4), y = ReadI16(program + at + 6);
        at += 8;
        float lx = penX, ly = penY;
        for (int k = 1; k <= 3; ++k) {
          const float t = k / 3.0f, s = 1.0f - t;
          const float qx = s * s * penX + 2 * s * t * cx + t * t * x;
          const float qy = s * s * penY + 2 * s * t * cy + t * t * y;
          // The quadratic curve becomes three straight pieces. The last one ends on the exact end
          // point rather than the computed one, so rounding leaves no gap before the next edge.
          Segment(lx, ly, k == 3 ? x : qx, k == 3 ? y : qy, left, right, layer);
          lx = qx;
          ly = qy;
        }
        penX = x;
        penY = y;
        break;
      }
      case TMvecFont::kDefineColor: {
        if (!need(3)) return true;
        defined = std::min(defined + 1, 255);
        const TColor c(program[at] / 255.0f, program[at + 1] / 255.0f, program[at + 2] / 255.0f, 1.0f);
        at += 3;
        SetColor(defined, c, 1.0f);
        if (record) {
          const int slot = SlotOf(defined);
          record->mDefinedSlots |= static_cast<uint8_t>(1 << slot);
          // A later definition for the same slot replaces the earlier, just as SetColor does with
          // the levels.
          record->mDefined[slot] = TColor32(c);
        }
        break;
      }
      case TMvecFont::kEnd:
        return true;
      default:
        return false;
    }
    if (mOverflow) return true;
  }
  return true;
}

void TJxMiniVecDraw::Rasterise(const uint8_t* program, size_t size, int originX, int originY, int phaseX,
                               int phaseY, SEntry* record, const char* who) {
  mEdges.clear();
  mOverflow = false;
  mHasStrokes = false;
  // Layer 2 is the first fill layer; staying at 2 without strokes lets ScanConvert take its short
  // loop.
  mMaxLayer = 2;
  mGlyphX = originX;
  mGlyphY = originY;
  mGlyphPhaseX = phaseX;
  mGlyphPhaseY = phaseY;
  if (!Interpret(program, size, record))
    jxWriteDbg(str::getFormatted("ERROR TJxMiniVecDraw: %s holds an unknown command; the glyph ends there",
                                 jxLogExcerpt(str(who))));
  if (mOverflow) {
    ++mStats.mDroppedGlyphs;
    jxWriteDbg(str::getFormatted("ERROR TJxMiniVecDraw: a glyph of %s is too large to rasterise; dropped",
                                 jxLogExcerpt(str(who))));
    mEdges.clear();
    // Keeps the dropped glyph out of the cache, so Draw interprets it afresh the next time.
    mRecording = false;
    return;
  }
  if (!mEdges.empty()) ScanConvert();
}

[[gnu::always_inline]] inline void TJxMiniVecDraw::HLineBatch(int slot, float x0, float x1) {
  // Cells hold differences: summed from the left they give the coverage.
  int q0 = RoundQuarter(x0) + kOriginQ;
  int q1 = RoundQuarter(x1) + kOriginQ;
  q0 = std::clamp(q0, 0, kCells * 4);
  q1 = std::clamp(q1, 0, kCells * 4);
  if (q0 >= q1) return;
  int32_t* cells = mCoverage[slot].data();
  // For quarters 5 up to 10: c0 = 1, p0 = 1, c1 = 2, p1 = 2. Cell 1 gets +3, cell 2 gets +1 - 2
  // and cell 3 gets -2, which sum to coverages of 3, 2 and 0.
  const int c0 = q0 >> 2, p0 = q0 & 3, c1 = q1 >> 2, p1 = q1 & 3;
  cells[c0] += 4 - p0;
  cells[c0 + 1] += p0;
  cells[c1] -= 4 - p1;
  cells[c1 + 1] -= p1;
  mCoverageMin[slot] = std::min(mCoverageMin[slot], c0);
  mCoverageMax[slot] = std::max(mCoverageMax[slot], c1 + 1);
}

void TJxMiniVecDraw::ScanConvert() {
  const int rows = mLastRow - mFirstRow;
  if (static_cast<int>(mBuckets.size()) < rows) {
    size_t size = mBuckets.size();
    while (static_cast<int>(size) < rows) size *= 2;
    mBuckets.resize(size);
  }
  std::fill(mBuckets.begin(), mBuckets.begin() + rows, -1);
  // Going backwards while adding at the head leaves each row's list in the order the edges were
  // made.
  for (int32_t i = static_cast<int32_t>(mEdges.size()) - 1; i >= 0; --i) {
    SEdge& e = mEdges[i];
    // The same rounding as in SetEdge, so the index lies between 0 and rows - 1.
    const int row = static_cast<int>(std::ceil(e.mY0 - 0.5f)) - mFirstRow;
    e.mNext = mBuckets[row];
    mBuckets[row] = i;
  }
  mActive.clear();
  uint8_t fills[256];
  int winding[2];
  // One fill layer and no strokes (every plain glyph): the colour between
  // two edges is that layer's fill, with no search over the layers.
  const bool oneLayer = mMaxLayer == 2 && !mHasStrokes;
  for (int r = mFirstRow; r < mLastRow; ++r) {
    // Drop ended edges, step the rest, add the new ones at the row's middle.
    bool ended = false;
    for (SActive& e : mActive) {
      if (e.mRowEnd <= r) ended = true;
      else e.mX += e.mSlope;
    }
    if (ended)
      mActive.erase(std::remove_if(mActive.begin(), mActive.end(), [r](const SActive& e) { return e.mRowEnd <= r; }),
                    mActive.end());
    for (int32_t i = mBuckets[r - mFirstRow]; i >= 0; i = mEdges[i].mNext) {
      const SEdge& e = mEdges[i];
      // New edges join after the others were stepped, as this already places them at the middle of
      // row r.
      const float x = e.mX0 + (static_cast<float>(r) + 0.5f - e.mY0) * e.mSlope;
      mActive.push_back(SActive{x, e.mSlope, e.mRowEnd, e.mFill, e.mLayer, e.mWinding});
    }
    SActive* act = mActive.data();
    const size_t n = mActive.size();
    // Insertion sort: stable, and nearly free on last row's order.
    for (size_t a = 1; a < n; ++a) {
      if (!(act[a - 1].mX > act[a].mX)) continue;
      const SActive v = act[a];
      size_t b = a;
      while (b > 0 && act[b - 1].mX > v.mX) {
        act[b] = act[b - 1];
        --b;
      }
      act[b] = v;
    }
    if (oneLayer) {
      int fill = 0;
      // The last edge has nothing to its right, so it starts no span.
      for (size_t a = 0; a + 1 < n; ++a) {
        // An edge of the colour in force ends it; one of another colour replaces it.
        fill = fill == act[a].mFill ? 0 : act[a].mFill;
        if (fill != 0) HLineBatch(kSlots.mSlot[fill], act[a].mX, act[a + 1].mX);
      }
    } else {
      std::memset(fills, 0, static_cast<size_t>(mMaxLayer) + 1);
      winding[0] = winding[1] = 0;
      for (size_t a = 0; a < n; ++a) {
        const SActive& e = act[a];
        if (e.mLayer < 2) winding[e.mLayer] += e.mWinding;
        else fills[e.mLayer] = fills[e.mLayer] == e.mFill ? 0 : e.mFill;
        if (a + 1 == n) break;
        int colour = 0;
        // The highest layer with a fill wins. Strokes show only where no layer is filled, and
        // stroke 1 lies over stroke 0.
        for (int l = mMaxLayer; l >= 2 && colour == 0; --l) colour = fills[l];
        if (colour == 0) colour = winding[1] != 0 ? 254 : winding[0] != 0 ? 255 : 0;
        if (colour != 0) HLineBatch(kSlots.mSlot[colour], e.mX, act[a + 1].mX);
      }
    }
    // Four rows make a pixel, and this holds below zero too: row -1 gives 3 and closes pixel row
    // -1.
    if ((r & 3) == 3) HLineBatchFlush(FloorDiv4(r));
  }
  // The last pixel row may have fewer than four rows. With mLastRow = 10, rows 8 and 9 are still
  // waiting and go out as pixel row 2.
  if ((mLastRow & 3) != 0) HLineBatchFlush(FloorDiv4(mLastRow - 1));
}

[[gnu::always_inline]] inline void TJxMiniVecDraw::Emit(int slot, int level, int x0, int x1, int y) {
  ++mStats.mSegments;
  if (mRecording) {
    mRecordMinX = std::min(mRecordMinX, x0);
    mRecordMaxX = std::max(mRecordMaxX, x1);
    mRecordMinY = std::min(mRecordMinY, y);
    mRecordMaxY = std::max(mRecordMaxY, y);
  }
  // Recorded before any clipping, since the glyph may be replayed where the cut part is visible. A
  // row that doesn't fit 16 bits ends the recording, but the span is still drawn.
  if (mRecording && (y < -32768 || y > 32767 || !AppendSpan(SSpan{static_cast<int16_t>(x0), static_cast<int16_t>(x1),
                                                                  static_cast<int16_t>(y), static_cast<uint8_t>(level),
                                                                  static_cast<uint8_t>(slot)})))
    mRecording = false;
  if (mReplace && mPixels) {
    // The common texture case, as Output writes it, without its call.
    const int ty = y + mGlyphY;
    if (ty < 0 || ty >= static_cast<int>(mHeight)) return;
    const int tx0 = std::max(x0 + mGlyphX, 0), tx1 = std::min(x1 + mGlyphX, static_cast<int>(mWidth));
    TColor32* row = mPixels + static_cast<size_t>(ty) * mPitch;
    const TColor32 colour = mLevels[slot][level];
    for (int x = tx0; x < tx1; ++x) row[x] = colour;
    return;
  }
  Output(slot, level, x0, x1, y);
}

void TJxMiniVecDraw::HLineBatchFlush(int pixelRow) {
  // Strokes come out before fills, so at a pixel shared by several slots the fill is written last.
  for (int slot = 0; slot < 4; ++slot) {
    if (mCoverageMax[slot] < 0) continue;
    int32_t* cells = mCoverage[slot].data();
    int sum = 0, runStart = 0, runCoverage = 0;
    const int end = std::min(mCoverageMax[slot], kCells + 1);
    for (int c = mCoverageMin[slot]; c <= end; ++c) {
      sum += cells[c];
      cells[c] = 0;
      // Four rows of four quarters make 16 for a full pixel. The cells past the row count as
      // empty, which closes a run that reaches the right edge.
      const int coverage = std::clamp(c < kCells ? sum : 0, 0, 16);
      if (coverage != runCoverage) {
        // Neighbouring pixels of equal coverage form one span, from runStart up to but not
        // including c. Taking off half the row makes it relative to the glyph's origin pixel.
        if (runCoverage > 0) Emit(slot, runCoverage - 1, runStart - kCells / 2, c - kCells / 2, pixelRow);
        runStart = c;
        runCoverage = coverage;
      }
    }
    if (runCoverage > 0) Emit(slot, runCoverage - 1, runStart - kCells / 2, end - kCells / 2, pixelRow);
    // HLineBatch touches cells between the minimum and the maximum only, and
    // the walk above zeroed those: the rest of the row is still clear.
    mCoverageMin[slot] = kCells + 2;
    mCoverageMax[slot] = -1;
  }
}

// Writes one span at the glyph's position: clipped into the target's pixels, or as a line of two
// vertices when there is no target.
void TJxMiniVecDraw::Output(int slot, int level, int x0, int x1, int y) {
  const TColor32 colour = mLevels[slot][level];
  x0 += mGlyphX;
  x1 += mGlyphX;
  y += mGlyphY;
  if (mTarget) {
    if (!mPixels || y < 0 || y >= static_cast<int>(mHeight)) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, static_cast<int>(mWidth));
    if (x0 >= x1) return;
    TColor32* row = mPixels + static_cast<size_t>(y) * mPitch;
    const uint32_t a = colour.Alpha();
    // One test of the mode per segment, not per pixel.
    if (mReplace) {
      std::fill(row + x0, row + x1, colour);
    } else if (mAlphaBlend) {
      // Also avoids a division by zero where the target pixel's alpha is zero.
      if (a == 0) return;
      for (int x = x0; x < x1; ++x) {
        TColor32& d = row[x];
        const uint32_t da = d.Alpha(), sum = a + da;
        d = TColor32(static_cast<uint8_t>((a * colour.Red() + da * d.Red()) / sum),
                     static_cast<uint8_t>((a * colour.Green() + da * d.Green()) / sum),
                     static_cast<uint8_t>((a * colour.Blue() + da * d.Blue()) / sum),
                     static_cast<uint8_t>(std::min<uint32_t>(sum, 255)));
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        TColor32& d = row[x];
        d = TColor32(static_cast<uint8_t>((a * colour.Red() + (255 - a) * d.Red()) / 255),
                     static_cast<uint8_t>((a * colour.Green() + (255 - a) * d.Green()) / 255),
                     static_cast<uint8_t>((a * colour.Blue() + (255 - a) * d.Blue()) / 255), d.Alpha());
      }
    }
    return;
  }
  // There is room for two vertices: the batch's size is even and it is flushed below as soon as it
  // is full.
  TTransformedLitVert* v = &mBatch[mBatchCount];
  v[0].mPosition = TVec3(static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f);
  v[1].mPosition = TVec3(static_cast<float>(x1) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f);
  v[0].mColor = v[1].mColor = colour;
  mBatchCount += 2;
  if (mBatchCount == mBatch.size()) Flush();
}

}  // namespace CV52
