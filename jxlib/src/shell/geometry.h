// The platform's view geometry in points: rectangles, points and the affine
// transform a view is shown with (rotation 0 followed by a scale).
#pragma once

namespace CV52 {

struct TPointF {
  float x = 0;
  float y = 0;
};

struct TRectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// (a, b, c, d, tx, ty): a point (x, y) becomes (a x + c y + tx, b x + d y + ty).
struct TAffineTransform {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float tx = 0;
  float ty = 0;
  static TAffineTransform Scale(float sx, float sy) {
    TAffineTransform t;
    t.a = sx;
    t.d = sy;
    return t;
  }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

}  // namespace CV52
