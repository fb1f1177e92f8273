#include "host/core/side_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace lamiere::host {

namespace {
// The directory of the running program: the libraries sit beside it (build tree and installation).
std::string program_directory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}
}  // namespace

void* load_side_library(const std::string& file, const char* entry, std::string& failure, const std::string& path) {
    void* handle = dlopen((path.empty() ? program_directory() + file : path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = why ? why : "not found";
        return nullptr;
    }
    void* symbol = dlsym(handle, entry);
    if (!symbol) failure = file + " has no entry point " + entry;
    return symbol;
}

}  // namespace lamiere::host
