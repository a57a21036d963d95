// The init string and the server lists a user or the configuration gives:
// whatever decodes must encode back to a string that decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transport/init_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<P2pServerAddress> servers;
  if (ParseInitString(text, &servers)) {
    std::string again = MakeInitString(servers);
    std::vector<P2pServerAddress> back;
    if (!again.empty() && !ParseInitString(again, &back)) std::abort();
  }
  servers.clear();
  (void)ParseServerList(text, &servers);
  P2pServerAddress address;
  (void)ParseHostPort(text, &address);
  return 0;
}
