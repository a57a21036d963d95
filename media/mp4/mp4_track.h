// The writer's context and per-track records, shared by the frame path
// (mp4_writer.cpp) and the box tree written at close (mp4_boxes.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/mp4/byte_table.h"
#include "media/mp4/mp4_journal.h"
#include "media/mp4/mp4_writer.h"
#include "media/mp4/param_sets.h"

// Tables start with room for 2000 bytes and grow in steps of 2048; the box
// buffer starts with 1000 bytes and grows in steps of 1000.
constexpr size_t kTableInitialBytes = 2000;
constexpr size_t kTableStepBytes = 2048;
constexpr size_t kBoxBufferStepBytes = 1000;

// Seconds from 1904-01-01 (the file format's epoch) to 1970-01-01.
constexpr uint32_t kSeconds1904To1970 = 2082844800u;

struct Mp4Track {
  uint32_t lens = 0;
  uint32_t codec = 0;
  uint32_t index = 0;                      // 0-based creation index; track_ID is index + 1
  uint32_t first_time = 0, last_time = 0;  // ms relative to the file's base
  uint32_t run_count = 0, run_delta = 0;   // current run of equal sample durations
  ByteTable time_table{kTableInitialBytes, kTableStepBytes};  // stts (count, delta)
  uint32_t creation_time = 0;                                 // seconds since 1904
  uint32_t chunk_count = 0;
  uint32_t sample_count = 0;
  uint32_t duration = 0;  // sum of the sample durations written to stts
  uint32_t samples_in_chunk = 0;
  ByteTable chunk_table{kTableInitialBytes, kTableStepBytes};   // stsc (first, count, 1)
  ByteTable size_table{kTableInitialBytes, kTableStepBytes};    // stsz
  ByteTable offset_table{kTableInitialBytes, kTableStepBytes};  // stco
  ByteTable sync_table{kTableInitialBytes, kTableStepBytes};    // stss (1-based)

  // Video only.
  bool started = false;
  uint32_t width = 0, height = 0;      // displayed size (after cropping)
  std::vector<uint8_t> vps, sps, pps;  // NAL units without start codes
  H265SpsInfo hevc;                    // H.265 configuration values

  // The description the journal holds (parameter set sizes, picture size);
  // told again when it changes.
  std::array<uint32_t, 5> told{};
  bool told_once = false;

  bool IsVideo() const;
  bool IsAvc() const;  // H.264 or H.265: samples are length-prefixed NAL units
};

struct Mp4Writer {
  void* file = nullptr;
  const Mp4FileOps* file_ops = nullptr;
  uint32_t base_timestamp = 0;
  ByteTable box_buffer{kBoxBufferStepBytes, kBoxBufferStepBytes};
  int track_count = 0;
  bool started = false;
  std::unique_ptr<Mp4Track> tracks[kMp4MaxTracks];
  int64_t mdat_position = 0;
  Mp4Track* chunk_track = nullptr;

  int64_t position = 0;        // end of the file: where the next sample goes
  int64_t reserved_until = 0;  // disk blocks are kept up to here
  bool reserve_unsupported = false;
  bool failed = false;  // a write failed: no more samples are taken

  std::unique_ptr<Mp4Journal> journal;  // null: none (simulated disks, or it failed)
};

// A sample is in the file at `start`: the tables say so (closing another
// track's open chunk). Used by the frame path and by the repair.
void Mp4AddToTables(Mp4Writer* w, Mp4Track* t, uint32_t r, uint32_t stored, int64_t start, int key);

// Appends the "moov" box of the whole recording to w->box_buffer.
void BuildMoov(Mp4Writer* w);
