// The words through which a virtual-button window sees its buttons: state
// bits, style bits, the four looks and the three button events.
#pragma once

#include <cstdint>

namespace vbutton {

// State word.
constexpr int kChecked = 0x1;
constexpr int kEnabled = 0x4;
constexpr int kHidden = 0x8;

// Style word. A track button has both kPush and kTrackBit; bits 16 to 23 hold
// the radio group number.
constexpr int kPush = 0x1;
constexpr int kCheck = 0x2;
constexpr int kRadio = 0x4;
constexpr int kTrackBit = 0x100;
constexpr int kTrack = kPush | kTrackBit;
constexpr int kMaxRadioGroup = 0xFF;

constexpr int RadioStyle(int group) { return kRadio | ((group & kMaxRadioGroup) << 16); }
constexpr int RadioGroup(int style) { return (style >> 16) & kMaxRadioGroup; }
constexpr bool IsTrack(int style) { return (style & kTrack) == kTrack; }

// Looks: image slots of a button.
constexpr int kLookNormal = 0;
constexpr int kLookPressed = 1;  // also the look of a checked check or radio button
constexpr int kLookHover = 2;
constexpr int kLookDisabled = 3;
constexpr int kLookCount = 4;

// Button events.
constexpr int kEventPressed = 1;   // track buttons, at button-down
constexpr int kEventReleased = 2;  // track buttons, at button-up inside or outside
constexpr int kEventClicked = 3;   // push, check and radio buttons, at button-up inside

}  // namespace vbutton
