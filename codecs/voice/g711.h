// G.711 A-law and µ-law: the expansions the sound player uses, and the
// compressions the voice codec uses for talkback.
#pragma once

#include <cstdint>

// A-law byte to a 16-bit sample: t = byte ^ 0x55; m = ((t & 0x0F) << 4) + 8;
// e = (t >> 4) & 7; e > 0 adds 0x100, e > 1 shifts by e - 1; bit 7 of the
// byte set gives +m, clear gives -m. 0xD5 -> 8, 0x55 -> -8.
inline int16_t AlawExpand(uint8_t byte) {
  int t = byte ^ 0x55;
  int m = ((t & 0x0F) << 4) + 8;
  int e = (t >> 4) & 7;
  if (e > 0) m += 0x100;
  if (e > 1) m <<= e - 1;
  return int16_t((byte & 0x80) ? m : -m);
}

// µ-law byte to a 16-bit sample: t = ~byte; m = (((t & 0x0F) << 3) + 0x84)
// << ((t >> 4) & 7); m - 0x84 when bit 7 of t is clear, else 0x84 - m.
// 0xFF -> 0, 0x00 -> -32124.
inline int16_t UlawExpand(uint8_t byte) {
  int t = uint8_t(~byte);
  int m = (((t & 0x0F) << 3) + 0x84) << ((t >> 4) & 7);
  return int16_t((t & 0x80) == 0 ? m - 0x84 : 0x84 - m);
}

uint8_t AlawCompress(int16_t sample);
uint8_t UlawCompress(int16_t sample);
