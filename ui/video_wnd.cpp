/*
 * Carries out TileState's decisions for one video tile and its picture-in-picture child. Every
 * input (attach, reset, status, sink event, countdown and watch ticks) goes to state_, which
 * returns TileEffects that Apply turns into timer changes, PiP visibility, session closing,
 * repaints and signals. Sink events reach OnAvEvent through the avEvent signal of the target made
 * in the constructor. The tile also becomes a frameless top-level window for full screen, and arms
 * on a left press a drag that the pane then runs.
 */
#include "ui/video_wnd.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include "base/clock.h"
#include "res/strings.h"
#include "ui/core/device_list.h"
#include "ui/core/tile_layout.h"
#include "ui/core/tile_meter.h"
#include "ui/qt_skin_canvas.h"
#include "ui/tile_note.h"
#include "ui/ui_fonts.h"
#include "ui/video_list_pane.h"

namespace {

const QColor kTileBack(0x26, 0x26, 0x26);
const QColor kPipFrame(0xFF, 0x00, 0x00);
// Over a picture that is no longer live.
const QColor kDimming(0, 0, 0, 150);
const QColor kFocusFrame(0xFF, 0x7F, 0x27);

// Built on first use rather than at static initialisation; SetStatusFont replaces this one
// instance for every tile.
QFont& StatusFont() {
  static QFont font = SongtiFont(160);
  return font;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPipWnd

CPipWnd::CPipWnd(QWidget* parent) : VideoWidget(parent) { hide(); }

// The second lens is stretched into PipPictureRect, the part of the window inside the red frame.
LensView CPipWnd::View() const {
  LensView v;
  v.window = Handle();
  v.anchor_flags = kAnchorStretch;
  const SkinRect r = tiles::PipPictureRect(width(), height());
  v.rect = VideoRect{r.left, r.top, r.right, r.bottom};
  return v;
}

void CPipWnd::paintEvent(QPaintEvent* e) {
  if (HasPicture()) {
    VideoWidget::paintEvent(e);
  } else {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(Qt::white);
    p.drawText(width() / 2 - 40, height() / 2 - 8 + fontMetrics().ascent(),
               QStringLiteral("Waiting..."));
  }
  // A new painter draws the frame over picture or placeholder; the pen is centred half its width
  // inside the edge so the whole stroke stays within the widget.
  QPainter p(this);
  QPen pen(kPipFrame, tiles::kPipFrame);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const qreal half = tiles::kPipFrame / 2.0;
  p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void CPipWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit exchangeRequested();
}

// ---------------------------------------------------------------------------
// CVideoWnd

void CVideoWnd::SetStatusFont(const QFont& font) { StatusFont() = font; }

CVideoWnd::CVideoWnd(CVideoListPane* pane, int index)
    : VideoWidget(pane), pane_(pane), index_(index), meter_(std::make_shared<StreamMeter>()) {
  setFocusPolicy(Qt::ClickFocus);
  pip_ = new CPipWnd(this);
  connect(pip_, &CPipWnd::exchangeRequested, this, &CVideoWnd::exchangeRequested);
  setFocusPolicy(Qt::StrongFocus);
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("tileInfo"));
  info_->setTextFormat(Qt::RichText);
  info_->setAttribute(Qt::WA_TransparentForMouseEvents);
  info_->setStyleSheet(QStringLiteral(
      "#tileInfo { background: rgba(20, 21, 24, 200); color: #e8e8e8; border-radius: 4px;"
      " padding: 6px 8px; }"));
  info_->hide();
  note_ = new TileNote(this);
  connect(note_, &TileNote::openFolderRequested, this, &CVideoWnd::openFolderRequested);
  // notify_ is made once and handed out by NotifyTarget; of its events only kMsgAvEvent reaches
  // OnAvEvent.
  notify_ = AvEventTarget();
  connect(this, &VideoWidget::avEvent, this, [this](uint message, int code, qintptr value) {
    if (message == kMsgAvEvent) OnAvEvent(code, value);
  });
  hide();
}

CVideoWnd::~CVideoWnd() = default;

AvEventTargetPtr CVideoWnd::NotifyTarget() { return notify_; }

void CVideoWnd::AttachDevice(DeviceNode* device) {
  device_ = device;
  Apply(state_.OnAttach());
  UpdateAccessibleName();
}

void CVideoWnd::ResetTile(bool clear_device) {
  // With clear_device false the device stays and only state and both pictures are emptied; repaint
  // draws at once instead of queueing.
  if (clear_device) device_ = nullptr;
  Apply(state_.Reset());
  ClearPicture();
  pip_->ClearPicture();
  repaint();
}

void CVideoWnd::SetStatus(int status) { Apply(state_.SetStatus(status)); }

void CVideoWnd::ShowNote(const QString& text, const QString& folder) { note_->Show(text, folder); }

void CVideoWnd::SetRecordingSeconds(int seconds) {
  if (seconds == recording_sec_) return;
  recording_sec_ = seconds;
  update();
}

QString CVideoWnd::RecordingBadge() const {
  if (recording_sec_ < 0) return {};
  // 125 seconds gives "REC 02:05"; the width 2 is a minimum, so 100 minutes or more just widens
  // the field.
  return QStringLiteral("REC %1:%2")
      .arg(recording_sec_ / 60, 2, 10, QLatin1Char('0'))
      .arg(recording_sec_ % 60, 2, 10, QLatin1Char('0'));
}

void CVideoWnd::WatchStream(bool on) {
  if (on) {
    Apply(state_.StartWatch(MonotonicMs()));
    watch_timer_.start(kWatchTickMs, this);
  } else {
    // Only state_ learns of the stop; Apply stops the timer once state_ reports Watch::kOff.
    Apply(state_.StopWatch());
  }
}

void CVideoWnd::RetryLater(int code) { Apply(state_.RetryLater(code)); }

void CVideoWnd::ShowResult(int code) { Apply(state_.ShowResult(code)); }

// Slot 0 is this tile stretched over the whole widget (an empty VideoRect), slot 1 the PiP; 2 is
// returned whether or not the PiP is shown.
int CVideoWnd::GetRenderTarget(LensView views[2]) {
  views[0].window = Handle();
  views[0].anchor_flags = kAnchorStretch;
  views[0].rect = VideoRect{};
  views[1] = pip_->View();
  return 2;
}

void CVideoWnd::ShowPip(bool show) {
  if (show) {
    PlacePip();
    pip_->show();
    pip_->raise();
  } else {
    pip_->hide();
    pip_->ClearPicture();
  }
}

QString CVideoWnd::StatusString() const {
  return QString::fromStdString(state_.Text(CurrentUiLanguage()));
}

// Timers come first, then PiP, session, repaint and the queued requests; the watch timer stops
// whenever state_ is left with Watch::kOff, whatever the flags say.
void CVideoWnd::Apply(const TileEffects& fx) {
  if (fx.stop_countdown) countdown_timer_.stop();
  if (fx.start_countdown) countdown_timer_.start(1000, this);
  if (state_.watch() == TileState::Watch::kOff) watch_timer_.stop();
  if (fx.hide_pip) ShowPip(false);
  if (fx.show_pip) ShowPip(true);
  if (fx.close_session) CloseSessionOf(device_);
  // Either flag repaints, refreshes the screen-reader name and signals stateChanged with the
  // tile's current slot.
  if (fx.erase || fx.redraw) {
    update();
    UpdateAccessibleName();
    emit stateChanged(index_);
  }
  // Restarting and reopening block while the camera answers: they run after
  // this event, never inside the tile's own state change.
  if (fx.restart_stream)
    QMetaObject::invokeMethod(
        this, [this] { emit restartRequested(index_); }, Qt::QueuedConnection);
  if (fx.reopen)
    QMetaObject::invokeMethod(
        this, [this] { emit reopenRequested(index_, true); }, Qt::QueuedConnection);
}

void CVideoWnd::OnAvEvent(int code, qintptr value) {
  // Session facts are passed as a callback, fetched only if OnSinkEvent asks, for the device
  // attached when the event arrived.
  DeviceNode* device = device_;
  Apply(state_.OnSinkEvent(code, value, pip_->isVisible(),
                           [device] { return SessionFactsOf(device); }));
}

void CVideoWnd::timerEvent(QTimerEvent* e) {
  if (e->timerId() == countdown_timer_.timerId()) {
    Apply(state_.OnCountdownTick());
    return;
  }
  if (e->timerId() == watch_timer_.timerId()) {
    WatchFacts f;
    f.now_ms = MonotonicMs();
    f.newest_ms = meter_->NewestMs(0);
    f.session_alive = SessionAliveOf(device_);
    Apply(state_.OnWatchTick(f));
    return;
  }
  VideoWidget::timerEvent(e);
}

void CVideoWnd::paintEvent(QPaintEvent* e) {
  if (HasPicture()) {
    VideoWidget::paintEvent(e);
    // The dimming layer covers the last picture only while state_ reports it is no longer live.
    if (state_.dimmed()) QPainter(this).fillRect(rect(), kDimming);
  } else {
    QPainter p(this);
    p.fillRect(rect(), kTileBack);
  }
  PaintRecordingBadge();
  if (hasFocus()) {
    // The keyboard's place: a frame inside the tile, apart from the
    // selection frame the pane draws around it.
    QPainter f(this);
    f.setPen(QPen(kFocusFrame, 2));
    f.setBrush(Qt::NoBrush);
    f.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  const QString text = StatusString();
  if (text.isEmpty()) return;
  QPainter p(this);
  p.setFont(StatusFont());
  p.setPen(ColorFromColorRef(StatusColor(state_.status())));
  // Word-wrapped and centred; a text taller than the tile ends in an ellipsis.
  const QRect area = rect().adjusted(8, 8, -8, -8);
  const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
  // boundingRect gives the wrapped height at the area's width; a fitting text is drawn in a rect
  // of that height centred vertically.
  QRect need = p.boundingRect(area, flags, text);
  if (need.height() <= area.height()) {
    p.drawText(QRect(area.left(), area.top() + (area.height() - need.height()) / 2, area.width(),
                     need.height()),
               flags, text);
  } else {
    const QFontMetrics fm(p.font());
    // Otherwise as many lines as fit are filled: a 120-pixel area with 20-pixel spacing gives 6
    // lines, so up to six area widths of text; never fewer than one.
    const int lines = std::max(1, area.height() / fm.lineSpacing());
    QString shown = fm.elidedText(text, Qt::ElideRight, area.width() * lines);
    p.drawText(area, flags, shown);
  }
}

void CVideoWnd::PaintRecordingBadge() {
  const QString badge = RecordingBadge();
  if (badge.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(13);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int dot = 8, pad = 6;
  // Width is pad, dot, 5-pixel gap, text, pad: 70-pixel text gives 6 + 8 + 5 + 70 + 6 = 95, set 8
  // pixels in from the top-right corner.
  const int w = pad + dot + 5 + fm.horizontalAdvance(badge) + pad, h = fm.height() + 6;
  const QRect box(width() - w - 8, 8, w, h);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD0, 0x10, 0x10, 220));
  p.drawRoundedRect(box, 4, 4);
  p.setBrush(Qt::white);
  p.drawEllipse(QPoint(box.left() + pad + dot / 2, box.center().y() + 1), dot / 2, dot / 2);
  p.setPen(Qt::white);
  p.drawText(box.adjusted(pad + dot + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, badge);
}

void CVideoWnd::PlacePip() {
  const SkinRect r = tiles::PipRect(height());
  pip_->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CVideoWnd::resizeEvent(QResizeEvent* e) {
  VideoWidget::resizeEvent(e);
  PlacePip();
  note_->Place();
}

void CVideoWnd::mousePressEvent(QMouseEvent* e) {
  // The renderer takes a press on the zoom navigator (it pans from there):
  // it leaves the event accepted, and such a press never starts a tile drag.
  e->accept();
  VideoWidget::mousePressEvent(e);
  const bool navigator = e->isAccepted();
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    if (!full_screen_) {
      pane_->SelectTile(index_);
      press_point_ = e->position().toPoint();
      drag_armed_ = !navigator;
    }
  }
  // The tile has used the press: it must not reach the main window, where
  // it would count as a press on the window's buttons or frame.
  e->accept();
}

void CVideoWnd::mouseMoveEvent(QMouseEvent* e) {
  // A drag needs an armed press, the left button still held, and movement past tiles::DragStarts'
  // threshold from the press point.
  if (drag_armed_ && (e->buttons() & Qt::LeftButton) && pane_->tile_drag_allowed()) {
    const QPoint d = e->position().toPoint() - press_point_;
    if (tiles::DragStarts(d.x(), d.y())) {
      drag_armed_ = false;
      const int from = index_;
      CVideoListPane* pane = pane_;
      // The callback keeps the source slot and the pane, not this tile, and disarming first makes
      // one press start one drag.
      pane_->BeginDrag([pane, from](CVideoWnd* target) {
        if (target) pane->SwapTiles(from, target->Index());
      });
      return;
    }
  }
  VideoWidget::mouseMoveEvent(e);
}

void CVideoWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !full_screen_) drag_armed_ = false;
  if (e->button() == Qt::RightButton) return;  // the menu comes as its own event
  VideoWidget::mouseReleaseEvent(e);
}

