// Moved to media/sink/av_recorder.h; this stays only while older sources still name it here.
#pragma once
#include "media/sink/av_recorder.h"
