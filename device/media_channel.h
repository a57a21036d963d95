// The media channels of a session: the receive slots with their receiving
// thread (_RecvMediaThread), the operations that start and stop them, and the
// talkback sender on channel 5.
//
// Threads: slots are started and stopped by one thread at a time (the UI
// thread, or the thread that closes the session). Each running slot has its
// own receiving thread; the slot's frame callback runs on it. Stopping waits
// for the thread, which notices the stop within one 500 ms read, so a
// callback's user data may be freed as soon as a stop returns.
#pragma once

#include <cstdint>

#include "media/dispatch/frame_dispatch.h"

struct P2pSession;
struct ChannelSlot;

// The receiving thread's first payload buffer; it grows to a larger frame's
// length plus kRecvBufferSlack, so that a few large key frames cost few
// reallocations.
inline constexpr uint32_t kRecvBufferInitial = 204800;
inline constexpr uint32_t kRecvBufferSlack = 51200;

// No camera frame comes near this (a 4K key frame is a few MiB). A header
// announcing more is a broken or hostile stream: the channel is dropped with
// kOversizeFrameError instead of allocating what it asks for.
inline constexpr uint32_t kMaxMediaPayload = 16u << 20;

// What the frame callback gets for an oversized frame (the stream cannot be
// resynchronised after it, so the receiving thread ends).
inline constexpr int kOversizeFrameError = -10007;

// Talkback: when the check made on every kTalkCheckEvery-th frame finds more
// than kTalkMaxQueued bytes waiting to be sent on channel 5, that frame and
// the following ones up to the next check are dropped: late speech is worse
// than lost speech.
inline constexpr int kTalkCheckEvery = 6;
inline constexpr uint32_t kTalkMaxQueued = 24576;

// The body of a receiving thread (log name "_RecvMediaThread"): reads frames
// from slot->channel while slot->run is set and hands each to the slot's
// callback; a fatal read error goes to the callback once (null header, own
// code) and ends the loop.
void _RecvMediaThread(ChannelSlot* slot);

// Live video of stream `index` (0 or 1) on channel index + 2: flushes the
// channel, sends 0x01FF and, when that was sent, starts the receiving thread
// of slot `index`. 0, DEV_ERR_NO_SESSION, DEV_ERR_INVALID_PARAMETER for a bad
// index, the send's error, or DEV_ERR_THREAD.
int StartLiveVideo(P2pSession* s, int index, FrameCallback callback, void* user);

// Stops slot `index` with 0x02FF when it has a thread. DEV_ERR_INVALID_PARAMETER
// for a bad index, else 0.
int StopLiveVideo(P2pSession* s, int index);

// Live sound on channel 1, slot 2: flush, 0x0300, receiving thread.
int StartLiveAudio(P2pSession* s, FrameCallback callback, void* user);
int StopLiveAudio(P2pSession* s);  // 0x0301

// The SD playback receivers: slot 3 on channel 3 (video) and slot 4 on
// channel 4 (sound), both flushed first. Sends no command: 0x031A starts the
// playback itself. When the second thread cannot start, the first is stopped.
int StartPlaybackReceivers(P2pSession* s, FrameCallback video_callback, void* video_user,
                           FrameCallback audio_callback, void* audio_user);

// Sends the stop form of 0x031A when the video receiver runs, then ends both
// receivers. Safe when nothing runs.
void StopPlayback(P2pSession* s);

// Stops one slot: when it has a thread (or is marked running), sends `code` with body {channel,
// stream index} (the thread is stopped even when that fails), clears the run
// flag, waits for the thread and forgets callback and user.
void StopSlot(P2pSession* s, int slot, uint32_t code);

// Stops every slot as closing a session does.
void StopAllSlots(P2pSession* s);

// One talkback frame on channel 5 (header with codec 138, then the payload),
// or nothing while frames are being dropped (then 0). Otherwise the last
// write's result: bytes written, or an own code. Called by the capture thread.
int SendTalkFrame(P2pSession* s, const uint8_t* data, uint32_t length);

// 0x0350 {5, 0}.
int StartTalkback(P2pSession* s);

// 0x0351 with an empty body; resets the frame count and the drop flag.
int StopTalkback(P2pSession* s);
