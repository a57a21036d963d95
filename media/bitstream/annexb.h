// Annex B framing of H.264/H.265 streams: start codes and NAL units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Length of the start code at `data` (4 for 00 00 00 01, 3 for 00 00 01), or
// 0 when the buffer does not begin with one.
size_t StartCodeLength(const uint8_t* data, size_t size);

// The next start code at or after `from`: its position (its first zero, so a
// 4-byte code is found whole) and its length (3 or 4). False when none.
bool FindStartCode(const uint8_t* data, size_t size, size_t from, size_t* at, size_t* length);

// The same as an offset: the next start code's position, or `size` when none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from);

// Length of the NAL unit that begins at `nal` (its header byte, after the
// start code): up to the next start code or the end of the buffer.
size_t NalUnitLength(const uint8_t* nal, size_t size);

// The NAL unit bytes without the 03 of every 00 00 03 emulation-prevention pattern.
std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* nal, size_t size);
