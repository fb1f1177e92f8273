#pragma once
// "DUDERED.CScriptingSys": runs a macro file in Lua 5.4 with host objects reachable by name.
//
// Members by name: "LoadPage"(path), "DebugMode", "TimeOutTime" (seconds), "UseTimeOut",
// "AddExtension"(name, object) (either order), "Execute"() -> Boolean, "RemoveExtensions"(),
// "Output" (what the last run printed), "Show"(mode) (the script editor, when the host has one).
#include <functional>
#include <map>
#include <string>

#include "hostapi/host.h"

namespace lamiere::host {

class ScriptingSystem final : public Dispatch {
public:
    /// Script errors and time-outs are shown through `box`, which must outlive this object.
    explicit ScriptingSystem(IMessageBox& box);

    /// Reads the macro file; false (and Execute answers False) when it cannot be read.
    bool LoadPage(const std::string& path);
    /// Loads a macro from text; `name` is the file name shown in messages.
    void LoadText(const std::string& name, std::string text);

    bool DebugMode() const { return debug_; }
    void setDebugMode(bool v) { debug_ = v; }
    double TimeOutTime() const { return timeOut_; }
    void setTimeOutTime(double seconds) { timeOut_ = seconds; }
    bool UseTimeOut() const { return useTimeOut_; }
    void setUseTimeOut(bool v) { useTimeOut_ = v; }

    /// Makes `object` a global of the scripts; a trailing point of the name is dropped
    /// ("PShell." is reached as `PShell`).
    void AddExtension(const std::string& name, const ObjectPtr& object);
    void RemoveExtensions();

    /// Runs the loaded macro in a fresh sandbox. False on a missing file, a script error or a
    /// time-out; the reason is shown through the message box.
    bool Execute();

    /// The script editor a windowed host offers: shown on the loaded macro, modal for mode 1.
    using Editor = std::function<void(ScriptingSystem& system, int mode)>;
    void setEditor(Editor editor) { editor_ = std::move(editor); }
    /// Opens the script editor; raises DispatchError when this host has none.
    void Show(int mode);
    /// The macro's file and text as loaded or edited.
    const std::string& Path() const { return path_; }
    const std::string& Text() const { return text_; }
    /// Replaces the macro's text (the file stays as it is until Save).
    void setText(std::string text);
    /// Writes the text into the macro's file; false (with the reason in LastError) when it cannot.
    bool Save();

    /// Whether a failed run shows its reason through the message box (the script editor shows it
    /// beside the macro instead).
    void setShowErrors(bool v) { showErrors_ = v; }

    /// Text written by `print` during the last run.
    const std::string& Output() const { return output_; }
    /// Message of the last failed run ("" after a successful one).
    const std::string& LastError() const { return lastError_; }

    std::string dispatchTypeName() const override { return "CScriptingSys"; }

private:
    void fail(const std::string& message);

    IMessageBox& box_;
    std::string path_;
    std::string text_;
    bool loaded_ = false;
    bool debug_ = false;
    double timeOut_ = 5;
    bool useTimeOut_ = false;
    std::map<std::string, ObjectPtr> extensions_;
    std::string output_;
    std::string lastError_;
    Editor editor_;
    bool showErrors_ = true;
};

}  // namespace lamiere::host
