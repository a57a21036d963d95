// CVToolbar: a window whose buttons are areas of its own client area
// ("virtual" buttons). The tracking state machine lives in ButtonTracker
// (ui/core); this widget feeds it Qt's mouse, timer and focus events, draws
// what it decides and reports button events to OnButtonEvent.
//
// A subclass says where the buttons are and how they look by overriding the
// virtual operations below (CBmpbtnContainer takes them from the skin).
// UI thread only.
#pragma once

#include <QBasicTimer>
#include <QEvent>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/button_tracker.h"

class CToolTipWnd;
class QPainter;

// Posted for a clicked push, check or radio button when the window's
// OnButtonEvent is not overridden: the "command" with the button's id.
class ButtonCommandEvent : public QEvent {
 public:
  explicit ButtonCommandEvent(int id) : QEvent(EventType()), id_(id) {}
  static QEvent::Type EventType();
  int id() const { return id_; }

 private:
  int id_;
};

class CVToolbar : public QWidget, public ButtonHost {
  Q_OBJECT
 public:
  explicit CVToolbar(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CVToolbar() override;

  // Virtual operations, with the defaults of a window without buttons.
  int GetButtonState(int index) override;             // 0x4 (enabled)
  int GetButtonStyle(int index) override;             // 0x1 (push)
  int GetButtonCount() override;                      // 0
  virtual int IndexFromId(int id);                    // id
  virtual int IdFromIndex(int index);                 // index
  void OnButtonEvent(int index, int event) override;  // event 3 posts ButtonCommandEvent
  bool PtInButton(int index, SkinPoint p) override = 0;
  int HitTest(SkinPoint p) override = 0;
  virtual void DrawButton(QPainter& dc, int index, int look) = 0;
  std::string GetButtonTip(int index) override;  // ""
  void SetButtonStateBits(int index, int bits) override {}
  void ClearButtonStateBits(int index, int bits) override {}
  void InvalidateButton(int index) override {}

  // Program changes of buttons; each redraws the button when it changes.
  void EnableButton(int index, bool enable) { tracker_.EnableButton(index, enable); }
  void CheckButton(int index, bool check) { tracker_.CheckButton(index, check); }
  void ShowButton(int index, bool show) { tracker_.ShowButton(index, show); }
  void DrawButtonLook(int index) { tracker_.DrawButtonLook(index); }
  void UncheckGroup(int index) { tracker_.UncheckGroup(index); }
  void EnableToolTips(bool enable);

  // The look the button shows now: the last one drawn, else its state's look;
  // -1 for a hidden button.
  int ShownLook(int index);

  const ButtonTracker& tracker() const { return tracker_; }
  CToolTipWnd* tip_window() const { return tip_.get(); }

 protected:
  // Records the look and repaints the button (Qt draws through paintEvent).
  void ShowButtonLook(int index, int look) override;
  // Forgets the drawn looks (the button list changed).
  void ResetShownLooks() { shown_looks_.clear(); }
  // A command from a clicked button (see ButtonCommandEvent).
  virtual void OnCommand(int id) {}

  // Window services for the tracker.
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void StartTipTimer(int milliseconds) override;
  void StopTipTimer() override;
  SkinPoint CursorPos() override;
  void ShowTipAtCursor(const std::string& text) override;
  void HideTip() override;

  // Qt events handed to the tracker. A subclass that handles one of them
  // itself passes it on here when it does not consume it.
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void changeEvent(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;

 private:
  ButtonTracker tracker_{*this};
  std::unique_ptr<CToolTipWnd> tip_;
  QBasicTimer tip_timer_;
  QPoint last_mouse_pos_{-1, -1};  // where the cursor was at the last mouse event
  std::vector<int> shown_looks_;   // per button: last drawn look, -1 none yet
};
