// Moved to base/local_time.h; this stays only while older sources still name it here.
#pragma once
#include "base/local_time.h"
