// Little-endian field access for the command frames and their bodies.
#pragma once

#include <cstdint>
#include <cstring>

// The low byte comes first, so 0x1234 is stored as 34 12.
inline void PutU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32LE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The shift happens on an int after promotion. The two bytes together never exceed 16 bits.
inline uint16_t GetU16LE(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// memcpy moves the float's bit pattern without breaking aliasing rules. The bytes then follow the
// 32-bit integer's little-endian order.
inline void PutF32LE(uint8_t* p, float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  PutU32LE(p, bits);
}

inline float GetF32LE(const uint8_t* p) {
  uint32_t bits = GetU32LE(p);
  float v;
  memcpy(&v, &bits, 4);
  return v;
}
