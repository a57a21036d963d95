// The windowless-button machinery of a virtual-button window: it follows the
// mouse over the buttons, chooses their looks, implements push, track, check
// and radio behaviour, starts the tooltip delay and reports button events.
//
// It knows nothing about where buttons are or what they look like; it asks
// its ButtonHost. The host is the window (CVToolbar and its subclasses), or a
// test double. Everything runs on the UI thread.
#pragma once

#include <string>

#include "ui/core/geometry.h"

// What the tracker needs from its window. The first group are the window's
// button operations (a subclass supplies them); the second are services of
// the window system.
class ButtonHost {
 public:
  virtual ~ButtonHost() = default;

  virtual int GetButtonState(int index) = 0;
  virtual int GetButtonStyle(int index) = 0;
  virtual int GetButtonCount() = 0;
  virtual void OnButtonEvent(int index, int event) = 0;
  virtual bool PtInButton(int index, SkinPoint p) = 0;
  virtual int HitTest(SkinPoint p) = 0;  // -1 for none
  virtual std::string GetButtonTip(int index) = 0;
  virtual void SetButtonStateBits(int index, int bits) = 0;
  virtual void ClearButtonStateBits(int index, int bits) = 0;
  virtual void InvalidateButton(int index) = 0;
  // Shows the button in `look` now (the window draws it at once).
  virtual void ShowButtonLook(int index, int look) = 0;

  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual void StartTipTimer(int milliseconds) = 0;
  virtual void StopTipTimer() = 0;
  virtual SkinPoint CursorPos() = 0;  // client coordinates
  virtual void ShowTipAtCursor(const std::string& text) = 0;
  virtual void HideTip() = 0;  // nothing when no tip is shown
};

class ButtonTracker {
 public:
  static constexpr int kTipTimerId = 19991;
  static constexpr int kTipDelayMs = 400;

  // Tracking phases.
  static constexpr int kPhaseIdle = 0;     // no hover and no press inside
  static constexpr int kPhasePressed = 1;  // pressed with the mouse inside the button
  static constexpr int kPhaseHover = 2;    // hovering, or released inside

  explicit ButtonTracker(ButtonHost& host) : host_(host) {}
  ButtonTracker(const ButtonTracker&) = delete;
  ButtonTracker& operator=(const ButtonTracker&) = delete;

  // Mouse and window messages.
  void OnMouseMove(SkinPoint p);
  void OnLButtonDown();
  void OnLButtonUp();
  void OnCaptureChanged();  // the capture went elsewhere
  void OnCancelMode();
  void OnTipTimer();

  // Changes made by the program; each redraws the button at once when it changes.
  void EnableButton(int index, bool enable);
  void CheckButton(int index, bool check);
  void ShowButton(int index, bool show);
  void DrawButtonLook(int index);
  void UncheckGroup(int index);
  void EnableToolTips(bool enable) { tips_enabled_ = enable; }

  // The look that the state word gives (hover and press aside); -1 for hidden.
  int LookForState(int index);

  int current() const { return current_; }
  int phase() const { return phase_; }
  int tip_candidate() const { return tip_candidate_; }
  bool tips_enabled() const { return tips_enabled_; }
  bool has_capture() const { return captured_; }

 private:
  bool Has(int index, int state_bit) { return (host_.GetButtonState(index) & state_bit) != 0; }
  bool Valid(int index) { return index >= 0 && index < host_.GetButtonCount(); }
  void Draw(int index, int look);
  void Capture();
  // Releases a capture we hold; like any lost capture that calls OnCaptureChanged.
  void ReleaseCapture();

  ButtonHost& host_;
  int current_ = -1;  // button under tracking (hovered or pressed)
  int phase_ = kPhaseIdle;
  int tip_candidate_ = -1;  // button whose tooltip delay runs
  bool tips_enabled_ = false;
  bool captured_ = false;
};
