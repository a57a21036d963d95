// Moved to media/sink/lens_view.h; this stays only while older sources still name it here.
#pragma once
#include "media/sink/lens_view.h"
