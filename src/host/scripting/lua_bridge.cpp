/*
 * Runs a Lua text in a fresh state whose allocator, count hook and replaced base functions all
 * report to one RunState, reached through the state's extra space, so memory, printed output and
 * run time each have a budget. Host objects enter Lua as userdata boxing a shared Dispatch
 * pointer. Their metatable turns a member name into a property read or write, a Get/Set call with
 * indices, or a closure that calls the method. setup_sandbox must run before any object is pushed,
 * because push_object takes the metatable it registers. Once a stop flag is set, the allocator,
 * the hook and the wrapped pcall, xpcall and coroutine.resume keep raising it until lua_close.
 */
#include "host/scripting/lua_bridge.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>

#include "hostapi/host.h"

namespace lamiere::host::lua {

namespace {

using Clock = std::chrono::steady_clock;

/// Memory a macro may use; a runaway table stops the macro, not the program.
constexpr std::size_t kMemoryLimit = 256u * 1024u * 1024u;
/// Instructions between two looks at the clock.
constexpr int kHookInstructions = 1000;

// Registry name of the object metatable: push_object attaches it and luaL_testudata checks for it,
// so userdata from elsewhere is never taken for a host object.
const char* const kObjectMeta = "lamiere.Dispatch";

/// What one run shares with the callbacks of its Lua state (reached through the extra space).
struct RunState {
    // Set only when the options give a non-negative time-out; the deadline is then the moment the
    // chunk finished loading plus that many seconds.
    bool useDeadline = false;
    Clock::time_point deadline;
    // Set by the hook or by print; run_sandboxed reads both flags after lua_close to choose the
    // final status.
    bool timedOut = false;
    bool outputFull = false;  ///< the macro printed past kOutputLimit
    /// Once a run is stopped nothing in it may go on: not a protected call, a coroutine or a
    /// finalizer.
    bool stopped() const { return timedOut || outputFull; }
    // Bytes the Lua state holds now, kept by limited_alloc and compared with kMemoryLimit.
    std::size_t used = 0;
    // These point at the caller's objects without owning them; they must outlive the run.
    std::string* output = nullptr;
    const std::map<std::string, ObjectPtr>* extensions = nullptr;
    lua_CFunction extend = nullptr;
    void* extendData = nullptr;
};

// The extra space holds a pointer to the RunState, written right after lua_newstate; Lua copies
// the main thread's extra space into each new coroutine, so this works from any thread of the run.
RunState& run_state(lua_State* L) { return **static_cast<RunState**>(lua_getextraspace(L)); }

// Lua's allocator contract: nsize 0 frees, anything else reallocates. When ptr is null, osize
// carries a type tag, not a size, so old counts as 0. Shrinking is allowed even after a stop; only
// growth is refused, and a null return makes Lua raise a memory error. Example: with used at 256
// MiB minus 100 bytes, growing a 50-byte block to 200 bytes needs 150 more and fails.
void* limited_alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* st = static_cast<RunState*>(ud);
    std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        st->used -= old;
        std::free(ptr);
        return nullptr;
    }
    // A stopped run gets no more memory: a finalizer cannot build new objects to outlive it.
    if (nsize > old && (st->stopped() || st->used - old + nsize > kMemoryLimit)) return nullptr;
    void* p = std::realloc(ptr, nsize);
    // used changes only when realloc succeeds, so a failed request leaves the count as it was.
    if (p) st->used = st->used - old + nsize;
    return p;
}

// When both flags are set this gives the output message, while run_sandboxed reports the time-out
// first.
const char* stop_message(const RunState& st) {
    return st.outputFull ? "the macro printed more than its output allows" : "the macro ran past its time-out";
}

// Installed only when a deadline is set, so a run without a time-out is never stopped here; the
// error raised unwinds to the nearest protected call, and the wrappers below pass it on.
void timeout_hook(lua_State* L, lua_Debug*) {
    auto& st = run_state(L);
    if (st.useDeadline && Clock::now() >= st.deadline) st.timedOut = true;
    if (st.stopped()) {
        // From now on every few instructions, in every thread and finalizer of the run.
        lua_sethook(L, timeout_hook, LUA_MASKCOUNT, 1);
        luaL_error(L, "%s", stop_message(st));
    }
}

// ---- objects ----------------------------------------------------------------------------------

struct Boxed {
    // Holds one reference to the host object; object_gc runs the destructor, since Lua frees
    // userdata memory without calling C++ destructors.
    ObjectPtr object;
};

}  // namespace

