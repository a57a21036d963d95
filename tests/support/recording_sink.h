// A render sink for tests that records every call it receives.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/av_types.h"

// Implements IAvRender by storing what each call brings. Frames, events and stop types are
// appended under m_, while the mute, record, snapshot and swap calls only set fields.
class RecordingSink : public IAvRender {
 public:
  struct Frame {
    uint32_t type;
    uint32_t timestamp;
    std::vector<uint8_t> data;
    int key;
  };
  struct Event {
    int code;
    intptr_t value;
  };

  // Released sinks are not deleted (the test owns them); `released` tells.
  void Release() override {
    std::lock_guard<std::mutex> l(m_);
    ++released;
  }
  void OnEvent(int code, intptr_t value) override {
    std::lock_guard<std::mutex> l(m_);
    events.push_back({code, value});
  }
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override {
    std::lock_guard<std::mutex> l(m_);
    // The bytes are copied out because the caller's buffer is only read during the call.
    frames.push_back({type, timestamp, std::vector<uint8_t>(data, data + length), key});
  }
  void OnStreamStop(uint32_t type) override {
    std::lock_guard<std::mutex> l(m_);
    stopped.push_back(type);
  }
  void SoundOff() override { muted = true; }
  void SoundOn() override { muted = false; }
  bool IsSoundOff() override { return muted; }
  bool Snapshot(const char* path) override {
    snapshot_path = path;
    return true;
  }
  void SwapLenses() override { ++swaps; }
  int StartRecord(const char* path) override {
    recording = true;
    record_path = path;
    return 0;
  }
  void StopRecord() override {
    // record_stops counts only stops that end an active recording, so calling StopRecord on an
    // idle sink leaves it unchanged.
    if (recording) ++record_stops;
    recording = false;
  }
  bool IsRecording() override { return recording; }

  // Returns a copy taken under the lock, so a test can inspect the frames while receiving threads
  // keep appending.
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> l(m_);
    return frames;
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> l(m_);
    return events;
  }

  // These are written under m_; Frames() and Events() are the locked way to read them while calls
  // may still arrive.
  std::vector<Frame> frames;
  std::vector<Event> events;
  std::vector<uint32_t> stopped;
  int released = 0;
  std::atomic<bool> muted{false};  // read by receiving threads
  std::atomic<bool> recording{false};
  // These counters and paths are plain fields that the calls set without taking m_.
  int record_stops = 0;
  int swaps = 0;
  std::string snapshot_path, record_path;

 private:
  std::mutex m_;
};
