// Points and rectangles in client coordinates, right and bottom exclusive.
#pragma once

#include <algorithm>

struct SkinPoint {
  int x = 0;
  int y = 0;
};

struct SkinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // A rectangle with zero or negative width or height is empty.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(SkinPoint p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // Empty rectangles never intersect anything. Rectangles that only share an edge do not
  // intersect, since right and bottom are exclusive.
  bool Intersects(const SkinRect& o) const {
    return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom &&
           o.top < bottom;
  }
  // An empty side is ignored, so uniting with a default rectangle returns the other one unchanged.
  SkinRect United(const SkinRect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  bool operator==(const SkinRect&) const = default;
};
