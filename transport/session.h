// One open session: eight reliable, ordered byte channels multiplexed over
// one connected TCP stream (direct to the peer, or through the server's
// relay), after the handshake. Two threads per session:
//   reader - takes frames off the socket into the channels' receive buffers,
//            adds credit, notices keep-alive loss (-13) and the peer's close (-12);
//   writer - sends credit, then the channels' queued bytes round-robin, each
//            channel within its credit, and a ping when nothing else went out.
// No lock is held while the socket is read or written.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/net.h"
#include "transport/p2p_api.h"

namespace p2p {

struct SessionParams {
  UniqueFd fd;  // connected, handshake done
  bool is_device = false;
  uint8_t mode = 0;  // 0 direct, 1 relayed
  std::string device_id;
  sockaddr_in wan{};    // our address as the server saw it
  int alive_ms = 8000;  // silence from the peer longer than this: -13
  int ping_interval_ms = 2000;
  uint32_t peer_window = 0;  // the peer's receive window per channel
  uint8_t connect_flags = 0;
};

class Session {
 public:
  explicit Session(SessionParams params);
  ~Session();  // Close()
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the threads: 0 or -22.
  int Start();

  int Read(uint8_t channel, char* buffer, int* size, uint32_t timeout_ms);
  // Wakes the reads waiting on `channel` now; they return as if timed out.
  int BreakRead(uint8_t channel);
  int Write(uint8_t channel, const char* data, int size);
  int CheckBuffer(uint8_t channel, uint32_t* write_size, uint32_t* read_size);
  int Check(P2pSessionInfo* info);
  // Flushes (bounded), tells the peer, stops and joins the threads. Safe twice.
  // Never called from the session's own threads.
  void Close();
  void SetSilent(bool silent);

  bool alive();
  bool is_device() const { return params_.is_device; }
  uint8_t connect_flags() const { return params_.connect_flags; }

 private:
  struct Channel {
    // receiving side
    std::deque<std::vector<char>> received;
    size_t received_offset = 0;  // already taken from received.front()
    size_t received_bytes = 0;
    uint32_t taken_since_credit = 0;
    uint32_t credit_to_send = 0;
    uint64_t read_breaks = 0;  // BreakRead calls so far
    // sending side
    std::deque<std::vector<char>> queued;
    size_t queued_offset = 0;
    size_t queued_bytes = 0;
    size_t in_flight = 0;  // taken by the writer, not yet on the socket
    int64_t credit = 0;    // bytes the peer can still take
    std::condition_variable readable;
    std::condition_variable room;
  };

  void ReaderLoop();
  void WriterLoop();
  // Records the first failure and wakes everyone. mu_ held.
  void FailLocked(int code);
  // Tells both threads to stop and wakes every waiting call. mu_ held.
  void StopAndWakeAllLocked();
  // Handles one complete frame from the reader. mu_ held. False on a protocol error.
  bool HandleFrameLocked(const WireHeader& header, const char* payload);
  // Builds the next batch of frames into `out`; true when it ends with the
  // close frame. mu_ held.
  bool BuildBatchLocked(std::vector<char>* out, size_t in_flight[kP2pChannelCount], bool ping_due);
  bool HasWriterWorkLocked() const;
  bool AllSentLocked() const;
  int SendBatch(const std::vector<char>& batch);

  SessionParams params_;
  Clock::time_point opened_at_;
  std::thread reader_;
  std::thread writer_;
  std::mutex close_mu_;  // serialises Close(); guards closed_
  bool closed_ = false;

  std::mutex mu_;  // guards everything below
  Channel channels_[kP2pChannelCount];
  int error_ = 0;              // first failure: -12 remote close, -13 keep-alive lost
  bool local_closed_ = false;  // Close() began: blocked calls return -20
  bool close_requested_ = false;
  bool close_sent_ = false;
  bool silent_ = false;
  bool stop_ = false;
  size_t next_channel_ = 0;  // round-robin start
  Clock::time_point last_received_;
  Clock::time_point last_sent_;
  std::condition_variable writer_wake_;
  std::condition_variable state_changed_;  // close flushed, failure

  std::atomic<bool> stop_flag_{false};  // read by the threads outside mu_
};

}  // namespace p2p
