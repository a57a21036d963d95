// CodecLock: one process-wide lock held around every creation and deletion of
// a codec library instance, of either codec (several tiles decode at once and
// the libraries' set-up is not meant to run concurrently). Decoding does not
// take it.
#pragma once

#include <mutex>

std::mutex& CodecLock();
