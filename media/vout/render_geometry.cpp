/*
 * Places a picture in its window rectangle and does the zoom and navigator arithmetic on plain
 * VideoRect values. DestinationRect gives where the picture is drawn, and NavigatorRect puts the
 * navigator in that rectangle's corner. WheelZoom and CentreOnNavigatorPoint change the source
 * rectangle, and both end in KeepInsidePicture. ZoomFrameRect maps the source rectangle back into
 * the navigator.
 */
#include "media/vout/render_geometry.h"

VideoRect DestinationRect(const VideoRect& start, int display_mode, int pic_width, int pic_height) {
  VideoRect d = start;
  // Stretch mode, or a picture with no size, keeps the whole start rectangle.
  if (display_mode == kDisplayStretch || pic_width <= 0 || pic_height <= 0) return d;
  const int dw = start.Width(), dh = start.Height();
  const int w = pic_width;
  const int h = pic_height > pic_width ? pic_height / 2 : pic_height;

  if (display_mode == kDisplayCentre && w <= dw && pic_height <= dh) {
    d.left = start.left + (dw - w) / 2;
    d.top = start.top + (dh - h) / 2;
    d.right = d.left + w;
    d.bottom = d.top + h;
    return d;
  }
  const float r = static_cast<float>(w) / static_cast<float>(h);
  // A picture with a smaller width-to-height ratio than the rectangle gets full height with bars
  // at the sides; otherwise it gets full width with bars above and below. A dh of 0 takes the
  // second branch, which avoids dividing by zero. Example: 640x480 in 1000x500 gives r 1.333 < 2,
  // width 666, and left at start+167.
  if (dh > 0 && r < static_cast<float>(dw) / static_cast<float>(dh)) {
    const int width = static_cast<int>(r * static_cast<float>(dh));
    d.left = start.left + (dw - width) / 2;
    d.right = d.left + width;
  } else {
    const int height = static_cast<int>(static_cast<float>(dw) / r);
    d.top = start.top + (dh - height) / 2;
    d.bottom = d.top + height;
  }
  return d;
}

VideoRect AnchorViewRect(const VideoRect& view, uint32_t flags, int old_width, int old_height,
                         int new_width, int new_height) {
  VideoRect v = view;
  const int dx = new_width - old_width, dy = new_height - old_height;
  if (flags & kAnchorRight) {
    v.right += dx;
    if (!(flags & kAnchorLeft)) v.left += dx;
  } else if (flags & kAnchorCentreH) {
    const int width = v.Width();
    // Keeps the distance from the horizontal centre. Example: left 300 with width 200 in an
    // 800-wide area becomes 500+300-400 = 400 in a 1000-wide one.
    v.left = new_width / 2 + v.left - old_width / 2;
    v.right = v.left + width;
  }
  if (flags & kAnchorBottom) {
    v.bottom += dy;
    if (!(flags & kAnchorTop)) v.top += dy;
  } else if (flags & kAnchorCentreV) {
    const int height = v.Height();
    v.top = new_height / 2 + v.top - old_height / 2;
    v.bottom = v.top + height;
  }
  return v;
}

void KeepInsidePicture(VideoRect* src, int pic_width, int pic_height) {
  // Each edge moves together with its opposite edge, so the size stays the same. The right and
  // bottom checks run last, so they win for a rectangle larger than the picture.
  if (src->left < 0) {
    src->right -= src->left;
    src->left = 0;
  }
  if (src->top < 0) {
    src->bottom -= src->top;
    src->top = 0;
  }
  if (src->right > pic_width) {
    src->left -= src->right - pic_width;
    src->right = pic_width;
  }
  if (src->bottom > pic_height) {
    src->top -= src->bottom - pic_height;
    src->bottom = pic_height;
  }
}

bool WheelZoom(VideoRect* src, int delta, int pic_width, int pic_height) {
  if (pic_width <= 0 || pic_height <= 0) return false;
  const int dx = pic_width / 16;
  // dy follows the picture's aspect ratio. Example: 1920x1080 gives dx 120 and dy 1080*120/1920 =
  // 67.
  const int dy = pic_height * dx / pic_width;
  const VideoRect whole{0, 0, pic_width, pic_height};
  const VideoRect before = *src;
  if (delta > 0) {
    // The step applies only while the rectangle stays wider than 2*dx and taller than 2*dy, so it
    // never shrinks to nothing.
    if (2 * dx < src->Width() && 2 * dy < src->Height()) {
      src->left += dx;
      src->right -= dx;
      src->top += dy;
      src->bottom -= dy;
    }
  } else if (*src != whole) {
    // A step that would reach or pass the picture size snaps back to the whole picture instead of
    // overshooting.
    if (src->Width() + 2 * dx >= pic_width || src->Height() + 2 * dy >= pic_height) {
      *src = whole;
    } else {
      src->left -= dx;
      src->right += dx;
      src->top -= dy;
      src->bottom += dy;
    }
  }
  KeepInsidePicture(src, pic_width, pic_height);
  return *src != before;
}

void CentreOnNavigatorPoint(VideoRect* src, const VideoRect& nav, int x, int y, int pic_width,
                            int pic_height) {
  if (nav.Width() <= 0 || nav.Height() <= 0) return;
  // 64-bit products keep (x - left) * pic_width from overflowing. Example: 48 pixels into a
  // 96-wide navigator over a 1920-wide picture gives px 960.
  const int px = static_cast<int>(static_cast<int64_t>(x - nav.left) * pic_width / nav.Width());
  const int py = static_cast<int>(static_cast<int64_t>(y - nav.top) * pic_height / nav.Height());
  const int w = src->Width(), h = src->Height();
  src->left = px - w / 2;
  src->top = py - h / 2;
  src->right = src->left + w;
  src->bottom = src->top + h;
  KeepInsidePicture(src, pic_width, pic_height);
}

VideoRect NavigatorRect(const VideoRect& dest, int pic_width, int pic_height) {
  if (pic_width <= 0) return {};
  const int b = pic_width < 768 ? 96 : pic_width / 8;
  // The height keeps the picture's aspect ratio. Example: 1920x1080 gives b 240 and nav_height
  // 135, set 4 pixels in from the destination's right and bottom edges.
  const int nav_height = static_cast<int>(static_cast<int64_t>(b) * pic_height / pic_width);
  return {dest.right - b - 4, dest.bottom - nav_height - 4, dest.right - 4, dest.bottom - 4};
}

VideoRect ZoomFrameRect(const VideoRect& nav, const VideoRect& src, int pic_width, int pic_height) {
  if (pic_width <= 0 || pic_height <= 0) return {};
  const int64_t b = nav.Width(), nh = nav.Height();
  // Each source edge is scaled by navigator size over picture size, using 64-bit arithmetic.
  return {nav.left + static_cast<int>(b * src.left / pic_width),
          nav.top + static_cast<int>(nh * src.top / pic_height),
          nav.left + static_cast<int>(b * src.right / pic_width),
          nav.top + static_cast<int>(nh * src.bottom / pic_height)};
}
