#pragma once
// Host pieces with heavy dependencies (libpq, Qt) live in libraries of their own beside the
// program, loaded the first time they are needed, so that a run that does not use them does not
// pay for loading them.
#include <string>

namespace lamiere::host {

/// Loads `file` (from `path` when given, else beside the running program, else the loader's
/// search path) and returns its function `entry`; nullptr with the reason in `failure` when
/// either cannot be found. The library stays loaded.
void* load_side_library(const std::string& file, const char* entry, std::string& failure, const std::string& path = {});

}  // namespace lamiere::host
