/*
 * Writes and replays the crash journal of a recording. Mp4JournalSample appends entries to the
 * in-memory pending buffer: a track count whenever it changes, the mdat offset once, a track
 * description when its parameter-set or picture sizes change, then the sample itself. Flush forces
 * the recording to disk before writing pending as one checksummed block. Mp4JournalReplay checks
 * blocks in order and hands each payload, through Reader, to ReplayBlock. ReplayBlock recreates
 * tracks with TrackAt and rebuilds tables with Mp4AddToTables until the first bad block or entry.
 */
#include "media/mp4/mp4_journal.h"

#include <cstring>

#include "base/byte_order.h"
#include "media/mp4/mp4_track.h"

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'V', 'X', 'J'};
// Replay accepts only this exact version, so the entry layouts below and this number go together.
constexpr uint32_t kVersion = 1;

// Entry kinds.
constexpr uint8_t kTrackCount = 'N';
// Each entry starts with one of these kind bytes; ReplayBlock fails on any other.
constexpr uint8_t kMdat = 'M';
constexpr uint8_t kTrack = 'T';
constexpr uint8_t kSample = 'S';

// The standard 32-bit FNV-1a: start from the offset basis, then for each byte xor it in and
// multiply by the FNV prime, wrapping modulo 2^32.
uint32_t Fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

void Put8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  uint8_t bytes[2];
  WriteBe16(bytes, v);
  b.insert(b.end(), bytes, bytes + 2);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t bytes[4];
  WriteBe32(bytes, v);
  b.insert(b.end(), bytes, bytes + 4);
}
// A 16-bit length, then the bytes; Reader::Nal reads the same form.
void PutNal(std::vector<uint8_t>& b, const std::vector<uint8_t>& nal) {
  Put16(b, uint16_t(nal.size()));
  b.insert(b.end(), nal.begin(), nal.end());
}

// The values whose change makes Mp4JournalSample describe a track again. Only the sizes of the
// parameter sets are compared, not their bytes.
std::array<uint32_t, 5> Description(const Mp4Track& t) {
  return {uint32_t(t.vps.size()), uint32_t(t.sps.size()), uint32_t(t.pps.size()), t.width,
          t.height};
}

// The field order must match the kTrack branch of ReplayBlock byte for byte. Recording told and
// told_once keeps later samples from repeating the description.
void TellTrack(std::vector<uint8_t>& b, Mp4Track* t) {
  Put8(b, kTrack);
  Put8(b, uint8_t(t->index));
  Put32(b, t->codec);
  Put32(b, t->lens);
  Put32(b, t->creation_time);
  Put32(b, t->width);
  Put32(b, t->height);
  const H265SpsInfo& h = t->hevc;
  b.insert(b.end(), h.profile_tier_level, h.profile_tier_level + 12);
  for (uint8_t v : {h.chroma_format_idc, h.bit_depth_luma_minus8, h.bit_depth_chroma_minus8,
                    h.temporal_layers, h.temporal_id_nesting})
    Put8(b, v);
  PutNal(b, t->vps);
  PutNal(b, t->sps);
  PutNal(b, t->pps);
  t->told = Description(*t);
  t->told_once = true;
}

// The head holds the payload length and its checksum. The block counts as written only when both
// writes and the final sync succeed.
bool WriteBlock(Mp4Journal* j, const std::vector<uint8_t>& payload) {
  uint8_t head[8];
  WriteBe32(head, uint32_t(payload.size()));
  WriteBe32(head + 4, Fnv1a(payload.data(), payload.size()));
  return j->ops->write(j->file, head, sizeof head) &&
         j->ops->write(j->file, payload.data(), payload.size()) && j->ops->sync(j->file);
}

// The recording's bytes first, then the entries that name them.
void Flush(Mp4Writer* w, uint32_t r) {
  Mp4Journal* j = w->journal.get();
  // The time marks are reset even when nothing is written, so the next flush is again a full
  // interval away.
  j->flushed_at = std::chrono::steady_clock::now();
  j->flushed_time = r;
  if (j->pending.empty() || j->broken) return;
  // Syncing the recording first means every sample named in the block is already on disk. Any
  // failure sets broken, after which no entries are added, and pending is dropped either way.
  if (!w->file_ops->sync(w->file) || !WriteBlock(j, j->pending)) j->broken = true;
  j->pending.clear();
}

