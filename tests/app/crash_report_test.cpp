/*
 * Checks crash reporting end to end by forking a child that execs a separate probe program, which
 * installs the crash report and then faults or aborts on purpose. The parent waits for the child
 * and confirms it died from the expected signal. It then searches the report file for the header
 * line, the signal name and a backtrace, and for the segfault case also the fault address and the
 * faulting function.
 */
#include "app/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// Runs the probe, which crashes, and returns its wait status.
int RunProbe(const std::string& report, const char* kind) {
  // The crash has to happen in another process so the test binary survives it; fork followed by
  // execl starts the probe fresh.
  pid_t pid = fork();
  if (pid == 0) {
    execl(CRASH_PROBE_PATH, CRASH_PROBE_PATH, report.c_str(), kind, static_cast<char*>(nullptr));
    // If execl fails, the child exits normally with 127, so WIFSIGNALED is false and the assertion
    // below fails instead of the test hanging.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CrashReportTest, CrashingProcessWritesReadableReport) {
  TempDir dir;
  struct Case {
    const char* kind;
    int signal;
    const char* name;
  } cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}};
  for (const auto& c : cases) {
    std::string report = dir.file(std::string(c.kind) + ".dmp");
    int status = RunProbe(report, c.kind);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.kind << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    std::string text = ReadFile(report);
    EXPECT_NE(text.find("Zorvix crash report"), std::string::npos) << text;
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:"), std::string::npos) << text;
    if (c.signal == SIGSEGV) {
      // The probe writes through address 16, which prints in hex as 0x10.
      EXPECT_NE(text.find("fault address: 0x10"), std::string::npos) << text;
      EXPECT_NE(text.find("CrashProbeFaultingFunction"), std::string::npos) << text;
    }
  }
}

}  // namespace
