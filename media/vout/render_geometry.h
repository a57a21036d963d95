// Where a video picture goes in its window, and the zoom and navigator
// arithmetic: plain functions so that they can be tested without a window.
#pragma once

#include <cstdint>

#include "media/vout/video_rect.h"

// Display modes.
enum : int {
  kDisplayStretch = 0,     // stretched over the whole rectangle
  kDisplayCentre = 1,      // 1:1 and centred when it fits, else as kDisplayKeepAspect
  kDisplayKeepAspect = 2,  // fitted with its aspect ratio kept (what the render sink uses)
};

// Anchor flags of a view rectangle: which edges follow a window resize.
enum : uint32_t {
  kAnchorLeft = 0x1,
  kAnchorRight = 0x2,  // the right edge follows; without kAnchorLeft the rectangle moves
  kAnchorTop = 0x4,
  kAnchorBottom = 0x8,    // the bottom edge follows; without kAnchorTop the rectangle moves
  kAnchorCentreV = 0x10,  // without kAnchorBottom: kept centred vertically
  kAnchorCentreH = 0x20,  // without kAnchorRight: kept centred horizontally
  kAnchorDefault = kAnchorLeft | kAnchorTop,
  kAnchorStretch = 0xF,
};

// The destination rectangle inside `start` (the view rectangle, or the client
// area when there is none) for a picture of pic_width x pic_height. A picture
// taller than wide is placed as if half as tall (two lenses stacked).
VideoRect DestinationRect(const VideoRect& start, int display_mode, int pic_width, int pic_height);

// Moves or stretches `view` after the client area went from old to new size.
VideoRect AnchorViewRect(const VideoRect& view, uint32_t flags, int old_width, int old_height,
                         int new_width, int new_height);

// One wheel step on the source rectangle `src` of a pic_width x pic_height
// picture: delta > 0 zooms in by width/16 a side, otherwise zooms out (back to
// the whole picture when the next step would reach it). True when src changed.
bool WheelZoom(VideoRect* src, int delta, int pic_width, int pic_height);

// Shifts `src` back inside the picture without changing its size.
void KeepInsidePicture(VideoRect* src, int pic_width, int pic_height);

// Moves `src` so that its centre is the picture point under (x, y) in the
// navigator rectangle `nav`, then keeps it inside the picture.
void CentreOnNavigatorPoint(VideoRect* src, const VideoRect& nav, int x, int y, int pic_width,
                            int pic_height);

// The navigator: a small copy of the whole picture in the destination's
// bottom-right corner, 96 pixels wide below 768 picture pixels, else width/8.
VideoRect NavigatorRect(const VideoRect& dest, int pic_width, int pic_height);

// The source rectangle mapped into the navigator (the white zoom frame).
VideoRect ZoomFrameRect(const VideoRect& nav, const VideoRect& src, int pic_width, int pic_height);

// True when `src` shows less than the whole width of the picture.
inline bool IsZoomed(const VideoRect& src, int pic_width) {
  return src.left > 0 || src.right < pic_width;
}
