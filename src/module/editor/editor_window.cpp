/*
 * Finds and loads the editor's window library with dlopen, looks up its factory entries by name,
 * and makes the editor window through one of them.
 */
#include "module/editor/editor_window.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

namespace lamiere::module {

std::string editor_library_path() {
    if (const char* env = std::getenv("LAMIERE_EDITOR_LIBRARY"); env && *env) return env;
    // Beside the shared object this function lives in.
    Dl_info info{};
    std::string dir;
    // dladdr on this function's own address gives the path of the shared object it was loaded
    // from; when that fails, the bare file name is left to dlopen's library search.
    if (dladdr(reinterpret_cast<void*>(&editor_library_path), &info) && info.dli_fname) {
        dir = info.dli_fname;
        const auto slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    }
    return dir + "liblamiere_editor.so";
}

void* editor_library_entry(const char* entry, const std::string& what) {
    // The handle is kept across calls, so one loaded library serves every entry, the print
    // window's included; a failed load leaves it null and is tried again on the next call.
    static void* handle = nullptr;
    if (!handle) {
        const std::string path = editor_library_path();
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            throw std::runtime_error(what + " cannot be loaded (" + path + "): " + (why ? why : "unknown reason"));
        }
    }
    void* symbol = dlsym(handle, entry);
    if (!symbol) throw std::runtime_error("The editor's window library has no entry " + std::string(entry));
    return symbol;
}

std::unique_ptr<IEditorWindow> open_editor_window(ScambiatorePresenter& presenter) {
    auto create = reinterpret_cast<EditorWindowFactory>(editor_library_entry(kEditorWindowEntry, "The editor's windows"));
    std::unique_ptr<IEditorWindow> window(create(&presenter));
    if (!window) throw std::runtime_error("The editor's window could not be made");
    return window;
}

}  // namespace lamiere::module
