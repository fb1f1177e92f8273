#include "host/report/page_script.h"

#include <cmath>
#include <cstdio>

#include "host/scripting/lua_bridge.h"

namespace lamiere::host {

namespace {

/// Operations one page may hold: a runaway loop stops the script, not the program.
constexpr std::size_t kMaxOps = 200000;

struct PageRun {
    PageDrawing* drawing = nullptr;
    const ReportPageTemplate* page = nullptr;
    const std::vector<PageObject>* objects = nullptr;
};

PageRun& page_run(lua_State* L) { return *static_cast<PageRun*>(lua::extension_data(L)); }

double number_arg(lua_State* L, int index, const char* what) {
    if (lua_type(L, index) != LUA_TNUMBER) throw std::runtime_error(std::string(what) + " must be a number");
    const double v = lua_tonumber(L, index);
    if (!std::isfinite(v)) throw std::runtime_error(std::string(what) + " is not a finite number");
    return v;
}

// --- the options table of a drawing call ---------------------------------------------------
struct Options {
    lua_State* L;
    int index;  ///< 0 when no table was given

    bool field(const char* name) const {
        if (!index) return false;
        lua_getfield(L, index, name);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;  // the value is on the stack; the caller pops it
    }
    double number(const char* name, double fallback) const {
        if (!field(name)) return fallback;
        const double v = number_arg(L, -1, name);
        lua_pop(L, 1);
        return v;
    }
    bool flag(const char* name, bool fallback) const {
        if (!field(name)) return fallback;
        const bool v = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return v;
    }
    std::string text(const char* name, const std::string& fallback) const {
        if (!field(name)) return fallback;
        std::string v = lua::string_arg(L, -1, name);
        lua_pop(L, 1);
        return v;
    }
    PageColor color(const char* name, PageColor fallback) const {
        const std::string t = text(name, "");
        if (t.empty()) return fallback;
        unsigned r = 0, g = 0, b = 0;
        char end = 0;
        if (t.size() != 7 || std::sscanf(t.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3)
            throw std::runtime_error(std::string(name) + " must be a colour \"#rrggbb\", not \"" + t + "\"");
        return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    }
};

Options options_at(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {L, 0};
    if (lua_type(L, index) != LUA_TTABLE) throw std::runtime_error("the options must be a table");
    return {L, lua_absindex(L, index)};
}

PageOp& add_op(lua_State* L, PageOp::Kind kind) {
    auto& ops = page_run(L).drawing->ops;
    if (ops.size() >= kMaxOps) throw std::runtime_error("the page holds too many drawing operations");
    ops.emplace_back();
    ops.back().kind = kind;
    return ops.back();
}

/// Page coordinates (from the top-left margin corner) onto the sheet's.
std::pair<double, double> on_sheet(lua_State* L, double x, double y) {
    const auto* p = page_run(L).page;
    return {x + p->margins_mm[3], y + p->margins_mm[0]};
}

void stroke_options(PageOp& op, const Options& o) {
    op.color = o.color("color", op.color);
    op.lineWidth_mm = o.number("width", op.lineWidth_mm);
    if (op.lineWidth_mm < 0 || op.lineWidth_mm > 20) throw std::runtime_error("width is a line width in mm (0 to 20)");
}

/// page.text(x, y, text [, {size, bold, italic, font, align, width, height, color, angle}])
int page_text(lua_State* L) {
    return lua::guarded(L, [&] {
        const double x = number_arg(L, 1, "x"), y = number_arg(L, 2, "y");
        std::string text = lua_isnumber(L, 3) ? std::string(lua_tostring(L, 3)) : lua::string_arg(L, 3, "the text");
        const Options o = options_at(L, 4);
        PageOp& op = add_op(L, PageOp::Kind::Text);
        std::tie(op.x_mm, op.y_mm) = on_sheet(L, x, y);
        op.text = std::move(text);
        op.size_pt = o.number("size", op.size_pt);
        if (op.size_pt < 1 || op.size_pt > 200) throw std::runtime_error("size is a font size in points (1 to 200)");
        op.bold = o.flag("bold", false);
        op.italic = o.flag("italic", false);
        op.font = o.text("font", op.font);
        op.w_mm = o.number("width", 0);
        op.h_mm = o.number("height", 0);
        op.angle_deg = o.number("angle", 0);
        op.color = o.color("color", op.color);
        const std::string align = o.text("align", "left");
        if (align == "left") op.align = PageOp::Align::Left;
        else if (align == "center") op.align = PageOp::Align::Center;
        else if (align == "right") op.align = PageOp::Align::Right;
        else throw std::runtime_error("align is \"left\", \"center\" or \"right\", not \"" + align + "\"");
        return 0;
    });
}

/// page.line(x1, y1, x2, y2 [, {width, color}])
int page_line(lua_State* L) {
    return lua::guarded(L, [&] {
        const double x1 = number_arg(L, 1, "x1"), y1 = number_arg(L, 2, "y1");
        const double x2 = number_arg(L, 3, "x2"), y2 = number_arg(L, 4, "y2");
        const Options o = options_at(L, 5);
        PageOp& op = add_op(L, PageOp::Kind::Line);
        op.points = {on_sheet(L, x1, y1), on_sheet(L, x2, y2)};
        stroke_options(op, o);
        return 0;
    });
}

/// page.box(x, y, w, h [, {fill, color, width, stroke}])
int page_box(lua_State* L) {
    return lua::guarded(L, [&] {
        const double x = number_arg(L, 1, "x"), y = number_arg(L, 2, "y");
        const double w = number_arg(L, 3, "w"), h = number_arg(L, 4, "h");
        const Options o = options_at(L, 5);
        PageOp& op = add_op(L, PageOp::Kind::Box);
        std::tie(op.x_mm, op.y_mm) = on_sheet(L, x, y);
        op.w_mm = w;
        op.h_mm = h;
        stroke_options(op, o);
        op.stroked = o.flag("stroke", true);
        op.filled = o.field("fill");
        if (op.filled) {
            lua_pop(L, 1);
            op.fill = o.color("fill", op.fill);
        }
        return 0;
    });
}

/// page.polyline({x1, y1, x2, y2, ...} [, {width, color}])
int page_polyline(lua_State* L) {
    return lua::guarded(L, [&] {
        if (lua_type(L, 1) != LUA_TTABLE) throw std::runtime_error("the points must be a table {x1, y1, x2, y2, ...}");
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, 1));
        if (n % 2 != 0) throw std::runtime_error("the points come in pairs x, y");
        if (n > 2 * static_cast<lua_Integer>(kMaxOps)) throw std::runtime_error("too many points");
        std::vector<std::pair<double, double>> points;
        for (lua_Integer i = 1; i <= n; i += 2) {
            lua_rawgeti(L, 1, i);
            lua_rawgeti(L, 1, i + 1);
            points.push_back(on_sheet(L, number_arg(L, -2, "a point's x"), number_arg(L, -1, "a point's y")));
            lua_pop(L, 2);
        }
        const Options o = options_at(L, 2);
        PageOp& op = add_op(L, PageOp::Kind::Polyline);
        op.points = std::move(points);
        stroke_options(op, o);
        return 0;
    });
}

/// _G's __index: a name no global holds may be a member of an object added with its members.
int global_members(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    const std::string key = lua_tostring(L, 2);
    for (const auto& o : *page_run(L).objects) {
        if (!o.globalMembers || !o.object || !o.object->hasMember(key)) continue;
        lua::push_object(L, o.object);
        lua_getfield(L, -1, key.c_str());
        return 1;
    }
    return 0;
}

// The drawing functions written in Lua over the ones above: tables and plots.
const char* const kPageLibrary = R"lua(
local page = ...
local MM_PER_PT = 25.4 / 72

function page.table(x, y, columns, rows, opts)
  opts = opts or {}
  local size = opts.size or 8.5
  local rh = opts.rowheight or (size * MM_PER_PT * 1.7 + 1.0)
  local widths, aligns, total = {}, {}, 0
  for i, c in ipairs(columns) do
    if type(c) == "number" then widths[i], aligns[i] = c, "left"
    else widths[i], aligns[i] = c.width, c.align or "left" end
    total = total + widths[i]
  end
  local header = opts.header ~= false
  for r, row in ipairs(rows) do
    local top = y + (r - 1) * rh
    if r == 1 and header then
      page.box(x, top, total, rh, {fill = opts.headerfill or "#dfe6ee", stroke = false})
    elseif opts.stripes ~= false and (r + (header and 1 or 0)) % 2 == 1 then
      page.box(x, top, total, rh, {fill = "#f3f5f7", stroke = false})
    end
    local cx = x
    for c = 1, #widths do
      local v = row[c]
      if v ~= nil and v ~= "" then
        page.text(cx + 1.2, top, tostring(v), {size = size, bold = (r == 1 and header) or nil,
                  align = aligns[c], width = widths[c] - 2.4, height = rh})
      end
      cx = cx + widths[c]
    end
  end
  local bottom = y + #rows * rh
  if opts.grid ~= false and #rows > 0 then
    page.box(x, y, total, bottom - y, {width = 0.25, color = "#7a8794"})
    if header then page.line(x, y + rh, x + total, y + rh, {width = 0.25, color = "#7a8794"}) end
  end
  return bottom
end

-- Breaks a text into lines that fit `width` mm at `size` points, at spaces, by the mean width of
-- a character (the host has no font metrics; a little room is left).
function page.wrap(text, width, size)
  local per = (size or 9) * MM_PER_PT * 0.58
  local max = math.max(1, math.floor(width / per))
  local function len(s) return utf8.len(s) or #s end
  local lines, line = {}, ""
  for word in tostring(text):gmatch("%S+") do
    if line == "" then line = word
    elseif len(line) + 1 + len(word) > max then lines[#lines + 1] = line; line = word
    else line = line .. " " .. word end
  end
  if line ~= "" then lines[#lines + 1] = line end
  return lines
end

local function nice_step(span, n)
  local raw = span / n
  local mag = 10 ^ math.floor(math.log(raw, 10))
  local f = raw / mag
  local s = (f <= 1 and 1) or (f <= 2 and 2) or (f <= 2.5 and 2.5) or (f <= 5 and 5) or 10
  return s * mag
end

local function decimals(step)
  for d = 0, 6 do
    local v = step * 10 ^ d
    if math.abs(v - math.floor(v + 0.5)) < 1e-6 then return d end
  end
  return 6
end

local function range(lo, hi, zero)
  if zero and lo > 0 then lo = 0 end
  if hi <= lo then lo, hi = lo - 1, hi + 1 end
  local step = nice_step(hi - lo, 5)
  return math.floor(lo / step + 1e-9) * step, math.ceil(hi / step - 1e-9) * step, step
end

function page.plot(x, y, w, h, opts)
  opts = opts or {}
  local size = opts.size or 7.5
  local xmin, xmax, ymin, ymax = math.huge, -math.huge, math.huge, -math.huge
  local function take(px, py)
    xmin, xmax = math.min(xmin, px), math.max(xmax, px)
    ymin, ymax = math.min(ymin, py), math.max(ymax, py)
  end
  for _, s in ipairs(opts.series or {}) do
    for i = 1, math.min(#s.x, #s.y) do take(s.x[i], s.y[i]) end
  end
  for _, p in ipairs(opts.points or {}) do take(p.x, p.y) end
  if xmin > xmax then xmin, xmax, ymin, ymax = 0, 1, 0, 1 end
  local x0, x1, xs = range(opts.xmin or xmin, opts.xmax or xmax, false)
  local y0, y1, ys = range(opts.ymin or ymin, opts.ymax or ymax, opts.yzero ~= false)
  local em = size * MM_PER_PT
  local left, right, top, bottom = 4 * em + 3, 3, (opts.title and 2.2 * em or 0) + 1.5 * em, 3.2 * em + 2
  local px, py, pw, ph = x + left, y + top, w - left - right, h - top - bottom
  local function X(v) return px + (v - x0) / (x1 - x0) * pw end
  local function Y(v) return py + ph - (v - y0) / (y1 - y0) * ph end
  local grid = {color = "#d3d9df", width = 0.15}
  local xd, yd = decimals(xs), decimals(ys)
  for i = 0, math.floor((x1 - x0) / xs + 0.5) do
    local v = x0 + i * xs
    page.line(X(v), py, X(v), py + ph, grid)
    page.text(X(v), py + ph + 0.8, string.format("%." .. xd .. "f", v), {size = size, align = "center"})
  end
  for i = 0, math.floor((y1 - y0) / ys + 0.5) do
    local v = y0 + i * ys
    page.line(px, Y(v), px + pw, Y(v), grid)
    page.text(px - 1, Y(v) - em * 0.6, string.format("%." .. yd .. "f", v), {size = size, align = "right"})
  end
  page.box(px, py, pw, ph, {width = 0.3, color = "#404850"})
  if opts.title then page.text(x + w / 2, y, opts.title, {size = size + 1.5, bold = true, align = "center"}) end
  if opts.ylabel then page.text(px, py - 1.4 * em, opts.ylabel, {size = size}) end
  if opts.xlabel then page.text(px + pw / 2, py + ph + 1.6 * em, opts.xlabel, {size = size, align = "center"}) end
  -- The legend stands above the frame at its right: each entry its label, then its line sample.
  local lx = px + pw
  for i = #(opts.series or {}), 1, -1 do
    local s = opts.series[i]
    if s.label then
      local style = {color = s.color or "#1f5f9f", width = s.width or 0.5}
      page.line(lx - 6, py - 0.8 * em, lx, py - 0.8 * em, style)
      page.text(lx - 7.5, py - 1.4 * em, s.label, {size = size, align = "right"})
      lx = lx - 12 - (utf8.len(s.label) or #s.label) * em * 0.7
    end
  end
  for _, s in ipairs(opts.series or {}) do
    local pts = {}
    for i = 1, math.min(#s.x, #s.y) do
      pts[#pts + 1] = X(s.x[i]); pts[#pts + 1] = Y(s.y[i])
    end
    local style = {color = s.color or "#1f5f9f", width = s.width or 0.5}
    if #pts >= 4 then page.polyline(pts, style) end
    for i = 1, #pts, 2 do page.box(pts[i] - 0.5, pts[i + 1] - 0.5, 1, 1, {fill = style.color, color = style.color, width = 0.1}) end
  end
  for _, p in ipairs(opts.points or {}) do
    local c = p.color or "#c0392b"
    page.box(X(p.x) - 1.1, Y(p.y) - 1.1, 2.2, 2.2, {fill = c, color = c, width = 0.1})
    if p.label then page.text(X(p.x) + 2, Y(p.y) + 1, p.label, {size = size, color = c}) end
  end
end
)lua";

/// Installs `page` and the globals of the objects added with their members. Runs protected.
int install_page(lua_State* L) {
    const PageRun& run = page_run(L);
    const auto* p = run.page;
    lua_newtable(L);
    const luaL_Reg functions[] = {{"text", page_text},
                                  {"line", page_line},
                                  {"box", page_box},
                                  {"polyline", page_polyline},
                                  {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
    lua_pushstring(L, p->name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, p->width_mm - p->margins_mm[1] - p->margins_mm[3]);
    lua_setfield(L, -2, "width");
    lua_pushnumber(L, p->height_mm - p->margins_mm[0] - p->margins_mm[2]);
    lua_setfield(L, -2, "height");
    lua_pushvalue(L, -1);
    lua_setglobal(L, "page");
    if (luaL_loadbufferx(L, kPageLibrary, std::char_traits<char>::length(kPageLibrary), "=page library", "t") != LUA_OK)
        return lua_error(L);
    lua_insert(L, -2);
    lua_call(L, 1, 0);

    lua_pushglobaltable(L);
    lua_newtable(L);
    lua_pushcfunction(L, global_members);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    return 0;
}

}  // namespace

PageScriptResult run_page_script(const ReportPageTemplate& page, const std::vector<PageObject>& objects, double timeout_s) {
    if (!iequals(page.language, "Lua"))
        throw ReportError(page.scriptFile + ": page '" + page.name + "' is written in " + page.language +
                          "; the report engine runs Lua");
    PageScriptResult result;
    result.drawing.name = page.name;
    result.drawing.width_mm = page.width_mm;
    result.drawing.height_mm = page.height_mm;
    PageRun run{&result.drawing, &page, &objects};
    std::map<std::string, lua::ObjectPtr> globals;
    for (const auto& o : objects)
        if (o.object) globals[o.name] = o.object;
    lua::RunOptions options;
    options.chunkName = page.scriptFile;
    options.timeout_s = timeout_s;
    options.extend = install_page;
    options.extendData = &run;
    const lua::RunResult r = lua::run_sandboxed(page.script, globals, result.output, options);
    switch (r.status) {
        case lua::RunStatus::Ok: return result;
        case lua::RunStatus::TimedOut:
            throw ReportError("The script of page '" + page.name + "' (" + page.scriptFile + ") was stopped: it ran past " +
                              std::to_string(static_cast<int>(timeout_s)) + " s");
        default: throw ReportError("Script error in page '" + page.name + "': " + r.message);
    }
}

}  // namespace lamiere::host
