// A private PulseAudio server with a null sink named "zvx" for one test
// program: started in a fresh runtime folder, reached through PULSE_SERVER,
// killed at the end. What is played to the default sink can be recorded from
// "zvx.monitor".
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

class PulseServer {
 public:
  PulseServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvix-pulse-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    socket_ = dir_ + "/pulse/native";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("HOME", dir_.c_str(), 1);  // keeps its cookie and state out of the real home
      freopen("/dev/null", "w", stdout);
      freopen((dir_ + "/server.log").c_str(), "w", stderr);
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--disable-shm=yes", "-L", "module-native-protocol-unix auth-anonymous=1", "-L",
             "module-null-sink sink_name=zvx rate=8000 channels=1", "-L", "module-always-sink",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    for (int i = 0; i < 100 && !Ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("PULSE_SERVER");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Ready() const { return std::filesystem::exists(socket_); }

 private:
  std::string dir_, socket_;
  pid_t pid_ = -1;
};
