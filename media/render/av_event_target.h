// Moved to media/sink/av_event_target.h; this stays only while older sources still name it here.
#pragma once
#include "media/sink/av_event_target.h"