void CVideoWnd::contextMenuEvent(QContextMenuEvent* e) {
  // The tile is selected before the menu is asked for, except in full screen where it is outside
  // the pane.
  if (!full_screen_) pane_->SelectTile(index_);
  emit menuRequested(index_, e->globalPos());
  e->accept();
}

void CVideoWnd::focusInEvent(QFocusEvent* e) {
  VideoWidget::focusInEvent(e);
  // Tabbing to a tile selects it; focus that merely moves on (a tile that
  // went full screen, a closed dialog) does not.
  const bool tabbed = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  if (tabbed && !full_screen_ && pane_->selected() != index_) pane_->SelectTile(index_);
  update();
}

void CVideoWnd::focusOutEvent(QFocusEvent* e) {
  VideoWidget::focusOutEvent(e);
  update();
}

void CVideoWnd::SetInfoLines(const std::vector<std::pair<QString, QString>>& lines) {
  if (lines.empty()) {
    info_->hide();
    return;
  }
  // Labels and values are HTML-escaped; an empty label makes the value a bold row across both
  // columns.
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
  for (const auto& [label, value] : lines) {
    html +=
        label.isEmpty()
            ? QStringLiteral("<tr><td colspan=\"2\"><b>%1</b></td></tr>").arg(value.toHtmlEscaped())
            : QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                  .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
  }
  html += QStringLiteral("</table>");
  info_->setText(html);
  info_->adjustSize();
  info_->move(8, 8);
  info_->show();
  info_->raise();
}

