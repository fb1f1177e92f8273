#pragma once
// Subcommands of the lamiere tool. Each area adds its own in a file of its own, registered once
// at start-up through a CommandRegistrar, so areas never edit a shared list.
#include <CLI/CLI.hpp>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/core/module_host.h"
#include "hostapi/fluids.h"

namespace lamiere::cli {

struct Options {
    std::string dataDir;
    std::string modulePath;
    bool verbose = false;  ///< module messages keep their procedure names and line numbers
    int exitCode = 0;
};

/// A failure the user can mend (a lookup, a selector, a missing confirmation): exit status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Registration = std::function<void(CLI::App& app, Options& opt)>;

/// Adds a group of subcommands: `static CommandRegistrar r([](CLI::App& app, Options& opt) {...});`
struct CommandRegistrar {
    explicit CommandRegistrar(Registration r);
};

/// Adds every registered subcommand to the application.
void register_commands(CLI::App& app, Options& opt);

/// Runs a subcommand body: exceptions become a message on standard error and exit status 1.
void guarded(Options& opt, const std::function<int()>& body);

/// A module loaded and started on the data directory of the options, shut down when it goes.
class Session {
public:
    explicit Session(const Options& opt);
    ~Session();
    /// True when the module started; otherwise the reasons were printed to standard error.
    bool started() const { return started_; }
    host::ModuleHost& host() { return *host_; }
    std::shared_ptr<IModuleFactory> factory() const { return host_->factory(); }
    /// Creates a module object by class name and casts it to the type asked for.
    template <class T>
    std::shared_ptr<T> create(const std::string& className) const {
        auto f = factory();
        return f ? std::dynamic_pointer_cast<T>(f->CoreCreateObject(className)) : nullptr;
    }
    const std::string& dataPath() const { return dataPath_; }

private:
    /// Module messages on standard error; without --verbose, without the procedure and line.
    class MessageBox final : public IMessageBox {
    public:
        explicit MessageBox(bool verbose) : verbose_(verbose) {}
        void show(const std::string& text) override;

    private:
        bool verbose_;
    };
    MessageBox box_;
    std::unique_ptr<host::ModuleHost> host_;
    std::string dataPath_;
    bool started_ = false;
};

/// A measure member of a module object, by name (and index); raises when there is none.
MeasurePtr measure(Dispatch& object, const char* name, std::optional<int> index = std::nullopt);
/// A model's unique id as the archives spell it (ids are matched without regard to case); the
/// text unchanged when neither archive has it.
std::string archive_uid(Session& s, const std::string& uid);
/// The host's fluid-property module.
std::shared_ptr<IFluidModule> fluid_module(Session& s);
/// A fluid by name, alias or id as 'lamiere fluids' lists; raises UsageError naming the known ones.
FluidoPtr make_fluid(IFluidModule& module, const std::string& name);

/// Numbers on the command line are read the same whatever the locale: a point for decimals,
/// the whole text a finite decimal number ("2.5", "-3", "1e-4"); nothing else ("2,5", "0x10",
/// "1e", "", "abc", "inf"). Raises CLI::ValidationError naming the option.
double parse_number(const std::string& option, const std::string& text);
/// A whole decimal number in the int range, same rules.
int parse_integer(const std::string& option, const std::string& text);
CLI::Option* add_number(CLI::App* app, const std::string& name, std::optional<double>& target, const std::string& help);
CLI::Option* add_number(CLI::App* app, const std::string& name, double& target, const std::string& help);
CLI::Option* add_integer(CLI::App* app, const std::string& name, int& target, const std::string& help);
CLI::Option* add_integer(CLI::App* app, const std::string& name, std::optional<int>& target, const std::string& help);

/// A name as a table shows it: control characters escaped (\n, \t, \x01...).
std::string printable(const std::string& s);
/// A CSV field (RFC 4180: quoted when it holds a comma, a quote or a line break).
std::string csv_field(const std::string& s);

/// Where the output of `-o FILE` goes: the file, or standard output for "-" or nothing.
class Output {
public:
    explicit Output(const std::string& path);
    std::ostream& stream() { return file_ ? *file_ : std::cout; }
    /// Raises when the file could not be written completely.
    void close();

private:
    std::string path_;
    std::unique_ptr<std::ofstream> file_;
};

/// Prints a JSON string literal of a text (quotes and escapes included).
std::string json_string(const std::string& s);
/// A number for JSON: finite numbers in shortest form, anything else null.
std::string json_number(double v);

}  // namespace lamiere::cli
