// The MP4 writer: turns received frames (Annex B video of up to two lenses,
// JPEG pictures, sound in the camera's codec) into an ISO base media file as
// they arrive. "ftyp" at open, samples appended to one "mdat" while
// recording, the sample tables in memory, "moov" at the end when closing.
//
// Reached through a table of plain functions (kMp4Writer); the recorder
// (media/record) is its only user. One writer is used by one thread at a
// time; the recorder's mutex serialises open, write and close.
#pragma once

#include <cstdint>

#include "media/mp4/mp4_file.h"

struct Mp4Writer;
using Mp4Handle = Mp4Writer*;

enum : int {
  MP4_OK = 0,
  MP4_ERR_FAIL = -1,       // bad arguments, or a codec that gets no track
  MP4_ERR_CODEC = -1101,   // a sound codec the file format cannot carry here
  MP4_ERR_WRITE = -1103,   // the file could not take more bytes (full disk, 4 GiB);
                           // the recording has ended, close completes the file
  MP4_ERR_CREATE = -1106,  // the file cannot be created
};

constexpr int kMp4MaxTracks = 8;

struct Mp4WriterOps {
  // `handle` must hold null on entry; `unused` is ignored. 0 and the handle,
  // or MP4_ERR_CREATE when the file cannot be created.
  int (*open)(const char* path, void* unused, Mp4Handle* handle);
  // Frame type (codec in the low 16 bits, lens above), timestamp in ms, the
  // frame, its length, the key flag. 0 when stored or quietly dropped
  // (before the first key frame, missing parameter sets, older than the
  // file's start); negative when no track can take it (MP4_ERR_CODEC,
  // MP4_ERR_FAIL) or the file is full (MP4_ERR_WRITE).
  int (*write_frame)(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                     int key, Mp4Handle handle);
  // Completes the file ("moov") and frees the writer. Null is ignored.
  // 0, or MP4_ERR_WRITE when the closing boxes could not be written.
  int (*close)(Mp4Handle handle);
};

extern const Mp4WriterOps kMp4Writer;

// Like kMp4Writer.open, over other file operations (tests: a full disk).
int Mp4OpenWithFileOps(const char* path, const Mp4FileOps* file_ops, Mp4Handle* handle);