// Each call makes a new userdata, so two pushes of one object are different Lua values that
// object_eq makes equal under ==. A null pointer becomes nil.
void push_object(lua_State* L, ObjectPtr object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    void* memory = lua_newuserdatauv(L, sizeof(Boxed), 0);
    new (memory) Boxed{std::move(object)};
    luaL_setmetatable(L, kObjectMeta);
}

namespace {

// Null when the value at index is not userdata carrying kObjectMeta.
Boxed* boxed_at(lua_State* L, int index) { return static_cast<Boxed*>(luaL_testudata(L, index, kObjectMeta)); }

Dispatch& object_at(lua_State* L, int index) {
    auto* b = boxed_at(L, index);
    // A method called with '.' instead of ':' lands here, because its first argument is then not
    // the object.
    if (!b || !b->object) throw std::runtime_error("a host object was expected (call methods with ':')");
    return *b->object;
}

}  // namespace

// Integers in the int32 range become int and larger ones double: 5 gives int 5, 3000000000 gives
// 3e9. Strings are copied with their length, so embedded zeros survive.
Variant to_variant(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return Variant();
        case LUA_TBOOLEAN: return Variant(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                lua_Integer v = lua_tointeger(L, index);
                if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                    return Variant(static_cast<int>(v));
                return Variant(static_cast<double>(v));
            }
            return Variant(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* p = lua_tolstring(L, index, &n);
            return Variant(std::string(p, n));
        }
        case LUA_TUSERDATA:
            // Userdata without the object metatable falls through to the error.
            if (auto* b = boxed_at(L, index)) return Variant(b->object);
            [[fallthrough]];
        default:
            throw std::runtime_error(std::string("a ") + luaL_typename(L, index) + " value cannot be passed to the host");
    }
}

namespace {

}  // namespace

// Any kind the tests miss becomes nil.
void push_variant(lua_State* L, const Variant& v) {
    if (v.isBool()) lua_pushboolean(L, v.toBool());
    else if (v.isInt()) lua_pushinteger(L, v.toInt());
    else if (v.isDouble()) lua_pushnumber(L, v.toDouble());
    else if (auto s = v.stringIf()) lua_pushlstring(L, s->data(), s->size());
    else if (v.isObject()) push_object(L, v.toObject());
    else lua_pushnil(L);
}

namespace {

}  // namespace

// Only a real string passes: a number is refused rather than converted as lua_tolstring would.
std::string string_arg(lua_State* L, int index, const char* what) {
    if (lua_type(L, index) != LUA_TSTRING) throw std::runtime_error(std::string(what) + " must be a text");
    std::size_t n = 0;
    const char* p = lua_tolstring(L, index, &n);
    return std::string(p, n);
}

