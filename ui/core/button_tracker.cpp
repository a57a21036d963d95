/*
 * Runs the mouse state machine for windowless buttons. current_ is the tracked button, and phase_
 * says whether it is hovered, pressed with the mouse inside, or pressed and dragged out (idle).
 * Mouse moves start and end tracking, button down captures the mouse, and button up turns a press
 * inside into check, radio or push behaviour and events. Every draw goes through the host and
 * skips hidden buttons; releasing capture funnels into OnCaptureChanged, which restores the
 * state's look.
 */
#include "ui/core/button_tracker.h"

#include "ui/core/button_words.h"

using namespace vbutton;

void ButtonTracker::Draw(int index, int look) {
  // A hidden button is never drawn (a handler may have hidden it meanwhile).
  if (Valid(index) && !Has(index, kHidden)) host_.ShowButtonLook(index, look);
}

void ButtonTracker::Capture() {
  captured_ = true;
  host_.CaptureMouse();
}

void ButtonTracker::ReleaseCapture() {
  if (!captured_) return;
  captured_ = false;
  host_.ReleaseMouse();
  OnCaptureChanged();
}

// With no button tracked, the hit button starts a hover; with one tracked, the move decides
// between pressed-inside and dragged-out.
void ButtonTracker::OnMouseMove(SkinPoint p) {
  if (current_ < 0) {
    current_ = host_.HitTest(p);
    if (current_ < 0) {
      ReleaseCapture();
      return;
    }
    if (Has(current_, kHidden)) {
      current_ = -1;
      return;
    }
    if (tips_enabled_) {
      host_.StartTipTimer(kTipDelayMs);
      tip_candidate_ = current_;
    }
    // A checked button keeps its pressed look on hover, and a disabled one is not redrawn.
    if (Has(current_, kEnabled) && !Has(current_, kChecked)) Draw(current_, kLookHover);
    phase_ = kPhaseHover;
    return;
  }

  const bool enabled = Has(current_, kEnabled);
  if (host_.PtInButton(current_, p)) {
    // Pressed, dragged out and now back in.
    if (enabled && phase_ == kPhaseIdle) {
      if (!Has(current_, kChecked)) Draw(current_, kLookPressed);
      phase_ = kPhasePressed;
    }
    return;
  }
  // Leaving a hovered button ends tracking. Leaving a pressed one keeps it tracked in the idle
  // phase, so a release outside gives no click.
  if (enabled && phase_ != kPhaseIdle && !Has(current_, kChecked)) Draw(current_, kLookNormal);
  if (phase_ == kPhaseHover) {
    current_ = -1;
    ReleaseCapture();
    host_.HideTip();
  }
  phase_ = kPhaseIdle;
}

// A disabled button gets no press look but still captures the mouse. Track style reports the press
// at once.
void ButtonTracker::OnLButtonDown() {
  if (current_ < 0) return;
  if (tips_enabled_) {
    host_.StopTipTimer();
    host_.HideTip();
  }
  if (Has(current_, kEnabled)) {
    phase_ = kPhasePressed;
    Draw(current_, kLookPressed);
    if (IsTrack(host_.GetButtonStyle(current_))) host_.OnButtonEvent(current_, kEventPressed);
  }
  Capture();
}

// On a press inside, ReleaseCapture first redraws the state's look through OnCaptureChanged, and
// the branches below then draw over it. Checking a check button sets the bit and shows the pressed
// look; unchecking clears it and shows the hover look, since the mouse is on it. A checked radio
// ignores the click.
void ButtonTracker::OnLButtonUp() {
  if (current_ < 0 || !Has(current_, kEnabled)) return;
  ReleaseCapture();
  const int index = current_;
  const int style = host_.GetButtonStyle(index);
  if (phase_ != kPhasePressed) {
    if (IsTrack(style)) host_.OnButtonEvent(index, kEventReleased);
    phase_ = kPhaseIdle;
    current_ = -1;
    return;
  }
  if (style & kCheck) {
    if (Has(index, kChecked)) {
      host_.ClearButtonStateBits(index, kChecked);
      Draw(index, kLookHover);
    } else {
      host_.SetButtonStateBits(index, kChecked);
      Draw(index, kLookPressed);
    }
    host_.OnButtonEvent(index, kEventClicked);
  } else if (style & kRadio) {
    if (!Has(index, kChecked)) {
      UncheckGroup(index);
      host_.SetButtonStateBits(index, kChecked);
      Draw(index, kLookPressed);
      host_.OnButtonEvent(index, kEventClicked);
    }
  } else if (style & kPush) {
    host_.OnButtonEvent(index, IsTrack(style) ? kEventReleased : kEventClicked);
    // The handler may have moved, hidden or removed buttons.
    if (Valid(index) && host_.PtInButton(index, host_.CursorPos())) Draw(index, kLookHover);
  }
  phase_ = kPhaseHover;
}