// A reader over the journal's bytes; every read fails past the end.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool ok = true;

  // Once a read fails, ok stays false and every later read yields zero, so a group of reads needs
  // one check. n - at cannot underflow because at never passes n.
  bool Need(size_t k) {
    if (!ok || n - at < k) ok = false;
    return ok;
  }
  uint8_t U8() { return Need(1) ? p[at++] : 0; }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = ReadBe32(p + at);
    at += 4;
    return v;
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = ReadBe16(p + at);
    at += 2;
    return v;
  }
  void Bytes(uint8_t* out, size_t k) {
    if (!Need(k)) return;
    memcpy(out, p + at, k);
    at += k;
  }
  void Nal(std::vector<uint8_t>* out) {
    size_t k = U16();
    if (!Need(k)) return;
    out->assign(p + at, p + at + k);
    at += k;
  }
};

// Creates empty tracks up to and including index, numbered in order, so indices stay dense. An
// index at or past kMp4MaxTracks gives null.
Mp4Track* TrackAt(Mp4Writer* w, uint32_t index) {
  if (index >= uint32_t(kMp4MaxTracks)) return nullptr;
  while (w->track_count <= int(index)) {
    auto t = std::make_unique<Mp4Track>();
    t->index = uint32_t(w->track_count);
    w->tracks[w->track_count++] = std::move(t);
  }
  return w->tracks[index].get();
}

// One block's entries; false at the first that does not make sense.
bool ReplayBlock(Reader& r, int64_t file_size, Mp4Writer* w) {
  // A false return stops the whole replay, but what earlier entries built in w stays.
  while (r.ok && r.at < r.n) {
    const uint8_t kind = r.U8();
    if (kind == kTrackCount) {
      uint32_t count = r.U8();
      // count - 1 is the highest index, so TrackAt creates every track up to it; zero creates
      // none.
      if (count > uint32_t(kMp4MaxTracks) || (count > 0 && !TrackAt(w, count - 1))) return false;
    } else if (kind == kMdat) {
      uint32_t at = r.U32();
      // An mdat entry after one is already set fails, and its 8-byte box header must lie inside
      // the file. Samples start right after it: an mdat at 40 puts the first sample at 48.
      if (!r.ok || w->mdat_position != 0 || at + 8 > file_size) return false;
      w->mdat_position = at;
      w->position = at + 8;
    } else if (kind == kTrack) {
      Mp4Track* t = TrackAt(w, r.U8());
      if (t == nullptr) return false;
      t->codec = r.U32();
      t->lens = r.U32();
      t->creation_time = r.U32();
      t->width = r.U32();
      t->height = r.U32();
      H265SpsInfo& h = t->hevc;
      r.Bytes(h.profile_tier_level, 12);
      for (uint8_t* v : {&h.chroma_format_idc, &h.bit_depth_luma_minus8, &h.bit_depth_chroma_minus8,
                         &h.temporal_layers, &h.temporal_id_nesting})
        *v = r.U8();
      r.Nal(&t->vps);
      r.Nal(&t->sps);
      r.Nal(&t->pps);
      // A short read above only clears r.ok; the loop then stops and the block returns false.
      t->started = true;
    } else if (kind == kSample) {
      const uint32_t index = r.U8();
      const int key = r.U8();
      const uint32_t time = r.U32(), size = r.U32(), start = r.U32();
      if (!r.ok || index >= uint32_t(w->track_count) || w->mdat_position == 0) return false;
      // Samples lie one after another; one that the file does not hold
      // whole ends the replay.
      if (start != w->position || int64_t(start) + size > file_size) return false;
      Mp4Track* t = w->tracks[index].get();
      // Within a track, times must not go backward; an older time ends the replay.
      if (t->sample_count > 0 && time < t->last_time) return false;
      Mp4AddToTables(w, t, time, size, start, key);
      // The next sample must start exactly here: with start 48 and size 1000, it must start at
      // 1048.
      w->position = int64_t(start) + size;
    } else {
      return false;
    }
  }
  return r.ok;
}

}  // namespace

std::string Mp4JournalPath(const std::string& mp4_path) { return mp4_path + ".journal"; }