namespace {

// An empty range (last < first) gives no arguments.
Args args_from(lua_State* L, int first, int last) {
    Args args;
    for (int i = first; i <= last; ++i) args.push_back(to_variant(L, i));
    return args;
}

/// obj:Get(name, index...)
int object_get(lua_State* L) {
    // Arguments after the name are indices: obj:Get("Cell", 2, 3) reads Cell at {2, 3}. Host
    // errors come back prefixed with the property name, and guarded turns them into a Lua error at
    // the script position.
    return guarded(L, [&] {
        Dispatch& o = object_at(L, 1);
        auto name = string_arg(L, 2, "the property name");
        Variant v;
        try {
            v = o.get(name, args_from(L, 3, lua_gettop(L)));
        } catch (const std::exception& e) {
            throw std::runtime_error("Get(\"" + name + "\"): " + e.what());
        }
        push_variant(L, v);
        return 1;
    });
}

/// obj:Set(name, index..., value)
int object_set(lua_State* L) {
    return guarded(L, [&] {
        Dispatch& o = object_at(L, 1);
        auto name = string_arg(L, 2, "the property name");
        int top = lua_gettop(L);
        // The stack is object, name, indices..., value: obj:Set("Cell", 2, 9) has top 4, giving
        // indices {2} and value 9; with top 3 there are no indices.
        if (top < 3) throw std::runtime_error("Set needs a value");
        try {
            o.set(name, args_from(L, 3, top - 1), to_variant(L, top));
        } catch (const std::exception& e) {
            throw std::runtime_error("Set(\"" + name + "\"): " + e.what());
        }
        return 0;
    });
}

IMeasure& measure_at(lua_State* L) {
    auto* m = dynamic_cast<IMeasure*>(&object_at(L, 1));
    if (!m) throw std::runtime_error("the object is not a measure");
    return *m;
}

// An absent or nil unit reaches the measure as an empty text.
std::string unit_arg(lua_State* L, int index) {
    return lua_isnoneornil(L, index) ? std::string() : string_arg(L, index, "the unit");
}

/// m:Value([unit])
int measure_value(lua_State* L) {
    return guarded(L, [&] {
        IMeasure& m = measure_at(L);
        lua_pushnumber(L, m.value(unit_arg(L, 2)));
        return 1;
    });
}

/// m:SetValue(value [, unit])
int measure_set_value(lua_State* L) {
    return guarded(L, [&] {
        IMeasure& m = measure_at(L);
        // The type is checked, not lua_isnumber, so a numeric string such as "5" is refused.
        if (lua_type(L, 2) != LUA_TNUMBER) throw std::runtime_error("SetValue needs a number");
        m.setValue(lua_tonumber(L, 2), unit_arg(L, 3));
        return 0;
    });
}

/// A method of an object; upvalues: the name and the object. Called with or without ':'.
int object_method(lua_State* L) {
    return guarded(L, [&] {
        // Upvalue 1 is the member name and upvalue 2 the object's userdata, both set by
        // object_index.
        std::string name = lua_tostring(L, lua_upvalueindex(1));
        Dispatch& o = object_at(L, lua_upvalueindex(2));
        int first = 1;
        // A call whose first argument is this very object is always treated as a ':' call, so
        // o:Move(1) and o.Move(1) both pass {1}.
        if (auto* b = boxed_at(L, 1); b && b->object.get() == &o) first = 2;
        Args args = args_from(L, first, lua_gettop(L));
        push_variant(L, o.call(name, args));
        return 1;
    });
}

// Keys are tried in a fixed order: Get and Set, then Value and SetValue on a measure, so these
// names hide any host member of the same name. Next a readable property is read at once, a
// write-only one is refused, and any other member becomes a new method closure on each lookup.
int object_index(lua_State* L) {
    return guarded(L, [&] {
        Dispatch& o = object_at(L, 1);
        auto key = string_arg(L, 2, "a member name");
        if (iequals(key, "Get")) return lua_pushcfunction(L, object_get), 1;
        if (iequals(key, "Set")) return lua_pushcfunction(L, object_set), 1;
        if (dynamic_cast<IMeasure*>(&o)) {
            if (iequals(key, "Value")) return lua_pushcfunction(L, measure_value), 1;
            if (iequals(key, "SetValue")) return lua_pushcfunction(L, measure_set_value), 1;
        }
        if (!o.hasMember(key)) throw DispatchError(o.dispatchTypeName() + " has no member '" + key + "'");
        if (o.canRead(key)) {
            Variant v;
            try {
                v = o.get(key);
            } catch (const std::out_of_range&) {
                throw DispatchError(key + " is indexed: read it with :Get(\"" + key + "\", index)");
            }
            push_variant(L, v);
            return 1;
        }
        if (o.canWrite(key)) throw DispatchError(key + " can only be written");
        // Upvalues for object_method: the name, then the object userdata at index 1.
        lua_pushlstring(L, key.data(), key.size());
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, object_method, 2);
        return 1;
    });
}

// obj.Name = value writes with an empty index list, and an out_of_range from that write points the
// script to Set.
int object_newindex(lua_State* L) {
    return guarded(L, [&] {
        Dispatch& o = object_at(L, 1);
        auto key = string_arg(L, 2, "a member name");
        if (!o.hasMember(key)) throw DispatchError(o.dispatchTypeName() + " has no member '" + key + "'");
        try {
            o.set(key, {}, to_variant(L, 3));
        } catch (const std::out_of_range&) {
            throw DispatchError(key + " is indexed: write it with :Set(\"" + key + "\", index, value)");
        }
        return 0;
    });
}

