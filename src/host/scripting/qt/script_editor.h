#pragma once
// The script editor of a windowed host: the macro's text with Lua highlighting and line numbers,
// Run (in the scripting system, with its time-out and the objects it was handed), what the run
// printed and the error with its line, Save and Close.
#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace lamiere::host {

class ScriptingSystem;

class ScriptEditor final : public QDialog {
public:
    ScriptEditor(ScriptingSystem& system, QWidget* parent = nullptr);
    /// Runs the text as it stands; true when the macro ran to its end.
    bool run();
    /// Writes the text into the macro's file.
    bool save();

private:
    ScriptingSystem& system_;
    QPlainTextEdit* text_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QLabel* status_ = nullptr;
};

/// What a windowed host hands its scripting systems (ScriptingSystem::setEditor): the editor,
/// modal for mode 1.
void show_script_editor(ScriptingSystem& system, int mode);

}  // namespace lamiere::host
