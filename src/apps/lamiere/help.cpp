#include "apps/lamiere/help.h"

#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {
namespace {

// One example per command, by its words after "lamiere".
const std::map<std::string, std::string>& examples() {
    static const std::map<std::string, std::string> table = {
        {"", "lamiere --data ~/lamiere init && lamiere --data ~/lamiere rate --model 4 --t-in 60 --flow 2"},
        {"init", "lamiere --data ~/lamiere init"},
        {"info", "lamiere info"},
        {"list", "lamiere list models --series 3"},
        {"list typologies", "lamiere list typologies --csv"},
        {"list manufacturers", "lamiere list manufacturers --archive customer"},
        {"list series", "lamiere list series --manufacturer 1 --typology 3"},
        {"list models", "lamiere list models --series 3 --json"},
        {"list geometries", "lamiere list geometries --kind COND"},
        {"add", "lamiere add manufacturer \"Acme Plates\""},
        {"add manufacturer", "lamiere add manufacturer \"Acme Plates\""},
        {"add series", "lamiere add series AX --manufacturer 1001 --typology 3"},
        {"add model", "lamiere add model AX-20 --series 1001 --typology 3"},
        {"rename", "lamiere rename model 1001 \"AX-20 H\""},
        {"rename manufacturer", "lamiere rename manufacturer 1001 \"Acme Plate Works\""},
        {"rename series", "lamiere rename series 1001 AX2"},
        {"rename model", "lamiere rename model 1001 \"AX-20 H\""},
        {"delete", "lamiere delete model 1001"},
        {"delete manufacturer", "lamiere delete manufacturer 1001 --typology 3"},
        {"delete series", "lamiere delete series 1001 --typology 3 --yes"},
        {"delete model", "lamiere delete model 1001"},
        {"create-series", "lamiere create-series --model 1001 --pattern \"AX-[PLT_NUM]\" --last 60 --step 10 --yes"},
        {"rename-series", "lamiere rename-series --model 1001 --pattern \"AY-[PLT_NUM]\" --yes"},
        {"copy-series", "lamiere copy-series --model 21 --archive standard --typology 4 --yes"},
        {"copy-model", "lamiere copy-model --model 21 --archive standard --typology 4 --yes"},
        {"model", "lamiere model set 1001 --plates 30 --geometry 3"},
        {"model show", "lamiere model show 21 --json"},
        {"model set", "lamiere model set 1001 --plates 30 --geometry 3 --flow-min 0.5 --flow-max 12"},
        {"rate", "lamiere rate --model 21 --refrigerant R410A --t-in 30 --t-out 35 --t-cond 40"},
        {"report", "lamiere report --model 21 --refrigerant R410A --t-in 30 --t-out 35 --t-cond 40 --pdf c50.pdf"},
        {"geometry", "lamiere geometry 3 --refrigerant R410A --plates 40"},
        {"calibrate", "lamiere calibrate --model 21 --archive standard --refrigerant R410A --t-in 30 --t-out 35 "
                      "--t-cond 40 --measured-power 52000 --yes\n"
                      "  lamiere calibrate --workbook tests.xlsx --layout per-row --model 21 --archive standard "
                      "--refrigerant R410A --t-in 30 --t-out 35 --t-cond 40 --yes"},
        {"fit", "lamiere fit polynomial --geometry 3 --archive standard --refrigerant R410A --points tests.csv"},
        {"xml", "lamiere xml save --model 21 --full -o c50.xml"},
        {"xml save", "lamiere xml save --model 21 --full -o c50.xml"},
        {"xml load", "lamiere xml load c50.xml --full"},
        {"copy-customer", "lamiere copy-customer --uid 5C1D6A2E-0B4B-4C55-9E55-3F3A9C3B2E01"},
        {"properties", "lamiere properties CScambiatoreLamiere --level 1"},
        {"fluids", "lamiere fluids --csv"},
        {"fluid", "lamiere fluid R407C --sat 40"},
        {"compressors", "lamiere compressors --json"},
        {"derive-tables", "lamiere derive-tables -o derived_tables.csv"},
        {"help", "lamiere help rate"},
    };
    return table;
}

bool hidden(const CLI::App* c) { return c->get_group().empty(); }

std::vector<CLI::App*> visible_subcommands(CLI::App* app) {
    std::vector<CLI::App*> r;
    for (auto* c : app->get_subcommands({}))
        if (!hidden(c)) r.push_back(c);
    return r;
}

void set_examples(CLI::App* app, const std::string& path) {
    if (auto it = examples().find(path); it != examples().end()) app->footer("\nExample:\n  " + it->second);
    for (auto* c : app->get_subcommands({})) set_examples(c, path.empty() ? c->get_name() : path + " " + c->get_name());
}

// ---- manual page ------------------------------------------------------------------------------

std::string roff(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\\') r += "\\e";
        else if (c == '-') r += "\\-";
        else r += c;
    }
    if (!r.empty() && (r[0] == '.' || r[0] == '\'')) r = "\\&" + r;
    return r;
}

