// A camera's capability answer (JSON, at most kCapsAnswerMax bytes on the
// wire) and the Cap-Zoom text inside it, also read on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/device_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  DeviceCaps caps;
  ParseDeviceCaps(text.c_str(), &caps);
  ZoomDescription zoom;
  (void)ParseZoomDescription(text.c_str(), &zoom);
  return 0;
}
