// Names the calling thread (what ps, top and debuggers show) and sets how it
// competes for the processor. A thread that decodes video runs a little
// below normal, so that on a busy machine the GUI thread that paints its
// pictures and the sound threads get the processor first; the decoders use
// what is left, which on average is plenty.
#pragma once

enum class ThreadRole {
  kNormal,
  kVideoDecode,  // a few steps below normal
};

// Linux thread names hold 15 characters; longer ones are cut.
void SetCurrentThreadRole(const char* name, ThreadRole role);
