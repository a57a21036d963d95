// Moved to media/decode/video_dec_ddraw.h; this stays only while older sources still name it here.
#pragma once
#include "media/decode/video_dec_ddraw.h"
