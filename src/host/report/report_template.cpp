/*
 * Turns a .qtx XML template into ReportTemplate values: a <qtx> root with named <module> elements,
 * each holding named <page> elements with a sheet size, orientation, margins and a <script>.
 * parse_report_template parses the text with pugixml and walks modules and pages in document
 * order, handing each page to Reader. Reader reads the size, then the margins, which are checked
 * against that size, then the script. Every error is raised as a ReportError prefixed with the
 * template name and, where known, the line, which line_of derives from a byte offset.
 */
#include "host/report/report_template.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostapi/dispatch.h"

namespace lamiere::host {

namespace {

struct Sheet {
    const char* name;
    double w, h;
};
// Named sheets in portrait millimetres, matched by name without case.
constexpr Sheet kSheets[] = {{"A4", 210, 297}, {"A3", 297, 420}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};

std::size_t line_of(const std::string& text, std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    const auto end = text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
    return static_cast<std::size_t>(std::count(text.begin(), end, '\n')) + 1;
}

[[noreturn]] void fail(const std::string& file, std::size_t line, const std::string& what) {
    // Produces, for example, "r.qtx:12: bad margin 'x'", or "r.qtx: ..." when the line is 0.
    throw ReportError(file + (line ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

double number(const std::string& file, std::size_t line, const std::string& text, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number from 0 to 2000: "10mm" fails because *end is 'm', and !(v >=
    // 0) also rejects NaN.
    if (text.empty() || *end != '\0' || !(v >= 0) || v > 2000) fail(file, line, std::string("bad ") + what + " '" + text + "'");
    return v;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Reader {
    const std::string& text;
    const std::string& file;
    const std::string& globalPath;

    std::size_t line(const pugi::xml_node& n) const { return line_of(text, n.offset_debug()); }

    void readSize(ReportPageTemplate& p, const pugi::xml_node& n) const {
        std::string size = n.attribute("size").as_string("A4");
        auto sheet = std::find_if(std::begin(kSheets), std::end(kSheets), [&](const Sheet& s) { return iequals(s.name, size); });
        if (sheet != std::end(kSheets)) {
            p.width_mm = sheet->w;
            p.height_mm = sheet->h;
        } else if (auto x = to_lower(size).find('x'); x != std::string::npos) {
            p.width_mm = number(file, line(n), size.substr(0, x), "sheet width");
            p.height_mm = number(file, line(n), size.substr(x + 1), "sheet height");
        } else {
            fail(file, line(n), "unknown sheet size '" + size + "' (A3, A4, A5, Letter or WIDTHxHEIGHT in mm)");
        }
        // Checked before the orientation swap, which does not matter because both sides are
        // tested.
        if (p.width_mm < 20 || p.height_mm < 20) fail(file, line(n), "the sheet is smaller than 20 mm");
        const std::string orientation = n.attribute("orientation").as_string("portrait");
        // Landscape swaps the sides, so A4 becomes 297 x 210.
        if (iequals(orientation, "landscape")) std::swap(p.width_mm, p.height_mm);
        else if (!iequals(orientation, "portrait")) fail(file, line(n), "orientation is portrait or landscape");
    }

    void readMargins(ReportPageTemplate& p, const pugi::xml_node& n) const {
        const std::string margins = n.attribute("margins").as_string("15");
        std::istringstream in(margins);
        std::vector<double> v;
        for (std::string part; in >> part;) v.push_back(number(file, line(n), part, "margin"));
        // One value applies to every side, and two apply to top/bottom and right/left: "10 20"
        // becomes 10 20 10 20. Three values, or more than four, fail.
        if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
        else if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
        if (v.size() != 4) fail(file, line(n), "margins are one, two or four lengths in mm (top right bottom left)");
        // The margins are stored in the order top, right, bottom, left.
        std::copy(v.begin(), v.end(), p.margins_mm);
        // Right plus left is compared with the width, so "105" on A4 gives 210 >= 210 and fails.
        if (v[1] + v[3] >= p.width_mm || v[0] + v[2] >= p.height_mm) fail(file, line(n), "the margins leave no room on the sheet");
    }

    void readScript(ReportPageTemplate& p, const pugi::xml_node& page) const {
        const auto script = page.child("script");
        if (!script) fail(file, line(page), "page '" + p.name + "' has no script");
        p.language = script.attribute("language").as_string("Lua");
        if (const auto src = script.attribute("src")) {
            std::filesystem::path f(src.as_string());
            // A relative src is resolved against GlobalPath when it is set, and otherwise against
            // the template's own folder.
            if (f.is_relative()) f = std::filesystem::path(globalPath.empty() ? std::filesystem::path(file).parent_path().string() : globalPath) / f;
            if (!std::filesystem::is_regular_file(f)) fail(file, line(script), "the script file " + f.string() + " cannot be read");
            p.script = read_file(f.string());
            p.scriptFile = f.string();
            return;
        }
        // The text of the element (CDATA or plain), placed on the lines it has in the file.
        const auto first = script.first_child();
        const std::size_t startLine = first ? line_of(text, first.offset_debug()) : line(script);
        p.script.assign(startLine > 1 ? startLine - 1 : 0, '\n');
        for (auto c = script.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) p.script += c.value();
        p.scriptFile = file;
    }

    ReportPageTemplate readPage(const pugi::xml_node& n) const {
        ReportPageTemplate p;
        p.name = n.attribute("name").as_string();
        if (p.name.empty()) fail(file, line(n), "a page needs a name");
        readSize(p, n);
        readMargins(p, n);
        readScript(p, n);
        return p;
    }
};

}  // namespace

ReportTemplate parse_report_template(const std::string& text, const std::string& name, const std::string& globalPath) {
    pugi::xml_document doc;
    // parse_ws_pcdata_single keeps a text child that is only whitespace, so a script element
    // holding just whitespace still has its text.
    const auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) fail(name, line_of(text, parsed.offset), std::string("not a well-formed template: ") + parsed.description());
    const auto root = doc.document_element();
    if (std::string(root.name()) != "qtx") fail(name, line_of(text, root.offset_debug()), "the root element is not <qtx>");
    Reader r{text, name, globalPath};
    ReportTemplate t;
    t.path = name;
    // Only <module> children of the root and <page> children of a module are read; a module
    // without pages is kept with an empty list.
    for (const auto& m : root.children("module")) {
        ReportModuleTemplate module;
        module.name = m.attribute("name").as_string();
        if (module.name.empty()) fail(name, r.line(m), "a module needs a name");
        for (const auto& p : m.children("page")) module.pages.push_back(r.readPage(p));
        t.modules.push_back(std::move(module));
    }
    return t;
}

ReportTemplate read_report_template(const std::string& path, const std::string& globalPath) {
    std::error_code ec;
    // The error_code overload keeps a filesystem failure from throwing, and such a failure is
    // reported as a template that does not exist.
    if (!std::filesystem::is_regular_file(path, ec)) throw ReportError("The report template " + path + " does not exist");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ReportError("The report template " + path + " cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return parse_report_template(s.str(), path, globalPath);
}

}  // namespace lamiere::host
