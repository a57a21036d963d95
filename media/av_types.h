// Shared media types: media codec identifiers, the frame type, the render
// sink interface IAvRender and the sink adapter table.
//
// Every stream (live view, SD-card playback, cloud playback) ends in a render
// sink. Sessions and the cloud player reach their sink only through the
// adapter table at the bottom of this file; the sink's implementations live in
// media/render and media/record.
//
// Header-only; beside the codec numbers of codecs/ it needs no other project
// header, so that every layer above media (device, cloud, tests) can include it.
#pragma once

#include <cstdint>

#include "codecs/media_codec.h"

// ---------------------------------------------------------------------------
// Frame type: the media codec in the low 16 bits, the lens in bit 16
// (0 first lens, 1 second lens). Camera sound carries lens 0; the session's
// own talkback frames carry lens 1 (type 0x10002).

constexpr uint32_t kFrameLensShift = 16;

constexpr uint32_t MakeFrameType(uint32_t codec, uint32_t lens) {
  return (codec & 0xFFFF) | ((lens & 1) << kFrameLensShift);
}
constexpr uint32_t FrameCodec(uint32_t type) { return type & 0xFFFF; }
constexpr uint32_t FrameLens(uint32_t type) { return (type >> kFrameLensShift) & 1; }

constexpr uint32_t kTalkbackFrameType = MakeFrameType(CODEC_G711A, 1);  // 0x10002

// ---------------------------------------------------------------------------
// Render sink events (OnEvent codes produced by the dispatcher). The receiving
// thread's error codes (negative own codes) also arrive through OnEvent.

// The one list of sink event codes, whoever sends them (the dispatchers, the
// cloud player).
enum AvEvent : int {
  AV_EVENT_FIRST_FRAME_LENS1 = 1,  // first frame of the second lens (playback); value: the sender
  AV_EVENT_FIRST_FRAME = 2,        // first video frame of lens 0; value: the session (0: cloud)
  AV_EVENT_PLAY_POSITION = 9,      // playback position, seconds since 1970
  // Start of a playback segment (SD card), and the cloud player's position;
  // value: seconds since 1970 (low 32 bits).
  AV_EVENT_SEGMENT_START = 10,
  AV_EVENT_DOWNLOAD_ERROR = 24,  // a credential error stopped cloud fetching; value: the code
};

// ---------------------------------------------------------------------------
// The render sink. Slot order is part of the contract with the sessions and
// the cloud player; do not reorder. Implemented by CAvRecorder (recording
// only, media/record) and CAvRender (derives from it; video, sound,
// snapshots, events).
//
// Threads: the "delivering thread" is a media channel's receiving thread or
// the cloud player's thread; it runs OnEvent and OnFrame synchronously. The UI
// thread makes every user request. Implementations never block the
// delivering thread on the UI thread.
class IAvRender {
 public:
  // Slot 0. Destroys the sink (through the destructor, slot 12). Called by
  // the owner (session or cloud player, on the UI thread) after every
  // receiving thread that uses the sink has ended.
  virtual void Release() = 0;

  // Slot 1. A stream event: code and value (AvEvent, or a negative error code
  // with the session as value). Delivering thread. Must not wait for the UI.
  virtual void OnEvent(int code, intptr_t value) = 0;

  // Slot 2. One frame: frame type, timestamp (ms), data, length, key flag
  // (non-zero for a video key frame). Delivering thread. `data` is valid only
  // during the call.
  virtual void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                       int key) = 0;

  // Slot 3. The stream of this frame type stopped: drop the lens' decoder, or
  // the sound player. Called by the owner (UI thread) after the stream's
  // receiving thread has ended; touches only that stream's state.
  virtual void OnStreamStop(uint32_t type) = 0;

  // Slot 4. Stop sound output and set the muted flag. UI thread.
  virtual void SoundOff() = 0;

  // Slot 5. Clear the muted flag. UI thread.
  virtual void SoundOn() = 0;

  // Slot 6. The muted flag. UI thread.
  virtual bool IsSoundOff() = 0;

  // Slot 7. Remember `path`; the next lens-0 video frame writes the snapshot
  // there. True when accepted. UI thread.
  virtual bool Snapshot(const char* path) = 0;

  // Slot 8. Exchange the windows of the two lenses. UI thread.
  virtual void SwapLenses() = 0;

  // Slot 9. Close a running recording, then record to `path`. 0 on success,
  // else the writer's error. UI thread.
  virtual int StartRecord(const char* path) = 0;

  // Slot 10. Close a running recording (the file is completed). UI thread,
  // or the delivering thread when playback jumps in time. Safe to call twice.
  virtual void StopRecord() = 0;

  // Slot 11. Whether a recording runs. Any thread.
  virtual bool IsRecording() = 0;

 protected:
  // Slot 12. Owners never delete a sink directly; they call Release.
  virtual ~IAvRender() = default;
};

// ---------------------------------------------------------------------------
// Sink adapter table: 12 plain functions, each taking the sink as its last
// argument and calling the sink's slot of the same index. A session or the
// cloud player keeps a pointer to a table together with its primary sink.

struct AvSinkAdapter {
  void (*Release)(IAvRender* sink);
  void (*OnEvent)(int code, intptr_t value, IAvRender* sink);
  void (*OnFrame)(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length, int key,
                  IAvRender* sink);
  void (*OnStreamStop)(uint32_t type, IAvRender* sink);
  void (*SoundOff)(IAvRender* sink);
  void (*SoundOn)(IAvRender* sink);
  bool (*IsSoundOff)(IAvRender* sink);
  bool (*Snapshot)(const char* path, IAvRender* sink);
  void (*SwapLenses)(IAvRender* sink);
  int (*StartRecord)(const char* path, IAvRender* sink);
  void (*StopRecord)(IAvRender* sink);
  bool (*IsRecording)(IAvRender* sink);
};

namespace av_sink_detail {
inline void Release(IAvRender* s) { s->Release(); }
inline void OnEvent(int code, intptr_t value, IAvRender* s) { s->OnEvent(code, value); }
inline void OnFrame(uint32_t type, uint32_t ts, const uint8_t* data, uint32_t len, int key,
                    IAvRender* s) {
  s->OnFrame(type, ts, data, len, key);
}
inline void OnStreamStop(uint32_t type, IAvRender* s) { s->OnStreamStop(type); }
inline void SoundOff(IAvRender* s) { s->SoundOff(); }
inline void SoundOn(IAvRender* s) { s->SoundOn(); }
inline bool IsSoundOff(IAvRender* s) { return s->IsSoundOff(); }
inline bool Snapshot(const char* path, IAvRender* s) { return s->Snapshot(path); }
inline void SwapLenses(IAvRender* s) { s->SwapLenses(); }
inline int StartRecord(const char* path, IAvRender* s) { return s->StartRecord(path); }
inline void StopRecord(IAvRender* s) { s->StopRecord(); }
inline bool IsRecording(IAvRender* s) { return s->IsRecording(); }
}  // namespace av_sink_detail

// The one adapter table of the process; entry i calls slot i.
inline constexpr AvSinkAdapter kAvSinkAdapter = {
    av_sink_detail::Release,      av_sink_detail::OnEvent,    av_sink_detail::OnFrame,
    av_sink_detail::OnStreamStop, av_sink_detail::SoundOff,   av_sink_detail::SoundOn,
    av_sink_detail::IsSoundOff,   av_sink_detail::Snapshot,   av_sink_detail::SwapLenses,
    av_sink_detail::StartRecord,  av_sink_detail::StopRecord, av_sink_detail::IsRecording,
};
