// CCsPlayerFw: plays a camera's cloud recordings into a render sink.
//
// Given the day's merged recording list and a moment, the player thread
// builds a playlist of five-second slots, has the download thread fetch up to
// five slots ahead into the cache, reads each cached ".data" file frame by
// frame, decrypts the frames, paces them in real time (or 2x / 4x) and hands
// them to the sink through the adapter table. It reports the position
// (event 10), the first frame of the main lens (event 2), the first frame of
// a second lens (event 1) and a download error (event 24, with its code: a
// credential error, which stops fetching, or a failure the retries did not
// cure, such as an HTTP status, a transfer error or a full disk). A slot the
// store does not have (404) is skipped.
//
// Threads: the UI thread calls every public operation; the player thread is
// the only reader of the command queue and the only caller of the sink's
// OnFrame and OnEvent; the download thread is the only writer of slot
// statuses (besides a rebuild, done after the download thread stopped) and of
// the download error. Shared plain fields are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/cloud_record.h"
#include "account/device_record.h"
#include "cloud/playlist.h"
#include "media/av_types.h"

class CQuarnServer;
class COssCacher;
class CCloudSlotDownloader;
class CDataFileReader;
class CMsgQueue;

// Player states.
enum : int {
  CS_STATE_STOPPED = 0,
  CS_STATE_PAUSED = 1,
  CS_STATE_PLAYING = 2,
  CS_STATE_BUFFERING = 3,
  CS_STATE_IDLE = 4,
};

// The frame buffers start at this size and only grow (up to a frame's 16 MiB bound).
inline constexpr uint32_t kInitialFrameBuffer = 307200;
// Slots prefetched ahead of the current one (25 seconds).
inline constexpr int kPrefetchSlots = 5;
// A slot that failed for a passing reason (time-out, refused connection,
// server error) is tried this many times more, after these pauses.
inline constexpr int kSlotRetries = 3;
inline constexpr int kSlotRetryBackoffMs[kSlotRetries] = {250, 500, 1000};

class CCsPlayerFw {
 public:
  // `service` and `cacher` are not owned and outlive the player; the record
  // is copied (uuid, id and key are fixed during playback).
  CCsPlayerFw(CQuarnServer* service, const DeviceRecord& record, COssCacher* cacher);
  virtual ~CCsPlayerFw();
  CCsPlayerFw(const CCsPlayerFw&) = delete;
  CCsPlayerFw& operator=(const CCsPlayerFw&) = delete;

  // Stops the player, then keeps a copy of the day's list (sorted, merged).
  void SetRecordList(const std::vector<CloudRecord>& records);
  // Starts the player thread (idle until the first Locate) with `sink`; when
  // the thread already runs the given sink is released at once.
  void StartPlayer(IAvRender* sink, const AvSinkAdapter* adapter = &kAvSinkAdapter);
  // Plays from `t` (seconds since 1970).
  void Locate(int64_t t);
  void Pause();
  void Resume();
  // 0 normal, 1 double, 2 quadruple speed. Sound is off at any speed but 0.
  void SetSpeed(int speed);
  int GetSpeed() const { return speed_; }
  // Stops both threads and releases the sink. Safe to call twice.
  void StopPlayer();
  // 0 without a player thread; else bit 0, bit 1 sound on, bit 2 recording.
  int GetStatus();

  bool Snapshot(const char* path);
  int StartRecord(const char* path);
  void StopRecord();
  void SoundOff();
  void SoundOn();
  // True without a sink (nothing plays).
  bool IsSoundOff();
  // Exchanges the windows of the two lenses in the sink.
  void SwapLenses();

  int State() const { return state_; }
  // Store requests made by the download thread so far (tests, benchmarks).
  int DownloadsTried() const;

 private:
  struct Play;  // the player thread's own state
  void PostCommand(char letter, const void* payload, size_t size);
  void PlayerThread();
  void HandleLocate(int64_t t);
  bool Buffering();
  void Playing();
  bool ReadNextFrame();
  bool Deliver();
  void NextSlot();
  void Relocate(int64_t t);
  void CloseFile();
  bool IsSlotReady(size_t index) const;

  // The download thread (cs_player_download.cpp).
  void RequestDownload(int32_t start, int32_t count);
  void StopDownloadThread();
  void DownloadThread();
  int FetchSlot(PlaylistSlot& slot);

  CQuarnServer* const service_;
  const DeviceRecord record_;
  COssCacher* const cacher_;
  std::unique_ptr<CCloudSlotDownloader> downloader_;  // download thread only

  std::vector<CloudRecord> records_;    // set by the UI thread while no player thread runs
  std::vector<PlaylistSlot> playlist_;  // rebuilt by the player thread, download thread stopped

  // UI thread only (and the player thread's life is within them):
  std::unique_ptr<CMsgQueue> commands_;
  std::thread player_thread_;
  IAvRender* sink_ = nullptr;
  const AvSinkAdapter* adapter_ = &kAvSinkAdapter;

  // Player thread only (the download thread's lifecycle included):
  std::unique_ptr<CMsgQueue> downloads_;
  std::thread download_thread_;
  std::unique_ptr<CDataFileReader> file_;
  std::unique_ptr<Play> play_;

  std::atomic<int> state_{CS_STATE_STOPPED};
  std::atomic<int> speed_{0};
  std::atomic<bool> download_stop_{false};
  std::atomic<int> download_error_{0};
  std::atomic<int> downloads_tried_{0};
};
