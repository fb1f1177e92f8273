#pragma once
// Runs a report page's Lua script in the scripting sandbox with the page's objects and the
// drawing functions (the global table `page`), and collects what it drew.
#include <map>
#include <string>
#include <vector>

#include "host/report/report_template.h"
#include "hostapi/page_drawing.h"

namespace lamiere::host {

/// An object the page script reaches by a global name; with `globalMembers` its members are
/// globals of the script too (SetLastError(...) as well as BRUNDO:SetLastError(...)).
struct PageObject {
    std::string name;
    std::shared_ptr<Dispatch> object;
    bool globalMembers = false;
};

struct PageScriptResult {
    PageDrawing drawing;
    /// What the script printed.
    std::string output;
};

/// Draws `page`; raises ReportError with the file and line of a script error, or when the
/// script runs past `timeout_s` seconds (negative: no limit).
PageScriptResult run_page_script(const ReportPageTemplate& page, const std::vector<PageObject>& objects,
                                 double timeout_s);

}  // namespace lamiere::host
