#include "cloud/cs_player.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/local_time.h"
#include "base/log.h"
#include "cloud/data_file.h"
#include "cloud/msg_queue.h"
#include "cloud/oss_cacher.h"
#include "cloud/slot_downloader.h"
#include "platform/thread_role.h"

namespace {

constexpr const char* kTag = "_CsPlayerThread";
constexpr size_t kCommandBytes = 32;
constexpr int kPlayingWaitMs = 5;  // pacing resolution while a file plays
constexpr int kIdleWaitMs = 400;
constexpr int kFramesPerPass = 16;
// The largest padded payload a ".data" header can announce.
constexpr uint32_t kMaxFrameBuffer = 16777208;

bool IsPlayerAudio(uint32_t media) { return media == CODEC_G711A || (media >= 51 && media <= 59); }
bool IsPlayerVideo(uint32_t media) { return media == CODEC_H264 || (media >= 3 && media <= 13); }

}  // namespace

// Everything only the player thread touches.
struct CCsPlayerFw::Play {
  std::vector<uint8_t> read_buffer = std::vector<uint8_t>(kInitialFrameBuffer);
  std::vector<uint8_t> plain_buffer = std::vector<uint8_t>(kInitialFrameBuffer);
  size_t current = 0;           // index of the current slot
  bool discontinuity = false;   // the next frame starts a new time base
  bool resync = false;          // drop frames until a key frame
  bool restart_pacing = false;  // the next delivered frame restarts the pacing reference
  bool has_last_position = false;
  int64_t last_position = 0;
  int64_t slot_base = 0;        // seconds: the slot time that base_timestamp belongs to
  uint32_t base_timestamp = 0;  // ms: the first frame's timestamp after a discontinuity
  int64_t tick_reference = 0;   // ms of the clock when pacing restarted
  uint32_t pace_timestamp = 0;  // frame timestamp at tick_reference
  uint32_t last_video_timestamp = 0;
  uint32_t output_base = 0;
  bool second_lens_reported = false;
  bool first_picture_reported = false;
  // A locate the thread gives itself (the end of a run of recordings); a
  // locate from the UI that arrives first wins.
  bool has_relocate = false;
  int64_t relocate_to = 0;
  // The pending frame: decrypted, waiting to be due.
  bool pending = false;
  DataFrameHeader header;
  uint32_t data_length = 0;
};

CCsPlayerFw::CCsPlayerFw(CQuarnServer* service, const DeviceRecord& record, COssCacher* cacher)
    : service_(service),
      record_(record),
      cacher_(cacher),
      downloader_(std::make_unique<CCloudSlotDownloader>(service, record, cacher)) {}

CCsPlayerFw::~CCsPlayerFw() { StopPlayer(); }

void CCsPlayerFw::SetRecordList(const std::vector<CloudRecord>& records) {
  StopPlayer();
  records_ = records;
  SortAndMergeCloudRecords(&records_);
}

void CCsPlayerFw::StartPlayer(IAvRender* sink, const AvSinkAdapter* adapter) {
  if (player_thread_.joinable()) {
    if (sink) adapter->Release(sink);
    return;
  }
  sink_ = sink;
  adapter_ = adapter ? adapter : &kAvSinkAdapter;
  commands_ = std::make_unique<CMsgQueue>();
  play_ = std::make_unique<Play>();
  state_ = CS_STATE_IDLE;
  player_thread_ = std::thread(&CCsPlayerFw::PlayerThread, this);
}

void CCsPlayerFw::PostCommand(char letter, const void* payload, size_t size) {
  if (!commands_) return;
  uint8_t record[kCommandBytes] = {0};
  record[0] = static_cast<uint8_t>(letter);
  if (payload) memcpy(record + 1, payload, std::min(size, kCommandBytes - 1));
  commands_->Write(record, sizeof record);
}

void CCsPlayerFw::Locate(int64_t t) {
  uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<uint8_t>(static_cast<uint64_t>(t) >> (8 * i));
  PostCommand('L', le, sizeof le);
}

void CCsPlayerFw::Pause() {
  if (player_thread_.joinable() && state_ == CS_STATE_PLAYING) state_ = CS_STATE_PAUSED;
}

void CCsPlayerFw::Resume() {
  if (player_thread_.joinable() && state_ == CS_STATE_PAUSED) {
    PostCommand('C', nullptr, 0);
    state_ = CS_STATE_PLAYING;
  }
}

