// The process-wide anti-aliased scan-line rasteriser of vector glyphs: it
// interprets glyph programs (moves, lines, quadratic curves and fill styles)
// under a transform, scan-converts them at a quarter pixel in both
// directions (16 coverage levels a pixel) and writes the result either as
// batches of 128 horizontal line segments on the screen or straight into the
// pixels of a locked texture. Rasterisations are cached by glyph, quarter-
// pixel phase and transform, so repeated glyphs replay their spans.
//
// Limits, so that no font can make it allocate without bound: a glyph whose
// edges would exceed kMaxEdges, or whose rows span more than kMaxRows
// quarter-pixel rows, is dropped with one log line; layers beyond 255 share
// layer 255; the scan cache is emptied when it would outgrow
// kMaxCacheBlocks blocks. Stretches more than 1600 pixels from the glyph's
// origin are clipped.
//
// Colours share four slots: colour 255 (outline stroke) slot 0, colour 254
// (embolden stroke) slot 1, colour 1 (the run colour) slot 3 and every other
// colour slot 2. When a glyph defines several colours of slot 2, the last
// definition wins for the whole glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "core/render/vertexset.h"

namespace CV52 {

class TMvecFont;
class TTexture;

class TJxMiniVecDraw {
 public:
  static constexpr int kCacheBuckets = 2039;
  static constexpr int kSpanBlock = 8192;
  static constexpr int kMaxCacheBlocks = 128;
  static constexpr int kBatchSegments = 128;
  static constexpr int kCoverageCells = 3200;  // pixels, -1600 .. 1599 around the origin
  static constexpr size_t kMaxEdges = 1 << 16;
  static constexpr int kMaxRows = 1 << 15;

  struct SStats {
    uint64_t mCacheHits = 0;
    uint64_t mCacheMisses = 0;
    uint64_t mDroppedGlyphs = 0;
    uint64_t mBatchesDrawn = 0;
    uint64_t mSegments = 0;  // line segments produced, scan-converted or replayed
  };

  // The instance, made on first call (owned by the services context).
  static TJxMiniVecDraw* GetInstance();
  // The instance when it exists, else null.
  static TJxMiniVecDraw* Peek();
  // Deletes the instance and all its buffers.
  static void DestroyInstance();
  // What GetInstance then DestroyInstance does (the buffers freed, the
  // screen invalidated as the ended draw leaves it), without first making
  // buffers when there is no rasteriser: a text made while none is drawn
  // would otherwise build and free some 80 KB.
  static void Release();

  TJxMiniVecDraw();
  virtual ~TJxMiniVecDraw();
  TJxMiniVecDraw(const TJxMiniVecDraw&) = delete;
  TJxMiniVecDraw& operator=(const TJxMiniVecDraw&) = delete;

  // Layout units (quarter pixels) per font unit on each axis.
  void SetScale(float x, float y);
  // Rotation as its cosine and sine (1 and 0: none).
  void SetRotation(float cosine, float sine);
  void SetItalic(bool on);
  // Index 0 the outline stroke, 1 the embolden stroke; 0 for none.
  void SetStrokeWidth(int index, float width);
  // Colour number 0 to 255 at `alpha` times the colour's own alpha.
  void SetColor(int number, const TColor& colour, float alpha);
  void SetReplace(bool on) { mReplace = on; }
  void SetAlphaBlend(bool on) { mAlphaBlend = on; }
  void SetClearOnLock(bool on) { mClearOnLock = on; }

  // Sets the pen origin in pixels and the target (empty: the screen),
  // locking a texture target; a different target stops the current one.
  bool Start(float x, float y, const std::shared_ptr<TTexture>& target);
  // Rasterises a glyph of a font at a pen offset in layout units.
  void Draw(const TMvecFont& font, int glyph, float x, float y);
  // Rasterises a program that belongs to no font (never cached: its address
  // may be reused). At most `size` bytes are read.
  void Draw(const uint8_t* program, size_t size, float x, float y);
  // Draws the pending line batch on the screen.
  void Flush();
  // Flushes, unlocks the target and forgets it.
  void Stop();

  const SStats& GetStats() const { return mStats; }
  // The points of each half-circle cap of a stroke of that width.
  static int CapPoints(float width);

