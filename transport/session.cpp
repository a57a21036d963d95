/*
 * Runs one session's multiplexed channels over a single stream with two threads that share all
 * per-channel state under `mu_`. Write appends to a channel's send queue; the writer thread turns
 * queues into batches (credit frames first, then data round-robin within each channel's credit,
 * then a close or ping), drops the lock and sends them. The reader thread parses frames into the
 * channel's receive chunks, and Read copies them out and accumulates credit that the writer later
 * returns. Start must run before the calls are useful. Close flushes with a bound, stops both
 * threads and joins them, and FailLocked records only the first failure and wakes every waiter.
 */
#include "transport/session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/byte_order.h"
#include "transport/flow_policy.h"

namespace p2p {

namespace {

// The reader's socket buffer: room for two whole frames, so after moving the
// unparsed rest to the front a whole frame always fits.
constexpr size_t kReaderBufferBytes = 4 * (kMaxDataFrameBytes + kWireHeaderBytes);
// The writer hands the socket at most this much per turn.
constexpr size_t kMaxBatchBytes = 256 * 1024;
// How often the threads look at the clock and the stop flag while idle.
constexpr int kThreadTickMs = 100;
// Small payloads are appended to the last queued chunk up to this size, so
// that many tiny frames or writes cost no more memory than their bytes.
constexpr size_t kCoalesceBytes = 16 * 1024;
// Accepted range of the peer's announced receive window.
constexpr uint32_t kMinPeerWindow = 4 * 1024;
constexpr uint32_t kMaxPeerWindow = 16 * 1024 * 1024;

// A payload is merged into the last chunk while the result stays within kCoalesceBytes, otherwise
// it starts a new chunk. For example, a 10 KiB last chunk plus 4 KiB becomes 14 KiB, but plus 8
// KiB starts a new chunk. A new chunk reserves at least kCoalesceBytes / 4 so that later small
// appends into it do not reallocate at once.
void AppendChunk(std::deque<std::vector<char>>* chunks, const char* data, size_t size) {
  if (!chunks->empty() && chunks->back().size() + size <= kCoalesceBytes) {
    chunks->back().insert(chunks->back().end(), data, data + size);
    return;
  }
  std::vector<char> chunk;
  chunk.reserve(std::max(size, kCoalesceBytes / 4));
  chunk.insert(chunk.end(), data, data + size);
  chunks->push_back(std::move(chunk));
}

// Encodes a header and appends its kWireHeaderBytes bytes; every frame the writer emits starts
// this way.
void AppendHeader(std::vector<char>* out, Frame type, uint8_t channel, uint32_t length) {
  uint8_t raw[kWireHeaderBytes];
  EncodeHeader({static_cast<uint8_t>(type), channel, length}, raw);
  out->insert(out->end(), raw, raw + kWireHeaderBytes);
}

}  // namespace

Session::Session(SessionParams params) : params_(std::move(params)) {
  opened_at_ = Clock::now();
  last_received_ = last_sent_ = opened_at_;
  // The announced window becomes each channel's starting credit, kept within range. For example,
  // the default 0 becomes 4 KiB and 32 MiB becomes 16 MiB.
  uint32_t window = std::clamp(params_.peer_window, kMinPeerWindow, kMaxPeerWindow);
  for (Channel& c : channels_) c.credit = window;
  if (params_.ping_interval_ms < kMinPingIntervalMs) params_.ping_interval_ms = kMinPingIntervalMs;
}

Session::~Session() { Close(); }

// If creating the writer throws, the reader is already running, so the stop flags are set and it
// is woken; it leaves its loop within one tick and is joined. If the reader itself failed to
// start, reader_ is not joinable and nothing is joined.
int Session::Start() {
  try {
    reader_ = std::thread(&Session::ReaderLoop, this);
    writer_ = std::thread(&Session::WriterLoop, this);
  } catch (const std::system_error&) {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
      stop_flag_ = true;
      state_changed_.notify_all();
    }
    if (reader_.joinable()) reader_.join();
    return P2P_ERROR_FAIL_TO_CREATE_THREAD;
  }
  return 0;
}

