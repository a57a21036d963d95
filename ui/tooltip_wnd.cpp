/*
 * Shows a frameless, always-on-top popup holding one line of text. ShowTip measures the text with
 * the tip's own font, asks tooltip::PlaceTip for a rectangle near the point and inside the
 * available area of the screen under it, shows the window and arms a single-shot timer that calls
 * HideTip. paintEvent draws the stored text_, so ShowTip sets it before showing.
 */
#include "ui/tooltip_wnd.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/core/tooltip_place.h"
#include "ui/ui_fonts.h"

CToolTipWnd::CToolTipWnd(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      font_(SongtiFont(90)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  hide_timer_.setSingleShot(true);
  connect(&hide_timer_, &QTimer::timeout, this, &CToolTipWnd::HideTip);
}

void CToolTipWnd::ShowTip(const QString& text, std::optional<QPoint> at, int timeout_ms) {
  text_ = text;
  setWindowTitle(text);
  const QFontMetrics fm(font_);
  const QPoint pos = at.value_or(QCursor::pos());
  QScreen* screen = QGuiApplication::screenAt(pos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen found at all, a square of 2^20 pixels a side leaves PlaceTip effectively
  // unbounded.
  SkinRect bounds{0, 0, 1 << 20, 1 << 20};
  if (screen) {
    const QRect g = screen->availableGeometry();
    // QRect's right() and bottom() are inclusive, so adding 1 gives exclusive edges like those of
    // the fallback bounds.
    bounds = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  }
  const SkinRect r =
      tooltip::PlaceTip({pos.x(), pos.y()}, fm.horizontalAdvance(text), fm.height(), bounds);
  setGeometry(r.left, r.top, r.Width(), r.Height());
  show();
  update();
  // A timeout of zero or less stops any timer left from an earlier tip, so the new tip stays until
  // HideTip.
  if (timeout_ms > 0)
    hide_timer_.start(timeout_ms);
  else
    hide_timer_.stop();
}

void CToolTipWnd::HideTip() {
  hide_timer_.stop();
  if (isVisible()) hide();
}

void CToolTipWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().toolTipBase());
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawRect(rect().adjusted(0, 0, -1, -1));  // the thin border
  p.setFont(font_);
  const QFontMetrics fm(font_);
  p.drawText(tooltip::kTextInset, tooltip::kTextInset + fm.ascent(), text_);
}
