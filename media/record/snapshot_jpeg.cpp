/*
 * Writes a decoded YUV 4:2:0 picture as a JPEG file through libjpeg's raw-data interface.
 * WriteSnapshotJpeg checks the picture and opens the file. It then hands the planes to
 * EncodePackedYuv420Jpeg either in place or after Pack has copied them into one buffer with rows a
 * multiple of 16 bytes. The encoder reads that buffer in bands of 16 luma rows and 8 chroma rows.
 * libjpeg errors are logged and jump back to the encoder, and any failure removes the file.
 */
#include "media/record/snapshot_jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "base/log.h"

namespace {

// libjpeg's default reaction to an error ends the process; ours returns to
// the encoding call, which abandons the snapshot.
struct JpegError {
  // mgr must stay the first member: OnJpegError casts cinfo->err, which points at mgr, back to the
  // whole JpegError to reach back.
  jpeg_error_mgr mgr;
  jmp_buf back;
};

void OnJpegError(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  LogPrint(LOG_ERROR, stderr, "WriteSnapshotJpeg", "jpeg encoder: %s\n", text);
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->back, 1);
}

// Installed as output_message, so libjpeg's warnings and traces go to the detail log.
void OnJpegMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  LogPrint(LOG_DETAIL, stdout, "WriteSnapshotJpeg", "jpeg encoder: %s\n", text);
}

// For example, 100 becomes 112 and 112 stays 112.
int RoundUp16(int v) { return (v + 15) & ~15; }

// True when the planes already lie packed one after another with whole
// blocks per row, so the encoder can read them in place.
bool IsPackedInPlace(const DecodedPicture& p) {
  // The encoder finds Cb and Cr from the Y start and the stride alone, so the planes must follow
  // each other exactly: a 640x480 picture needs u at y + 307200 and v at u + 76800.
  const size_t luma = size_t(p.width) * p.height;
  return p.luma_stride == p.width && p.chroma_stride == p.width / 2 && p.width % 16 == 0 &&
         p.u == p.y + luma && p.v == p.u + luma / 4;
}

// Packs the planes with rows of `stride` (Y) and stride / 2 (Cb, Cr) bytes;
// the right edge is repeated into the padding.
std::vector<uint8_t> Pack(const DecodedPicture& p, int stride) {
  // Chroma sizes round down: a width of 101 gives chroma rows of 50 bytes.
  const int cw = p.width / 2, ch = p.height / 2, cstride = stride / 2;
  std::vector<uint8_t> out(size_t(stride) * p.height + 2 * size_t(cstride) * ch);
  auto copy_plane = [](uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int w,
                       int h) {
    for (int row = 0; row < h; row++) {
      uint8_t* d = dst + size_t(row) * dst_stride;
      std::memcpy(d, src + size_t(row) * src_stride, w);
      // Repeating the last pixel fills each row up to the stride, so the columns the encoder reads
      // past the picture's edge hold the edge value.
      if (w > 0) std::memset(d + w, d[w - 1], dst_stride - w);
    }
  };
  uint8_t* y = out.data();
  uint8_t* u = y + size_t(stride) * p.height;
  uint8_t* v = u + size_t(cstride) * ch;
  copy_plane(y, stride, p.y, p.luma_stride, p.width, p.height);
  copy_plane(u, cstride, p.u, p.chroma_stride, cw, ch);
  copy_plane(v, cstride, p.v, p.chroma_stride, cw, ch);
  return out;
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

bool EncodePackedYuv420Jpeg(const uint8_t* packed, int width, int height, int stride, int quality,
                            FILE* out) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = OnJpegMessage;
  // Must be set before jpeg_create_compress, since libjpeg errors from then on jump back here.
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);

  // For example, a height of 1080 encodes 1072 rows; an odd width loses its last column.
  const int image_height = height & ~15;  // whole bands of 16 rows only
  cinfo.image_width = JDIMENSION(width & ~1);
  cinfo.image_height = JDIMENSION(image_height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  cinfo.raw_data_in = TRUE;
  cinfo.arith_code = FALSE;
  // Luma at twice the chroma rate in both directions matches the half-size Cb and Cr planes.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = 1;
  cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = 1;
  cinfo.comp_info[2].v_samp_factor = 1;
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_stdio_dest(&cinfo, out);
  jpeg_start_compress(&cinfo, TRUE);

  const int cstride = stride / 2;
  const uint8_t* y = packed;
  // The chroma planes are placed by the full height even when rows are dropped, matching Pack's
  // layout.
  const uint8_t* u = y + size_t(stride) * height;
  const uint8_t* v = u + size_t(cstride) * (height / 2);
  JSAMPROW y_rows[16], u_rows[8], v_rows[8];
  JSAMPARRAY planes[3] = {y_rows, u_rows, v_rows};
  for (int band = 0; band < image_height; band += 16) {
    for (int i = 0; i < 16; i++) y_rows[i] = const_cast<uint8_t*>(y + size_t(band + i) * stride);
    for (int i = 0; i < 8; i++) {
      u_rows[i] = const_cast<uint8_t*>(u + size_t(band / 2 + i) * cstride);
      v_rows[i] = const_cast<uint8_t*>(v + size_t(band / 2 + i) * cstride);
    }
    // Each call hands over one MCU row: 16 luma rows and 8 rows of each chroma plane.
    jpeg_write_raw_data(&cinfo, planes, 16);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool WriteSnapshotJpeg(const DecodedPicture& p, const char* path) {
  if (!p.y || !p.u || !p.v || p.width <= 0 || p.height <= 0 || p.luma_stride < p.width ||
      p.chroma_stride < p.width / 2)
    return false;
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "wb"));
  if (!file) {
    LogPrint(LOG_ERROR, stderr, "WriteSnapshotJpeg", "cannot create %s\n", path);
    return false;
  }
  bool ok;
  if (IsPackedInPlace(p)) {
    ok = EncodePackedYuv420Jpeg(p.y, p.width, p.height, p.width, kSnapshotQuality, file.get());
  } else {
    const int stride = RoundUp16(p.width);
    std::vector<uint8_t> packed = Pack(p, stride);
    ok = EncodePackedYuv420Jpeg(packed.data(), p.width, p.height, stride, kSnapshotQuality,
                                file.get());
  }
  // Flush and close results count as well, since a full disk may show only there.
  ok = fflush(file.get()) == 0 && ok;
  // release hands over the FILE so the deleter does not close it a second time.
  ok = fclose(file.release()) == 0 && ok;
  if (!ok) remove(path);
  return ok;
}