void CCsPlayerFw::SetSpeed(int speed) {
  uint8_t byte = static_cast<uint8_t>(speed);
  PostCommand('X', &byte, 1);
  speed_ = speed;
  if (sink_) {
    if (speed != 0)
      adapter_->SoundOff(sink_);
    else
      adapter_->SoundOn(sink_);
  }
}

void CCsPlayerFw::StopPlayer() {
  // The player thread goes first: it is the one that starts download threads.
  if (player_thread_.joinable()) {
    state_ = CS_STATE_STOPPED;
    PostCommand('Q', nullptr, 0);
    player_thread_.join();
  }
  // The download thread may still wake the (ended) player through its queue.
  StopDownloadThread();
  commands_.reset();
  if (sink_) adapter_->Release(sink_);
  sink_ = nullptr;
  file_.reset();
  play_.reset();
  state_ = CS_STATE_STOPPED;
  speed_ = 0;
}

int CCsPlayerFw::GetStatus() {
  if (!player_thread_.joinable()) return 0;
  int status = 1;
  if (sink_ && !adapter_->IsSoundOff(sink_)) status |= 2;
  if (sink_ && adapter_->IsRecording(sink_)) status |= 4;
  return status;
}

bool CCsPlayerFw::Snapshot(const char* path) { return sink_ && adapter_->Snapshot(path, sink_); }
int CCsPlayerFw::StartRecord(const char* path) {
  return sink_ ? adapter_->StartRecord(path, sink_) : -1;
}
void CCsPlayerFw::StopRecord() {
  if (sink_) adapter_->StopRecord(sink_);
}
void CCsPlayerFw::SoundOff() {
  if (sink_) adapter_->SoundOff(sink_);
}
void CCsPlayerFw::SoundOn() {
  if (sink_) adapter_->SoundOn(sink_);
}
bool CCsPlayerFw::IsSoundOff() { return !sink_ || adapter_->IsSoundOff(sink_); }
void CCsPlayerFw::SwapLenses() {
  if (sink_) adapter_->SwapLenses(sink_);
}

int CCsPlayerFw::DownloadsTried() const { return downloads_tried_; }

bool CCsPlayerFw::IsSlotReady(size_t index) const {
  return index < playlist_.size() && playlist_[index].status > SLOT_FETCHING;
}

// ---------------------------------------------------------------------------
// The player thread (the download thread is in cs_player_download.cpp).

void CCsPlayerFw::PlayerThread() {
  SetCurrentThreadRole("zv-cloud-play", ThreadRole::kNormal);
  while (true) {
    const int wait = file_ && state_ == CS_STATE_PLAYING ? kPlayingWaitMs : kIdleWaitMs;
    uint8_t command[kCommandBytes];
    const bool got = commands_->Read(command, sizeof command, play_->has_relocate ? 0 : wait);
    if (!got && play_->has_relocate) {
      play_->has_relocate = false;
      HandleLocate(play_->relocate_to);
    }
    if (got) {
      if (command[0] == 'L' || command[0] == 'Q') play_->has_relocate = false;
      LogPrint(LOG_MILESTONE, stdout, kTag, "player cmd '%c'\n", command[0]);
      switch (command[0]) {
        case 'L': {
          uint64_t t = 0;
          for (int i = 7; i >= 0; --i) t = (t << 8) | command[1 + i];
          HandleLocate(static_cast<int64_t>(t));
          break;
        }
        case 'X':
          speed_ = command[1];
          play_->restart_pacing = true;
          break;
        case 'Q':
          CloseFile();
          return;
        default:  // 'C': only wakes the thread
          break;
      }
    }
    const int state = state_;
    if (state == CS_STATE_STOPPED) break;
    if (state == CS_STATE_PAUSED || state == CS_STATE_IDLE) continue;
    if (state == CS_STATE_BUFFERING && !Buffering()) continue;
    if (state_ == CS_STATE_PLAYING) Playing();
  }
  CloseFile();
}

void CCsPlayerFw::CloseFile() { file_.reset(); }

