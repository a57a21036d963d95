// The sound backends, each in its own file; sound_backends.cpp lists them in order.
#pragma once

#include "platform/sound/pcm_io.h"

namespace sound {

std::unique_ptr<IPcmOutput> OpenPulseOutput(const PcmFormat& format);
std::unique_ptr<IPcmCapture> OpenPulseCapture(const PcmFormat& format, int piece_samples,
                                              PieceCallback on_piece);
std::unique_ptr<IPcmOutput> OpenNullOutput(const PcmFormat& format);

}  // namespace sound
