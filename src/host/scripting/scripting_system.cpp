/*
 * Wraps a Lua macro so dispatch callers can reach it by name. The constructor publishes each
 * operation through defineMethod and defineProperty, each forwarding to a member function.
 * LoadPage, LoadText or setText fill text_ and set loaded_. Execute then checks loaded_, builds
 * RunOptions from the time-out and debug settings, and runs the text through lua::run_sandboxed
 * with the registered extensions, collecting what the macro prints into output_. Every failure
 * passes through fail, which records LastError and, unless setShowErrors(false) was called, shows
 * it in the message box; Show hands the object to the editor callback given to setEditor.
 */
#include "host/scripting/scripting_system.h"

#include <fstream>
#include <sstream>

#include "host/scripting/lua_bridge.h"

namespace lamiere::host {

namespace {

// Uses default stream formatting, so 5 prints as "5" and 2.5 as "2.5", with no trailing zeros.
std::string format_seconds(double s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

}  // namespace

ScriptingSystem::ScriptingSystem(IMessageBox& box) : box_(box) {
    // The Boolean from LoadPage goes back to the caller, so a script can test whether the file was
    // read before calling Execute.
    defineMethod("LoadPage", [this](Args& a) { return Variant(LoadPage(a.at(0).toString())); });
    defineProperty("DebugMode", [this](const Args&) { return Variant(debug_); },
                   [this](const Args&, const Variant& v) { debug_ = v.toBool(); });
    // The value is stored as given; a negative one turns the time-out off in Execute even when
    // UseTimeOut is true.
    defineProperty("TimeOutTime", [this](const Args&) { return Variant(timeOut_); },
                   [this](const Args&, const Variant& v) { timeOut_ = v.toDouble(); });
    defineProperty("UseTimeOut", [this](const Args&) { return Variant(useTimeOut_); },
                   [this](const Args&, const Variant& v) { useTimeOut_ = v.toBool(); });
    // The order is swapped only when the first argument is an object and the second is not, so
    // ("PShell.", obj) and (obj, "PShell.") both register obj under "PShell".
    defineMethod("AddExtension", [this](Args& a) {
        // The rating passes (name, object), the macro editor (object, name): both are accepted.
        if (a.at(0).isObject() && !a.at(1).isObject()) AddExtension(a.at(1).toString(), a.at(0).toObject());
        else AddExtension(a.at(0).toString(), a.at(1).toObject());
        return Variant();
    });
    defineMethod("RemoveExtensions", [this](Args&) {
        RemoveExtensions();
        return Variant();
    });
    defineMethod("Execute", [this](Args&) { return Variant(Execute()); });
    defineProperty("Output", [this](const Args&) { return Variant(output_); });
    defineProperty("LastError", [this](const Args&) { return Variant(lastError_); });
    defineMethod("Show", [this](Args& a) {
        // With no argument the mode is 1, the modal editor.
        Show(a.empty() ? 1 : a.at(0).toInt());
        return Variant();
    });
}

void ScriptingSystem::Show(int mode) {
    // path_ is empty here when no macro was loaded, and the message then names no file.
    if (!editor_) throw DispatchError("This program has no script editor: edit the macro file " + path_ + " with a text editor");
    editor_(*this, mode);
}

void ScriptingSystem::setText(std::string text) {
    text_ = std::move(text);
    loaded_ = true;
}

bool ScriptingSystem::Save() {
    // Writes to path_, which is the path last given to LoadPage or the name given to LoadText;
    // binary mode keeps the text's line ends byte for byte.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (out) out << text_;
    // The stream is tested after the write, so a failed open and a failed write both end here;
    // Save only records LastError and does not use the message box.
    if (!out) {
        lastError_ = "cannot write the macro file " + path_;
        return false;
    }
    return true;
}

bool ScriptingSystem::LoadPage(const std::string& path) {
    // path_ and loaded_ are reset before the open, so after a failed read Execute reports this
    // file as unreadable rather than running the text that was loaded before.
    path_ = path;
    text_.clear();
    loaded_ = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text_ = s.str();
    loaded_ = true;
    return true;
}

void ScriptingSystem::LoadText(const std::string& name, std::string text) {
    // Nothing is read from disk; name becomes path_, so a later Save writes to a file of that
    // name.
    path_ = name;
    text_ = std::move(text);
    loaded_ = true;
}

void ScriptingSystem::AddExtension(const std::string& name, const ObjectPtr& object) {
    std::string global = name;
    while (!global.empty() && global.back() == '.') global.pop_back();
    if (global.empty()) throw DispatchError("An extension needs a name");
    // A null object removes the entry instead of storing it, so AddExtension(name, null)
    // unregisters that global.
    if (object) extensions_[global] = object;
    else extensions_.erase(global);
}

void ScriptingSystem::RemoveExtensions() { extensions_.clear(); }

void ScriptingSystem::fail(const std::string& message) {
    lastError_ = message;
    if (showErrors_) box_.show(message);
}

bool ScriptingSystem::Execute() {
    // Both are cleared first, so after the call they describe only this run.
    output_.clear();
    lastError_.clear();
    if (!loaded_) {
        fail(path_.empty() ? "No macro has been loaded" : "The macro file " + path_ + " cannot be read");
        return false;
    }
    lua::RunOptions options;
    options.chunkName = path_;
    // -1 means no time-out. A limit applies only when UseTimeOut is true and TimeOutTime is 0 or
    // more; with the defaults (5 s, UseTimeOut false) the macro runs without one.
    options.timeout_s = useTimeOut_ && timeOut_ >= 0 ? timeOut_ : -1;
    options.traceback = debug_;
    const lua::RunResult run = lua::run_sandboxed(text_, extensions_, output_, options);
    // Each non-Ok status records its message and falls through to return false.
    switch (run.status) {
        case lua::RunStatus::Ok: return true;
        case lua::RunStatus::StartFailed: fail("The scripting system could not start: " + run.message); break;
        case lua::RunStatus::SyntaxError:
        case lua::RunStatus::RuntimeError: fail("Script error in " + path_ + ":\r\n" + run.message); break;
        case lua::RunStatus::OutputFull:
            // The limit is shown in whole KiB by integer division of kOutputLimit.
            fail("The macro " + path_ + " was stopped: it printed more than " + std::to_string(lua::kOutputLimit / 1024) +
                 " KiB");
            break;
        case lua::RunStatus::TimedOut:
            // The configured time-out is quoted through format_seconds, for example "2.5 s".
            fail("The macro " + path_ + " was stopped: it ran past its time-out of " + format_seconds(timeOut_) + " s");
            break;
    }
    return false;
}

}  // namespace lamiere::host
