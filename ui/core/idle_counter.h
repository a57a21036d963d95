// Idle auto-close: seconds without keyboard or mouse input, counted by a
// five-second timer. Once the count exceeds the limit the 4G cameras' tiles
// are closed and counting starts again.
#pragma once

class IdleCounter {
 public:
  static constexpr int kTimerId = 21;
  static constexpr int kStepSec = 5;

  // One tick of the timer; true when the idle devices must be closed now.
  bool OnTimer(int limit_sec) {
    seconds_ += kStepSec;
    if (seconds_ <= limit_sec) return false;
    seconds_ = 0;
    return true;
  }
  // Any keyboard or mouse input.
  void OnUserInput() { seconds_ = 0; }
  int seconds() const { return seconds_; }

 private:
  int seconds_ = 0;
};

// The cameras whose tiles idle auto-close closes: 4G ones ("sim" in the type).
bool IsIdleClosable(const char* device_type);
