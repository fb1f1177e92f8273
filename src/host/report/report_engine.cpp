/*
 * Implements the scriptable report objects: an engine that reads a template into modules, each
 * module holding a node list of pages, and pages that run their script and render what it drew.
 * Each object registers its named properties and methods in its constructor, so a script host
 * reaches them by name. A page holds its engine weakly and reports back through log, fire and
 * setLastError, and the engine holds its event handler weakly too. parse must run before Modules
 * finds anything. File output goes through a separately loaded writer library, which is looked up
 * once per process.
 */
#include "host/report/report_engine.h"

#include <filesystem>
#include <mutex>

#include "host/core/side_library.h"

namespace lamiere::host {

// ---- script context ---------------------------------------------------------------------------

ReportScriptContext::ReportScriptContext() {
    // The language is stored as given; StartRender compares it with the page's language without
    // case, so "lua" matches a page written in "Lua".
    defineProperty("Language", [this](const Args&) { return Variant(language_); },
                   [this](const Args&, const Variant& v) { language_ = v.toString(); });
    defineMethod("Reset", [this](Args&) {
        Reset();
        return Variant();
    });
    // The third argument is optional, and without it members are not made globals; a.at throws
    // when the name or the object is missing.
    defineMethod("addObject", [this](Args& a) {
        addObject(a.at(0).toString(), a.at(1).toObject(), a.size() > 2 && a[2].toBool());
        return Variant();
    });
}

void ReportScriptContext::addObject(const std::string& name, const ObjectPtr& object, bool addMembers) {
    if (name.empty()) throw DispatchError("addObject needs a name");
    // A name that is already present is replaced in place, so it keeps the position in the list
    // where it was first added.
    for (auto& o : objects_)
        if (o.name == name) {
            o = {name, object, addMembers};
            return;
        }
    objects_.push_back({name, object, addMembers});
}

// ---- page -------------------------------------------------------------------------------------

ReportPage::ReportPage(std::weak_ptr<Dispatch> engine, ReportPageTemplate page)
    : engine_(std::move(engine)), page_(std::move(page)), context_(std::make_shared<ReportScriptContext>()) {
    defineProperty("Name", [this](const Args&) { return Variant(page_.name); });
    // Each page creates its own context, so objects added to one page's ScriptCt are not seen by
    // another page.
    defineProperty("ScriptCt", [this](const Args&) { return Variant(context_); });
    // Called without an argument, the page renders into nothing and only keeps the drawing.
    defineMethod("StartRender", [this](Args& a) { return Variant(StartRender(a.empty() ? Variant() : a[0])); });
    defineProperty("Width", [this](const Args&) { return Variant(page_.width_mm); });
    defineProperty("Height", [this](const Args&) { return Variant(page_.height_mm); });
    defineProperty("Text", [this](const Args&) { return Variant(drawing_.plainText()); });
    defineProperty("Output", [this](const Args&) { return Variant(output_); });
}

// Returns null once the engine is gone; the static_cast relies on the weak pointer holding a
// ReportEngine, which is what parse passes.
ReportEngine* ReportPage::engine() const { return static_cast<ReportEngine*>(engine_.lock().get()); }

bool ReportPage::StartRender(const Variant& destination) {
    auto* engine = this->engine();
    // Keeps the engine alive while its page renders.
    const auto hold = engine_.lock();
    try {
        // A context set to another language fails before the script runs, and the drawing and
        // output of the previous rendering stay as they were.
        if (!iequals(context_->Language(), page_.language))
            throw ReportError("The script context speaks " + context_->Language() + ", page '" + page_.name +
                              "' is written in " + page_.language);
        // Without a live engine the script gets a 20 second limit.
        auto result = run_page_script(page_, context_->objects(), engine ? engine->TimeOutTime : 20);
        drawing_ = std::move(result.drawing);
        output_ = std::move(result.output);
        if (engine) {
            engine->log("page " + page_.name + ": " + std::to_string(drawing_.ops.size()) + " drawing operations");
            if (!output_.empty()) engine->log(output_);
        }
        // An IPageTarget gets this page as its only page, and a string is a file path. Empty, null
        // or a null object keeps the drawing only; any other value is an error.
        const ObjectPtr object = destination.isObject() ? destination.toObject() : nullptr;
        if (auto target = std::dynamic_pointer_cast<IPageTarget>(object)) {
            target->ClearPages();
            target->AddPage(drawing_);
        } else if (destination.isString()) {
            const std::string path = destination.toString();
            // The extension is compared in lower case, so "Report.PDF" gives ".pdf", and substr(1)
            // passes "pdf" as the format.
            const std::string ext = to_lower(std::filesystem::path(path).extension().string());
            if (ext != ".pdf" && ext != ".png")
                throw ReportError("A page is rendered to a .pdf or a .png file, not to " + path);
            write_report_file({drawing_}, path, ext.substr(1));
        } else if (object || !(destination.isEmpty() || destination.isNull() || destination.isObject())) {
            throw ReportError("A page is rendered into a preview or a file name, not into " + destination.typeName());
        }
    } catch (const std::exception& e) {
        // The message is stored and sent as ScriptError, then rethrown so the caller still sees
        // it; PageRendered fires only after a rendering that succeeded.
        if (engine) {
            engine->setLastError(e.what());
            engine->fire("ScriptError", Variant(std::string(e.what())));
        }
        throw;
    }
    if (engine) engine->fire("PageRendered", Variant(page_.name));
    return true;
}

// ---- module and its pages ---------------------------------------------------------------------

ReportNodeList::ReportNodeList(std::vector<std::shared_ptr<ReportPage>> pages) : pages_(std::move(pages)) {
    defineProperty("length", [this](const Args&) { return Variant(length()); });
    defineProperty("Count", [this](const Args&) { return Variant(length()); });
    // Indices count from 0, so item(length()) already throws out_of_range with the page count in
    // its message.
    defineProperty("item", [this](const Args& a) { return Variant(item(a.at(0).toInt())); });
}

std::shared_ptr<ReportPage> ReportNodeList::item(std::int32_t i) const {
    if (i < 0 || i >= length()) throw std::out_of_range("Subscript out of range: the module has " + std::to_string(length()) + " pages");
    return pages_[static_cast<std::size_t>(i)];
}

ReportModule::ReportModule(std::string name, std::shared_ptr<ReportNodeList> pages)
    : name_(std::move(name)), pages_(std::move(pages)) {
    defineProperty("Name", [this](const Args&) { return Variant(name_); });
    defineProperty("childNodes", [this](const Args&) { return Variant(pages_); });
}

// ---- engine -----------------------------------------------------------------------------------

ReportEngine::ReportEngine() {
    defineMethod("SetEventClass", [this](Args& a) {
        SetEventClass(a.at(0).toString(), a.size() > 1 ? a[1].toObject() : nullptr);
        return Variant();
    });
    defineMethod("parse", [this](Args& a) { return Variant(parse(a.at(0).toString())); });
    defineProperty("Modules", [this](const Args& a) { return Variant(Modules(a.at(0).toString())); });
    // Binds a string member, given by member pointer, to a read-write property; flag below does
    // the same for bool members.
    auto text = [this](const char* name, std::string ReportEngine::*field) {
        defineProperty(name, [this, field](const Args&) { return Variant(this->*field); },
                       [this, field](const Args&, const Variant& v) { this->*field = v.toString(); });
    };
    text("GlobalPath", &ReportEngine::GlobalPath);
    auto flag = [this](const char* name, bool ReportEngine::*field) {
        defineProperty(name, [this, field](const Args&) { return Variant(this->*field); },
                       [this, field](const Args&, const Variant& v) { this->*field = v.toBool(); });
    };
    flag("ShowLog", &ReportEngine::ShowLog);
    flag("CustomizeVarField", &ReportEngine::CustomizeVarField);
    flag("bLeavePageOpen", &ReportEngine::bLeavePageOpen);
    // The value is handed to run_page_script as seconds, where a negative value means no limit.
    defineProperty("TimeOutTime", [this](const Args&) { return Variant(TimeOutTime); },
                   [this](const Args&, const Variant& v) { TimeOutTime = v.toDouble(); });
    defineProperty("LastError", [this](const Args&) { return Variant(lastError_); });
    defineProperty("Log", [this](const Args&) { return Variant(log_); });
}

void ReportEngine::SetEventClass(const std::string& prefix, const ObjectPtr& handler) {
    prefix_ = prefix;
    handler_ = handler;
}

bool ReportEngine::parse(const std::string& file) {
    // Both are cleared first, so a failed parse leaves no modules from an earlier template and
    // LastError holds only the new message.
    lastError_.clear();
    modules_.clear();
    try {
        const ReportTemplate t = read_report_template(file, GlobalPath);
        for (const auto& m : t.modules) {
            std::vector<std::shared_ptr<ReportPage>> pages;
            // weak_from_this needs the engine to be owned by a shared_ptr; the pages then hold it
            // weakly and do not keep it alive.
            for (const auto& p : m.pages) pages.push_back(std::make_shared<ReportPage>(weak_from_this(), p));
            modules_.push_back(std::make_shared<ReportModule>(m.name, std::make_shared<ReportNodeList>(std::move(pages))));
        }
        log("read " + file + ": " + std::to_string(modules_.size()) + " modules");
    } catch (const std::exception& e) {
        lastError_ = e.what();
        throw;
    }
    return true;
}

std::shared_ptr<ReportModule> ReportEngine::Modules(const std::string& name) const {
    // A linear search without case; when two modules share a name, the first in template order
    // wins.
    for (const auto& m : modules_)
        if (iequals(m->Name(), name)) return m;
    return nullptr;
}

void ReportEngine::log(const std::string& line) {
    if (!ShowLog) return;
    // A newline is added only when the entry lacks one: "a" becomes "a\n", and "b\n" stays "b\n".
    log_ += line;
    if (log_.empty() || log_.back() != '\n') log_ += '\n';
}

void ReportEngine::fire(const std::string& event, const Variant& argument) {
    const auto handler = handler_.lock();
    // Without a live handler, or when it lacks the member, the event is dropped; with prefix
    // "Rep_", "PageRendered" calls Rep_PageRendered.
    if (!handler || !handler->hasMember(prefix_ + event)) return;
    Args a{argument};
    handler->call(prefix_ + event, a);
}

// ---- the Qt renderer --------------------------------------------------------------------------

namespace {

using WriteFn = bool (*)(const std::vector<PageDrawing>&, const std::string&, const std::string&, int, std::string&);

// Qt brings a few dozen libraries with it; only a program that writes a report file loads it.
WriteFn load_writer() {
    static WriteFn write = nullptr;
    static std::string failure;
    static std::once_flag once;
    // The loading is attempted once per process; a failure is remembered, so later calls throw the
    // same message without trying again.
    std::call_once(once, [] {
        // A non-empty LAMIERE_REPORT_LIBRARY is passed to load_side_library; otherwise an empty
        // string is passed.
        const char* env = std::getenv("LAMIERE_REPORT_LIBRARY");
        write = reinterpret_cast<WriteFn>(
            load_side_library("liblamiere_report_qt.so", "lamiere_report_write", failure, env && *env ? env : ""));
    });
    if (!write)
        throw ReportError("Report files are written by liblamiere_report_qt.so beside the program, which could not be loaded: " +
                          failure);
    return write;
}

}  // namespace

void write_report_file(const std::vector<PageDrawing>& pages, const std::string& path, const std::string& format, int dpi) {
    std::string error;
    // When the writer reports failure without a message, a generic "Cannot write <path>" is raised
    // instead.
    if (!load_writer()(pages, path, format, dpi, error)) throw ReportError(error.empty() ? "Cannot write " + path : error);
}

}  // namespace lamiere::host
