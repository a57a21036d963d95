// Crashes on purpose after installing the crash report: crash_probe REPORT_PATH KIND
// (KIND: segv or abort).
#include <cstdlib>
#include <cstring>

#include "app/crash_report.h"

__attribute__((noinline)) void CrashProbeFaultingFunction(volatile int* p) { *p = 42; }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  InstallCrashReport(argv[1]);
  if (strcmp(argv[2], "abort") == 0) abort();
  CrashProbeFaultingFunction(reinterpret_cast<volatile int*>(16));
  return 0;
}
