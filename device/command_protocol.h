// The command protocol of channel 0: frames of {uint32 code, uint32 body
// length, body}, little-endian, in both directions. A request's answer is a
// frame whose code equals the request code with bit 0 ignored, or a generic
// answer (code 1) naming the request code and a result.
#pragma once

#include <cstdint>

enum : uint32_t {
  CMD_GENERIC_ANSWER = 0x0001,
  CMD_START_LIVE = 0x01FF,
  CMD_STOP_LIVE = 0x02FF,
  CMD_START_AUDIO = 0x0300,
  CMD_STOP_AUDIO = 0x0301,
  CMD_SET_PROFILE = 0x0320,
  CMD_SD_PLAYBACK = 0x031A,
  CMD_START_TALK = 0x0350,
  CMD_STOP_TALK = 0x0351,
  CMD_SET_ZOOM = 0x0408,
  CMD_GET_ZOOM = 0x040A,
  CMD_SET_MAIN_LENS = 0x043E,
  CMD_GET_MAIN_LENS = 0x0440,
  CMD_PTZ_MOVE = 0x1001,
  CMD_SD_RECORD_LIST = 0x8000,
  CMD_AUTHENTICATE = 0x8002,
  CMD_GET_CAPABILITIES = 0x8024,
};

inline constexpr int kCmdHeaderSize = 8;
inline constexpr int kGenericAnswerSize = 8;
inline constexpr uint32_t kCmdTimeoutMs = 8000;

// Whether a frame with `frame_code` answers a request with `request_code`.
inline bool AnswerMatches(uint32_t frame_code, uint32_t request_code) {
  return ((frame_code ^ request_code) & ~1u) == 0;
}

// Writes header and body with one write on channel 0. Returns >= 0 or an own
// code (the transport's error is logged).
int _P2pSendCmd(int session_id, uint32_t code, const void* body, uint32_t length);

// Waits for the answer to `code`, skipping frames that do not match. A
// matching frame: its first `size` bytes go to `answer` and its full length
// is returned. A matching generic answer: its result as an own code (0 for
// success). Errors: the own code of the transport error (-10005 on time-out).
int _P2pRecvResp(int session_id, uint32_t code, void* answer, int size, uint32_t timeout_ms);

// _P2pSendCmd, then, when it succeeded and `answer_size` > 0, _P2pRecvResp
// for the same code. Returns the last result.
int P2pCommand(int session_id, uint32_t code, const void* body, uint32_t length, void* answer,
               int answer_size, uint32_t timeout_ms);
