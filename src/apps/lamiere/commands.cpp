/*
 * Shared machinery for the lamiere subcommands. Registrars queue their groups during static
 * initialisation, register_commands attaches them to the application, and each subcommand callback
 * runs its body through guarded, which turns exceptions into a message and exit status 1. A body
 * usually opens a Session, which loads and starts the module on the data directory and stops it
 * when it goes. The rest converts text: locale-independent number parsing for options, escaping
 * for JSON, tables and CSV, the -o destination, and lookups of measures, archive ids and fluids.
 */
#include "apps/lamiere/commands.h"

#include "fluids/catalogue.hpp"
#include "fluids/errors.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <stdexcept>
#include <iostream>
#include <vector>

#include "host/core/settings.h"

namespace lamiere::cli {

namespace {
// A function-local static is created on first use, so registrars in other files can add to it
// during static initialisation whatever order the files start in.
std::vector<Registration>& registrations() {
    static std::vector<Registration> list;
    return list;
}
}  // namespace

CommandRegistrar::CommandRegistrar(Registration r) { registrations().push_back(std::move(r)); }

void register_commands(CLI::App& app, Options& opt) {
    // Groups are added in registration order, and across files that order follows static
    // initialisation.
    for (auto& r : registrations()) r(app, opt);
}

void guarded(Options& opt, const std::function<int()>& body) {
    try {
        // The body's return value becomes the exit code; only std::exception is caught, and
        // anything else propagates.
        opt.exitCode = body();
    } catch (const std::exception& e) {
        std::string text = e.what();
        // A sentence starts with a capital, unless it starts with a file or option name.
        const std::string first = text.substr(0, text.find(' '));
        // Only an all-letter first word is capitalised: "cannot write out.xml" prints "lamiere:
        // Cannot write out.xml.", while "--archive is ..." keeps its dash.
        const bool word = std::all_of(first.begin(), first.end(), [](unsigned char c) { return std::isalpha(c); });
        if (word && !text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (!text.empty() && text.back() != '.') text += '.';
        std::cerr << "lamiere: " << text << "\n";
        opt.exitCode = 1;
    }
}

void Session::MessageBox::show(const std::string& text) {
    std::string t = text;
    // The module appends "\r\nin Class.Procedure at line N" to what went wrong: that is for
    // whoever maintains the module, so it is shown with --verbose only.
    if (!verbose_) {
        // The tail is cut only when a later " at line " follows "\r\nin ", and everything from
        // "\r\nin " to the end goes.
        if (auto at = t.find("\r\nin "); at != std::string::npos && t.find(" at line ", at) != std::string::npos)
            t.erase(at);
    }
    // The remaining CR LF pairs become plain newlines.
    for (std::size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\n");
    std::cerr << t << std::endl;
}

Session::Session(const Options& opt)
    : box_(opt.verbose), host_(std::make_unique<host::ModuleHost>(box_)) {
    dataPath_ = host::default_data_path(opt.dataDir);
    auto settings = host::load_settings(dataPath_);
    host_->load(opt.modulePath.empty() ? host::ModuleHost::default_module_path() : opt.modulePath);
    started_ = host_->start(settings);
    // On failure the last error of each archive is printed, skipping any archive that is absent or
    // has no error.
    if (!started_) {
        for (auto* info : {host_->standardInfo().get(), host_->customerInfo().get()})
            if (info && !info->lastError().empty()) std::cerr << info->lastError() << "\n";
        std::cerr << "The module did not start on " << dataPath_ << " (run 'lamiere init' to create the archives).\n";
    }
}

// stop is called whether or not start succeeded.
Session::~Session() { host_->stop(); }

std::string json_string(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': r += "\\\""; break;
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    r += buf;
                } else {
                    r += static_cast<char>(c);
                }
        }
    }
    return r + "\"";
}

std::string json_number(double v) {
    // NaN and infinities have no JSON form, so they print as null.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 prints "0.1".
    auto [e, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, e);
}

namespace {
[[noreturn]] void not_a_number(const std::string& option, const std::string& text, const char* what) {
    std::string shown = text.empty() ? "an empty value" : "'" + printable(text) + "'";
    // A comma hints at a decimal comma, as in "2,5".
    std::string hint = text.find(',') != std::string::npos ? " (write decimals with a point, as in 2.5)" : "";
    throw CLI::ValidationError(option + " needs " + what + ", not " + shown + hint);
}
}  // namespace

double parse_number(const std::string& option, const std::string& text) {
    double v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars ignores the locale and takes no sign "+", no hexadecimal and no spaces.
    const char* start = (b != e && *b == '+') ? b + 1 : b;
    auto [ptr, ec] = std::from_chars(start, e, v, std::chars_format::general);
    // The whole text must be consumed ("2.5x" and "1e" fail), and "inf" or "nan", which from_chars
    // accepts, fail the finiteness check.
    if (text.empty() || ec != std::errc() || ptr != e || !std::isfinite(v) ||
        (start != b && (start == e || *start == '-')))
        not_a_number(option, text, "a number");
    return v;
}