void Session::FailLocked(int code) {
  // Only the first failure code is kept; later calls still stop and wake.
  if (error_ == 0) error_ = code;
  StopAndWakeAllLocked();
}

// Sets stop_ for the code that holds the lock and stop_flag_ for the reader's loop test and
// SendBatch, which run without it. It then wakes every condition variable, so blocked Read, Write,
// Close and the writer all re-check their state.
void Session::StopAndWakeAllLocked() {
  stop_ = true;
  stop_flag_ = true;
  for (Channel& c : channels_) {
    c.readable.notify_all();
    c.room.notify_all();
  }
  writer_wake_.notify_all();
  state_changed_.notify_all();
}

bool Session::alive() {
  std::lock_guard lock(mu_);
  // Becomes false for good once Close has begun or any failure was recorded.
  return !local_closed_ && error_ == 0;
}

// --- reader -------------------------------------------------------------------

void Session::ReaderLoop() {
  const int fd = params_.fd.get();
  std::vector<char> buffer(kReaderBufferBytes);
  // [begin, end) is the received but not yet parsed part of the buffer.
  size_t begin = 0, end = 0;
  const auto alive_limit = std::chrono::milliseconds(params_.alive_ms);
  while (!stop_flag_) {
    {
      std::unique_lock lock(mu_);
      // While silent the socket is not read, and last_received_ is kept current so that the
      // keep-alive check does not fail the moment silence ends.
      if (silent_) {
        state_changed_.wait_for(lock, std::chrono::milliseconds(kThreadTickMs / 2));
        last_received_ = Clock::now();
        continue;
      }
      // No frame has arrived for longer than alive_ms, so the session fails with the keep-alive
      // time-out.
      if (Clock::now() - last_received_ > alive_limit) {
        FailLocked(P2P_ERROR_SESSION_CLOSED_TIMEOUT);
        break;
      }
    }
    pollfd p{fd, POLLIN, 0};
    // The tick bounds how long the stop flag and the keep-alive clock go unchecked; a time-out or
    // a poll error simply loops.
    int ready = poll(&p, 1, kThreadTickMs);
    if (ready <= 0) continue;
    // The unparsed rest moves to the front only when less than one maximal frame of space remains
    // at the tail, which keeps memmove rare.
    if (begin > 0 && buffer.size() - end < kMaxDataFrameBytes + kWireHeaderBytes) {
      memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    // recv returning 0 means the peer shut down its side, which is treated as a remote close
    // below.
    ssize_t n = recv(fd, buffer.data() + end, buffer.size() - end, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    std::lock_guard lock(mu_);
    if (n <= 0) {
      FailLocked(P2P_ERROR_SESSION_CLOSED_REMOTE);
      break;
    }
    if (silent_) continue;  // went silent meanwhile: these bytes are lost, as on a hung host
    end += static_cast<size_t>(n);
    last_received_ = Clock::now();
    bool ok = true;
    // Each pass needs a whole header, then header.length payload bytes. A partial frame stays in
    // the buffer for the next recv.
    while (ok && end - begin >= kWireHeaderBytes) {
      WireHeader header;
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(buffer.data() + begin);
      // The allowed length depends on the type byte: data frames may be larger than control
      // messages.
      uint32_t limit = raw[0] == static_cast<uint8_t>(Frame::kData) ? kMaxDataFrameBytes
                                                                    : kMaxControlMessageBytes;
      if (!DecodeHeader(raw, &header) || header.length > limit) {
        ok = false;
        break;
      }
      if (end - begin < kWireHeaderBytes + header.length) break;
      // A close frame sets stop_ through FailLocked, and the loop below then breaks once the
      // frames already received have been handled.
      ok = HandleFrameLocked(header, buffer.data() + begin + kWireHeaderBytes);
      begin += kWireHeaderBytes + header.length;
    }
    // When everything has been consumed the window restarts at offset 0 without a memmove.
    if (begin == end) begin = end = 0;
    if (!ok || stop_) {
      FailLocked(P2P_ERROR_SESSION_CLOSED_REMOTE);  // a broken peer counts as a closed one
      break;
    }
  }
}

bool Session::HandleFrameLocked(const WireHeader& header, const char* payload) {
  switch (static_cast<Frame>(header.type)) {
    case Frame::kData: {
      if (header.channel >= kP2pChannelCount) return false;
      Channel& c = channels_[header.channel];
      // outstanding is every byte the peer has not yet been given credit back for. For example,
      // with 10 000 bytes buffered, 3 000 read but not yet credited and nothing pending, a frame
      // longer than kChannelWindowBytes − 13 000 breaks the window.
      uint64_t outstanding = uint64_t{c.received_bytes} + c.taken_since_credit + c.credit_to_send;
      if (outstanding + header.length > kChannelWindowBytes)
        return false;  // the peer ignored our window
      // An empty data frame is accepted but adds no empty chunk.
      if (header.length == 0) return true;
      AppendChunk(&c.received, payload, header.length);
      c.received_bytes += header.length;
      c.readable.notify_all();
      return true;
    }
    case Frame::kCredit: {
      if (header.channel >= kP2pChannelCount || header.length != 4) return false;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(payload);
      const uint32_t credit = ReadBe32(p);
      // Credit is int64, and the writer may now send bytes that were waiting for it.
      channels_[header.channel].credit += credit;
      writer_wake_.notify_one();
      return true;
    }
    case Frame::kPing:
      return true;
    case Frame::kClose:
      FailLocked(P2P_ERROR_SESSION_CLOSED_REMOTE);
      return true;
    default:
      return false;
  }
}

// --- writer -------------------------------------------------------------------

bool Session::AllSentLocked() const {
  // True once no channel has queued bytes or bytes taken by the writer that are not yet on the
  // socket.
  for (const Channel& c : channels_)
    if (c.queued_bytes > 0 || c.in_flight > 0) return false;
  return true;
}

bool Session::HasWriterWorkLocked() const {
  for (const Channel& c : channels_)
    if (c.credit_to_send > 0 || (c.queued_bytes > 0 && c.credit > 0)) return true;
  // A close becomes writer work only after every byte is on the socket, so the close frame follows
  // all data.
  return close_requested_ && !close_sent_ && AllSentLocked();
}

bool Session::BuildBatchLocked(std::vector<char>* out, size_t in_flight[kP2pChannelCount],
                               bool ping_due) {
  // Credit goes out first so that the peer's stalled sends resume as early as possible; each
  // credit frame is a header and a 4-byte big-endian count.
  for (size_t ch = 0; ch < kP2pChannelCount; ++ch) {
    Channel& c = channels_[ch];
    if (c.credit_to_send == 0) continue;
    AppendHeader(out, Frame::kCredit, static_cast<uint8_t>(ch), 4);
    uint32_t v = c.credit_to_send;
    uint8_t raw[4];
    WriteBe32(raw, v);
    out->insert(out->end(), raw, raw + 4);
    c.credit_to_send = 0;
  }
  // Round-robin, one frame per channel per round, so a busy channel delays
  // the others by at most one frame.
  bool progressed = true;
  // Stops when a round moved nothing or the batch reached kMaxBatchBytes; the last frame may
  // overshoot that size.
  while (progressed && out->size() < kMaxBatchBytes) {
    progressed = false;
    for (size_t i = 0; i < kP2pChannelCount && out->size() < kMaxBatchBytes; ++i) {
      size_t ch = (next_channel_ + i) % kP2pChannelCount;
      Channel& c = channels_[ch];
      if (c.queued_bytes == 0 || c.credit <= 0) continue;
      // For example, 100 000 queued bytes with 30 000 credit give a frame of 30 000 bytes, or of
      // kMaxDataFrameBytes if that is smaller.
      size_t n =
          std::min({c.queued_bytes, static_cast<size_t>(c.credit), size_t{kMaxDataFrameBytes}});
      AppendHeader(out, Frame::kData, static_cast<uint8_t>(ch), static_cast<uint32_t>(n));
      size_t left = n;
      // Copies across as many queued chunks as needed, dropping each chunk once it is used up.
      while (left > 0) {
        std::vector<char>& chunk = c.queued.front();
        size_t take = std::min(left, chunk.size() - c.queued_offset);
        out->insert(out->end(), chunk.data() + c.queued_offset,
                    chunk.data() + c.queued_offset + take);
        c.queued_offset += take;
        left -= take;
        if (c.queued_offset == chunk.size()) {
          c.queued.pop_front();
          c.queued_offset = 0;
        }
      }
      // Moved bytes count as in_flight until SendBatch returns, and the per-batch in_flight array
      // lets the writer subtract exactly these bytes afterwards. Waking room lets a blocked Write
      // queue more.
      c.queued_bytes -= n;
      c.credit -= static_cast<int64_t>(n);
      c.in_flight += n;
      in_flight[ch] += n;
      c.room.notify_all();
      progressed = true;
    }
    // The starting channel rotates by one each round, so no channel is always first.
    next_channel_ = (next_channel_ + 1) % kP2pChannelCount;
  }
  bool close_appended = false;
  // The close frame is added only when every queue was drained into this batch; otherwise it waits
  // for a later batch.
  if (close_requested_ && !close_sent_) {
    close_appended = true;
    for (const Channel& c : channels_)
      if (c.queued_bytes > 0) close_appended = false;
    if (close_appended) AppendHeader(out, Frame::kClose, 0, 0);
  }
  // A ping goes out only when nothing else would.
  if (out->empty() && ping_due) AppendHeader(out, Frame::kPing, 0, 0);
  return close_appended;
}

// Runs without mu_. It loops over partial sends, and on EAGAIN, EINTR or a zero-byte send it waits
// up to a tick for writability, checking stop_flag_ on every pass. MSG_NOSIGNAL turns a closed
// peer into an error return instead of SIGPIPE.
int Session::SendBatch(const std::vector<char>& batch) {
  const int fd = params_.fd.get();
  size_t at = 0;
  while (at < batch.size()) {
    if (stop_flag_) return P2P_ERROR_SESSION_CLOSED_CALLED;
    ssize_t n = send(fd, batch.data() + at, batch.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return P2P_ERROR_SESSION_CLOSED_REMOTE;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, kThreadTickMs);
  }
  return 0;
}

void Session::WriterLoop() {
  std::vector<char> batch;
  // Room for kMaxBatchBytes plus the one data frame that may overshoot it and a few small headers.
  batch.reserve(kMaxBatchBytes + kMaxDataFrameBytes + 64);
  const auto ping_interval = std::chrono::milliseconds(params_.ping_interval_ms);
  std::unique_lock lock(mu_);
  while (!stop_) {
    if (silent_) {
      writer_wake_.wait_for(lock, std::chrono::milliseconds(kThreadTickMs / 2));
      continue;
    }
    // last_sent_ advances after each batch, so any traffic postpones the next ping.
    auto ping_at = last_sent_ + ping_interval;
    if (!HasWriterWorkLocked()) {
      // With nothing to do and no ping due, the writer sleeps until the ping time or a wake-up.
      if (Clock::now() < ping_at) {
        writer_wake_.wait_until(lock, ping_at);
        continue;
      }
    }
    size_t in_flight[kP2pChannelCount] = {};
    batch.clear();
    bool close_in_batch = BuildBatchLocked(&batch, in_flight, Clock::now() >= ping_at);
    if (batch.empty()) continue;
    lock.unlock();
    int rc = SendBatch(batch);
    lock.lock();
    // Subtracting only after the send lets CheckBuffer count bytes as unsent until they have been
    // handed to the socket.
    for (size_t ch = 0; ch < kP2pChannelCount; ++ch) channels_[ch].in_flight -= in_flight[ch];
    last_sent_ = Clock::now();
    if (rc != 0) {
      // When SendBatch stopped because of stop_flag_, passing error_ keeps the existing code,
      // which stays 0 after a local Close, instead of reporting a remote close.
      FailLocked(rc == P2P_ERROR_SESSION_CLOSED_CALLED ? error_ : P2P_ERROR_SESSION_CLOSED_REMOTE);
      break;
    }
    if (close_in_batch) {
      // Close waits on state_changed_ for this flag, and the writer has nothing left to send.
      close_sent_ = true;
      state_changed_.notify_all();
      break;
    }
  }
}

// --- calls --------------------------------------------------------------------

int Session::Read(uint8_t channel, char* buffer, int* size, uint32_t timeout_ms) {
  // A size of 0 with a null buffer is accepted.
  if (!size || *size < 0 || channel >= kP2pChannelCount || (!buffer && *size > 0))
    return P2P_ERROR_INVALID_PARAMETER;
  const size_t want = static_cast<size_t>(*size);
  size_t got = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Channel& c = channels_[channel];
  std::unique_lock lock(mu_);
  // BreakRead increases read_breaks; any change after this call began ends it with
  // P2P_ERROR_TIME_OUT and the bytes copied so far.
  const uint64_t breaks = c.read_breaks;
  for (;;) {
    if (local_closed_) {
      *size = static_cast<int>(got);
      return P2P_ERROR_SESSION_CLOSED_CALLED;
    }
    size_t taken_now = 0;
    while (got < want && !c.received.empty()) {
      std::vector<char>& chunk = c.received.front();
      size_t take = std::min(want - got, chunk.size() - c.received_offset);
      memcpy(buffer + got, chunk.data() + c.received_offset, take);
      got += take;
      taken_now += take;
      c.received_offset += take;
      if (c.received_offset == chunk.size()) {
        c.received.pop_front();
        c.received_offset = 0;
      }
    }
    // Credit is returned in steps of at least kCreditUpdateBytes to limit credit frames, and never
    // after a failure. Bytes stay buffered until Read takes them, which is what bounds the peer.
    if (taken_now > 0) {
      c.received_bytes -= taken_now;
      c.taken_since_credit += static_cast<uint32_t>(taken_now);
      if (c.taken_since_credit >= kCreditUpdateBytes && error_ == 0) {
        c.credit_to_send += c.taken_since_credit;
        c.taken_since_credit = 0;
        writer_wake_.notify_one();
      }
    }
    // Read succeeds only when the whole request is filled; every other return still reports the
    // partial count in *size.
    if (got == want) {
      *size = static_cast<int>(got);
      return 0;
    }
    if (error_ != 0) {
      *size = static_cast<int>(got);
      return error_;
    }
    if (c.read_breaks != breaks) {
      *size = static_cast<int>(got);
      return P2P_ERROR_TIME_OUT;
    }
    // A time-out returns only if no data, close or failure arrived meanwhile; otherwise the loop
    // runs again to take the data or report the state. A past deadline returns at once.
    if (c.readable.wait_until(lock, deadline) == std::cv_status::timeout && c.received.empty() &&
        !local_closed_ && error_ == 0) {
      *size = static_cast<int>(got);
      return P2P_ERROR_TIME_OUT;
    }
  }
}

int Session::BreakRead(uint8_t channel) {
  if (channel >= kP2pChannelCount) return P2P_ERROR_INVALID_PARAMETER;
  std::lock_guard lock(mu_);
  // The counter, not a flag, lets several readers each notice the break against their own
  // snapshot.
  ++channels_[channel].read_breaks;
  channels_[channel].readable.notify_all();
  return 0;
}

// Blocks until every byte is queued, taking pieces as the queue bounded by kChannelSendQueueBytes
// frees up. On close or failure part of the data may already be queued when the error is returned.
int Session::Write(uint8_t channel, const char* data, int size) {
  if (channel >= kP2pChannelCount || size < 0 || (!data && size > 0))
    return P2P_ERROR_INVALID_PARAMETER;
  Channel& c = channels_[channel];
  std::unique_lock lock(mu_);
  size_t sent = 0;
  const size_t total = static_cast<size_t>(size);
  while (sent < total) {
    if (local_closed_) return P2P_ERROR_SESSION_CLOSED_CALLED;
    if (error_ != 0) return error_;
    size_t room =
        c.queued_bytes < kChannelSendQueueBytes ? kChannelSendQueueBytes - c.queued_bytes : 0;
    if (room == 0) {
      // Woken by the writer draining the queue or by StopAndWakeAllLocked.
      c.room.wait(lock);
      continue;
    }
    size_t n = std::min(room, total - sent);
    AppendChunk(&c.queued, data + sent, n);
    c.queued_bytes += n;
    sent += n;
    writer_wake_.notify_one();
  }
  return size;
}

int Session::CheckBuffer(uint8_t channel, uint32_t* write_size, uint32_t* read_size) {
  if (channel >= kP2pChannelCount) return P2P_ERROR_INVALID_PARAMETER;
  std::lock_guard lock(mu_);
  const Channel& c = channels_[channel];
  // Write size counts queued bytes and bytes the writer holds but has not sent; both sizes are
  // reported even when an error code is returned.
  if (write_size) *write_size = static_cast<uint32_t>(c.queued_bytes + c.in_flight);
  if (read_size) *read_size = static_cast<uint32_t>(c.received_bytes);
  if (local_closed_) return P2P_ERROR_SESSION_CLOSED_CALLED;
  return error_;
}

int Session::Check(P2pSessionInfo* info) {
  if (info) {
    memset(info, 0, sizeof *info);
    info->socket = params_.fd.get();
    info->remote = PeerAddress(params_.fd.get());
    info->local = LocalAddress(params_.fd.get());
    info->wan = params_.wan;
    info->connect_time_sec = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - opened_at_).count());
    // memset has zeroed the field, and copying at most size − 1 bytes keeps the terminator; longer
    // ids are truncated.
    strncpy(info->device_id, params_.device_id.c_str(), sizeof info->device_id - 1);
    info->is_device = params_.is_device ? 1 : 0;
    info->mode = params_.mode;
  }
  std::lock_guard lock(mu_);
  if (local_closed_) return P2P_ERROR_SESSION_CLOSED_CALLED;
  return error_;
}

