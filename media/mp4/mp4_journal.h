// The journal beside a recording: what rebuilds its index ("moov") when the
// recording is cut off (kill -9, a power cut) before it is closed.
//
// "<file>.mp4.journal" holds the description of each track and one entry
// per stored sample (track, time, size, offset, key). Entries wait in memory
// and go to the journal at least every kJournalFlushMs of wall-clock or
// recording time: first the recording's own bytes are forced to the disk,
// then the entries are written and forced, so the journal never names a
// sample the disk may not hold. A closed recording removes its journal.
//
// Layout: "ZVXJ", version (32 bits), then blocks: payload length (32 bits),
// its FNV-1a checksum (32 bits), the payload. A block cut short by a crash
// fails its checksum and ends the journal there.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct Mp4Writer;
struct Mp4Track;
struct Mp4FileOps;

constexpr uint32_t kJournalFlushMs = 500;

struct Mp4Journal {
  const Mp4FileOps* ops = nullptr;
  void* file = nullptr;
  std::string path;
  std::vector<uint8_t> pending;  // entries not yet in the journal
  std::chrono::steady_clock::time_point flushed_at;
  uint32_t flushed_time = 0;  // recording time of the last flush
  int told_tracks = 0;        // track count the journal knows
  bool told_mdat = false;
  bool broken = false;  // a journal write failed: no more entries
};

// "<mp4 path>.journal".
std::string Mp4JournalPath(const std::string& mp4_path);

// Starts the journal of a recording just opened; false (no journal) when
// the file operations have none or it cannot be created.
bool Mp4JournalOpen(Mp4Writer* w, const char* mp4_path);
// After a sample went into the file and the tables: its entry, then a flush
// when one is due.
void Mp4JournalSample(Mp4Writer* w, Mp4Track* t, uint32_t r, uint32_t stored, int64_t start,
                      int key);
// At close. `complete`: the file holds its index, the journal goes. Else the
// journal is brought up to date and kept for a later repair.
void Mp4JournalClose(Mp4Writer* w, bool complete);

// Rebuilds the writer's tracks and tables from a journal's bytes, taking
// only samples that lie one after another inside `file_size` bytes; sets
// w->position to the end of the last one. False when the bytes are not a
// journal.
bool Mp4JournalReplay(const std::vector<uint8_t>& journal, int64_t file_size, Mp4Writer* w);
