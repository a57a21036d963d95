// AVX2 kernels of the fast conversion. Compiled for AVX2 function by function
// and only called after a run-time check of the processor.
#include <immintrin.h>

#include "media/vout/yuv_convert_internal.h"

namespace yuv_internal {
namespace {

// Each kernel is compiled for AVX2 one function at a time, so the rest of the program needs no
// AVX2 build flags. Callers must check CpuHasAvx2 before calling one.
#define ZV_AVX2 __attribute__((target("avx2")))

// trunc(k * c) for eight chroma values c (32-bit lanes), equal to the table.
ZV_AVX2 inline __m256i TruncMul(__m256i c, __m256i abs_c, uint32_t k_fixed) {
  // |c| is at most 128, and FindFixed only accepts factors whose product with 128 is below 2^32.
  // So the low 32 bits hold the whole product, and the logical shift gives trunc(k * |c|).
  // _mm256_sign_epi32 then restores the sign of c, giving 0 when c is 0. For example, c = -128
  // with the red factor gives -179, the same as the table.
  __m256i t = _mm256_srli_epi32(
      _mm256_mullo_epi32(abs_c, _mm256_set1_epi32(static_cast<int>(k_fixed))), kFixedShift);
  return _mm256_sign_epi32(t, c);
}

// The three chroma terms of 16 consecutive chroma samples, as 16-bit lanes in
// order, each lane repeated for the two pixels it covers: `lo` holds pixels
// 0-7 | 16-23 and `hi` pixels 8-15 | 24-31 (the lane order of unpacking 32
// luma bytes).
struct ChromaTerms {
  // Each pair holds 16 signed 16-bit terms per register, 32 pixels in total, in the lane order
  // that StoreRgb32 and StoreRgb565 expect.
  __m256i b_lo, b_hi, g_lo, g_hi, r_lo, r_hi;
};

ZV_AVX2 inline __m256i Pack16(__m256i lo8, __m256i hi8) {
  // packs_epi32 interleaves the 64-bit halves as lo[0-3], hi[0-3], lo[4-7], hi[4-7]. The 0xD8
  // permute (quads 0, 2, 1, 3) puts the 16 values back in order. The terms lie within about ±227,
  // so saturation never changes them.
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo8, hi8), 0xD8);
}

ZV_AVX2 inline ChromaTerms LoadChroma(const uint8_t* u, const uint8_t* v) {
  const __m256i k128 = _mm256_set1_epi32(128);
  // 16 bytes of each chroma plane cover the 32 luma pixels of one block.
  const __m128i u16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  const __m128i v16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  __m256i cb[2], cr[2], b[2], g[2], r[2];
  // The first 8 and the next 8 samples are widened to 32 bits and shifted to c = s - 128, the
  // range the tables use.
  cb[0] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(u16), k128);
  cb[1] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(u16, 8)), k128);
  cr[0] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(v16), k128);
  cr[1] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(v16, 8)), k128);
  for (int i = 0; i < 2; ++i) {
    const __m256i acb = _mm256_abs_epi32(cb[i]), acr = _mm256_abs_epi32(cr[i]);
    b[i] = TruncMul(cb[i], acb, kFixedCbToBlue);
    r[i] = TruncMul(cr[i], acr, kFixedCrToRed);
    // Green is the negated sum of both terms, the same as dg in the portable code.
    g[i] = _mm256_sub_epi32(_mm256_setzero_si256(),
                            _mm256_add_epi32(TruncMul(cb[i], acb, kFixedCbToGreen),
                                             TruncMul(cr[i], acr, kFixedCrToGreen)));
  }
  const __m256i b16 = Pack16(b[0], b[1]), g16 = Pack16(g[0], g[1]), r16 = Pack16(r[0], r[1]);
  // Unpacking a register with itself doubles each term within its 128-bit lane. For example,
  // chroma term 5 lands in `hi`, first lane, feeding pixels 10 and 11.
  return {_mm256_unpacklo_epi16(b16, b16), _mm256_unpackhi_epi16(b16, b16),
          _mm256_unpacklo_epi16(g16, g16), _mm256_unpackhi_epi16(g16, g16),
          _mm256_unpacklo_epi16(r16, r16), _mm256_unpackhi_epi16(r16, r16)};
}

