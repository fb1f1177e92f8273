#pragma once
// "PageComposer.QtXmlParse": the report engine. It reads a template (.qtx), runs a page's Lua
// script with the objects its script context was given, and renders the page into a
// destination: an object that takes pages (a print preview), or a file name (.pdf, .png).
//
// Members by name. Engine: "SetEventClass"(prefix, handler), "parse"(file) -> Boolean,
// "GlobalPath", "ShowLog", "CustomizeVarField", "bLeavePageOpen", "TimeOutTime" (seconds),
// "Modules"(name) -> module or Nothing, "LastError", "Log". Module: "Name", "childNodes" (a list:
// "length"/"Count", "item"(i from 0)). Page: "Name", "ScriptCt", "StartRender"(destination) ->
// Boolean, "Width"/"Height" [mm], "Text" (the texts of the last rendering), "Output" (what its
// script printed). Script context: "Language", "Reset", "addObject"(name, object[, add members]).
#include <memory>
#include <string>
#include <vector>

#include "host/report/page_script.h"
#include "host/report/report_template.h"
#include "hostapi/host.h"
#include "hostapi/page_drawing.h"

namespace lamiere::host {

inline constexpr const char* kReportEngineProgId = "PageComposer.QtXmlParse";

class ReportEngine;

/// The objects a page script will see.
class ReportScriptContext final : public Dispatch {
public:
    ReportScriptContext();
    std::string Language() const { return language_; }
    void setLanguage(const std::string& l) { language_ = l; }
    /// Forgets the objects added so far.
    void Reset() { objects_.clear(); }
    /// Adds (or replaces) an object; with `addMembers` its members are globals of the script.
    void addObject(const std::string& name, const ObjectPtr& object, bool addMembers = false);
    const std::vector<PageObject>& objects() const { return objects_; }
    std::string dispatchTypeName() const override { return "ScriptControl"; }

private:
    std::string language_ = "Lua";
    std::vector<PageObject> objects_;
};

class ReportPage final : public Dispatch {
public:
    /// `engine` (a ReportEngine, held weakly) gets the page's log lines and events.
    ReportPage(std::weak_ptr<Dispatch> engine, ReportPageTemplate page);
    const std::string& Name() const { return page_.name; }
    const std::shared_ptr<ReportScriptContext>& ScriptCt() const { return context_; }
    /// Runs the page's script and renders what it drew into `destination`: an IPageTarget, a file
    /// name ending in .pdf or .png, or nothing (the drawing is only kept). Raises ReportError.
    bool StartRender(const Variant& destination);
    /// What the last rendering drew.
    const PageDrawing& drawing() const { return drawing_; }
    std::string dispatchTypeName() const override { return "QtxPage"; }

private:
    ReportEngine* engine() const;
    std::weak_ptr<Dispatch> engine_;
    ReportPageTemplate page_;
    std::shared_ptr<ReportScriptContext> context_;
    PageDrawing drawing_;
    std::string output_;
};

/// A module's pages in template order (the "childNodes" list).
class ReportNodeList final : public Dispatch {
public:
    explicit ReportNodeList(std::vector<std::shared_ptr<ReportPage>> pages);
    std::int32_t length() const { return static_cast<std::int32_t>(pages_.size()); }
    /// Page `i` counted from 0; raises std::out_of_range.
    std::shared_ptr<ReportPage> item(std::int32_t i) const;
    std::string dispatchTypeName() const override { return "QtxNodeList"; }

private:
    std::vector<std::shared_ptr<ReportPage>> pages_;
};

class ReportModule final : public Dispatch {
public:
    ReportModule(std::string name, std::shared_ptr<ReportNodeList> pages);
    const std::string& Name() const { return name_; }
    const std::shared_ptr<ReportNodeList>& childNodes() const { return pages_; }
    std::string dispatchTypeName() const override { return "QtxModule"; }

private:
    std::string name_;
    std::shared_ptr<ReportNodeList> pages_;
};

class ReportEngine final : public Dispatch {
public:
    ReportEngine();
    /// Events go to `handler`'s members named prefix + event: "PageRendered"(page name) and
    /// "ScriptError"(message), when it has them.
    void SetEventClass(const std::string& prefix, const ObjectPtr& handler);
    /// Reads a template; raises ReportError (kept in LastError) when it cannot.
    bool parse(const std::string& file);
    /// The module of that name (compared without case), or nothing.
    std::shared_ptr<ReportModule> Modules(const std::string& name) const;

    std::string GlobalPath = "";
    bool ShowLog = false;
    bool CustomizeVarField = false;
    bool bLeavePageOpen = false;
    /// Seconds a page script may run.
    double TimeOutTime = 20;
    const std::string& LastError() const { return lastError_; }
    std::string dispatchTypeName() const override { return "QtXmlParse"; }

    // What pages tell their engine.
    void log(const std::string& line);
    void fire(const std::string& event, const Variant& argument);
    void setLastError(const std::string& e) { lastError_ = e; }

private:
    std::string prefix_;
    std::weak_ptr<Dispatch> handler_;
    std::vector<std::shared_ptr<ReportModule>> modules_;
    std::string lastError_;
    std::string log_;
};

/// Writes pages to a file through the Qt renderer (liblamiere_report_qt.so, loaded the first time
/// a file is written): "pdf" one sheet a page, "png" the first page at `dpi`. Raises ReportError.
void write_report_file(const std::vector<PageDrawing>& pages, const std::string& path, const std::string& format,
                       int dpi = 150);

}  // namespace lamiere::host
