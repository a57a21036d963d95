// A received video frame as the readers before any decoder see it: the
// start codes that split it into NAL units, and each unit given to every
// parameter-set reader (the recorder's, the decoder's, the bit-stream ones),
// whatever its type says. JPEG frames go to the size reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/bitstream/annexb.h"
#include "media/bitstream/sps.h"
#include "media/decode/sps_reader.h"
#include "media/mp4/param_sets.h"

namespace {

void ReadUnit(const uint8_t* nal, size_t size) {
  // Each unit in a heap copy of its exact size, so a read past it is seen.
  std::vector<uint8_t> unit(nal, nal + size);
  const uint8_t* p = unit.data();
  H264SpsInfo h264;
  H265SpsInfo h265;
  int w = 0, h = 0;
  (void)ParseH264Sps(p, size, &h264);
  (void)ParseH265Sps(p, size, &h265);
  (void)ReadH264Sps(p, size, &h264);
  (void)ReadH265Sps(p, size, &h265);
  (void)ReadH264SpsSize(p, size, &w, &h);
  (void)ReadH265SpsSize(p, size, &w, &h);
  (void)RemoveEmulationPrevention(p, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t jw = 0, jh = 0;
  (void)ReadJpegSize(data, size, &jw, &jh);
  (void)StartCodeLength(data, size);
  size_t from = 0, at = 0, length = 0;
  int units = 0;
  while (units < 4096 && FindStartCode(data, size, from, &at, &length)) {
    const uint8_t* nal = data + at + length;
    size_t left = size - at - length;
    size_t n = NalUnitLength(nal, left);
    if (n > left) __builtin_trap();  // a unit longer than what is left
    ReadUnit(nal, n);
    from = at + length;
    ++units;
  }
  if (units == 0) ReadUnit(data, size);
  (void)FindStartCode(data, size, size / 2);
  return 0;
}
