// The frame path of the MP4 writer: track lookup and creation, the start at
// the first video key frame, parameter sets, chunks, sample times and the
// sample bytes. The box tree written at close is in mp4_boxes.cpp.
#include "media/mp4/mp4_writer.h"

#include <algorithm>
#include <ctime>

#include "media/av_types.h"
#include "media/mp4/mp4_track.h"

namespace {

// A parameter set longer than this is taken as garbage (real ones are tens
// of bytes; the sample entry stores their length in 16 bits).
constexpr size_t kMaxParamSetBytes = 4096;

// Chunk offsets ("stco") and the "mdat" size are 32-bit: a recording ends
// when its samples would pass 4 GiB.
constexpr int64_t kMaxFileBytes = 0xFFFFFFFFll;

// Blocks kept beyond the file's end for the closing boxes: the tables'
// size plus this margin, renewed in steps of kReserveStep.
constexpr int64_t kMoovMarginBytes = 64 * 1024;
constexpr int64_t kReserveStep = 256 * 1024;

const uint8_t kFtyp[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                           0, 0, 0, 0,  'm', 'p', '4', '1', 'a', 'v', 'c', '1'};

// Sound codecs the file can carry; 52 and 55 to 58 have no sample entry.
bool IsRecordableSound(uint32_t codec) {
  return codec == CODEC_G711A || codec == CODEC_G711U || codec == CODEC_IMA_ADPCM ||
         codec == CODEC_VOICE_MODE3 || codec == CODEC_AAC;
}

bool IsRefusedSound(uint32_t codec) {
  return codec == CODEC_AUDIO_52 || (codec >= CODEC_VOICE_MODE4 && codec <= CODEC_VOICE_MODE7);
}

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void Put3x32(ByteTable& t, uint32_t a, uint32_t b, uint32_t c) {
  t.Put32(a);
  t.Put32(b);
  t.Put32(c);
}

int FindOrCreateTrack(Mp4Writer* w, uint32_t codec, uint32_t lens, Mp4Track** out) {
  for (int i = 0; i < w->track_count; i++) {
    Mp4Track* t = w->tracks[i].get();
    if (t->codec == codec && t->lens == lens) {
      *out = t;
      return MP4_OK;
    }
  }
  if (IsRefusedSound(codec)) return MP4_ERR_CODEC;
  if (!IsVideoCodec(codec) && !IsRecordableSound(codec)) return MP4_ERR_FAIL;
  if (w->track_count >= kMp4MaxTracks) return MP4_ERR_FAIL;
  auto track = std::make_unique<Mp4Track>();
  track->codec = codec;
  track->lens = lens;
  track->index = uint32_t(w->track_count);
  *out = track.get();
  w->tracks[w->track_count++] = std::move(track);
  return MP4_OK;
}

// The NAL unit from `nal` to `end`, without the zero bytes that may trail it.
bool StoreParamSet(std::vector<uint8_t>* out, const uint8_t* nal, size_t size) {
  while (size > 0 && nal[size - 1] == 0) size--;
  if (size == 0 || size > kMaxParamSetBytes) return false;
  out->assign(nal, nal + size);
  return true;
}

// Walks the NAL units of a frame while the track still lacks a parameter
// set, storing those it finds. False drops the frame.
bool TakeParamSets(Mp4Track* t, const uint8_t* d, size_t n, size_t first_nal) {
  const bool hevc = t->codec == CODEC_H265;
  auto lacking = [&] {
    return hevc ? (t->vps.empty() || t->sps.empty() || t->pps.empty())
                : (t->sps.empty() || t->pps.empty());
  };
  size_t nal = first_nal;
  while (lacking()) {
    if (nal >= n) return true;
    size_t next = n, next_len = 0;
    bool more = FindStartCode(d, n, nal, &next, &next_len);
    const uint8_t* p = d + nal;
    size_t size = (more ? next : n) - nal;
    if (!hevc) {
      uint8_t type = p[0] & 0x1F;
      if (type < 7) return false;
      if (type == 7 && t->sps.empty()) {
        H264SpsInfo sps;
        if (!ReadH264Sps(p, size, &sps) || !StoreParamSet(&t->sps, p, size)) return false;
        t->width = sps.width;
        t->height = sps.height;
      } else if (type == 8 && t->pps.empty()) {
        if (!StoreParamSet(&t->pps, p, size)) return false;
      }
    } else {
      uint8_t type = (p[0] >> 1) & 0x3F;
      if (type < 19) return false;
      if (type == 32 && t->vps.empty()) {
        if (!StoreParamSet(&t->vps, p, size)) return false;
      } else if (type == 33 && t->sps.empty()) {
        if (!ReadH265Sps(p, size, &t->hevc) || !StoreParamSet(&t->sps, p, size)) return false;
        t->width = t->hevc.width;
        t->height = t->hevc.height;
      } else if (type == 34 && t->pps.empty()) {
        if (!StoreParamSet(&t->pps, p, size)) return false;
      }
    }
    if (!more) return true;
    nal = next + next_len;
  }
  return true;
}

// Before a sample goes to the file: are disk blocks kept for this sample and
// for the closing boxes after it? They are kept in steps, ahead of the
// samples; when the disk has no room for the next step the recording ends
// here, and the closing boxes use the blocks already kept.
bool RoomToClose(Mp4Writer* w, int64_t sample_bytes) {
  if (w->reserve_unsupported) return true;
  int64_t tables = 0;
  for (int i = 0; i < w->track_count; i++) {
    const Mp4Track& t = *w->tracks[i];
    tables += int64_t(t.time_table.size() + t.chunk_table.size() + t.size_table.size() +
                      t.offset_table.size() + t.sync_table.size()) +
              16;
  }
  int64_t needed = w->position + sample_bytes + tables + kMoovMarginBytes;
  if (needed <= w->reserved_until) return true;
  int64_t ask = needed + kReserveStep;
  int rc = w->file_ops->reserve(w->file, ask);
  if (rc == MP4_RESERVE_NO_SPACE) {
    ask = needed;  // the last bytes the disk has
    rc = w->file_ops->reserve(w->file, ask);
  }
  if (rc == MP4_RESERVE_UNSUPPORTED) {
    w->reserve_unsupported = true;  // a write error will end the recording instead
    return true;
  }
  if (rc != MP4_RESERVED) return false;
  w->reserved_until = ask;
  return true;
}

// A write failed half-way: cut the partial bytes off and take no more samples,
// so the tables describe exactly the samples that are in the file.
int FailWrite(Mp4Writer* w) {
  w->file_ops->truncate(w->file, w->position);
  w->file_ops->seek(w->file, w->position);
  w->failed = true;
  return MP4_ERR_WRITE;
}

// Sample times: each sample's duration is known when the next one arrives;
// runs of equal durations become "stts" entries.
void AddSampleTime(Mp4Track* t, uint32_t r) {
  if (t->sample_count == 0) {
    t->first_time = r;
    t->last_time = r;
    t->creation_time = uint32_t(time(nullptr)) + kSeconds1904To1970;
    return;
  }
  uint32_t delta = r - t->last_time;
  if (t->run_count > 0 && delta != t->run_delta) {
    t->time_table.Put32(t->run_count);
    t->time_table.Put32(t->run_delta);
    t->run_count = 0;
  }
  t->run_delta = delta;
  t->run_count++;
  t->duration += delta;
  t->last_time = r;
}

// Whether a frame is stored, and its time from the file's start (`r`).
// Nothing is stored before the first video key frame; each video track
// starts at its own first key frame. False drops the frame quietly.
bool AdmitFrame(Mp4Writer* w, Mp4Track* t, uint32_t timestamp, int key, uint32_t* r) {
  const bool video = t->IsVideo();
  if (video && !t->started) {
    if (!key) return false;
    t->started = true;
    if (!w->started) {
      w->started = true;
      w->base_timestamp = timestamp;
    }
  }
  if (!video && !w->started) return false;
  *r = timestamp - w->base_timestamp;
  if (*r > 0x80000000u) return false;                          // older than the file's start
  if (t->sample_count > 0 && *r < t->last_time) return false;  // time went back
  return true;
}

// The bytes a frame is stored as: an optional 4-byte length, then the body.
struct Sample {
  uint8_t prefix[4];
  uint32_t prefix_size = 0;
  const uint8_t* body = nullptr;
  uint32_t body_size = 0;

