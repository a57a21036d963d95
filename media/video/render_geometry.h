// Moved to media/vout/render_geometry.h; this stays only while older sources still name it here.
#pragma once
#include "media/vout/render_geometry.h"