std::string option_words(const CLI::Option* o) {
    std::string name = o->get_name(true, true);
    std::string type = o->get_type_name();
    if (o->get_type_size() != 0 && !type.empty() && !o->get_positional()) name += " " + type;
    return name;
}

void man_options(std::ostream& out, const CLI::App* app) {
    for (const auto* o : app->get_options()) {
        if (o->get_name() == "--help" || o->get_name() == "-h,--help") continue;
        out << ".TP\n.B " << roff(option_words(o)) << "\n" << roff(o->get_description()) << "\n";
    }
}

void man_commands(std::ostream& out, CLI::App* app, const std::string& path) {
    for (auto* c : visible_subcommands(app)) {
        std::string words = path.empty() ? c->get_name() : path + " " + c->get_name();
        auto subs = visible_subcommands(c);
        out << ".SS \"lamiere " << roff(words) << "\"\n" << roff(c->get_description()) << "\n";
        if (subs.empty()) {
            man_options(out, c);
            if (auto it = examples().find(words); it != examples().end())
                out << ".PP\nExample:\n.RS\n.nf\n" << roff(it->second) << "\n.fi\n.RE\n";
        }
        man_commands(out, c, words);
    }
}

void write_man_page(std::ostream& out, CLI::App& app) {
    out << ".TH LAMIERE 1 \"\" \"Lamiere\" \"User Commands\"\n"
        << ".SH NAME\nlamiere \\- catalogue and rating of brazed plate heat exchangers\n"
        << ".SH SYNOPSIS\n.B lamiere\n[\\fB\\-\\-data\\fR \\fIDIR\\fR] [\\fB\\-\\-verbose\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR]\n"
        << ".SH DESCRIPTION\n" << roff(app.get_description())
        << ". It keeps two archives, STANDARD (delivered) and CUSTOMER (your own entries), and rates a model "
           "for a duty. Writes go to the CUSTOMER archive unless \\fB\\-\\-archive standard\\fR is given.\n"
        << ".SH GLOBAL OPTIONS\n";
    man_options(out, &app);
    out << ".SH COMMANDS\n";
    man_commands(out, &app, "");
    out << ".SH ENVIRONMENT\n"
        << ".TP\n.B LAMIERE_DATA\nData directory when \\fB\\-\\-data\\fR is not given.\n"
        << ".TP\n.B XDG_DATA_HOME\nWithout LAMIERE_DATA the data directory is $XDG_DATA_HOME/lamiere, else "
           "~/.local/share/lamiere.\n"
        << ".TP\n.B LAMIERE_COMPRESSORS\nAnother compressor catalogue (CSV).\n"
        << ".TP\n.B LAMIERE_PG_PASSWORD\nPassword of server archives (else lamiere.secret in the data directory).\n"
        << ".TP\n.B LAMIERE_ARCHIVE_PASSWORD\nThe file archives' password setting. File archives are not encrypted.\n"
        << ".SH FILES\n"
        << ".TP\n.I DATA/Standard_Lamiere.mdb, DATA/Custom_Lamiere.mdb\nThe two file archives (SQLite).\n"
        << ".TP\n.I DATA/lamiere.conf\nWhere each archive lives (sections [standard] and [customer]).\n"
        << ".SH EXIT STATUS\n0 on success; 1 for a usage or lookup error (a bad option, an unknown id, a "
           "missing confirmation); 2 when a rating fails or the module does not start.\n";
}

