// Moved to media/decode/decoded_picture.h; this stays only while older sources still name it here.
#pragma once
#include "media/decode/decoded_picture.h"
