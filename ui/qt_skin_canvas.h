// SkinCanvas over a QPainter, with the pixmaps of a skin's bitmaps made once.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <unordered_map>

#include "ui/core/skin_paint.h"

// Screen-ready copies of skin bitmaps: opaque, and with white left out.
class SkinPixmapCache {
 public:
  const QPixmap& Opaque(const SkinBitmap& bmp);
  const QPixmap& WhiteTransparent(const SkinBitmap& bmp);
  void Clear();

 private:
  // Each bitmap's pixmap is made on first use and kept until Clear().
  std::unordered_map<const SkinBitmap*, QPixmap> opaque_;
  std::unordered_map<const SkinBitmap*, QPixmap> transparent_;
};

QColor ColorFromColorRef(uint32_t colorref);  // 0x00BBGGRR
QFont FontFromItem(const skin::FontItem& font, int dpi_y);
int QtAlignmentFromFormat(uint32_t format);

// Holds the painter and the cache by reference, so both must outlive the canvas; dpi_y turns font
// point sizes into pixels.
class QtSkinCanvas : public skin::SkinCanvas {
 public:
  QtSkinCanvas(QPainter& painter, SkinPixmapCache& pixmaps, int dpi_y)
      : p_(painter), pixmaps_(pixmaps), dpi_y_(dpi_y) {}

  void FillPattern(const SkinBitmap& bmp, const SkinRect& r) override;
  void Blit(const SkinBitmap& bmp, int x, int y, int w, int h, bool white_transparent) override;
  void Stretch(const SkinBitmap& bmp, const SkinRect& r) override;
  void FillRect(const SkinRect& r, uint32_t color) override;
  void AdjustPixels(const SkinRect& r, int delta) override;
  void DrawText(const skin::FontItem& font, uint32_t color, const SkinRect& r, uint32_t format,
                const std::string& text) override;

  // Lets a caller draw with the same painter between skin operations.
  QPainter& painter() { return p_; }

 private:
  QPainter& p_;
  SkinPixmapCache& pixmaps_;
  int dpi_y_;
};

inline QRect ToQRect(const SkinRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// QRect's right() and bottom() are inclusive, so one is added to each: QRect(10, 20, 30, 40)
// becomes {10, 20, 40, 60}.
inline SkinRect FromQRect(const QRect& r) {
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}
