// Reading what the MP4 sample entries need from the video stream itself:
// start codes of Annex B frames, the picture size and configuration values of
// H.264 and H.265 sequence parameter sets, and the size of a JPEG picture.
//
// Every reader takes untrusted bytes and returns false for anything it cannot
// make sense of; none allocates more than the input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/bitstream/annexb.h"
#include "media/bitstream/sps.h"

// `nal` starts with the NAL header byte (type 7), emulation prevention still in.
bool ReadH264Sps(const uint8_t* nal, size_t size, H264SpsInfo* info);

// `nal` starts with the 2-byte NAL header (type 33), emulation prevention still in.
bool ReadH265Sps(const uint8_t* nal, size_t size, H265SpsInfo* info);

// Width and height from the first SOF0 marker (0xFF 0xC0) of a JPEG picture.
bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);
