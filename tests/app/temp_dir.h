// A fresh temporary folder for one test, removed with its content afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvix-test-XXXXXX").string();
    // mkdtemp fills in the six X characters in place and creates the folder, so the pattern is
    // passed as a writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a removal failure from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so that two objects never remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::string out;
  // A file that cannot be opened reads as an empty string.
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
  }
  return out;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode writes the text byte for byte, CR and BOM bytes included; a failed open is
  // ignored.
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
}
