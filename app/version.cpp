/*
 * Builds the version text from the four build-time version macros.
 */
#include "app/version.h"

#include <cstdio>

#include "zorvix_version.h"

std::string GetVersionString() {
  char text[64];
  snprintf(text, sizeof text, "V%d.%d.%d.%d", ZORVIX_VERSION_MAJOR, ZORVIX_VERSION_MINOR,
           ZORVIX_VERSION_PATCH, ZORVIX_VERSION_TWEAK);
  return text;
}
