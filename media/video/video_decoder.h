// Moved to media/decode/video_decoder.h; this stays only while older sources still name it here.
#pragma once
#include "media/decode/video_decoder.h"
