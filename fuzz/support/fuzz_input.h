// Small helpers shared by the fuzz drivers: a private temporary folder for
// the parsers that only read files, and a cursor that splits one input into
// the several values a driver needs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A folder of this process under the system's temporary folder, removed at
// exit; nothing a driver writes lands anywhere else.
inline const std::string& TempDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvix-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string keep;
    keep = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return pattern;
  }();
  return dir;
}

// Writes the bytes to TempDir()/name (replaced each time) and gives the path.
inline std::string WriteTempFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = TempDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// Takes values from the front of the input; past the end every value is 0.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  // Up to `max` bytes (fewer at the end).
  std::string Bytes(size_t max) {
    size_t n = std::min(max, size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string Rest() { return Bytes(size_ - at_); }
  const uint8_t* here() const { return data_ + at_; }
  size_t left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
