// Moved to media/vout/surface_render.h; this stays only while older sources still name it here.
#pragma once
#include "media/vout/surface_render.h"
