// cJSON trees and printed texts that free themselves.
#pragma once

#include <cjson/cJSON.h>

#include <memory>

struct CJsonDeleter {
  void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using CJsonPtr = std::unique_ptr<cJSON, CJsonDeleter>;

struct CJsonTextDeleter {
  void operator()(char* p) const { cJSON_free(p); }
};
using CJsonText = std::unique_ptr<char, CJsonTextDeleter>;
