// The crash report: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT the
// handler writes a readable report (signal, fault address, backtrace) to the
// report file, then ends the process with the same signal.
#pragma once

#include <string>

// Installs the handlers (on an alternate stack, so a stack overflow is
// reported too). The report goes to `path`; call again to change it (start-up
// knows ConfigDir only after the handlers are in).
void InstallCrashReport(const std::string& path);

// The name of the report file inside ConfigDir.
inline constexpr const char* kCrashReportName = "Zorvix_exception.dmp";