// A measure prints as value, space, unit, for example "12.5 mm"; other objects print their type
// name.
int object_tostring(lua_State* L) {
    return guarded(L, [&] {
        Dispatch& o = object_at(L, 1);
        std::string text;
        if (auto* m = dynamic_cast<IMeasure*>(&o)) {
            std::ostringstream s;
            s << m->value() << ' ' << m->unit();
            text = s.str();
        } else {
            text = o.dispatchTypeName();
        }
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// Compares the boxed shared pointers, so two userdata for the same host object are equal; a
// non-object operand gives false.
int object_eq(lua_State* L) {
    auto* a = boxed_at(L, 1);
    auto* b = boxed_at(L, 2);
    lua_pushboolean(L, a && b && a->object == b->object);
    return 1;
}

// Runs when Lua collects the userdata or closes the state, releasing the box's reference.
int object_gc(lua_State* L) {
    if (auto* b = boxed_at(L, 1)) b->~Boxed();
    return 0;
}

// ---- sandbox ----------------------------------------------------------------------------------

int sandbox_print(lua_State* L) {
    // Builds the line like Lua's own print: each value through luaL_tolstring, so __tostring
    // applies, tabs between, a newline at the end.
    int n = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&buffer, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&buffer);
    }
    luaL_addchar(&buffer, '\n');
    luaL_pushresult(&buffer);
    std::size_t len = 0;
    const char* p = lua_tolstring(L, -1, &len);
    auto& st = run_state(L);
    // The whole line is refused when it would pass kOutputLimit: with 1048570 bytes stored, a
    // 10-byte line stops the run and only the cut notice is appended.
    if (st.output->size() + len > kOutputLimit) {
        st.outputFull = true;
        st.output->append("[output cut: a macro may print 1 MiB]\n");
        return luaL_error(L, "%s", stop_message(st));
    }
    st.output->append(p, len);
    return 0;
}

/// pcall that cannot swallow a time-out.
int sandbox_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    // A stop must reach run_sandboxed, so it is raised again, not returned as false. After LUA_OK
    // the top holds results, not a message, so the stop message is pushed first.
    if (run_state(L).stopped()) {
        if (status == LUA_OK) lua_pushstring(L, stop_message(run_state(L)));
        return lua_error(L);
    }
    // Otherwise as pcall: the status flag goes below whatever the call left, results or error
    // object.
    lua_pushboolean(L, status == LUA_OK);
    lua_insert(L, 1);
    return lua_gettop(L);
}

/// xpcall that cannot swallow a time-out.
int sandbox_xpcall(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // Before: function, handler, args. After these three steps the handler is at 1, where
    // lua_pcall takes it as message handler.
    lua_pushvalue(L, 1);  // swap function and handler: handler, function, args...
    lua_copy(L, 2, 1);
    lua_replace(L, 2);
    int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 1);
    if (run_state(L).stopped()) {
        if (status == LUA_OK) lua_pushstring(L, stop_message(run_state(L)));
        return lua_error(L);
    }
    lua_pushboolean(L, status == LUA_OK);
    // The flag replaces the handler, leaving the flag followed by the results.
    lua_replace(L, 1);
    return lua_gettop(L);
}

/// coroutine.resume that cannot swallow a stop: the original, then the stop raised again.
int sandbox_resume(lua_State* L) {
    // The original resume sits in upvalue 1. It returns false plus a message when the coroutine
    // fails, so a stop inside a coroutine would be lost without the check below.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (run_state(L).stopped()) return luaL_error(L, "%s", stop_message(run_state(L)));
    return lua_gettop(L);
}

/// setmetatable without finalizers: Lua runs a __gc metamethod with every hook off, so no time
/// budget could stop one.
int sandbox_setmetatable(lua_State* L) {
    // Lua marks an object for finalization only when its metatable has __gc at the moment
    // setmetatable is called, so a __gc added later never runs; rawget keeps an __index on the
    // metatable from hiding the field.
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) return luaL_error(L, "finalizers (__gc) are not available to macros");
        lua_pop(L, 1);
    }
    // The original setmetatable, kept as upvalue, does the work with its own checks.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Stores the library as a global of that name and drops the copy luaL_requiref leaves on the
