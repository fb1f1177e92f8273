#pragma once
// The bridge between Lua 5.4 and the host's objects, shared by everything that runs scripts
// (model macros, report page scripts): a sandbox with the safe libraries only, host objects
// reached by member name through Dispatch, a memory and output budget and an optional time-out.
#include <lua.hpp>

#include <map>
#include <string>

#include "hostapi/dispatch.h"

namespace lamiere::host::lua {

using ObjectPtr = std::shared_ptr<Dispatch>;

/// How one run ended.
enum class RunStatus { Ok, StartFailed, SyntaxError, RuntimeError, TimedOut, OutputFull };

struct RunOptions {
    /// Name of the chunk in messages ("Lamiere.qtx:Pagina1" gives "Lamiere.qtx:Pagina1:12: ...").
    std::string chunkName;
    /// Seconds the script may run; negative: no time-out.
    double timeout_s = -1;
    /// A traceback under the message of a failed run.
    bool traceback = false;
    /// Adds more to the sandbox after the standard globals (runs protected); may be null.
    lua_CFunction extend = nullptr;
    /// What `extend` and the functions it installs reach through `extension_data`.
    void* extendData = nullptr;
};

struct RunResult {
    RunStatus status = RunStatus::Ok;
    /// The Lua message ("chunk:line: text") of a failed start, syntax or run.
    std::string message;
    bool ok() const { return status == RunStatus::Ok; }
};

/// What a script may print in one run [bytes].
inline constexpr std::size_t kOutputLimit = 1024u * 1024u;

/// Runs `text` in a fresh sandbox with `globals` (host objects by global name); `print` writes
/// into `output`.
RunResult run_sandboxed(const std::string& text, const std::map<std::string, ObjectPtr>& globals,
                        std::string& output, const RunOptions& options);

/// Inside a run: the `extendData` of its options.
void* extension_data(lua_State* L);

/// Host values to and from Lua (objects become userdata reaching their members by name).
void push_object(lua_State* L, ObjectPtr object);
void push_variant(lua_State* L, const Variant& v);
/// Raises std::runtime_error for a value the host cannot take (a table, a function...).
Variant to_variant(lua_State* L, int index);
/// The text at `index`; raises std::runtime_error naming `what` when it is not one.
std::string string_arg(lua_State* L, int index, const char* what);

/// Runs `f` (which returns the number of results it pushed); a C++ exception becomes a Lua error
/// carrying the script position. Nothing of C++ is left on the stack when Lua unwinds.
template <class F>
int guarded(lua_State* L, F&& f) {
    {
        int results = -1;
        std::string error;
        try {
            results = f();
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        if (results >= 0) return results;
        luaL_where(L, 1);
        lua_pushlstring(L, error.data(), error.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

}  // namespace lamiere::host::lua
