/*
 * Plain value types for layout, compared field by field with exact floating-point equality.
 */
#pragma once
// CGPoint, CGSize, CGRect and CGAffineTransform in points.

namespace zol {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  static Rect make(double x, double y, double width, double height) { return Rect{{x, y}, {width, height}}; }
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  bool contains(Point point) const {
    // The right and bottom edges are excluded: a 10 by 10 rectangle at the origin contains (0, 0)
    // but not (10, 5). Adjacent rectangles therefore do not both claim a shared edge, and an empty
    // one contains nothing.
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// CGAffineTransform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform {
  // The defaults form the identity. The factories fill these by position, so the order matters.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Transform identity() { return {}; }
  static Transform translation(double x, double y) { return Transform{1, 0, 0, 1, x, y}; }
  static Transform scale(double x, double y) { return Transform{x, 0, 0, y, 0, 0}; }
  bool isIdentity() const { return *this == Transform{}; }
  friend bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace zol
