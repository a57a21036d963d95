#include "platform/thread_role.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Steps of niceness below the process's own for video decoding: enough for
// the scheduler to favour the GUI thread, small enough that decoding never
// starves behind other programs of the same user.
constexpr int kVideoDecodeNice = 4;
}  // namespace

void SetCurrentThreadRole(const char* name, ThreadRole role) {
  if (name != nullptr) {
    char cut[16];
    strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
  }
  if (role != ThreadRole::kVideoDecode) return;
  // On Linux a thread id in PRIO_PROCESS sets that one thread's niceness.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, now + kVideoDecodeNice);
}
