// A C stdio file that closes itself.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

inline FilePtr OpenFile(const char* path, const char* mode) { return FilePtr(fopen(path, mode)); }