// ---- bash completion --------------------------------------------------------------------------

void completion_cases(std::ostream& out, CLI::App* app, const std::string& path) {
    std::string words;
    for (auto* c : visible_subcommands(app)) words += (words.empty() ? "" : " ") + c->get_name();
    for (const auto* o : app->get_options())
        for (const auto& n : o->get_lnames()) words += (words.empty() ? "--" : " --") + n;
    out << "        \"" << path << "\") words=\"" << words << "\" ;;\n";
    for (auto* c : visible_subcommands(app))
        completion_cases(out, c, path.empty() ? c->get_name() : path + " " + c->get_name());
}

void write_completion(std::ostream& out, CLI::App& app) {
    out << "# bash completion for lamiere (generated from its commands)\n"
        << "_lamiere() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} path=\"\" w i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        w=${COMP_WORDS[i]}\n"
        << "        case $w in -*) continue ;; esac\n"
        << "        case \"${COMP_WORDS[i-1]}\" in --data|--module) continue ;; esac\n"
        << "        if [[ -z $path ]]; then path=$w; else path=\"$path $w\"; fi\n"
        << "    done\n"
        << "    local words\n"
        << "    case \"$path\" in\n";
    completion_cases(out, &app, "");
    out << "        *) words=\"\" ;;\n"
        << "    esac\n"
        << "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        << "}\n"
        << "complete -o default -F _lamiere lamiere\n";
}

}  // namespace

std::string usage_sentence(const std::string& what) {
    std::string t = what;
    // The parser's wording, said as a person would.
    if (t == "A subcommand is required") return "A command is required (see 'lamiere help').";
    if (auto p = t.find(" excludes "); p != std::string::npos && t.find(' ') == p)
        return t.substr(0, p) + " and " + t.substr(p + 10) + " cannot be used together: give one of them.";
    if (t.rfind("The following argument was not expected: ", 0) == 0 ||
        t.rfind("The following arguments were not expected: ", 0) == 0)
        return "Unknown command or argument: " + t.substr(t.find(": ") + 2) + " (see 'lamiere help').";
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (!t.empty() && t.back() != '.') t += '.';
    return t;
}

void add_help_commands(CLI::App& app) {
    static std::vector<std::string> words;
    auto* help = app.add_subcommand("help", "Show the help of lamiere or of a command");
    help->add_option("command", words, "A command and its subcommands, as in: help list models");
    help->callback([&app] {
        CLI::App* at = &app;
        std::string path = app.get_name();
        for (const auto& w : words) {
            CLI::App* next = nullptr;
            for (auto* c : visible_subcommands(at))
                if (c->get_name() == w) next = c;
            if (!next) throw CLI::ValidationError("help", "there is no command '" + printable(w) + "' (see 'lamiere help')");
            at = next;
            path += " " + w;
        }
        // The formatter directly: the program's own help() would describe the `help` command.
        std::cout << at->get_formatter()->make_help(at, path, CLI::AppFormatMode::Normal);
    });
    auto* man = app.add_subcommand("man-page", "Write the manual page lamiere(1) in roff");
    man->group("");
    man->callback([&app] { write_man_page(std::cout, app); });
    auto* completion = app.add_subcommand("completion", "Write the bash completion script");
    completion->group("");
    completion->callback([&app] { write_completion(std::cout, app); });
    set_examples(&app, "");
}

}  // namespace lamiere::cli
