/*
 * Turns Qt input and timer events into calls on the timeline model. Apply carries out the Effects
 * each call returns: timers, repaints, pausing, and asking the player to play at the cursor. The
 * scale is drawn once per strip into pixmaps, rebuilt when the model asks for it or the height
 * changes. Each paint copies only the visible pieces, then adds the centre marker, the cursor time
 * and a focus frame. Position updates arrive as posted AV events through EventTarget and are
 * handled in event().
 */
#include "ui/timeline_wnd.h"

#include <time.h>

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include "base/local_time.h"
#include "platform/qt/qt_av_event_target.h"

using namespace timeline;

namespace {

const QColor kCursorText(255, 255, 128);
const QColor kMarker(255, 255, 0);
constexpr int kMarkerHalfBase = 8;
constexpr int kMarkerApexUp = 8;  // above the bottom edge
constexpr int kCursorTextDx = 4;
constexpr int kBarGap = 3;  // between a bar and the centre line or bottom edge
constexpr int kTipImageWidth = 160;

// The system's small font, kept short enough that a scale label fits
// between the top edge and the centre line of a 48-pixel timeline.
const QFont& SmallFont() {
  static const QFont font = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    // Past 14 pixels of line height the font is pinned at 11 pixels.
    if (QFontMetrics(f).height() > 14) f.setPixelSize(11);
    return f;
  }();
  return font;
}

// Takes 0xRRGGBB, unlike the 0x00BBGGRR colors of the skin.
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QString ClockText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
  return QString::asprintf("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

CTimelineWnd::CTimelineWnd(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  // paintEvent fills its whole rect first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(SmallFont());
  model_.Resize(width());
}

void CTimelineWnd::SetRecords(const std::vector<CloudRecord>* list, int64_t t) {
  // Stopping fling and settle first keeps an old motion from moving the cursor over the new list.
  fling_timer_.stop();
  settle_timer_.stop();
  const bool play = model_.SetRecords(list, t);
  strips_stale_ = true;
  strips_.clear();
  setCursor(Qt::OpenHandCursor);
  update();
  // The model tells whether the new list should start playing; play_at is skipped when unset.
  if (play && play_at) play_at(model_.cursor());
}

void CTimelineWnd::ClearRecords() { SetRecords(nullptr, 0); }

AvEventTargetPtr CTimelineWnd::EventTarget() {
  // Made on first use; later calls return the same target.
  if (!event_target_) event_target_ = MakeAvEventTarget(this);
  return event_target_;
}

void CTimelineWnd::RenderStrips() {
  const int h = height();
  rendered_height_ = h;
  strips_stale_ = false;
  strips_.clear();
  // With no height the strip list stays empty, and paintEvent then draws only the marker and text.
  if (h <= 0) return;
  const int mid = h / 2;
  const QFontMetrics fm(font());
  strips_.reserve(model_.strips().size());
  for (const Strip& strip : model_.strips()) {
    QPixmap pm(std::max(1, strip.width), h);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setFont(font());
    // Bars fill the lower half inside the gaps. At height 48, mid is 24, so a bar starts at y 27
    // and runs 48 - 24 - 6 = 18 rows, ending 3 pixels above the bottom.
    for (const Bar& b : model_.BarsOf(strip))
      p.fillRect(b.x, mid + kBarGap, b.width, h - mid - 2 * kBarGap, Rgb(b.rgb));
    p.setPen(Qt::white);
    p.drawLine(0, 0, pm.width() - 1, 0);
    p.drawLine(0, mid, pm.width() - 1, mid);
    for (const Mark& m : model_.MarksOf(strip)) {
      p.drawLine(m.x, mid - m.height, m.x, mid - 1);
      if (!m.label.empty())
        p.drawText(m.x + kLabelDx, mid - kLabelUp + fm.ascent(), QString::fromStdString(m.label));
    }
    p.end();
    strips_.push_back(std::move(pm));
  }
}

QString CTimelineWnd::CursorText() const {
  return QString::fromStdString(LocalTimeText(model_.cursor()));
}

QRect CTimelineWnd::LabelRect() const {
  const int x = width() / 2 + kCursorTextDx;
  // Runs from just right of the centre line to the right edge, one font line high. Apply repaints
  // only this area for repaint_label.
  return QRect(x, 0, width() - x, QFontMetrics(font()).height() + 1);
}

void CTimelineWnd::paintEvent(QPaintEvent*) {
  if (strips_stale_ || rendered_height_ != height()) RenderStrips();
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), Qt::black);
  // A piece whose strip was not rendered, as after a zero height, is skipped.
  for (const Piece& piece : model_.VisiblePieces())
    if (piece.strip < strips_.size())
      p.drawPixmap(piece.dst_x, 0, strips_[piece.strip], piece.src_x, 0, piece.width, h);

  // The centre marker: a triangle standing on the bottom edge and a line up from its apex.
  const int cx = w / 2, apex = h - kMarkerApexUp;
  p.setPen(kMarker);
  p.setBrush(kMarker);
  p.drawPolygon(QPolygon(
      {QPoint(cx, apex), QPoint(cx - kMarkerHalfBase, h), QPoint(cx + kMarkerHalfBase, h)}));
  p.drawLine(cx, 0, cx, apex);

  // No time is shown for an empty list or a zero cursor.
  if (model_.HasRecords() && model_.cursor() != 0) {
    // A black backing keeps the time readable over the scale's own labels.
    const QString text = CursorText();
    const QRect r(LabelRect().topLeft(), QFontMetrics(font()).size(0, text));
    // Moved one pixel down so the white top line stays visible.
    p.fillRect(r.adjusted(-1, 1, 1, 0), Qt::black);  // the top edge line stays
    p.setPen(kCursorText);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
  }
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CTimelineWnd::resizeEvent(QResizeEvent* e) {
  Apply(model_.Resize(e->size().width()));
  QWidget::resizeEvent(e);
}

