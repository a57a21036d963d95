// CAvRecorder: the recording-only render sink and the base class of
// CAvRender. While a recording runs, every frame it receives (video of both
// lenses and sound, exactly as received) goes to the MP4 writer.
//
// Threads: StartRecord and StopRecord come from the UI thread (StopRecord
// also from the delivering thread when playback jumps in time); OnFrame runs
// on the delivering thread. mutex_ serialises the three, so a frame is never
// written into a file being closed. IsRecording reads the handle without it.
#pragma once

#include <atomic>
#include <mutex>

#include "media/av_types.h"
#include "media/mp4/mp4_writer.h"

class CAvRecorder : public IAvRender {
 public:
  CAvRecorder();
  // Stops a running recording (the file is completed).
  ~CAvRecorder() override;

  CAvRecorder(const CAvRecorder&) = delete;
  CAvRecorder& operator=(const CAvRecorder&) = delete;

  void Release() override;
  void OnEvent(int code, intptr_t value) override {}
  // Writes the frame when recording. A file that can take no more bytes (a
  // full disk) ends the recording: the file is completed with what it holds.
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override;
  void OnStreamStop(uint32_t type) override {}
  void SoundOff() override {}
  void SoundOn() override {}
  bool IsSoundOff() override { return false; }
  bool Snapshot(const char* path) override { return false; }
  void SwapLenses() override {}
  // Closes a running recording, then opens `path`. 0, or the writer's error
  // (MP4_ERR_CREATE) and not recording.
  int StartRecord(const char* path) override;
  void StopRecord() override;
  bool IsRecording() override;

  // Recordings running in this process (every sink), for a quit that asks
  // first.
  static int RunningCount();

 protected:
  // Tests put another writer under the recorder.
  explicit CAvRecorder(const Mp4WriterOps* writer_ops);

 private:
  void CloseLocked();

  const Mp4WriterOps* const writer_ops_;
  std::mutex mutex_;
  // Guarded by mutex_; also read without it by IsRecording (hence atomic).
  std::atomic<Mp4Handle> writer_{nullptr};
};
