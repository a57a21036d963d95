// Bytes a peer sends on a transport connection: frame headers and payload
// fields, and both sides of the handshake reading them from a socket (the
// input is written to one end of a socket pair, which is then closed, so no
// read ever waits).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "transport/handshake.h"
#include "transport/net.h"
#include "transport/wire.h"

namespace {

// Which reader gets the bytes, by the input's first byte.
enum Reader : uint8_t { kReadHello, kViewerHandshake, kRecvMessage, kReaders };

void Feed(Reader reader, const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
  p2p::UniqueFd ours(fds[0]), peer(fds[1]);
  // Below the socket buffer, so the write never blocks.
  if (size > 0 && write(peer.get(), data, size) != static_cast<ssize_t>(size)) return;
  shutdown(peer.get(), SHUT_WR);
  auto deadline = p2p::DeadlineAfterMs(2000);
  switch (reader) {
    case kReadHello: {
      p2p::Hello hello;
      (void)p2p::ReadHello(ours.get(), deadline, nullptr, &hello);
      break;
    }
    case kViewerHandshake: {
      p2p::Hello hello;
      hello.device_id = "ZRVX-000123-ABCDE";
      hello.alive_sec = 10;
      hello.window = 1 << 20;
      p2p::Welcome welcome;
      (void)p2p::ViewerHandshake(ours.get(), hello, deadline, nullptr, &welcome);
      break;
    }
    default:
      for (int i = 0; i < 64; ++i) {
        p2p::Message message;
        if (p2p::RecvMessage(ours.get(), &message, 64 * 1024, deadline, nullptr) != 0) break;
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  fuzz::Cursor in(data, size);
  Reader reader = static_cast<Reader>(in.U8() % kReaders);
  const uint8_t* rest = in.here();
  size_t rest_size = in.left();

  if (rest_size >= p2p::kWireHeaderBytes) {
    p2p::WireHeader header;
    (void)p2p::DecodeHeader(rest, &header);
  }
  // Every payload field reader over the bytes after the header.
  std::vector<uint8_t> payload(rest, rest + rest_size);
  p2p::ByteReader fields(payload);
  while (fields.ok()) {
    (void)fields.U8();
    (void)fields.U16();
    (void)fields.U32();
    (void)fields.U64();
    std::string id = fields.Str();
    (void)p2p::IsValidDeviceId(id);
    (void)p2p::DeviceIdPrefix(id);
  }
  Feed(reader, rest, rest_size);
  return 0;
}
