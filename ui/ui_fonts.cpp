/*
 * Registers the "宋体" fallback faces once per process and builds that font at sizes in tenths of a
 * point.
 */
#include "ui/ui_fonts.h"

#include <QStringList>

namespace {
const char kSongti[] = "宋体";
}

void InstallFontSubstitutions() {
  static const bool done = [] {
    const QStringList cjk = {"SimSun", "Noto Sans CJK SC", "WenQuanYi Zen Hei",
                             "WenQuanYi Micro Hei", "Droid Sans Fallback"};
    QFont::insertSubstitutions(QString::fromUtf8(kSongti), cjk);
    return true;
  }();
  (void)done;
}

QFont SongtiFont(int tenths) {
  InstallFontSubstitutions();
  QFont font(QString::fromUtf8(kSongti));
  font.setPointSizeF(tenths / 10.0);
  return font;
}

int PointTenthsToPixels(int tenths, int dpi_y) {
  // MulDiv rounds half away from zero.
  const long long num = static_cast<long long>(dpi_y) * tenths;
  // Adding half the divisor rounds to nearest: 96 dpi at 90 tenths gives (8640 + 360) / 720 = 12
  // pixels.
  return static_cast<int>(num >= 0 ? (num + 360) / 720 : (num - 360) / 720);
}
