// The recording side of cloud media: ".data" files as a camera uploads them.
// Frames back to back, each a 16-byte big-endian header (lens, media type,
// key flag, stored length, timestamp in ms, reserved) and the payload
// encrypted with DES-CBC under the camera's des_key (first 8 bytes,
// zero-padded) and the fixed IV below, padded to whole blocks with the pad
// count in every pad byte (1 to 8 bytes).
//
// A file covers a window of wall-clock time: video at the clip's 25 frames a
// second (both lenses for dual-lens cameras), G.711 sound in 40 ms frames
// (a 440 Hz tone), and a sync record (media type 0, the wall-clock second as
// a little-endian uint32) before every key frame. Timestamps are the low 32
// bits of the wall-clock milliseconds, so consecutive files continue one clock.
#pragma once

#include <cstdint>
#include <string>

#include "sim/media/clip.h"

namespace simstore {

// The IV of the cloud media encryption; the viewer's decryption uses the same.
inline constexpr uint8_t kRecordingIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

struct DataFileSpec {
  std::string des_key;
  uint8_t video_media = 1;  // 1 H.264, 13 H.265
  uint8_t audio_media = 2;  // 2 G.711 A-law, 51 G.711 µ-law, 0 none
  int64_t from_ms = 0;      // window of wall-clock time the file covers
  int64_t to_ms = 0;
  int64_t record_start_ms = 0;  // the recording's start: clip frame 0
};

// DES-CBC of `plain` (padded here) under `des_key` and kRecordingIv.
std::string EncryptPayload(const std::string& des_key, const uint8_t* plain, size_t length);

// Appends one frame (header and encrypted payload) to `out`.
void AppendDataFrame(std::string* out, const std::string& des_key, uint8_t lens, uint8_t media,
                     uint16_t key, uint32_t timestamp, const uint8_t* data, size_t length);

// The whole file for `params`. `lens1` is null for one-lens cameras.
std::string MakeDataFile(const DataFileSpec& params, const sim::Clip& lens0,
                         const sim::Clip* lens1);

uint8_t AlawFromPcm(int16_t sample);
uint8_t UlawFromPcm(int16_t sample);

}  // namespace simstore
