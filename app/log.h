// Moved to base/log.h; this stays only while older sources still name it here.
#pragma once
#include "base/log.h"