bool Mp4JournalOpen(Mp4Writer* w, const char* mp4_path) {
  const Mp4FileOps* ops = w->file_ops;
  // Without sync, open_locked and remove, as on the tests' simulated disks, the recording gets no
  // journal.
  if (ops->sync == nullptr || ops->open_locked == nullptr || ops->remove == nullptr) return false;
  auto j = std::make_unique<Mp4Journal>();
  j->ops = ops;
  j->path = Mp4JournalPath(mp4_path);
  j->file = ops->open_locked(j->path.c_str());
  if (j->file == nullptr) return false;
  uint8_t head[8];
  memcpy(head, kMagic, 4);
  WriteBe32(head + 4, kVersion);
  // On a failed header write the half-made journal is closed and deleted, so no file is left to
  // look like a crashed recording.
  if (!ops->write(j->file, head, sizeof head)) {
    ops->close(j->file);
    ops->remove(j->path.c_str());
    return false;
  }
  j->flushed_at = std::chrono::steady_clock::now();
  w->journal = std::move(j);
  return true;
}

void Mp4JournalSample(Mp4Writer* w, Mp4Track* t, uint32_t r, uint32_t stored, int64_t start,
                      int key) {
  Mp4Journal* j = w->journal.get();
  if (j->broken) return;
  std::vector<uint8_t>& b = j->pending;
  // A track added since the last entry is announced before any of its samples, so replay can
  // create it.
  if (j->told_tracks != w->track_count) {
    Put8(b, kTrackCount);
    Put8(b, uint8_t(w->track_count));
    j->told_tracks = w->track_count;
  }
  // The mdat offset goes out once, before the first sample, because replay rejects samples without
  // it.
  if (!j->told_mdat) {
    Put8(b, kMdat);
    Put32(b, uint32_t(w->mdat_position));
    j->told_mdat = true;
  }
  if (!t->told_once || t->told != Description(*t)) TellTrack(b, t);
  Put8(b, kSample);
  Put8(b, uint8_t(t->index));
  Put8(b, key ? 1 : 0);
  Put32(b, r);
  Put32(b, stored);
  Put32(b, uint32_t(start));
  // Tracks' times interleave a little out of order; only a step forward of
  // the whole interval counts.
  const auto now = std::chrono::steady_clock::now();
  // Either 500 ms of wall-clock time or 500 ms of recording time triggers a flush. The
  // recording-time difference is signed, so a sample time below the last flushed time never
  // triggers this test.
  if (now - j->flushed_at >= std::chrono::milliseconds(kJournalFlushMs) ||
      int64_t(r) - int64_t(j->flushed_time) >= int64_t(kJournalFlushMs))
    Flush(w, r);
}

void Mp4JournalClose(Mp4Writer* w, bool complete) {
  Mp4Journal* j = w->journal.get();
  // An incomplete close writes the still-pending entries as a final block. A complete close
  // discards them, since the file then carries its own index.
  if (!complete && !j->pending.empty() && !j->broken) WriteBlock(j, j->pending);
  j->ops->close(j->file);
  if (complete) j->ops->remove(j->path.c_str());
  w->journal.reset();
}

bool Mp4JournalReplay(const std::vector<uint8_t>& journal, int64_t file_size, Mp4Writer* w) {
  // Rejects bytes without the magic or with another version; this is the only false result.
  if (journal.size() < 8 || memcmp(journal.data(), kMagic, 4) != 0 ||
      ReadBe32(journal.data() + 4) != kVersion)
    return false;
  size_t at = 8;
  while (journal.size() - at >= 8) {
    const uint32_t size = ReadBe32(&journal[at]);
    const uint32_t sum = ReadBe32(&journal[at + 4]);
    // The comparison subtracts from journal.size(), so it cannot overflow. A payload that runs
    // past the end, such as length 100 with 60 bytes left, is a block cut short and ends the
    // replay.
    if (journal.size() - at - 8 < size) break;  // cut short
    const uint8_t* payload = &journal[at + 8];
    if (Fnv1a(payload, size) != sum) break;
    Reader r{payload, size};
    // A checksum mismatch or a failing entry also ends the replay, yet the result stays true. What
    // earlier blocks rebuilt is kept, and so are entries this block applied before it failed.
    if (!ReplayBlock(r, file_size, w)) break;
    at += 8 + size;
  }
  return true;
}
