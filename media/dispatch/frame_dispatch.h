// The frame dispatchers between a media channel's receiving thread and the
// stream's render sink.
//
// VideoFrameCallback serves the video channels (live lenses, SD playback):
// it maps the wire codec to a media codec, tags frames with their lens,
// drops video until the lens' first key frame, keeps the playback clock of
// SD playback (events 9 and 10) and reports first frames (events 1 and 2).
// AudioFrameCallback serves the separate sound channels. Both run on the
// receiving thread and call the sink synchronously; nothing is queued.
#pragma once

#include <atomic>
#include <cstdint>

#include "media/av_types.h"
#include "media/dispatch/frame_header.h"

// Wall-clock second and frame time stamp at which the sink was first seen
// recording after the last stream start. Owned by the session client; written
// by the receiving thread, read by the UI.
struct RecordingStart {
  std::atomic<int64_t> seconds{0};
  std::atomic<uint32_t> timestamp_ms{0};
};

// One per video stream; created by the session client when it starts the stream.
// Read and written by the stream's receiving thread; `lens` (a lens swap) and
// `segment_start` (a jump in playback) are also written by the UI thread.
struct VideoDispatchContext {
  intptr_t session = 0;                       // the value of first-frame and error events
  RecordingStart* recording_start = nullptr;  // in the session client; may be null
  uint32_t last_video_codec = 0;
  uint32_t last_audio_codec = 0;
  int channel = 0;
  std::atomic<int> lens{0};           // live: the window position of this stream (0 or 1)
  bool key_seen[2] = {false, false};  // per lens
  bool first_frame_seen[2] = {false, false};
  bool dual = false;                      // SD playback: lens from each header, clock running
  std::atomic<int64_t> segment_start{0};  // seconds since 1970
  uint32_t elapsed = 0;                   // whole seconds of the segment already reported
  uint32_t first_timestamp = 0;           // ms, of the segment's first lens-0 video frame
  const AvSinkAdapter* adapter = nullptr;
  IAvRender* sink = nullptr;
};

// One per sound stream (live sound, SD playback sound).
struct AudioDispatchContext {
  intptr_t session = 0;
  uint32_t codec = 0;  // fixed by the first audio frame
  const AvSinkAdapter* adapter = nullptr;
  IAvRender* sink = nullptr;
};

// The frame callback of a receiving thread: a frame (header and payload), or,
// with a null header, the thread's fatal error as a negative own code.
using FrameCallback = void (*)(const FrameHeader* header, const uint8_t* payload, int error,
                               void* user);

// `user` is a VideoDispatchContext.
void VideoFrameCallback(const FrameHeader* header, const uint8_t* payload, int error, void* user);

// `user` is an AudioDispatchContext. Errors are not reported.
void AudioFrameCallback(const FrameHeader* header, const uint8_t* payload, int error, void* user);
