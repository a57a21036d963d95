// Moved to media/vout/yuv_convert.h; this stays only while older sources still name it here.
#pragma once
#include "media/vout/yuv_convert.h"
