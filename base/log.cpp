#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr long kTrimBlock = 8192;

struct Logger {
  std::atomic<int> threshold{LOG_MILESTONE};
  std::atomic<int> mode{LOG_TO_CONSOLE};
  // Whether the format of the last message written ended with "\n". Not
  // guarded: a race costs at most one extra or missing line break.
  std::atomic<bool> last_line_complete{true};

  std::mutex file_mutex;  // guards file and size_cap
  FILE* file = nullptr;
  long size_cap = 0;
};

Logger& TheLogger() {
  static Logger* logger = new Logger;  // never destroyed: threads may log during exit
  return *logger;
}

// "03-15 14:02:07.1230": the fraction is "%.04f" of ms/1000 without its "0.".
void FormatStamp(char* out, size_t size) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm lt;
  localtime_r(&tv.tv_sec, &lt);
  int ms = static_cast<int>(tv.tv_usec / 1000);
  char fraction[16];
  snprintf(fraction, sizeof fraction, "%.04f", ms / 1000.0);
  snprintf(out, size, "%02d-%02d %02d:%02d:%02d.%s", lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
           lt.tm_min, lt.tm_sec, fraction + 2);
}

void WriteMessage(FILE* sink, bool raw, bool need_break, const char* stamp, const char* func,
                  const char* fmt, va_list args) {
  if (need_break) fputc('\n', sink);
  if (!raw) fprintf(sink, "[%s] [%s] ", stamp, func ? func : "");
  vfprintf(sink, fmt, args);
  fflush(sink);
}

// The trim, with the file lock held.
void TrimLocked(Logger& lg) {
  if (!lg.file || lg.size_cap <= 0) return;
  long end = ftell(lg.file);
  if (end <= lg.size_cap) return;
  long src = lg.size_cap / 2;
  long dst = 0;
  char block[kTrimBlock];
  fflush(lg.file);
  for (;;) {
    if (fseek(lg.file, src, SEEK_SET) != 0) break;
    size_t n = fread(block, 1, sizeof block, lg.file);
    if (n == 0) {
      if (ferror(lg.file)) perror("read");
      break;
    }
    fseek(lg.file, dst, SEEK_SET);
    fwrite(block, 1, n, lg.file);
    src += static_cast<long>(n);
    dst += static_cast<long>(n);
  }
  fflush(lg.file);
  // Cut the file after the moved tail so no stale bytes follow the new end.
  if (ftruncate(fileno(lg.file), dst) != 0) perror("ftruncate");
  fseek(lg.file, dst, SEEK_SET);
}

}  // namespace

// The log may hold account names, camera ids and addresses: the owner's alone,
// whatever the umask, and also when an older log was readable by others.
static FILE* OpenOwnerOnly(const char* path) {
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  fchmod(fd, 0600);
  FILE* f = fdopen(fd, "w+");
  if (!f) close(fd);
  return f;
}

void LogInit(int mode, const char* path, int size_cap) {
  Logger& lg = TheLogger();
  std::lock_guard<std::mutex> lock(lg.file_mutex);
  int old = lg.mode.load();
  if ((old & LOG_TO_FILE) && !(mode & LOG_TO_FILE) && lg.file) {
    fclose(lg.file);
    lg.file = nullptr;
  }
  if (mode & LOG_TO_FILE) {
    if (lg.file) fclose(lg.file);
    lg.file = path ? OpenOwnerOnly(path) : nullptr;
    if (size_cap != 0) lg.size_cap = size_cap;
  }
  lg.mode = mode;
}

void LogSetLevel(int level) { TheLogger().threshold = level; }

bool LogWanted(int level) { return (level & 0x7FFF) <= TheLogger().threshold.load(); }

int LogPrint(int level, FILE* stream, const char* func, const char* fmt, ...) {
  Logger& lg = TheLogger();
  if ((level & 0x7FFF) > lg.threshold.load()) return 0;
  const bool raw = (level & LOG_RAW) != 0;
  const bool need_break = !raw && !lg.last_line_complete.load();

  char stamp[80] = "";
  if (!raw) FormatStamp(stamp, sizeof stamp);

  va_list args;
  va_start(args, fmt);
  {
    std::lock_guard<std::mutex> lock(lg.file_mutex);
    if (lg.file) {
      va_list copy;
      va_copy(copy, args);
      WriteMessage(lg.file, raw, need_break, stamp, func, fmt, copy);
      va_end(copy);
      TrimLocked(lg);
    }
  }
  if (lg.mode.load() & LOG_TO_CONSOLE) {
    va_list copy;
    va_copy(copy, args);
    WriteMessage(stream ? stream : stdout, raw, need_break, stamp, func, fmt, copy);
    va_end(copy);
  }
  va_end(args);

  size_t n = strlen(fmt);
  lg.last_line_complete = n > 0 && fmt[n - 1] == '\n';
  return 0;
}

void LogTrimFile() {
  Logger& lg = TheLogger();
  std::lock_guard<std::mutex> lock(lg.file_mutex);
  TrimLocked(lg);
}
