// A private Xvfb for one test program: started on a free display number,
// $DISPLAY set, killed at the end. Ready() is false when there is no Xvfb.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

class XvfbDisplay {
 public:
  XvfbDisplay() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    for (int n = 70 + getpid() % 20; n < 100 && pid_ <= 0; ++n) {
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      const std::string display = ":" + std::to_string(n);
      pid_t pid = fork();
      if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 50; ++i) {
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) {
          pid_ = pid;
          setenv("DISPLAY", display.c_str(), 1);
          return;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // lost the display to another
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  ~XvfbDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  bool Ready() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};