  uint32_t stored() const { return prefix_size + body_size; }
};

// An H.264 or H.265 frame is Annex B and begins with a start code; its
// parameter sets are taken while the track lacks them. Lens 0: a 4-byte
// length replaces the first start code. Lens 1: a 4-byte length, then the
// whole frame. Others: the frame as it is. False drops the frame quietly.
bool MakeSample(Mp4Track* t, uint32_t lens, const uint8_t* data, uint32_t length, Sample* s) {
  s->body = data;
  s->body_size = length;
  if (!t->IsAvc()) {
    if (t->codec == CODEC_JPEG && t->width == 0) ReadJpegSize(data, length, &t->width, &t->height);
    return true;
  }
  size_t at = 0, first_code = 0;
  if (length < 5 || !FindStartCode(data, length, 0, &at, &first_code) || at != 0) return false;
  if (!TakeParamSets(t, data, length, first_code)) return false;
  if (lens == 0) {
    s->body += first_code;
    s->body_size -= uint32_t(first_code);
  }
  s->prefix_size = 4;
  PutBe32(s->prefix, s->body_size);
  return true;
}

// The sample into "mdat" (after its header, before the first sample; the
// size is set at close), ending another track's open chunk. MP4_OK with
// the sample's file offset in `start`, or MP4_ERR_WRITE: the file is full,
// or a write failed and was cut off.
int WriteSample(Mp4Writer* w, Mp4Track* t, const Sample& s, int64_t* start) {
  const int64_t mdat_header = w->mdat_position == 0 ? 8 : 0;
  if (w->position + mdat_header + s.stored() > kMaxFileBytes ||
      !RoomToClose(w, mdat_header + s.stored())) {
    w->failed = true;
    return MP4_ERR_WRITE;
  }
  if (w->mdat_position == 0) {
    const uint8_t header[8] = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
    if (!w->file_ops->write(w->file, header, sizeof header)) return FailWrite(w);
    w->mdat_position = w->position;
    w->position += sizeof header;
  }
  *start = w->position;
  if (s.prefix_size > 0 && !w->file_ops->write(w->file, s.prefix, s.prefix_size))
    return FailWrite(w);
  if (!w->file_ops->write(w->file, s.body, s.body_size)) return FailWrite(w);
  w->position = *start + s.stored();
  return MP4_OK;
}

}  // namespace

