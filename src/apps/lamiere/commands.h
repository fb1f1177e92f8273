#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace lamiere::cli {

struct Options {
    std::string dataDir;
    std::string modulePath;
    int exitCode = 0;
};

/// Adds every subcommand to the application; each sets `opt.exitCode`.
void register_commands(CLI::App& app, Options& opt);

}  // namespace lamiere::cli
