#include "codecs/voice/g711.h"

namespace {

// The segment of a magnitude: the first end point it does not exceed.
int Segment(int value, const int16_t* ends) {
  for (int i = 0; i < 8; i++)
    if (value <= ends[i]) return i;
  return 8;
}

const int16_t kAlawSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

constexpr int kUlawBias = 0x84;

}  // namespace

uint8_t AlawCompress(int16_t sample) {
  int value = sample >> 3;  // 13 bits
  int mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    value = -value - 1;
  }
  int seg = Segment(value, kAlawSegmentEnds);
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  int code = seg << 4;
  code |= seg < 2 ? (value >> 1) & 0x0F : (value >> seg) & 0x0F;
  return uint8_t(code ^ mask);
}

uint8_t UlawCompress(int16_t sample) {
  // On the 16-bit magnitude, so that both signs share their decision levels.
  int magnitude = sample;
  int mask = 0xFF;
  if (magnitude < 0) {
    magnitude = -magnitude;
    mask = 0x7F;
  }
  magnitude += kUlawBias;
  int seg = 0;
  while (seg < 8 && (magnitude >> (seg + 8)) != 0) seg++;  // position of the leading 1, less 7
  if (seg >= 8) return uint8_t(0x7F ^ mask);
  return uint8_t(((seg << 4) | ((magnitude >> (seg + 3)) & 0x0F)) ^ mask);
}