ZV_AVX2 inline void StoreRgb32(const uint8_t* y, const ChromaTerms& c, uint8_t* d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  // Widening the luma against zero gives the same lane order as ChromaTerms, so the 16-bit adds
  // pair each pixel with its own chroma term.
  const __m256i ylo = _mm256_unpacklo_epi8(y8, zero), yhi = _mm256_unpackhi_epi8(y8, zero);
  // packus clamps to 0..255 and restores pixel order 0-15 | 16-31.
  const __m256i b =
      _mm256_packus_epi16(_mm256_add_epi16(ylo, c.b_lo), _mm256_add_epi16(yhi, c.b_hi));
  const __m256i g =
      _mm256_packus_epi16(_mm256_add_epi16(ylo, c.g_lo), _mm256_add_epi16(yhi, c.g_hi));
  const __m256i r =
      _mm256_packus_epi16(_mm256_add_epi16(ylo, c.r_lo), _mm256_add_epi16(yhi, c.r_hi));
  // Interleaving (b, g) and (r, 0) bytes and then their 16-bit pairs builds 4-byte blue, green,
  // red, 0 pixels, four per 128-bit lane.
  const __m256i bg_lo = _mm256_unpacklo_epi8(b, g), bg_hi = _mm256_unpackhi_epi8(b, g);
  const __m256i r0_lo = _mm256_unpacklo_epi8(r, zero), r0_hi = _mm256_unpackhi_epi8(r, zero);
  const __m256i p0 = _mm256_unpacklo_epi16(bg_lo, r0_lo);  // pixels 0-3 | 16-19
  const __m256i p1 = _mm256_unpackhi_epi16(bg_lo, r0_lo);  // 4-7 | 20-23
  const __m256i p2 = _mm256_unpacklo_epi16(bg_hi, r0_hi);  // 8-11 | 24-27
  const __m256i p3 = _mm256_unpackhi_epi16(bg_hi, r0_hi);  // 12-15 | 28-31
  __m256i* out = reinterpret_cast<__m256i*>(d);
  // 0x20 joins the low lanes and 0x31 the high lanes, so the four stores hold pixels 0-7, 8-15,
  // 16-23 and 24-31: 128 bytes for 32 pixels.
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

ZV_AVX2 inline __m256i Clamp16(__m256i v) {
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// The bit layout is the same as PutRgb565, for 16 pixels at once. Shifting a value of at most 0xF8
// left by 8 still fits in 16 bits.
ZV_AVX2 inline __m256i Pack565(__m256i y16, __m256i db, __m256i dg, __m256i dr) {
  const __m256i b = Clamp16(_mm256_add_epi16(y16, db));
  const __m256i g = Clamp16(_mm256_add_epi16(y16, dg));
  const __m256i r = Clamp16(_mm256_add_epi16(y16, dr));
  const __m256i rp = _mm256_slli_epi16(_mm256_and_si256(r, _mm256_set1_epi16(0xF8)), 8);
  const __m256i gp = _mm256_slli_epi16(_mm256_and_si256(g, _mm256_set1_epi16(0xFC)), 3);
  return _mm256_or_si256(_mm256_or_si256(rp, gp), _mm256_srli_epi16(b, 3));
}

ZV_AVX2 inline void StoreRgb565(const uint8_t* y, const ChromaTerms& c, uint8_t* d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  const __m256i lo =
      Pack565(_mm256_unpacklo_epi8(y8, zero), c.b_lo, c.g_lo, c.r_lo);  // 0-7 | 16-23
  const __m256i hi =
      Pack565(_mm256_unpackhi_epi8(y8, zero), c.b_hi, c.g_hi, c.r_hi);  // 8-15 | 24-31
  __m256i* out = reinterpret_cast<__m256i*>(d);
  // The lane swaps restore pixel order, 0-15 and then 16-31: 64 bytes for 32 pixels.
  _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}

}  // namespace

ZV_AVX2 int Rgb32RowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                          uint8_t* d0, uint8_t* d1, int width) {
  int x = 0;
  // Only whole blocks are done: a width of 70 gives blocks at 0 and 32 and returns 64, and the
  // portable code does columns 64 to 69. The 32-byte luma loads and 16-byte chroma loads stay
  // inside the row because x + 32 <= width.
  for (; x + 32 <= width; x += 32) {
    const ChromaTerms c = LoadChroma(u + x / 2, v + x / 2);
    StoreRgb32(y0 + x, c, d0 + 4 * x);
    // The second row of the pair reuses the same chroma terms; y1 is null for a lone last row.
    if (y1) StoreRgb32(y1 + x, c, d1 + 4 * x);
  }
  return x;
}

ZV_AVX2 int Rgb565RowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                           uint8_t* d0, uint8_t* d1, int width) {
  int x = 0;
  // Same block walk as Rgb32RowsAvx2, at 2 output bytes per pixel.
  for (; x + 32 <= width; x += 32) {
    const ChromaTerms c = LoadChroma(u + x / 2, v + x / 2);
    StoreRgb565(y0 + x, c, d0 + 2 * x);
    if (y1) StoreRgb565(y1 + x, c, d1 + 2 * x);
  }
  return x;
}

}  // namespace yuv_internal
