// The render sink of zorvix-cli's media commands: it counts what arrives and,
// given a folder, writes every frame to its own file and a line per frame
// header to "frames.log" there. With an inner sink (a CAvRender: windows,
// sound, recording, snapshots) every call is passed on to it as well.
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
    int first_error = 0;               // the first negative event code
    bool first_picture = false;        // event 2 arrived
    bool key_first[2] = {true, true};  // each lens began with a key frame
  };

  // `dump_dir` "" = nothing written. `on_event` (may be empty) sees every
  // event on the delivering thread.
  CliMediaSink(std::string dump_dir, std::function<void(int, intptr_t)> on_event);
  ~CliMediaSink() override;

  // False when the dump folder cannot be made or its log opened.
  bool Open();
  // Before any stream starts. The inner sink is released (destroyed) with
  // this sink's Release, when the session is done with it.
  void SetInner(IAvRender* inner) { inner_ = inner; }
  IAvRender* inner() const { return inner_; }
  Counts counts();
  bool released();

  void Release() override;
  void OnEvent(int code, intptr_t value) override;
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override;
  void OnStreamStop(uint32_t type) override {
    if (inner_) inner_->OnStreamStop(type);
  }
  void SoundOff() override {
    muted_ = true;
    if (inner_) inner_->SoundOff();
  }
  void SoundOn() override {
    muted_ = false;
    if (inner_) inner_->SoundOn();
  }
  bool IsSoundOff() override { return inner_ ? inner_->IsSoundOff() : muted_; }
  bool Snapshot(const char* path) override { return inner_ && inner_->Snapshot(path); }
  void SwapLenses() override {
    if (inner_) inner_->SwapLenses();
  }
  int StartRecord(const char* path) override { return inner_ ? inner_->StartRecord(path) : -1; }
  void StopRecord() override {
    if (inner_) inner_->StopRecord();
  }
  bool IsRecording() override { return inner_ && inner_->IsRecording(); }

 private:
  const std::string dir_;
  const std::function<void(int, intptr_t)> on_event_;
  std::mutex mutex_;  // guards the fields below (two receiving threads write)
  Counts counts_;
  uint32_t sequence_ = 0;
  FILE* log_ = nullptr;
  bool released_ = false;
  bool muted_ = false;  // UI-thread side only
  // Set before the streams start, cleared by Release after they have ended.
  IAvRender* inner_ = nullptr;
};
