// Conversion of a decoded YUV 4:2:0 picture into a locked surface of one of
// the four surface formats. Two implementations with identical output:
// - Reference: the plain per-pixel way with the colour tables.
// - Fast: the chroma terms computed once per 2 x 2 block, the luma in SIMD
//   (AVX2 when the processor has it, else portable code the compiler
//   vectorises).
// Odd sizes are allowed: chroma planes hold (w + 1) / 2 x (h + 1) / 2 samples.
#pragma once

#include <cstddef>
#include <cstdint>

enum SurfaceFormat : int {
  kSurfaceNone = 0,
  kSurfaceUyvy = 1,    // packed 4:2:2: U0 Y0 V0 Y1
  kSurfaceI420 = 2,    // planar: Y at pitch p; Cb after h * p; Cr after that, at pitch p / 2
  kSurfaceRgb565 = 3,  // 16 bits a pixel, two pixels a 32-bit word (left one low)
  kSurfaceRgb32 = 4,   // bytes blue, green, red, 0
};

struct YuvSource {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int luma_stride;
  int chroma_stride;
  int width;
  int height;
};

enum class ConvertPath {
  kBest,      // AVX2 when available, else portable
  kPortable,  // the block-wise code without intrinsics
  kAvx2,      // falls back to portable when the processor lacks AVX2
};

// Smallest pitch (bytes a row) of a surface of `width` pixels, and the bytes
// of a whole surface with that pitch; 0 for an unknown format.
int MinSurfacePitch(SurfaceFormat format, int width);
size_t SurfaceBytes(SurfaceFormat format, int width, int height, int pitch);

// Write the picture into `dst` (pitch >= MinSurfacePitch, SurfaceBytes long).
// False (nothing written) for an unknown format or a too small pitch.
bool ConvertReference(const YuvSource& src, SurfaceFormat format, uint8_t* dst, int pitch);
bool ConvertFast(const YuvSource& src, SurfaceFormat format, uint8_t* dst, int pitch,
                 ConvertPath path = ConvertPath::kBest);

bool CpuHasAvx2();
