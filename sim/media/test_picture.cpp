#include "sim/media/test_picture.h"

#include <cstdio>
#include <cstring>

#include "sim/media/bitmap_font.h"

namespace sim {

void DrawTestPicture(const std::string& title, int lens, int index, int fps, I420Picture* out) {
  const int w = out->width, h = out->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  out->y.resize(static_cast<size_t>(w) * h);
  out->u.resize(static_cast<size_t>(cw) * ch);
  out->v.resize(static_cast<size_t>(cw) * ch);

  // Dark vertical gradient; lens 0 tinted blue-green, lens 1 amber.
  for (int row = 0; row < h; ++row)
    memset(&out->y[static_cast<size_t>(row) * w], 40 + 50 * row / (h > 1 ? h - 1 : 1), w);
  memset(out->u.data(), lens == 0 ? 140 : 100, out->u.size());
  memset(out->v.data(), lens == 0 ? 110 : 150, out->v.size());

  // A block bouncing left and right across the middle of the picture.
  const int block = h / 6 > 8 ? h / 6 : 8;
  const int travel = w - block > 1 ? w - block : 1;
  const int period = 2 * travel;
  int pos = (index * (w / 40 + 1)) % period;
  if (pos > travel) pos = period - pos;
  const int top = h / 2 - block / 2;
  for (int row = top; row < top + block && row < h; ++row)
    memset(&out->y[static_cast<size_t>(row) * w + pos], 235, block);

  // Text: name and lens at the top, the clock at the bottom.
  const int scale = h >= 720 ? 6 : h >= 360 ? 3 : h >= 120 ? 2 : 1;
  const int margin = 4 * scale;
  char clock[32];
  int total_cs = index * 100 / fps;
  snprintf(clock, sizeof clock, "%02d:%02d.%02d", total_cs / 6000 % 60, total_cs / 100 % 60,
           total_cs % 100);
  std::string lens_text = "LENS " + std::to_string(lens + 1);
  DrawText(out->y.data(), w, w, h, margin, margin, scale, title, 235);
  DrawText(out->y.data(), w, w, h, margin, margin + 10 * scale, scale, lens_text, 200);
  DrawText(out->y.data(), w, w, h, margin, h - margin - 7 * scale, scale, clock, 235);
}

}  // namespace sim
