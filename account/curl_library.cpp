/*
 * Opens the transfer library with dlopen and fills a CurlFunctions table with dlsym, one entry
 * point at a time, stopping at the first missing one. Curl() does this once per process under
 * std::call_once, then initialises the library, and ends the process when loading fails, so every
 * caller gets a complete table.
 */
#include "account/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

template <typename Fn>
bool Resolve(void* module, const char* name, Fn* out, std::string* error) {
  *out = reinterpret_cast<Fn>(dlsym(module, name));
  if (*out) return true;
  // `error` may be null; only the name of the first missing entry point is reported, because the
  // && chain below stops there.
  if (error) *error = std::string("missing entry point ") + name;
  return false;
}

}  // namespace

bool LoadCurlFunctions(const char* file, CurlFunctions* out, std::string* error) {
  // RTLD_NOW resolves every symbol at load time, so a broken library fails here rather than at a
  // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    if (error) {
      const char* why = dlerror();
      *error = why ? why : "dlopen failed";
    }
    return false;
  }
  // Resolved in the order of the table; every one must be present.
  bool ok = Resolve(module, "curl_global_init", &out->global_init, error) &&
            Resolve(module, "curl_easy_init", &out->easy_init, error) &&
            Resolve(module, "curl_easy_setopt", &out->easy_setopt, error) &&
            Resolve(module, "curl_easy_perform", &out->easy_perform, error) &&
            Resolve(module, "curl_easy_cleanup", &out->easy_cleanup, error) &&
            Resolve(module, "curl_easy_getinfo", &out->easy_getinfo, error) &&
            Resolve(module, "curl_easy_reset", &out->easy_reset, error) &&
            Resolve(module, "curl_slist_append", &out->slist_append, error) &&
            Resolve(module, "curl_slist_free_all", &out->slist_free_all, error);
  if (!ok) dlclose(module);
  return ok;
}

const CurlFunctions& Curl() {
  static CurlFunctions table;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!LoadCurlFunctions(kCurlLibraryFile, &table, &error)) {
      fprintf(stderr, "Can not load %s: %s\n", kCurlLibraryFile, error.c_str());
      exit(1);
    }
    // Runs inside the once block, so it happens a single time, before any caller receives the
    // table.
    table.global_init(0);
  });
  return table;
}