// stack.
void open_library(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

/// Builds the sandbox: safe libraries only, and the extensions as globals. Runs protected.
int setup_sandbox(lua_State* L) {
    open_library(L, LUA_GNAME, luaopen_base);
    open_library(L, LUA_TABLIBNAME, luaopen_table);
    open_library(L, LUA_STRLIBNAME, luaopen_string);
    open_library(L, LUA_MATHLIBNAME, luaopen_math);
    open_library(L, LUA_UTF8LIBNAME, luaopen_utf8);
    open_library(L, LUA_COLIBNAME, luaopen_coroutine);
    // The originals are fetched before being replaced, so each wrapper holds the real function as
    // its upvalue.
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, sandbox_setmetatable, 1);
    lua_setglobal(L, "setmetatable");
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, sandbox_resume, 1);
    lua_setfield(L, -2, "resume");
    lua_pop(L, 1);

    // os: the clock and dates only.
    luaL_requiref(L, LUA_OSLIBNAME, luaopen_os, 0);
    // The full os library stays on the stack below this new table; only four functions are copied,
    // the table becomes the global os, and the full library is then popped.
    lua_newtable(L);
    for (const char* name : {"time", "clock", "date", "difftime"}) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);

    // Nothing that reads files, loads code or bytecode.
    for (const char* name : {"dofile", "loadfile", "load", "require", "module"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // Strings use the string table for their methods, so removing dump here also removes s:dump().
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    // Set after the base library is open, so these replace its print, pcall and xpcall.
    lua_pushcfunction(L, sandbox_print);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, sandbox_pcall);
    lua_setglobal(L, "pcall");
    lua_pushcfunction(L, sandbox_xpcall);
    lua_setglobal(L, "xpcall");

    // The metatable must exist before the extensions are pushed below, since push_object looks it
    // up in the registry.
    luaL_newmetatable(L, kObjectMeta);
    const luaL_Reg meta[] = {{"__index", object_index},       {"__newindex", object_newindex},
                             {"__tostring", object_tostring}, {"__eq", object_eq},
                             {"__gc", object_gc},             {nullptr, nullptr}};
    luaL_setfuncs(L, meta, 0);
    // __metatable makes getmetatable return this text and makes setmetatable fail on host objects,
    // so scripts cannot swap the handlers.
    lua_pushstring(L, "host object");
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    for (auto& [name, object] : *run_state(L).extensions) {
        push_object(L, object);
        lua_setglobal(L, name.c_str());
    }
    // extend runs through lua_call inside this protected setup, so an error in it ends the run as
    // StartFailed.
    if (run_state(L).extend) {
        lua_pushcfunction(L, run_state(L).extend);
        lua_call(L, 0, 0);
    }
    return 0;
}

/// Message handler of a run: the message, with a traceback in debug mode.
int message_handler(lua_State* L) {
    // A non-string error object gets a description instead of an empty message; level 1 starts the
    // traceback at the function that raised, skipping this handler.
    const char* msg = lua_tostring(L, 1);
    if (!msg) msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    bool traceback = lua_toboolean(L, lua_upvalueindex(1));
    if (traceback) luaL_traceback(L, L, msg, 1);
    else lua_pushstring(L, msg);
    return 1;
}

}  // namespace

void* extension_data(lua_State* L) { return run_state(L).extendData; }

RunResult run_sandboxed(const std::string& text, const std::map<std::string, ObjectPtr>& globals,
                        std::string& output, const RunOptions& options) {
    // The state lives in this frame and outlives the Lua state, which is closed before returning.
    RunState st;
    st.output = &output;
    st.extensions = &globals;
    st.extend = options.extend;
    st.extendData = options.extendData;
    lua_State* L = lua_newstate(limited_alloc, &st);
    if (!L) return {RunStatus::StartFailed, "no memory for a Lua state"};
    *static_cast<RunState**>(lua_getextraspace(L)) = &st;

    RunResult result;
    auto message = [&] {
        const char* m = lua_tostring(L, -1);
        return std::string(m ? m : "");
    };
    lua_pushcfunction(L, setup_sandbox);
    // Setup runs without a message handler, so its failures carry no traceback.
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        result = {RunStatus::StartFailed, message()};
    } else {
        lua_pushboolean(L, options.traceback);
        lua_pushcclosure(L, message_handler, 1);
        // The handler's absolute index stays valid because the chunk is pushed above it.
        int handler = lua_gettop(L);
        const std::string chunkName = "@" + options.chunkName;
        // The '@' makes Lua show the chunk name like a file name in messages; mode "t" refuses
        // precompiled bytecode.
        if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
            result = {RunStatus::SyntaxError, message()};
        } else {
            // The deadline starts only after loading, so compiling does not use the time-out; a
            // time-out of 0 stops at the first hook call.
            if (options.timeout_s >= 0) {
                st.useDeadline = true;
                st.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(options.timeout_s));
                lua_sethook(L, timeout_hook, LUA_MASKCOUNT, kHookInstructions);
            }
            if (lua_pcall(L, 0, 0, handler) != LUA_OK) result = {RunStatus::RuntimeError, message()};
        }
    }
    // Finalizers run here, still under the run's budget.
    lua_close(L);
    // A stop overrides any status and message the run gave, including one raised by a finalizer
    // during lua_close; a time-out is reported before full output.
    if (st.timedOut) result = {RunStatus::TimedOut, stop_message(st)};
    else if (st.outputFull) result = {RunStatus::OutputFull, stop_message(st)};
    return result;
}

}  // namespace lamiere::host::lua
