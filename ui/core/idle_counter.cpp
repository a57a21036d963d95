/*
 * Decides which device types idle auto-close may close: any containing "sim".
 */
#include "ui/core/idle_counter.h"

#include <cstring>

bool IsIdleClosable(const char* device_type) {
  return device_type && strstr(device_type, "sim") != nullptr;
}
