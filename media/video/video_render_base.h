// Moved to media/vout/video_render_base.h; this stays only while older sources still name it here.
#pragma once
#include "media/vout/video_render_base.h"