void Session::SetSilent(bool silent) {
  std::lock_guard lock(mu_);
  silent_ = silent;
  // Leaving silence restarts the keep-alive period from now.
  if (!silent) last_received_ = Clock::now();
  writer_wake_.notify_all();
  state_changed_.notify_all();
}

void Session::Close() {
  // close_mu_ serialises callers; every call after the first returns at once.
  std::lock_guard close_lock(close_mu_);
  if (closed_) return;
  closed_ = true;
  auto deadline = Clock::now() + std::chrono::milliseconds(kCloseFlushMs);
  bool close_sent = false;
  {
    std::unique_lock lock(mu_);
    // The graceful path needs a running writer and a session that has not stopped, failed or gone
    // silent. It waits at most kCloseFlushMs for the close frame.
    if (error_ == 0 && !stop_ && !silent_ && writer_.joinable()) {
      close_requested_ = true;
      writer_wake_.notify_all();
      state_changed_.wait_until(lock, deadline, [this] { return close_sent_ || error_ != 0; });
      close_sent = close_sent_;
    }
  }
  if (close_sent) {
    // The reader keeps consuming the peer's last pings and credits meanwhile.
    shutdown(params_.fd.get(), SHUT_WR);
    WaitUntilAcknowledged(params_.fd.get(), deadline);
  }
  {
    std::lock_guard lock(mu_);
    // From here blocked Read and Write calls return P2P_ERROR_SESSION_CLOSED_CALLED.
    local_closed_ = true;
    StopAndWakeAllLocked();
  }
  // Shutting both directions unblocks any recv or send in the threads so the joins finish.
  shutdown(params_.fd.get(), SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

}  // namespace p2p
