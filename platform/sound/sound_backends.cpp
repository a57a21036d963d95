/*
 * Opens sound output by trying a fixed list of backends in order, and opens capture through pulse
 * only. Setting ZORVIX_SOUND restricts both to the backend of that name.
 */
#include "platform/sound/sound_backends.h"

#include <cstdlib>
#include <cstring>

namespace sound {
namespace {

struct OutputBackend {
  const char* name;
  std::unique_ptr<IPcmOutput> (*open)(const PcmFormat&);
};

// Best first.
constexpr OutputBackend kOutputBackends[] = {
    {"pulse", OpenPulseOutput},
    {"null", OpenNullOutput},
};

bool Allowed(const char* name) {
  const char* forced = getenv("ZORVIX_SOUND");
  return forced == nullptr || *forced == '\0' || strcmp(forced, name) == 0;
}

}  // namespace

std::unique_ptr<IPcmOutput> OpenPcmOutput(const PcmFormat& format) {
  for (const auto& b : kOutputBackends) {
    if (!Allowed(b.name)) continue;
    if (auto out = b.open(format)) return out;
  }
  // Reached when every allowed backend failed or none was allowed, so an unmatched name such as
  // ZORVIX_SOUND=xyz still ends on the null output.
  return OpenNullOutput(format);
}

std::unique_ptr<IPcmCapture> OpenPcmCapture(const PcmFormat& format, int piece_samples,
                                            PieceCallback on_piece) {
  // Capture exists only for pulse, so forcing any other name gives no capture.
  if (!Allowed("pulse")) return nullptr;
  return OpenPulseCapture(format, piece_samples, std::move(on_piece));
}

}  // namespace sound