void CTimelineWnd::Apply(const Effects& fx) {
  if (fx.stop_fling) fling_timer_.stop();
  if (fx.stop_settle) settle_timer_.stop();
  // Stops come before starts, so an Effects carrying both restarts the timer. A rebuild always
  // brings a full repaint.
  if (fx.start_fling) fling_timer_.start(kFlingTickMs, this);
  if (fx.arm_settle) settle_timer_.start(kSettleMs, this);
  if (fx.rebuild) strips_stale_ = true;
  if (fx.repaint || fx.rebuild)
    update();
  else if (fx.repaint_label)
    update(LabelRect());
  if (fx.toggle_pause && toggle_pause) toggle_pause();
  if (fx.play && play_at) play_at(model_.cursor());
}

void CTimelineWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  // Qt keeps the mouse with this widget until the button is released.
  const Effects fx = model_.Press(e->position().toPoint().x(), e->timestamp());
  // Read back after Press, since a press does not always start a drag.
  if (model_.dragging()) setCursor(Qt::ClosedHandCursor);
  Apply(fx);
}

void CTimelineWnd::mouseMoveEvent(QMouseEvent* e) {
  if (!model_.dragging()) return QWidget::mouseMoveEvent(e);
  if (!(e->buttons() & Qt::LeftButton)) {
    // The release went elsewhere (a popup or another window took the mouse).
    setCursor(Qt::OpenHandCursor);
    return Apply(model_.CaptureLost());
  }
  Apply(model_.Move(e->position().toPoint().x(), e->timestamp()));
}

void CTimelineWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  setCursor(Qt::OpenHandCursor);
  Apply(model_.Release(e->position().toPoint().x(), e->timestamp()));
}

void CTimelineWnd::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  // The vertical wheel is preferred; a wheel or touchpad that only scrolls sideways falls back to
  // x.
  Apply(model_.Wheel(d.y() != 0 ? d.y() : d.x()));
  e->accept();
}

void CTimelineWnd::keyPressEvent(QKeyEvent* e) {
  Key key;
  switch (e->key()) {
    case Qt::Key_Left:
      key = Key::kLeft;
      break;
    case Qt::Key_Right:
      key = Key::kRight;
      break;
    case Qt::Key_PageUp:
      key = Key::kPageUp;
      break;
    case Qt::Key_PageDown:
      key = Key::kPageDown;
      break;
    case Qt::Key_Home:
      key = Key::kHome;
      break;
    case Qt::Key_End:
      key = Key::kEnd;
      break;
    case Qt::Key_Space:
      key = Key::kSpace;
      break;
    // The = key also zooms in, since it carries + on common layouts.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      key = Key::kZoomIn;
      break;
    case Qt::Key_Minus:
      key = Key::kZoomOut;
      break;
    default:
      return QWidget::keyPressEvent(e);
  }
  // Shift is the only modifier passed on to the model.
  Apply(model_.KeyPress(key, e->modifiers() & Qt::ShiftModifier));
}