bool CVideoWnd::InfoShown() const { return info_->isVisible(); }

QString CVideoWnd::InfoText() const { return info_->isVisible() ? info_->text() : QString(); }

void CVideoWnd::UpdateAccessibleName() {
  QString name = QString::fromStdString(FormatCount(LoadText(IDS_TILE_NAME_FMT), index_ + 1));
  const std::string camera = device_ ? RecordOf(device_).name : LoadText(IDS_TILE_EMPTY);
  name += QStringLiteral(": ") + QString::fromStdString(camera);
  const QString status = StatusString();
  setAccessibleName(name);
  setAccessibleDescription(status);
}

void CVideoWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  drag_armed_ = false;
  // A closed, timed-out or broken session reopens by hand even in full screen; otherwise the
  // double click leaves full screen, or enters it only with a device attached.
  const int s = state_.status();
  // A broken session that was kept (a 4G camera's) reopens the same way.
  if (s == kTileIdleClosed || s == kTileSessionTimeout || s == kTileConnectionBroken) {
    emit reopenRequested(index_, false);
  } else if (full_screen_) {
    LeaveFullScreen();
  } else if (device_) {
    EnterFullScreen();
  }
}

void CVideoWnd::keyPressEvent(QKeyEvent* e) {
  // The main window takes the viewer's keys (for a full-screen tile too);
  // what reaches the tile is Escape in full screen when nothing else did.
  if (e->key() == Qt::Key_Escape && full_screen_) {
    LeaveFullScreen();
    return;
  }
  VideoWidget::keyPressEvent(e);
}

