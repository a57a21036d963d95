// Snapshots: a JPEG file from a decoded 8-bit YUV 4:2:0 picture, encoded
// from the raw planes (no colour conversion) at quality 75.
//
// The stored size is the picture's width rounded down to an even number and
// its height rounded down to a multiple of 16 (the last rows are dropped):
// a 1920 x 1080 picture gives a 1920 x 1072 JPEG.
#pragma once

#include <cstdint>
#include <cstdio>

#include "media/decode/decoded_picture.h"

constexpr int kSnapshotQuality = 75;

// Writes the snapshot to `path`. False, and no file left behind, when the
// picture is empty, the file cannot be created or the encoder fails; an
// encoder error abandons this snapshot only.
bool WriteSnapshotJpeg(const DecodedPicture& picture, const char* path);

// Encodes planes packed one after another (Y with row stride `stride`, then
// Cb and Cr with row stride stride / 2) to `out`. `stride` is at least the
// width and a multiple of 16, so every 8 x 8 block read lies inside a row.
bool EncodePackedYuv420Jpeg(const uint8_t* packed, int width, int height, int stride, int quality,
                            FILE* out);