void CTimelineWnd::timerEvent(QTimerEvent* e) {
  // The fling timer repeats until an Effects stops it, while settle is stopped here so it fires
  // once.
  if (e->timerId() == fling_timer_.timerId()) return Apply(model_.FlingTick());
  if (e->timerId() == settle_timer_.timerId()) {
    settle_timer_.stop();
    return Apply(model_.SettleFired());
  }
  QWidget::timerEvent(e);
}

void CTimelineWnd::hideEvent(QHideEvent* e) {
  // A hidden widget gets no release, so a drag in progress ends as a lost capture.
  if (model_.dragging()) Apply(model_.CaptureLost());
  QWidget::hideEvent(e);
}

void CTimelineWnd::focusInEvent(QFocusEvent* e) {
  update();
  QWidget::focusInEvent(e);
}

void CTimelineWnd::focusOutEvent(QFocusEvent* e) {
  update();
  QWidget::focusOutEvent(e);
}

void CTimelineWnd::ShowHoverTip(const QPoint& local, const QPoint& global) {
  const int index = model_.RecordAt(local.x());
  // A tip shows only over a record and in the lower half, where the bars are.
  if (index < 0 || local.y() < height() / 2) {
    QToolTip::hideText();
    return;
  }
  const CloudRecord& r = (*model_.records())[index];
  QString text = QStringLiteral("%1 - %2<br>%3")
                     .arg(ClockText(r.start), ClockText(r.start + r.duration),
                          QString::fromUtf8(CloudTagName(r.tag)).toHtmlEscaped());
  if (!r.image_path.empty() && hover_image) {
    // hover_image maps the record to a local image file; an empty answer leaves the image out.
    const QString image = hover_image(r);
    if (!image.isEmpty())
      text += QStringLiteral("<br><img src=\"%1\" width=\"%2\">")
                  .arg(QUrl::fromLocalFile(image).toString().toHtmlEscaped())
                  .arg(kTipImageWidth);
  }
  // The tip goes when the mouse leaves the bar's column.
  const int64_t left = model_.TimeAt(0);
  const int spp = model_.seconds_per_pixel();
  // With left at 1000, 10 seconds per pixel and a record from 1500 lasting 300 s, the column runs
  // from x 50 to 181. Qt hides the tip once the mouse leaves that rect.
  const int x0 = static_cast<int>(std::max<int64_t>(0, (r.start - left) / spp));
  const int x1 =
      static_cast<int>(std::min<int64_t>(width(), (r.start + r.duration - left) / spp + 1));
  QToolTip::showText(global, text, this, QRect(x0, 0, std::max(1, x1 - x0), height()));
}

bool CTimelineWnd::event(QEvent* e) {
  if (e->type() == AvSinkEvent::EventType()) {
    const auto* ev = static_cast<AvSinkEvent*>(e);
    // Every AvSinkEvent is consumed, but only kMsgRunOnUi is acted on. Code 11 calls
    // buttons_changed, and any other code goes to the model as a position.
    if (ev->message == kMsgRunOnUi) {
      if (ev->code == 11) {
        if (buttons_changed) buttons_changed();
      } else {
        Apply(model_.Position(ev->code, ev->value));
      }
    }
    return true;
  }
  switch (e->type()) {
    case QEvent::ToolTip: {
      const auto* help = static_cast<QHelpEvent*>(e);
      ShowHoverTip(help->pos(), help->globalPos());
      return true;
    }
    case QEvent::WindowDeactivate:
      // Deactivating the window loses the mouse the way a hide does, so a drag ends here too.
      if (model_.dragging()) {
        setCursor(Qt::OpenHandCursor);
        Apply(model_.CaptureLost());
      }
      break;
    default:
      break;
  }
  return QWidget::event(e);
}