void CVideoWnd::EnterFullScreen() {
  if (full_screen_) return;
  // saved_parent_ is a QPointer, so it reads null if that parent is destroyed before
  // LeaveFullScreen.
  saved_parent_ = parentWidget();
  saved_rect_ = geometry();
  QScreen* screen = saved_parent_ ? saved_parent_->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The tile covers its parent's monitor, else the primary screen, else 1280x800 when no screen is
  // known.
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  // setParent with window flags makes a frameless top-level window and hides the widget, hence the
  // show below.
  setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setGeometry(monitor);
  // While set, the pane's Relayout and paint skip this tile, and presses neither select nor arm
  // drags.
  full_screen_ = true;
  show();
  raise();
  activateWindow();
  setFocus(Qt::OtherFocusReason);
  QThread::msleep(10);
}

void CVideoWnd::LeaveFullScreen() {
  if (!full_screen_) return;
  // Cleared first so the pane lays out and frames the tile again; setParent hides it, so show
  // follows.
  full_screen_ = false;
  setParent(saved_parent_, Qt::Widget);
  setGeometry(saved_rect_);
  show();
  update();
  if (pane_) pane_->update();
  // The keys go on where they were: the window comes back to the front
  // with this tile holding the focus.
  if (pane_) pane_->SelectTile(index_);
  window()->activateWindow();
  setFocus(Qt::OtherFocusReason);
}