 private:
  struct SEdge {
    float mX0, mY0, mX1, mY1;  // top and bottom, quarter pixels
    int32_t mNext;             // next in its bucket
    int32_t mRowEnd;           // first row it no longer covers
    float mX, mSlope;
    uint8_t mFill;   // colour number, 0 none
    uint8_t mLayer;
    int8_t mWinding;
  };
  // An edge crossing the current row: what the scan needs of it, by value,
  // so the row's sort and walk touch one small array.
  struct SActive {
    float mX, mSlope;
    int32_t mRowEnd;
    uint8_t mFill;
    uint8_t mLayer;
    int8_t mWinding;
  };
  struct SSpan {
    int16_t mX0, mX1, mY;
    uint8_t mLevel, mSlot;  // level 255 ends a glyph
  };
  struct SKey {
    uint32_t mFont;
    int32_t mGlyph;
    int32_t mPhaseX, mPhaseY;
    float mScaleX, mScaleY, mStroke0, mStroke1, mCos, mSin;
    bool mItalic;
    bool operator==(const SKey& o) const;
  };
  struct SEntry {
    SKey mKey;
    int32_t mNext;
    uint32_t mFirstSpan;
    uint8_t mDefinedSlots;  // slots the glyph's colour definitions set
    TColor32 mDefined[4];
    // The box of the recorded spans around the glyph's origin, so a replay
    // that lands inside the target skips clipping span by span.
    int16_t mMinX, mMaxX, mMinY, mMaxY;
  };

  void Rasterise(const uint8_t* program, size_t size, int originX, int originY, int phaseX, int phaseY,
                 SEntry* record, const char* who);
  bool Interpret(const uint8_t* program, size_t size, SEntry* record);
  void Transform(float fx, float fy, float* x, float* y) const;
  void SetEdge(float x0, float y0, float x1, float y1, int fill, int layer);
  void SetEdgeOutline(float x0, float y0, float x1, float y1, int index);
  void Segment(float x0, float y0, float x1, float y1, int left, int right, int layer);
  void ScanConvert();
  void HLineBatch(int slot, float x0, float x1);
  void HLineBatchFlush(int pixelRow);
  void Emit(int slot, int level, int x0, int x1, int y);
  void Output(int slot, int level, int x0, int x1, int y);
  void DrawFromCache(const SEntry& entry, int originX, int originY);
  template <int kMode>
  uint32_t ReplayInside(uint32_t first, int originX, int originY);
  bool AppendSpan(const SSpan& span);
  void ClearCache();
  static int SlotOf(int colour);

  // Transform.
  float mScaleX = 1.0f, mScaleY = 1.0f, mCos = 1.0f, mSin = 0.0f;
  bool mItalic = false;
  float mStroke[2] = {0.0f, 0.0f};
  // Pen origin.
  int mOriginX = 0, mOriginY = 0, mPhaseX = 0, mPhaseY = 0;
  // Colours: 32 levels for each of the four slots.
  TColor32 mLevels[4][32];
  // The glyph being rasterised.
  int mGlyphPhaseX = 0, mGlyphPhaseY = 0, mGlyphX = 0, mGlyphY = 0;
  std::vector<SEdge> mEdges;
  std::vector<int32_t> mBuckets;
  std::vector<SActive> mActive;
  bool mHasStrokes = false;  // the glyph has stroke capsules (layers 0 and 1)
  int mFirstRow = 0, mLastRow = 0;
  int mMaxLayer = 2;
  bool mOverflow = false;
  std::vector<int32_t> mCoverage[4];
  int mCoverageMin[4], mCoverageMax[4];
  // Screen batch.
  std::vector<TTransformedLitVert> mBatch;
  uint32_t mBatchCount = 0;
  // Scan cache.
  int32_t mHeads[kCacheBuckets];
  std::vector<SEntry> mEntries;
  std::vector<std::unique_ptr<SSpan[]>> mBlocks;
  uint32_t mSpanCount = 0;
  bool mRecording = false;
  int mRecordMinX = 0, mRecordMaxX = 0, mRecordMinY = 0, mRecordMaxY = 0;
  // Target.
  std::shared_ptr<TTexture> mTarget;
  TColor32* mPixels = nullptr;
  uint32_t mWidth = 0, mHeight = 0, mPitch = 0;
  bool mStarted = false;
  bool mReplace = false, mAlphaBlend = false, mClearOnLock = false;
  SStats mStats;
};

}  // namespace CV52
