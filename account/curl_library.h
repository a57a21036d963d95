// The transfer library (libcurl), loaded at run time.
//
// The program is not linked with libcurl: the system's shared object
// "libcurl.so.4" is opened with dlopen on first use and the nine entry points
// the program needs are resolved by name into one process-wide table. The
// account service client and the object-storage downloads share the table.
// The library stays loaded until the process ends.
#pragma once

#define CURL_DISABLE_TYPECHECK 1  // the table below holds plain function pointers
#include <curl/curl.h>

#include <memory>
#include <string>

// The name of the shared object that is loaded.
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

struct CurlFunctions {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads `file` and resolves the table; false with a reason when the file
// cannot be loaded or an entry point is missing. Only for tests and tools;
// the program uses Curl().
bool LoadCurlFunctions(const char* file, CurlFunctions* out, std::string* error);

// The process-wide table. The first call loads kCurlLibraryFile and calls
// curl_global_init(0); when that fails, "Can not load libcurl.so.4: <reason>"
// goes to standard error and the process exits with code 1. Thread-safe.
const CurlFunctions& Curl();

// Handles that give themselves back to the loaded library.
struct CurlEasyDeleter {
  void operator()(CURL* h) const { Curl().easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
struct CurlListDeleter {
  void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;