void CCsPlayerFw::HandleLocate(int64_t t) {
  CloseFile();
  LogPrint(LOG_TRACE, stdout, kTag, "Locate to %s(%d)\n", LocalTimeText(t).c_str(),
           static_cast<int>(t));
  StopDownloadThread();
  playlist_ = BuildPlaylist(records_, t);
  Play& p = *play_;
  p.pending = false;
  if (playlist_.empty()) {
    state_ = CS_STATE_IDLE;
    return;
  }
  p.current = 0;
  p.restart_pacing = true;
  p.discontinuity = true;
  p.resync = true;
  p.has_last_position = false;
  if (sink_ && adapter_->IsRecording(sink_)) adapter_->StopRecord(sink_);
  RequestDownload(0, kPrefetchSlots);
  state_ = CS_STATE_BUFFERING;
}

bool CCsPlayerFw::Buffering() {
  Play& p = *play_;
  while (p.current < playlist_.size() && playlist_[p.current].status == SLOT_MISSING) {
    ++p.current;
    p.discontinuity = true;
    p.resync = true;
  }
  if (p.current >= playlist_.size()) {
    // Past the last slot: continue with the next run of recordings, if any.
    if (!playlist_.empty()) Relocate(playlist_.back().time + kSlotSeconds);
    return false;
  }
  if (playlist_[p.current].status < SLOT_MISSING) {
    if (int error = download_error_.exchange(0)) {
      if (sink_) adapter_->OnEvent(AV_EVENT_DOWNLOAD_ERROR, error, sink_);
    }
    return false;
  }
  state_ = CS_STATE_PLAYING;
  return true;
}

void CCsPlayerFw::NextSlot() {
  Play& p = *play_;
  CloseFile();
  if (p.current + 1 < playlist_.size()) {
    ++p.current;
    state_ = CS_STATE_BUFFERING;
    RequestDownload(static_cast<int32_t>(p.current), kPrefetchSlots);
    return;
  }
  int64_t next = playlist_[p.current].time + kSlotSeconds;
  LogPrint(LOG_TRACE, stdout, kTag, "out of playlist, re-locate to %s\n",
           LocalTimeText(next).c_str());
  Relocate(next);
}

void CCsPlayerFw::Relocate(int64_t t) {
  Play& p = *play_;
  p.current = playlist_.size();  // nothing more to play until the locate is handled
  state_ = CS_STATE_BUFFERING;
  p.has_relocate = true;
  p.relocate_to = t;
}

void CCsPlayerFw::Playing() {
  Play& p = *play_;
  if (!file_) {
    std::string key, path;
    cacher_->ObjectKey(playlist_[p.current].time, &key);
    if (!cacher_->LocalPath(key, &path) || CDataFileReader::Open(path, &file_) != 0) {
      LogPrint(LOG_ERROR, stderr, kTag, "Can not open file: %s\n", path.c_str());
      if (p.current + 1 < playlist_.size()) {
        ++p.current;
        state_ = CS_STATE_BUFFERING;
        p.discontinuity = true;
        p.resync = true;
      } else {
        Relocate(playlist_[p.current].time + kSlotSeconds);
      }
      return;
    }
    LogPrint(LOG_MILESTONE, stdout, kTag, "Open file: %s\n", path.c_str());
  }
  // Frames that are due go out together; the loop returns to the command
  // queue after a bounded number so commands are never kept waiting.
  for (int i = 0; i < kFramesPerPass && state_ == CS_STATE_PLAYING && file_; ++i) {
    if (!p.pending && !ReadNextFrame()) return;
    if (!Deliver()) return;
  }
}