int parse_integer(const std::string& option, const std::string& text) {
    int v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    const char* start = (b != e && *b == '+') ? b + 1 : b;
    // A value outside the int range makes from_chars report result_out_of_range and is rejected;
    // "2.5" stops at the point and fails.
    auto [ptr, ec] = std::from_chars(start, e, v, 10);
    if (text.empty() || ec != std::errc() || ptr != e || (start != b && (start == e || *start == '-')))
        not_a_number(option, text, "a whole number");
    return v;
}

namespace {
template <class T, class Parse>
CLI::Option* add_parsed(CLI::App* app, const std::string& name, T& target, const std::string& help, Parse parse,
                        const char* type) {
    // Errors name the last spelling: "-o,--output" gives "--output". A positional such as "file"
    // is shown as "FILE".
    std::string shown = name.substr(0, name.find(','));
    if (auto comma = name.rfind(','); comma != std::string::npos) shown = name.substr(comma + 1);
    if (shown.empty() || shown[0] != '-')  // a positional value goes by its name in capitals
        for (auto& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Text is parsed inside the callback, so a bad value raises ValidationError naming the option;
    // target must outlive the application. Assigning to an optional target makes it hold the
    // value.
    auto* o = app->add_option_function<std::string>(
        name, [&target, shown, parse](const std::string& text) { target = parse(shown, text); }, help);
    o->type_name(type);
    return o;
}
}  // namespace

CLI::Option* add_number(CLI::App* app, const std::string& name, std::optional<double>& target, const std::string& help) {
    return add_parsed(app, name, target, help, parse_number, "NUMBER");
}
CLI::Option* add_number(CLI::App* app, const std::string& name, double& target, const std::string& help) {
    return add_parsed(app, name, target, help, parse_number, "NUMBER");
}
CLI::Option* add_integer(CLI::App* app, const std::string& name, int& target, const std::string& help) {
    return add_parsed(app, name, target, help, parse_integer, "INT");
}
CLI::Option* add_integer(CLI::App* app, const std::string& name, std::optional<int>& target, const std::string& help) {
    return add_parsed(app, name, target, help, parse_integer, "INT");
}

std::string printable(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        switch (c) {
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    r += buf;
                } else {
                    r += static_cast<char>(c);
                }
        }
    }
    return r;
}

std::string csv_field(const std::string& s) {
    // Text with no comma, quote, CR or LF is returned as is; otherwise it is quoted with its
    // quotes doubled: a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string r = "\"";
    for (char c : s) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

Output::Output(const std::string& path) : path_(path) {
    // Nothing or "-" means standard output and no file is opened.
    if (path.empty() || path == "-") return;
    file_ = std::make_unique<std::ofstream>(path, std::ios::binary);
    if (!*file_) throw UsageError("cannot write " + path);
}

void Output::close() {
    if (file_) {
        file_->close();
        // The stream state is checked after closing, so a failed flush of buffered data is also
        // reported.
        if (!*file_) throw std::runtime_error("could not write all of " + path_);
    } else {
        std::cout.flush();
    }
}

MeasurePtr measure(Dispatch& object, const char* name, std::optional<int> index) {
    Args a;
    // An index is passed only when given, so unindexed measures are fetched with no arguments.
    if (index) a.push_back(*index);
    auto m = std::dynamic_pointer_cast<IMeasure>(object.get(name, a).toObject());
    if (!m) throw std::runtime_error(std::string("The object has no measure ") + name);
    return m;
}

std::string archive_uid(Session& s, const std::string& uid) {
    // STANDARD is searched before CUSTOMER, and an archive without a connection is skipped; the
    // first match's spelling is returned.
    for (auto info : {s.host().standardInfo(), s.host().customerInfo()}) {
        if (!info || !info->Conn()) continue;
        auto rs = info->Conn()->open("SELECT PlateUID FROM Tbl_Lamiere WHERE UPPER(PlateUID) = UPPER(?)", {uid},
                                     CursorType::Static);
        if (!rs->eof()) return rs->field(0).toString();
    }
    return uid;
}

std::shared_ptr<IFluidModule> fluid_module(Session& s) {
    auto m = std::dynamic_pointer_cast<IFluidModule>(s.host().core().Module("THERMOLIB"));
    if (!m) throw std::runtime_error("The fluid-property module is not available");
    return m;
}

FluidoPtr make_fluid(IFluidModule& module, const std::string& name) {
    std::string wanted = to_lower(name);
    // Module names are matched without regard to case, ids as exact decimal text.
    for (const auto& f : module.OroListaFluidi())
        if (to_lower(f.name) == wanted || std::to_string(f.id) == name) return module.CreateFluid(f.id);
    // The aliases 'lamiere fluid' accepts (EG30, PG25, ...).
    try {
        // A FluidError from the catalogue is swallowed so that the error below can list the known
        // fluids.
        return module.CreateFluid(fluids::find_fluid(std::string_view(name)).id);
    } catch (const fluids::FluidError&) {
    }
    // Forgiving spellings (R1234ze for R1234ze(E), water in any case) are the module's to decide.
    std::string known;
    for (const auto& f : module.OroListaFluidi()) known += (known.empty() ? "" : ", ") + f.name;
    throw UsageError("Unknown fluid '" + name + "'. Known fluids: " + known);
}


}  // namespace lamiere::cli
