// One open P2P session with a camera: opening and authenticating it
// (ZorvixConnect), the alive check, closing, and the read routines that the
// command and media code build on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "media/dispatch/frame_dispatch.h"

// Channels inside a session (fixed assignment).
enum : uint8_t {
  CH_COMMAND = 0,         // commands and their answers, both ways
  CH_LIVE_AUDIO = 1,      // device -> viewer
  CH_LIVE_VIDEO_0 = 2,    // device -> viewer, stream index 0
  CH_LIVE_VIDEO_1 = 3,    // device -> viewer, stream index 1
  CH_PLAYBACK_VIDEO = 3,  // device -> viewer, SD-card playback video
  CH_PLAYBACK_AUDIO = 4,  // device -> viewer, SD-card playback sound
  CH_TALK = 5,            // viewer -> device, talkback
};

// Connection modes of a session.
enum : int32_t {
  P2P_MODE_DIRECT = 2,
  P2P_MODE_RELAY = 3,
};

struct P2pSession;

// The receive slot of one media channel (media_channel.h starts and stops it).
// Every field but `run` is written by the thread that starts and stops the
// slot, and only while no receiving thread runs; the receiving thread reads them.
struct ChannelSlot {
  std::thread thread;                     // the receiving thread; not joinable while idle
  std::atomic<bool> run{false};           // bRun: the receiver loops while set
  int32_t stream_index = 0;               // 0 or 1 for live video, 0 otherwise
  int32_t channel = 0;                    // the P2P channel the thread reads
  FrameCallback callback = nullptr;       // every frame, and once a fatal error
  void* user = nullptr;                   // handed back to the callback (a dispatcher context)
  P2pSession* owner = nullptr;            // gives the thread its session id
  std::atomic<uint32_t> buffer_bytes{0};  // size of the thread's payload buffer (diagnostics)
};

// Slot use: 0 and 1 live video, 2 live sound, 3 playback video, 4 playback sound.
enum : int {
  SLOT_LIVE_VIDEO_0 = 0,
  SLOT_LIVE_VIDEO_1 = 1,
  SLOT_LIVE_AUDIO = 2,
  SLOT_PLAYBACK_VIDEO = 3,
  SLOT_PLAYBACK_AUDIO = 4,
  kSlotCount = 5,
};

struct P2pSession {
  int32_t session_id = -1;                // the transport's handle
  int32_t connection_mode = 0;            // P2P_MODE_DIRECT or P2P_MODE_RELAY
  ChannelSlot channel_slots[kSlotCount];  // not "slots", which Qt defines as a macro
  // Talkback sender state: used by the capture thread, reset by the stop of
  // talkback on the UI thread, hence atomic.
  std::atomic<int32_t> talk_frame_count{0};  // talkback frames since the last send-buffer check
  std::atomic<bool> talk_drop{false};        // set while talkback frames are dropped
};

// What a connect took and found, for callers that show it (zorvix-cli).
struct ConnectReport {
  int connect_ms = 0;
  int auth_ms = 0;
  std::string remote_ip;  // dotted, "" when unknown
  int remote_port = 0;
  bool relayed = false;
};

// Opens a session to `device_id` (the text before its first ",") with the
// connect flags, through `server` (an init string) when it is not null or
// empty, and authenticates with `password` (at most 48 bytes are sent).
// On success *session holds the open session and 0 is returned; otherwise an
// own code (DEV_ERR_AUTH_FAILED when the device refused the password).
int ZorvixConnect(const char* server, const char* device_id, const char* password,
                  std::unique_ptr<P2pSession>* session, uint8_t connect_flags,
                  ConnectReport* report = nullptr);

// True when the session exists, has an id and the transport still has it.
bool IsSessionAlive(const P2pSession* session);

// Stops every receive slot (its stop command when it runs, then waits for its
// thread) and closes the transport's session. The record stays for whoever
// still holds it: later transport calls with its id fail ("no such session").
void ShutdownP2pSession(P2pSession* session);

// ShutdownP2pSession, then frees the record. Safe on an empty pointer and
// when called twice.
void CloseP2pSession(std::unique_ptr<P2pSession>* session);

// Reads exactly `length` bytes from channel 0, each read waiting at most
// `timeout_ms`. Returns `length`, or the first negative transport code.
int ReadExactCmd(int session_id, char* buffer, int length, uint32_t timeout_ms);

// Reads exactly `length` bytes from `channel` in 500 ms reads while `run` is
// set; time-outs only keep the partial count. Returns 1 when all arrived, 0
// when `run` was cleared first, or a negative transport code.
int ReadExactWhile(int session_id, uint8_t channel, char* buffer, int length,
                   const std::atomic<bool>& run);

// Discards whatever is waiting on `channel`: reads until a 50 ms read brings
// nothing more or fails.
void FlushChannel(int session_id, uint8_t channel);
