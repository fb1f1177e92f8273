// lamiere: the command-line front end. It loads the module as a host does and drives it.
#include <CLI/CLI.hpp>

#include <clocale>
#include <iostream>

#include "apps/lamiere/commands.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Lamiere: catalogue and rating of brazed plate heat exchangers"};
    app.require_subcommand(1);
    lamiere::cli::Options opt;
    app.add_option("--data", opt.dataDir, "Data directory (default: $LAMIERE_DATA, else ~/.local/share/lamiere)");
    app.add_option("--module", opt.modulePath, "Module shared object (default: liblamiere.so beside this program)");
    lamiere::cli::register_commands(app, opt);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return opt.exitCode;
}
