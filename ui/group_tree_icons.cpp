/*
 * Paints the group tree's 16-pixel icons at run time: a folder, and a camera in a green online and
 * a grey offline colour. Each is drawn once into a function-local static and returned as a copy.
 */
#include "ui/group_tree_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 16;

QPixmap Blank() {
  QPixmap pm(kSide, kSide);
  pm.fill(Qt::transparent);
  return pm;
}

QPixmap DrawCamera(const QColor& body) {
  QPixmap pm = Blank();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  // A box camera on a short stand, lens to the right.
  p.drawRoundedRect(QRectF(1, 4, 10, 6), 1.5, 1.5);
  QPainterPath lens;
  lens.moveTo(11, 5.5);
  lens.lineTo(15, 3.5);
  lens.lineTo(15, 10.5);
  lens.lineTo(11, 8.5);
  lens.closeSubpath();
  p.drawPath(lens);
  p.drawRect(QRectF(4, 10, 2, 3));
  p.drawRect(QRectF(2, 13, 6, 1.5));
  // The dark dot uses the same #262626 as the list's background.
  p.setBrush(QColor(0x26, 0x26, 0x26));
  p.drawEllipse(QRectF(3, 5.5, 3, 3));
  return pm;
}

}  // namespace

QPixmap GroupFolderImage() {
  static const QPixmap pm = [] {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x8A, 0x2E));  // the back with its tab
    QPainterPath back;
    back.moveTo(1, 3);
    back.lineTo(6, 3);
    back.lineTo(7.5, 4.5);
    back.lineTo(15, 4.5);
    back.lineTo(15, 13);
    back.lineTo(1, 13);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(0xF5, 0xB9, 0x4A));  // the front
    p.drawRoundedRect(QRectF(1, 6, 14, 7.5), 1, 1);
    return pm;
  }();
  return pm;
}

QPixmap CameraImage(bool online) {
  // Both pixmaps are drawn on the first call, and later calls only choose between them.
  static const QPixmap on = DrawCamera(QColor(0x3C, 0xD2, 0x4A));
  static const QPixmap off = DrawCamera(QColor(0x80, 0x80, 0x80));
  return online ? on : off;
}
