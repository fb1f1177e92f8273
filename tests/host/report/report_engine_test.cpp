// The report engine "PageComposer.QtXmlParse": templates, their errors, page scripts with the
// objects of their script context, the drawing functions, and where pages are rendered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "host/core/host_core.h"
#include "host/measures/measure_service.h"
#include "host/report/report_engine.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using host::ReportEngine;
using host::ReportError;
using host::ReportPage;
using ::testing::HasSubstr;

// An object a page reads: a text, a measure, an indexed property and a method.
class Record final : public Dispatch {
public:
    explicit Record(IMeasureService& measures) : power(measures.create("Capacity")) {
        power->setValue(12500, "W");
        defineProperty("Description", [this](const Args&) { return Variant(description); });
        defineProperty("PotenzaScambiataCalcolata", [this](const Args&) { return Variant(power); });
        defineProperty("Passes", [](const Args& a) { return Variant(a.at(0).toInt() * 10); });
        defineMethod("Twice", [](Args& a) { return Variant(a.at(0).toDouble() * 2); });
    }
    std::string description = "BX-20";
    MeasurePtr power;
    std::string dispatchTypeName() const override { return "Record"; }
};

// What a preview would be given.
class RecordingTarget final : public IPageTarget {
public:
    void ClearPages() override { pages.clear(); }
    void AddPage(const PageDrawing& page) override { pages.push_back(page); }
    std::vector<PageDrawing> pages;
};

