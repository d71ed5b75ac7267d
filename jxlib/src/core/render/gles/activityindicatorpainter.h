// Draws the spinning activity indicator over a finished frame: twelve white
// spokes round the centre of its square, the leading one opaque and the
// others fading behind it, the pattern turning one spoke clockwise every
// twelfth of a second. It draws straight onto the screen's frame buffer,
// after the game's frame and before it is shown, and leaves the GL state as
// it found it. Nothing is allocated per frame.
//
// Main thread, with the GL context current.
#pragma once

#include <cstdint>

#include "core/render/vertexset.h"

namespace CV52 {

class TActivityIndicatorPainter {
 public:
  static constexpr int kSpokes = 12;
  // One turn a second.
  static constexpr uint32_t kStepMs = 83;
  static constexpr int kVertexCount = kSpokes * 6;
  // Each spoke runs from this share of the radius to the edge of the square,
  // this share of the radius wide.
  static constexpr float kInnerRadius = 0.45f;
  static constexpr float kSpokeWidth = 0.18f;

  // The leading spoke at `timeMs`: 0 points up, the others follow clockwise.
  static int LeadingSpoke(uint32_t timeMs) { return static_cast<int>((timeMs / kStepMs) % kSpokes); }
  // The opacity (0-255) of a spoke `behind` steps behind the leading one.
  static uint8_t SpokeAlpha(int behind) { return static_cast<uint8_t>(255 - 16 * behind); }

  // Two triangles per spoke for the square at (x, y) with side `side`, in
  // pixels from the top-left corner of the screen.
  static void BuildSpokes(float x, float y, float side, uint32_t timeMs, TTransformedLitVert out[kVertexCount]);
  // Draws them onto the screen's frame buffer of width x height pixels.
  // Nothing for an empty square or screen.
  static void Draw(float x, float y, float side, uint32_t timeMs, uint32_t screenWidth, uint32_t screenHeight);
};

}  // namespace CV52
