// The null backend: accepts everything, plays nothing.
#include "platform/sound/sound_backends.h"

namespace sound {
namespace {

class NullOutput : public IPcmOutput {
 public:
  size_t Write(const int16_t*, size_t count) override { return count; }
  void Stop() override {}
  const char* Backend() const override { return "null"; }
  uint64_t DroppedSamples() const override { return 0; }
};

}  // namespace

std::unique_ptr<IPcmOutput> OpenNullOutput(const PcmFormat&) {
  return std::make_unique<NullOutput>();
}

}  // namespace sound