struct Engine : ::testing::Test {
    TempDir dir;
    host::MeasureService measures;
    std::shared_ptr<ReportEngine> engine = std::make_shared<ReportEngine>();

    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir.str() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    /// A template of one module "M" with one page "P" and the given script.
    std::string page(const std::string& script, const std::string& attributes = "") {
        return write("t.qtx", "<?xml version=\"1.0\"?>\n<qtx>\n  <module name=\"M\">\n    <page name=\"P\"" + attributes +
                                  ">\n      <script language=\"Lua\"><![CDATA[\n" + script +
                                  "\n]]></script>\n    </page>\n  </module>\n</qtx>\n");
    }
    std::shared_ptr<ReportPage> first(const std::string& module = "M") {
        auto m = engine->Modules(module);
        if (!m) return nullptr;
        return m->childNodes()->item(0);
    }
    std::string parseError(const std::string& text) {
        try {
            engine->parse(write("bad.qtx", text));
        } catch (const ReportError& e) {
            return e.what();
        }
        return "";
    }
    std::string renderError(const std::shared_ptr<ReportPage>& p) {
        try {
            p->StartRender(Variant());
        } catch (const ReportError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(Engine, IsCreatedByItsProgIdAndReadsModulesAndPagesByName) {
    host::RecordingMessageBox box;
    host::HostCore core(box);
    host::register_standard_components(core);
    auto made = core.CreateObject("PageComposer.QtXmlParse");
    ASSERT_NE(made, nullptr);
    Args file{Variant(write("two.qtx", R"(<qtx>
  <module name="Lamiere"><page name="Pagina0"><script>page.text(0, 0, "zero")</script></page>
                         <page name="Pagina1" size="A5" orientation="landscape" margins="10 20">
                           <script>page.text(0, 0, "one")</script></page></module>
  <module name="Other"/>
</qtx>)"))};
    EXPECT_TRUE(made->call("parse", file).toBool());
    made->set("GlobalPath", Variant(dir.str()));
    EXPECT_EQ(made->get("GlobalPath").toString(), dir.str());
    for (const char* flag : {"ShowLog", "CustomizeVarField", "bLeavePageOpen"}) {
        made->set(flag, Variant(true));
        EXPECT_TRUE(made->get(flag).toBool()) << flag;
    }
    auto module = made->get("Modules", {Variant("lamiere")}).toObject();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->get("Name").toString(), "Lamiere");
    auto nodes = module->get("childNodes").toObject();
    ASSERT_EQ(nodes->get("length").toInt(), 2);
    auto p1 = nodes->get("item", {Variant(1)}).toObject();
    EXPECT_EQ(p1->get("Name").toString(), "Pagina1");
    EXPECT_DOUBLE_EQ(p1->get("Width").toDouble(), 210);  // A5 turned
    EXPECT_DOUBLE_EQ(p1->get("Height").toDouble(), 148);
    EXPECT_THROW(nodes->get("item", {Variant(2)}), std::out_of_range);
    EXPECT_FALSE(made->get("Modules", {Variant("Missing")}).toObject());
    EXPECT_EQ(made->get("Modules", {Variant("Other")}).toObject()->get("childNodes").toObject()->get("length").toInt(), 0);
}

TEST_F(Engine, TemplateErrorsSayWhichFileAndLine) {
    EXPECT_THAT(parseError("<qtx>\n<module name=\"M\">\n<page name=\"P\">\n</module>\n</qtx>"),
                AllOf(HasSubstr("bad.qtx:4"), HasSubstr("not a well-formed template")));
    EXPECT_THAT(parseError("<report/>"), HasSubstr("the root element is not <qtx>"));
    EXPECT_THAT(parseError("<qtx>\n<module name=\"M\">\n  <page name=\"P\"/>\n</module></qtx>"),
                AllOf(HasSubstr("bad.qtx:3"), HasSubstr("page 'P' has no script")));
    EXPECT_THAT(parseError("<qtx><module name=\"M\"><page name=\"P\" size=\"B7\"><script/></page></module></qtx>"),
                HasSubstr("unknown sheet size 'B7'"));
    EXPECT_THAT(parseError("<qtx><module name=\"M\"><page name=\"P\" margins=\"120\"><script/></page></module></qtx>"),
                HasSubstr("the margins leave no room"));
    EXPECT_THAT(parseError("<qtx><module><page name=\"P\"><script/></page></module></qtx>"), HasSubstr("a module needs a name"));
    EXPECT_THAT(parseError("<qtx><module name=\"M\"><page name=\"P\"><script src=\"none.lua\"/></page></module></qtx>"),
                HasSubstr("none.lua cannot be read"));
    // A missing file is an error of its own, and the engine keeps it.
    EXPECT_THROW(engine->parse(dir.str() + "/missing.qtx"), ReportError);
    EXPECT_THAT(engine->LastError(), HasSubstr("missing.qtx does not exist"));
    // A failed parse leaves no module of an earlier template behind.
    engine->parse(page("page.text(0, 0, 'x')"));
    EXPECT_THROW(engine->parse(write("bad2.qtx", "<qtx>")), ReportError);
    EXPECT_FALSE(engine->Modules("M"));
}

TEST_F(Engine, ScriptErrorsCarryTheLineOfTheTemplateFile) {
    // The script's first line is line 6 of the file.
    engine->parse(page("local a = 1\nlocal b = nil\nprint(b.field)"));
    auto p = first();
    ASSERT_NE(p, nullptr);
    EXPECT_THAT(renderError(p), AllOf(HasSubstr("Script error in page 'P'"), HasSubstr("t.qtx:8:"), HasSubstr("b")));
    EXPECT_THAT(engine->LastError(), HasSubstr("t.qtx:8:"));

    engine->parse(page("page.text(0, 0, 'ok')\nlocal x = = 2"));
    EXPECT_THAT(renderError(first()), HasSubstr("t.qtx:7:"));

    // Drawing calls given wrong arguments name the argument and the line.
    engine->parse(page("page.text(0, 0, 'a', {align = 'middle'})"));
    EXPECT_THAT(renderError(first()), AllOf(HasSubstr("t.qtx:6:"), HasSubstr("align is \"left\", \"center\" or \"right\"")));
    engine->parse(page("page.box(0, 0, 10, 10, {fill = 'red'})"));
    EXPECT_THAT(renderError(first()), HasSubstr("fill must be a colour \"#rrggbb\""));
}

TEST_F(Engine, ScriptsRunSandboxedAndWithinTheirTime) {
    engine->parse(page("assert(io == nil and require == nil and load == nil and os.execute == nil and os.remove == nil)\n"
                       "assert(type(os.date()) == 'string')\npage.text(0, 0, 'sandboxed')"));
    auto p = first();
    ASSERT_TRUE(p->StartRender(Variant()));
    EXPECT_EQ(p->drawing().plainText(), "sandboxed\n");

    engine->TimeOutTime = 0.2;
    engine->parse(page("while true do end"));
    EXPECT_THAT(renderError(first()), HasSubstr("was stopped: it ran past"));
}

TEST_F(Engine, PageScriptsReachTheObjectsOfTheirContextByName) {
    engine->parse(page(R"lua(
page.text(0, 0, X.Description)
page.text(0, 5, string.format("%.1f kW", X.PotenzaScambiataCalcolata:Value("kW")))
page.text(0, 10, tostring(X:Get("Passes", 2)) .. " " .. tostring(X:Twice(21)))
-- added with its members: they are globals as well
page.text(0, 15, Description .. " " .. tostring(Twice(4)))
assert(Y == nil)
)lua"));
    auto p = first();
    auto record = std::make_shared<Record>(measures);
    auto ctx = p->ScriptCt();
    ctx->set("Language", Variant("Lua"));
    Args add{Variant("X"), Variant(record), Variant(true)};
    ctx->call("addObject", add);
    ASSERT_TRUE(p->StartRender(Variant()));
    EXPECT_EQ(p->drawing().plainText(), "BX-20\n12.5 kW\n20 42.0\nBX-20 8.0\n");

    // Reset forgets them.
    ctx->call("Reset");
    EXPECT_THAT(renderError(p), HasSubstr("X"));

    // A context speaking another language does not run the page.
    ctx->set("Language", Variant("VBScript"));
    EXPECT_THAT(renderError(p), HasSubstr("The script context speaks VBScript"));
}

TEST_F(Engine, DrawingFunctionsPlaceTheirOperationsInsideTheMargins) {
    engine->parse(page(R"lua(
assert(page.width == 210 - 30 and page.height == 297 - 20)
page.text(0, 0, "corner", {size = 12, bold = true, align = "right", width = 50})
page.line(0, 0, 10, 0, {width = 0.5, color = "#ff0000"})
local bottom = page.table(0, 20, {{width = 40}, {width = 20, align = "right"}},
                          {{"Quantity", "Value"}, {"Power", "12.50"}, {"U", "3500"}}, {rowheight = 5})
assert(bottom == 35, bottom)
-- A long text broken at spaces into lines of about the width asked, nothing lost.
local long = string.rep("exchanger ", 30)
local lines = page.wrap(long, 60, 9)
assert(#lines == 10, #lines)  -- three words of ten characters a line
assert(table.concat(lines, " ") .. " " == long)
for _, l in ipairs(lines) do assert(#l <= 60 / (9 * 25.4 / 72 * 0.58)) end
page.plot(0, 40, 150, 80, {xlabel = "Flow [m³/h]", ylabel = "Power [kW]",
          series = {{x = {1, 2, 3}, y = {10, 20, 25}, label = "power"}}, points = {{x = 2, y = 20, label = "duty"}}})
)lua",
                       " margins=\"10 15\""));
    auto p = first();
    ASSERT_TRUE(p->StartRender(Variant())) << engine->LastError();
    const auto& ops = p->drawing().ops;
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, PageOp::Kind::Text);
    EXPECT_DOUBLE_EQ(ops[0].x_mm, 15);  // left margin
    EXPECT_DOUBLE_EQ(ops[0].y_mm, 10);  // top margin
    EXPECT_TRUE(ops[0].bold);
    EXPECT_EQ(ops[0].align, PageOp::Align::Right);
    EXPECT_EQ(ops[1].kind, PageOp::Kind::Line);
    EXPECT_EQ(ops[1].color, (PageColor{255, 0, 0}));
    const std::string text = p->drawing().plainText();
    for (const char* t : {"Quantity", "Power", "12.50", "3500", "Flow [m³/h]", "Power [kW]", "power", "duty"})
        EXPECT_THAT(text, HasSubstr(t));
    const bool curve = std::any_of(ops.begin(), ops.end(), [](const PageOp& op) {
        return op.kind == PageOp::Kind::Polyline && op.points.size() == 3;
    });
    EXPECT_TRUE(curve) << "the series is drawn as one line through its three points";
}

TEST_F(Engine, PagesGoToAPreviewOrAFileByWhatTheyAreGiven) {
    engine->parse(page("page.text(0, 0, 'to the preview')"));
    auto p = first();
    auto target = std::make_shared<RecordingTarget>();
    target->pages.resize(2);  // what an earlier rendering left
    EXPECT_TRUE(p->StartRender(Variant(target)));
    ASSERT_EQ(target->pages.size(), 1u);
    EXPECT_EQ(target->pages[0].plainText(), "to the preview\n");
    EXPECT_EQ(target->pages[0].name, "P");
    try {
        p->StartRender(Variant(dir.str() + "/page.txt"));
        ADD_FAILURE() << "a .txt destination was accepted";
    } catch (const ReportError& e) {
        EXPECT_THAT(e.what(), HasSubstr("a .pdf or a .png file"));
    }
    // An object that takes no pages is no destination.
    EXPECT_THROW(p->StartRender(Variant(std::make_shared<Record>(measures))), ReportError);
}

TEST_F(Engine, EventsReachTheHandlerMembersOfItsPrefix) {
    struct Handler final : Dispatch {
        Handler() {
            defineMethod("Qtx_PageRendered", [this](Args& a) {
                rendered.push_back(a.at(0).toString());
                return Variant();
            });
            defineMethod("Qtx_ScriptError", [this](Args& a) {
                errors.push_back(a.at(0).toString());
                return Variant();
            });
        }
        std::vector<std::string> rendered, errors;
    };
    auto handler = std::make_shared<Handler>();
    engine->SetEventClass("Qtx_", handler);
    engine->parse(page("page.text(0, 0, 'x')"));
    first()->StartRender(Variant());
    EXPECT_EQ(handler->rendered, std::vector<std::string>{"P"});
    engine->parse(page("error('stop here')"));
    renderError(first());
    ASSERT_EQ(handler->errors.size(), 1u);
    EXPECT_THAT(handler->errors[0], HasSubstr("stop here"));
}

}  // namespace
}  // namespace lamiere::test