// The sample is in the file; now the tables may say so.
void Mp4AddToTables(Mp4Writer* w, Mp4Track* t, uint32_t r, uint32_t stored, int64_t start,
                    int key) {
  Mp4Track* prev = w->chunk_track;
  if (prev != nullptr && prev != t && prev->samples_in_chunk != 0) {
    Put3x32(prev->chunk_table, prev->chunk_count, prev->samples_in_chunk, 1);
    prev->samples_in_chunk = 0;
  }
  AddSampleTime(t, r);
  t->size_table.Put32(stored);
  if (w->chunk_track != t) {
    w->chunk_track = t;
    t->offset_table.Put32(uint32_t(start));
    t->chunk_count++;
  }
  t->samples_in_chunk++;
  t->sample_count++;
  if (t->IsAvc() && key) t->sync_table.Put32(t->sample_count);
}

namespace {

int WriteFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length, int key,
               Mp4Handle w) {
  if (w == nullptr || (data == nullptr && length > 0)) return MP4_ERR_FAIL;
  if (w->failed) return MP4_ERR_WRITE;
  const uint32_t lens = type >> kFrameLensShift;
  Mp4Track* t = nullptr;
  int rc = FindOrCreateTrack(w, FrameCodec(type), lens, &t);
  if (rc != MP4_OK) return rc;
  uint32_t r = 0;
  Sample sample;
  if (!AdmitFrame(w, t, timestamp, key, &r) || !MakeSample(t, lens, data, length, &sample)) {
    return MP4_OK;
  }
  int64_t start = 0;
  rc = WriteSample(w, t, sample, &start);
  if (rc != MP4_OK) return rc;
  Mp4AddToTables(w, t, r, sample.stored(), start, key);
  if (w->journal) Mp4JournalSample(w, t, r, sample.stored(), start, key);
  return MP4_OK;
}

