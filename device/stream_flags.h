// The bits of CP2pClient::GetStreamFlags: which streams of a session run.
// Apart so that code deciding on them (the tile buttons) needs no session.
#pragma once

#include <cstdint>

enum : uint32_t {
  STREAM_LIVE = 0x01,       // a live lens streams
  STREAM_SOUND = 0x02,      // live sound streams
  STREAM_AUDIBLE = 0x04,    // sound or playback streams and the sink is not muted
  STREAM_RECORDING = 0x08,  // the sink records
  STREAM_PLAYBACK = 0x10,   // SD playback receives
  STREAM_PIP = 0x20,        // both lenses stream (picture-in-picture)
};
