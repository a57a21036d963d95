// Moved to media/decode/sps_reader.h; this stays only while older sources still name it here.
#pragma once
#include "media/decode/sps_reader.h"
