#include "ui/vtoolbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimerEvent>

#include "ui/core/button_words.h"
#include "ui/tooltip_wnd.h"

QEvent::Type ButtonCommandEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CVToolbar::CVToolbar(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  setMouseTracking(true);
}

CVToolbar::~CVToolbar() = default;

int CVToolbar::GetButtonState(int) { return vbutton::kEnabled; }
int CVToolbar::GetButtonStyle(int) { return vbutton::kPush; }
int CVToolbar::GetButtonCount() { return 0; }
int CVToolbar::IndexFromId(int id) { return id; }
int CVToolbar::IdFromIndex(int index) { return index; }
std::string CVToolbar::GetButtonTip(int) { return {}; }

void CVToolbar::OnButtonEvent(int index, int event) {
  if (event != vbutton::kEventClicked) return;
  QCoreApplication::postEvent(window(), new ButtonCommandEvent(IdFromIndex(index)));
}

void CVToolbar::EnableToolTips(bool enable) {
  tracker_.EnableToolTips(enable);
  if (enable && !tip_) tip_ = std::make_unique<CToolTipWnd>(this);
}

int CVToolbar::ShownLook(int index) {
  const int state_look = tracker_.LookForState(index);
  if (state_look < 0) return -1;
  if (index >= 0 && static_cast<size_t>(index) < shown_looks_.size() && shown_looks_[index] >= 0)
    return shown_looks_[index];
  return state_look;
}

void CVToolbar::ShowButtonLook(int index, int look) {
  if (index < 0 || index >= GetButtonCount()) return;
  if (shown_looks_.size() < static_cast<size_t>(GetButtonCount()))
    shown_looks_.resize(GetButtonCount(), -1);
  shown_looks_[index] = look;
  InvalidateButton(index);
}

// Qt grabs the mouse implicitly from a press to its release, which is all the
// tracker needs, so capturing is only bookkeeping in the tracker.
void CVToolbar::CaptureMouse() {}
void CVToolbar::ReleaseMouse() {}

void CVToolbar::StartTipTimer(int milliseconds) { tip_timer_.start(milliseconds, this); }
void CVToolbar::StopTipTimer() { tip_timer_.stop(); }

SkinPoint CVToolbar::CursorPos() { return {last_mouse_pos_.x(), last_mouse_pos_.y()}; }

void CVToolbar::ShowTipAtCursor(const std::string& text) {
  if (tip_) tip_->ShowTip(QString::fromStdString(text), mapToGlobal(last_mouse_pos_), 0);
}

void CVToolbar::HideTip() {
  if (tip_) tip_->HideTip();
}

void CVToolbar::mouseMoveEvent(QMouseEvent* e) {
  last_mouse_pos_ = e->position().toPoint();
  tracker_.OnMouseMove({last_mouse_pos_.x(), last_mouse_pos_.y()});
}

void CVToolbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  last_mouse_pos_ = e->position().toPoint();
  // A press can arrive without a move over this window before it: the first
  // event after the window appeared under the cursor, or a press a child
  // window passed on after the cursor jumped into it from a button. Let the
  // tracker find the button under the press itself, never an earlier one.
  // (A move off one button only ends its hover; the next finds the new one.)
  const SkinPoint at{last_mouse_pos_.x(), last_mouse_pos_.y()};
  tracker_.OnMouseMove(at);
  if (tracker_.current() < 0) tracker_.OnMouseMove(at);
  tracker_.OnLButtonDown();
}

void CVToolbar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  last_mouse_pos_ = e->position().toPoint();
  tracker_.OnLButtonUp();
}

// Leaving the window (for the desktop or a child window) ends a hover; while
// a button is held the moves keep arriving, so nothing is needed then.
void CVToolbar::leaveEvent(QEvent* e) {
  if (QApplication::mouseButtons() == Qt::NoButton) {
    last_mouse_pos_ = {-1, -1};
    tracker_.OnMouseMove({-1, -1});
  }
  QWidget::leaveEvent(e);
}

void CVToolbar::timerEvent(QTimerEvent* e) {
  if (e->timerId() == tip_timer_.timerId()) {
    tracker_.OnTipTimer();
    return;
  }
  QWidget::timerEvent(e);
}

// Losing activation (another window or a menu came up) cancels a press.
void CVToolbar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) tracker_.OnCancelMode();
  QWidget::changeEvent(e);
}

void CVToolbar::hideEvent(QHideEvent* e) {
  tracker_.OnCancelMode();
  QWidget::hideEvent(e);
}

bool CVToolbar::event(QEvent* e) {
  if (e->type() == ButtonCommandEvent::EventType()) {
    OnCommand(static_cast<ButtonCommandEvent*>(e)->id());
    return true;
  }
  return QWidget::event(e);
}
