#pragma once
// The editor's window as the module drives it. The window itself lives in a library of its own
// (liblamiere_editor.so, Qt 6 Widgets) that is loaded the first time a window opens: a program
// that only rates never loads it, nor Qt.
#include <memory>
#include <string>

namespace lamiere::module {

class ScambiatorePresenter;

class IEditorWindow {
public:
    virtual ~IEditorWindow() = default;
    /// The window's name ("frmScambiatore").
    virtual std::string name() const = 0;
    virtual bool isOpen() const = 0;
    /// Loads the window's content (the presenter's Form_Load) unless it is loaded already.
    virtual void load() = 0;
    /// Shows the window and returns; 0 for a size takes the window's own, 0 for a position centres it.
    virtual void showModeless(int left, int top, int width, int height) = 0;
    /// Shows the window and returns when the user has closed it.
    virtual void showModal() = 0;
    /// Shows or hides the controls that leave the given selection: the menu bar and the archive selector.
    virtual void setMenuVisible(bool visible) = 0;
    /// Closes the window (its Form_Unload runs).
    virtual void close() = 0;
};

/// The window library's entry: a new frmScambiatore over the presenter, which outlives it.
using EditorWindowFactory = IEditorWindow* (*)(ScambiatorePresenter* presenter);
inline constexpr const char* kEditorWindowEntry = "lamiere_editor_create_window";

/// The window library beside the module's shared object ($LAMIERE_EDITOR_LIBRARY names another).
std::string editor_library_path();
/// The window library's function `entry`, the library loaded once and never unloaded (Qt does not
/// survive being unloaded); raises std::runtime_error naming `what` when either cannot be found.
void* editor_library_entry(const char* entry, const std::string& what);
/// Loads the window library (once) and makes a window; raises std::runtime_error with the loader's
/// reason when it cannot.
std::unique_ptr<IEditorWindow> open_editor_window(ScambiatorePresenter& presenter);

}  // namespace lamiere::module