// The last sample of each track takes the duration of the one before it.
void FinishTables(Mp4Track* t) {
  if (t->sample_count > 0) {
    t->run_count++;
    t->duration += t->run_delta;
    t->time_table.Put32(t->run_count);
    t->time_table.Put32(t->run_delta);
    t->run_count = 0;
  }
  if (t->samples_in_chunk != 0) {
    Put3x32(t->chunk_table, t->chunk_count, t->samples_in_chunk, 1);
    t->samples_in_chunk = 0;
  }
}

int Close(Mp4Handle w) {
  if (w == nullptr) return MP4_OK;
  const Mp4FileOps* ops = w->file_ops;
  bool ok = true;
  const int64_t end = w->position;
  if (w->mdat_position != 0) {
    uint8_t size[4];
    PutBe32(size, uint32_t(end - w->mdat_position));
    ok = ops->seek(w->file, w->mdat_position) && ops->write(w->file, size, 4) &&
         ops->seek(w->file, end);
  }
  for (int i = 0; i < w->track_count; i++) FinishTables(w->tracks[i].get());
  if (ok) {
    w->box_buffer.clear();
    BuildMoov(w);
    ok = ops->write(w->file, w->box_buffer.data(), w->box_buffer.size());
    if (!ok) ops->truncate(w->file, end);
  }
  // Gives back the blocks kept beyond the end.
  ops->truncate(w->file, ok ? end + int64_t(w->box_buffer.size()) : end);
  // With a journal the closed file is forced to the disk before the journal
  // goes, so that a power cut leaves the one or the other.
  if (ok && w->journal) ok = ops->sync(w->file);
  ok = ops->close(w->file) && ok;
  if (w->journal) Mp4JournalClose(w, ok);
  delete w;
  return ok ? MP4_OK : MP4_ERR_WRITE;
}

int Open(const char* path, void* /*unused*/, Mp4Handle* handle) {
  return Mp4OpenWithFileOps(path, &kPosixFileOps, handle);
}

}  // namespace

bool Mp4Track::IsVideo() const { return IsVideoCodec(codec); }
bool Mp4Track::IsAvc() const { return codec == CODEC_H264 || codec == CODEC_H265; }

int Mp4OpenWithFileOps(const char* path, const Mp4FileOps* file_ops, Mp4Handle* handle) {
  if (path == nullptr || file_ops == nullptr || handle == nullptr || *handle != nullptr)
    return MP4_ERR_FAIL;
  void* file = file_ops->open(path);
  if (file == nullptr) return MP4_ERR_CREATE;
  if (!file_ops->write(file, kFtyp, sizeof kFtyp)) {
    file_ops->close(file);
    return MP4_ERR_CREATE;
  }
  Mp4Writer* w = new Mp4Writer;
  w->file = file;
  w->file_ops = file_ops;
  w->position = sizeof kFtyp;
  Mp4JournalOpen(w, path);
  *handle = w;
  return MP4_OK;
}

const Mp4WriterOps kMp4Writer = {Open, WriteFrame, Close};
