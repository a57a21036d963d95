// Moved to media/decode/codec_lock.h; this stays only while older sources still name it here.
#pragma once
#include "media/decode/codec_lock.h"
