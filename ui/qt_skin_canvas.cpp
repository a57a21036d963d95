/*
 * Carries out skin paint operations with a QPainter. Each skin bitmap becomes a QPixmap once
 * through SkinPixmapCache, either opaque or with pure white made transparent, and every draw looks
 * it up there. Colors arrive as 0x00BBGGRR and fonts as point tenths, and both are converted here.
 * Text and brightness changes save and restore the painter, so its font, pen and composition mode
 * are unchanged for the caller.
 */
#include "ui/qt_skin_canvas.h"

#include <QImage>

#include "ui/core/skin_desc.h"
#include "ui/ui_fonts.h"

namespace {

// The QImage first wraps the bitmap's 32-bit pixels in place, width * 4 bytes per row. copy()
// detaches it, so the pixmap no longer depends on bmp.pixels staying alive.
QImage ToImage(const SkinBitmap& bmp, QImage::Format format) {
  QImage view(reinterpret_cast<const uchar*>(bmp.pixels.data()), bmp.width, bmp.height,
              bmp.width * 4, format);
  return view.copy();  // owns its pixels
}

}  // namespace

const QPixmap& SkinPixmapCache::Opaque(const SkinBitmap& bmp) {
  // Keyed by the bitmap's address, so a bitmap that is freed or reloaded needs Clear() before
  // another at that address can be drawn.
  auto it = opaque_.find(&bmp);
  if (it == opaque_.end())
    it = opaque_.emplace(&bmp, QPixmap::fromImage(ToImage(bmp, QImage::Format_RGB32))).first;
  return it->second;
}

const QPixmap& SkinPixmapCache::WhiteTransparent(const SkinBitmap& bmp) {
  auto it = transparent_.find(&bmp);
  if (it == transparent_.end()) {
    QImage img = ToImage(bmp, QImage::Format_ARGB32);
    // Only pure white (RGB 0xFFFFFF, any alpha) becomes fully transparent, and every other pixel
    // is forced opaque whatever alpha it had.
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        row[x] = (row[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : (row[x] | 0xFF000000);
    }
    it = transparent_.emplace(&bmp, QPixmap::fromImage(img)).first;
  }
  return it->second;
}

void SkinPixmapCache::Clear() {
  opaque_.clear();
  transparent_.clear();
}

// For example, 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
QColor ColorFromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont FontFromItem(const skin::FontItem& item, int dpi_y) {
  InstallFontSubstitutions();
  QFont font(QString::fromStdString(item.face));
  // The sign is dropped and the size is at least 1 pixel, so a zero or negative result still
  // yields a usable font.
  font.setPixelSize(std::max(1, std::abs(PointTenthsToPixels(item.size_tenths, dpi_y))));
  font.setUnderline(item.underline);
  font.setStrikeOut(item.strikeout);
  font.setItalic(item.italic);
  return font;
}

// The format is laid out as multi-line text from the top of the rectangle
// (it never holds the single-line flag), so only the horizontal part shows.
int QtAlignmentFromFormat(uint32_t format) {
  int h = Qt::AlignLeft;
  if (format & skin::kAlignCenter)
    h = Qt::AlignHCenter;
  else if (format & skin::kAlignRight)
    h = Qt::AlignRight;
  return h | Qt::AlignTop;
}

void QtSkinCanvas::FillPattern(const SkinBitmap& bmp, const SkinRect& r) {
  p_.save();
  // Starting the brush at the rect's corner tiles the pattern from there rather than from the
  // painter's origin.
  p_.setBrushOrigin(r.left, r.top);
  p_.fillRect(ToQRect(r), QBrush(pixmaps_.Opaque(bmp)));
  p_.restore();
}

void QtSkinCanvas::Blit(const SkinBitmap& bmp, int x, int y, int w, int h, bool white_transparent) {
  const QPixmap& pm = white_transparent ? pixmaps_.WhiteTransparent(bmp) : pixmaps_.Opaque(bmp);
  // Only the top-left w x h of the pixmap is copied, unscaled.
  p_.drawPixmap(x, y, pm, 0, 0, w, h);
}

void QtSkinCanvas::Stretch(const SkinBitmap& bmp, const SkinRect& r) {
  // Unlike Blit, this scales the whole pixmap into the rect.
  p_.drawPixmap(ToQRect(r), pixmaps_.Opaque(bmp));
}

void QtSkinCanvas::FillRect(const SkinRect& r, uint32_t color) {
  p_.fillRect(ToQRect(r), ColorFromColorRef(color));
}

// Adding is a "plus" composition; subtracting d is 255 - ((255 - v) + d),
// an inversion around an addition.
void QtSkinCanvas::AdjustPixels(const SkinRect& r, int delta) {
  if (delta == 0 || r.IsEmpty()) return;
  const int d = std::min(255, std::abs(delta));
  p_.save();
  // For delta -40 on a channel of 200: Difference with white gives 55, Plus adds 40 for 95, and
  // Difference again gives 160. Plus saturates at 255, so a channel of 20 ends at 0.
  if (delta < 0) {
    p_.setCompositionMode(QPainter::CompositionMode_Difference);
    p_.fillRect(ToQRect(r), Qt::white);
  }
  p_.setCompositionMode(QPainter::CompositionMode_Plus);
  p_.fillRect(ToQRect(r), QColor(d, d, d));
  if (delta < 0) {
    p_.setCompositionMode(QPainter::CompositionMode_Difference);
    p_.fillRect(ToQRect(r), Qt::white);
  }
  p_.restore();
}

void QtSkinCanvas::DrawText(const skin::FontItem& font, uint32_t color, const SkinRect& r,
                            uint32_t format, const std::string& text) {
  p_.save();
  p_.setFont(FontFromItem(font, dpi_y_));
  p_.setPen(ColorFromColorRef(color));
  p_.drawText(ToQRect(r), QtAlignmentFromFormat(format), QString::fromStdString(text));
  p_.restore();
}
