// The render sink of zorvix-cli's media commands: it counts what arrives and,
// given a folder, writes every frame to its own file and a line per frame
// header to "frames.log" there. No decoding, no windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "media/av_types.h"

class CliMediaSink : public IAvRender {
 public:
  struct Counts {
    uint32_t video[2] = {0, 0};  // per lens
    uint32_t keys[2] = {0, 0};
    uint32_t audio = 0;
    uint64_t bytes = 0;
    int first_error = 0;   // the first negative event code
    bool first_picture = false;  // event 2 arrived
    bool key_first[2] = {true, true};  // each lens began with a key frame
  };

  // `dump_dir` "" = nothing written. `on_event` (may be empty) sees every
  // event on the delivering thread.
  CliMediaSink(std::string dump_dir, std::function<void(int, intptr_t)> on_event);
  ~CliMediaSink() override;

  // False when the dump folder cannot be made or its log opened.
  bool Open();
  Counts counts();
  bool released();

  void Release() override;
  void OnEvent(int code, intptr_t value) override;
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override;
  void OnStreamStop(uint32_t type) override {}
  void SoundOff() override { muted_ = true; }
  void SoundOn() override { muted_ = false; }
  bool IsSoundOff() override { return muted_; }
  bool Snapshot(const char* path) override { return false; }
  void SwapLenses() override {}
  int StartRecord(const char* path) override { return -1; }
  void StopRecord() override {}
  bool IsRecording() override { return false; }

 private:
  const std::string dir_;
  const std::function<void(int, intptr_t)> on_event_;
  std::mutex mutex_;  // guards the fields below (two receiving threads write)
  Counts counts_;
  uint32_t sequence_ = 0;
  FILE* log_ = nullptr;
  bool released_ = false;
  bool muted_ = false;  // UI-thread side only
};
