#pragma once
// A report template (.qtx): modules holding pages; a page has a sheet size, margins and a Lua
// script that draws it. docs/reports.md describes the format.
#include <stdexcept>
#include <string>
#include <vector>

namespace lamiere::host {

/// A template that cannot be read, or a page that cannot be rendered; the message says where.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReportPageTemplate {
    std::string name;
    double width_mm = 210, height_mm = 297;
    /// top, right, bottom, left [mm]
    double margins_mm[4] = {15, 15, 15, 15};
    std::string language = "Lua";
    /// The script, padded with empty lines so that its line numbers are those of the file.
    std::string script;
    /// File the script's line numbers refer to (the template, or the script's own file).
    std::string scriptFile;
};

struct ReportModuleTemplate {
    std::string name;
    std::vector<ReportPageTemplate> pages;
};

struct ReportTemplate {
    std::string path;
    std::vector<ReportModuleTemplate> modules;
};

/// Reads a template file; `globalPath` is where a page's script file (script src="...") is
/// looked for when its name is relative (the template's folder when empty). Raises ReportError.
ReportTemplate read_report_template(const std::string& path, const std::string& globalPath = "");
/// The same from text; `name` is the file name shown in messages.
ReportTemplate parse_report_template(const std::string& text, const std::string& name, const std::string& globalPath);

}  // namespace lamiere::host