// Reads frames until one is accepted; false when there is none to deliver now.
bool CCsPlayerFw::ReadNextFrame() {
  Play& p = *play_;
  while (true) {
    uint32_t length = static_cast<uint32_t>(p.read_buffer.size());
    int rc = file_->ReadFrame(p.read_buffer.data(), &length, &p.header);
    if (rc != 0) {
      LogPrint(LOG_DETAIL, stdout, kTag, "playback, result of Read(): 0x%X\n",
               static_cast<unsigned>(rc));
    }
    if (rc == DATA_ERR_END) {
      NextSlot();
      return false;
    }
    if (rc == DATA_ERR_TOO_SMALL) {
      // Both buffers grow to the frame's padded size (bounded by the format).
      uint32_t size = std::min(length, kMaxFrameBuffer);
      p.read_buffer.assign(size, 0);
      p.plain_buffer.assign(size, 0);
      continue;
    }
    if (rc != 0) return false;

    if (p.discontinuity) {
      p.base_timestamp = p.header.timestamp;
      p.pace_timestamp = p.header.timestamp;
      p.slot_base = playlist_[p.current].time;
      p.discontinuity = false;
      // The clock starts again here: frames after a skipped slot must not
      // rush out to make up for the time the skipped slot would have taken.
      p.restart_pacing = true;
    }
    int data_length = 0;
    if (length > 0) {
      if (cacher_->Decrypt(p.read_buffer.data(), static_cast<int>(length), p.plain_buffer.data()) <
          0) {
        continue;
      }
      data_length = DataLengthOfPlain(p.plain_buffer.data(), length);
      if (data_length < 0) continue;  // a padding byte larger than the payload: dropped
    }
    p.data_length = static_cast<uint32_t>(data_length);
    if ((p.restart_pacing || p.resync) && p.header.key == 0) continue;
    break;
  }

  if (p.header.lens == 0) {
    int64_t position =
        p.slot_base + static_cast<uint32_t>(p.header.timestamp - p.base_timestamp) / 1000;
    if (p.header.TypeWord() == 0 && p.data_length >= 4) {
      const uint8_t* b = p.plain_buffer.data();
      int64_t sync = static_cast<int64_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) |
                                          (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
      LogPrint(LOG_TRACE, stdout, kTag, "sync frame: %s\n", LocalTimeText(sync).c_str());
      if (position - sync > 1 || sync - position > 1) {
        p.slot_base += sync - position;
        p.restart_pacing = true;
        position = sync;
      }
    }
    if (p.has_last_position && (position > p.last_position + 5 || position < p.last_position - 5)) {
      // A recording never spans a jump in time.
      if (sink_) adapter_->StopRecord(sink_);
    }
    if (!p.has_last_position || position != p.last_position) {
      if (sink_) adapter_->OnEvent(AV_EVENT_SEGMENT_START, static_cast<int32_t>(position), sink_);
      p.last_position = position;
      p.has_last_position = true;
    }
  }
  p.pending = true;
  p.resync = false;
  return true;
}

// Hands the pending frame to the sink when it is due; false when it is not yet.
bool CCsPlayerFw::Deliver() {
  Play& p = *play_;
  const uint32_t ts = p.header.timestamp;
  const int64_t now = MonotonicMs();
  if (p.restart_pacing) {
    p.tick_reference = now;
    p.pace_timestamp = ts;
    p.last_video_timestamp = ts;
    p.output_base = ts;
    p.restart_pacing = false;
  }
  const uint32_t media = p.header.TypeWord() & 0xFFFF;
  if (!IsPlayerAudio(media) && ts > p.last_video_timestamp && ts >= p.pace_timestamp) {
    int64_t due = ts - p.pace_timestamp;
    switch (speed_) {
      case 0:
        break;
      case 1:
        due /= 2;
        break;
      case 2:
        due /= 4;
        break;
      default:
        due = 0;
        break;
    }
    if (now - p.tick_reference < due) return false;
  }
  if (p.header.lens != 0 && !p.second_lens_reported) {
    p.second_lens_reported = true;
    if (sink_)
      adapter_->OnEvent(AV_EVENT_FIRST_FRAME_LENS1, reinterpret_cast<intptr_t>(this), sink_);
  }
  if (sink_) {
    if (IsPlayerVideo(media)) {
      uint32_t out = p.output_base + (ts - p.last_video_timestamp);
      p.output_base = out;
      adapter_->OnFrame(p.header.TypeWord(), out, p.plain_buffer.data(), p.data_length,
                        p.header.key, sink_);
      p.last_video_timestamp = ts;
      if (!p.first_picture_reported && p.header.lens == 0) {
        // The tile waits for this to clear its status, as it does for a
        // camera's stream.
        p.first_picture_reported = true;
        adapter_->OnEvent(AV_EVENT_FIRST_FRAME, 0, sink_);
      }
    } else if (IsPlayerAudio(media)) {
      adapter_->OnFrame(p.header.TypeWord(), p.output_base, p.plain_buffer.data(), p.data_length,
                        p.header.key, sink_);
    }
  } else if (IsPlayerVideo(media)) {
    p.output_base += ts - p.last_video_timestamp;
    p.last_video_timestamp = ts;
  }
  p.pending = false;
  return true;
}