// Both end a press or hover without a click: the button goes back to the look
// its state gives (a checked button stays checked, a disabled one disabled).
void ButtonTracker::OnCaptureChanged() {
  captured_ = false;
  if (current_ >= 0 && Valid(current_) && Has(current_, kEnabled) && phase_ != kPhaseIdle)
    DrawButtonLook(current_);
  host_.HideTip();
}

void ButtonTracker::OnCancelMode() {
  if (current_ >= 0 && Valid(current_) && phase_ != kPhaseIdle) DrawButtonLook(current_);
  host_.HideTip();
  ReleaseCapture();
}

// The tip shows only if the mouse is still on the button whose delay started.
void ButtonTracker::OnTipTimer() {
  host_.StopTipTimer();
  if (current_ >= 0 && current_ == tip_candidate_) {
    std::string tip = host_.GetButtonTip(current_);
    if (!tip.empty()) host_.ShowTipAtCursor(tip);
  }
  tip_candidate_ = -1;
}

// Hidden wins over disabled, and disabled over checked: a disabled, checked check button shows
// kLookDisabled.
int ButtonTracker::LookForState(int index) {
  const int state = host_.GetButtonState(index);
  if (state & kHidden) return -1;
  if (!(state & kEnabled)) return kLookDisabled;
  if ((host_.GetButtonStyle(index) & (kCheck | kRadio)) && (state & kChecked)) return kLookPressed;
  return kLookNormal;
}

void ButtonTracker::DrawButtonLook(int index) {
  const int look = LookForState(index);
  if (look >= 0) Draw(index, look);
}

void ButtonTracker::EnableButton(int index, bool enable) {
  if (!Valid(index) || Has(index, kEnabled) == enable) return;
  if (enable)
    host_.SetButtonStateBits(index, kEnabled);
  else
    host_.ClearButtonStateBits(index, kEnabled);
  DrawButtonLook(index);
}

void ButtonTracker::CheckButton(int index, bool check) {
  if (!Valid(index) || Has(index, kChecked) == check) return;
  if (check) {
    UncheckGroup(index);
    host_.SetButtonStateBits(index, kChecked);
  } else {
    host_.ClearButtonStateBits(index, kChecked);
  }
  DrawButtonLook(index);  // nothing for a hidden button
}

// Returns when the button already has the requested visibility. Hiding invalidates instead of
// drawing, because Draw skips hidden buttons.
void ButtonTracker::ShowButton(int index, bool show) {
  if (!Valid(index) || Has(index, kHidden) != show) return;
  if (show) {
    host_.ClearButtonStateBits(index, kHidden);
    DrawButtonLook(index);
  } else {
    host_.SetButtonStateBits(index, kHidden);
    host_.InvalidateButton(index);  // what lies beneath is painted again
  }
}

// Only checked radio buttons of the same group, other than index itself, are cleared.
void ButtonTracker::UncheckGroup(int index) {
  const int group = RadioGroup(host_.GetButtonStyle(index));
  const int count = host_.GetButtonCount();
  for (int i = 0; i < count; ++i) {
    if (i == index) continue;
    const int style = host_.GetButtonStyle(i);
    if (!(style & kRadio) || RadioGroup(style) != group || !Has(i, kChecked)) continue;
    host_.ClearButtonStateBits(i, kChecked);
    // Drawn in the look its state now gives: a hidden member stays hidden.
    DrawButtonLook(i);
  }
}
