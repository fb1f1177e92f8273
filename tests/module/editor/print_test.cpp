// The print window without its widgets: frmPrint hands the rated exchanger and its fluids to the
// report engine, which renders the delivered datasheet (or a test template) into the preview;
// CStampa carries the page script's error text.
#include <gmock/gmock.h>

#include <fstream>

#include "editor_fixture.h"
#include "hostapi/fluids.h"
#include "hostapi/page_drawing.h"
#include "module/editor/frm_print.h"
#include "module/rating/CScambiatoreLamiere.h"

namespace lamiere::test {
namespace {

using module::CStampa;
using module::frmPrint;
using ::testing::HasSubstr;

// The template shipped with the program, reached from the test data directory; the tests that
// render the real datasheet and the one that withholds the engine both load it.
const std::string kDeliveredTemplate = std::string(LAMIERE_TEST_DATA) + "/../../data/Lamiere/Stampe/Lamiere.qtx";

// The preview as the window library would give it, and how often the window was shown.
class RecordingTarget final : public IPageTarget {
public:
    // Pages are kept in the order they are added, and a clear empties the list, so the count only
    // covers what came after the last clear.
    void ClearPages() override { pages.clear(); }
    void AddPage(const PageDrawing& page) override { pages.push_back(page); }
    std::vector<PageDrawing> pages;
};
// VSP hands out the same target on every call, so the test can read whatever the engine drew
// through it. showModal does not block; it only counts.
struct RecordingWindow final : module::IPrintWindow {
    std::shared_ptr<RecordingTarget> vsp = std::make_shared<RecordingTarget>();
    // Points at the fixture's counter, so the count stays readable from the fixture.
    int* shown;
    explicit RecordingWindow(int* s) : shown(s) {}
    ObjectPtr VSP() override { return vsp; }
    void showModal() override { ++*shown; }
};

class PrintWindow : public EditorArchives {
protected:
    void SetUp() override {
        EditorArchives::SetUp();
        // A fatal failure in the base setup means the archives are unusable, so building the
        // exchanger is skipped.
        if (HasFatalFailure()) return;
        // The condenser Cobalto C50-50 on R410A: water 30 -> 35 °C, condensing at 40 °C, flow computed.
        ex = create<module::CScambiatoreLamiere>("CSCAMBIATORELAMIERE");
        ASSERT_NE(ex, nullptr);
        ex->LoadScambiatoreLamiere(0, 1, 2, 21);
        auto thermolib = std::dynamic_pointer_cast<IFluidModule>(module->core->Module("THERMOLIB"));
        ASSERT_NE(thermolib, nullptr);
        // F1 is the water side and F2 the refrigerant; the page-script test expects F2's
        // NomeFluido to be R410A.
        F1 = thermolib->CreateFluid(1);
        F2 = thermolib->CreateFluid(103);
        ex->TempIngresso(1)->setValue(30, "°C");
        ex->TempUscita(1)->setValue(35, "°C");
        // A zero flow is the unknown that the rating computes; later tests read the result back
        // from PortataFluido(1).
        ex->PortataFluido(1)->setValue(0, "m³/h");
        ex->TempCondensazione()->setValue(40, "°C");
        ex->TempEvaporazione()->setValue(0, "°C");
        ex->GradiSottoraffreddamento()->setValue(3, "K");
        // Every test relies on a successful rating; on failure the outcome's reason is printed.
        ASSERT_EQ(ex->CalcolaScambiatore(F1, F2), 0) << ex->Esito().reason().text;
        print = create<frmPrint>("FRMPRINT");
        ASSERT_NE(print, nullptr);
        // Each call makes a fresh window and remembers it in window, which stays null until a
        // window is first asked for; the tests check for that before reading it.
        print->setWindowFactory([this] {
            auto w = std::make_unique<RecordingWindow>(&shown);
            window = w.get();
            return w;
        });
    }
    std::string write(const std::string& script) {
        const auto path = dir.str() + "/t.qtx";
        std::ofstream(path) << "<qtx>\n<module name=\"Lamiere\">\n<page name=\"Pagina1\">\n<script><![CDATA[\n"
                            << script << "\n]]></script>\n</page>\n</module>\n</qtx>\n";
        return path;
    }
    std::shared_ptr<module::CScambiatoreLamiere> ex;
    FluidoPtr F1, F2;
    std::shared_ptr<frmPrint> print;
    RecordingWindow* window = nullptr;
    int shown = 0;
};

// The text "#NONE" leaves the previous error in place, an empty string clears it, and calls by
// name through call() reach the same text.
TEST(CStampa, KeepsTheLastErrorUnlessItIsNone) {
    auto s = std::make_shared<CStampa>();
    EXPECT_EQ(s->GetLastError(), "");
    s->SetLastError("Fluid 2 missing");
    s->SetLastError("#NONE");
    EXPECT_EQ(s->GetLastError(), "Fluid 2 missing");
    Args a{Variant("Another")};
    s->call("SetLastError", a);
    EXPECT_EQ(s->call("GetLastError").toString(), "Another");
    s->SetLastError("");
    EXPECT_EQ(s->GetLastError(), "");
}

// The results are taken before printing so they can be compared exactly afterwards.
TEST_P(PrintWindow, StampaRendersTheDeliveredDatasheetIntoThePreviewAndShowsItModally) {
    print->setFileModello(kDeliveredTemplate);
    const double power_kW = ex->PotenzaScambiataCalcolata()->value("kW");
    const double flow_m3h = ex->PortataFluido(1)->value("m³/h");
    const double U = ex->CoeffGlobaleScambio()->value("W/(m² K)");
    const double dtml = ex->DTML()->value("K");
    const auto warnings = ex->Esito().warnings().size();

    ASSERT_TRUE(print->Stampa(ex, F1, F2)) << ::testing::PrintToString(messages());
    EXPECT_EQ(shown, 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->vsp->pages.size(), 1u);
    const std::string text = window->vsp->pages[0].plainText();
    char expected[64];
    // The power is formatted with two decimals as the datasheet is expected to show it; for
    // example, 12.3456 becomes "12.35 kW".
    std::snprintf(expected, sizeof expected, "%.2f kW", power_kW);
    for (const std::string& t : {std::string("Cobalto C50-50"), std::string("Termoidra Valdiso"), std::string(expected),
                                 std::string("W/(m² K)"), std::string("R410A"), std::string("Water"),
                                 std::string("condenser"), std::string("Power against the flow")})
        EXPECT_THAT(text, HasSubstr(t));
    EXPECT_THAT(text, Not(HasSubstr("could not be computed")));
    // The streamed front() is evaluated only when the expectation fails, that is, when messages is
    // not empty.
    EXPECT_TRUE(messages().empty()) << messages().front();
    // The power curve rated the exchanger again: its duty and results are as they were.
    EXPECT_EQ(ex->PotenzaScambiataCalcolata()->value("kW"), power_kW);
    EXPECT_EQ(ex->PortataFluido(1)->value("m³/h"), flow_m3h);
    EXPECT_EQ(ex->TempUscita(1)->value("°C"), 35.0);
    EXPECT_EQ(ex->CoeffGlobaleScambio()->value("W/(m² K)"), U);
    EXPECT_EQ(ex->DTML()->value("K"), dtml);
    EXPECT_EQ(ex->Esito().warnings().size(), warnings);
}

TEST_P(PrintWindow, TheCurveFollowsTheFlowAroundTheDutyPoint) {
    auto brundo = std::make_shared<CStampa>();
    const double flow = ex->PortataFluido(1)->value("m³/h");
    // Five points from 0.5 to 1.5 times the rated flow, numbered from 1; the middle one, point 3,
    // is at 1.0 times the flow, which is why it is compared with the duty.
    auto curve = brundo->CurvaPotenza(ex, F1, F2, 5, 0.5, 1.5);
    ASSERT_EQ(curve->get("Count").toInt(), 5);
    EXPECT_NEAR(curve->get("Portata", {Variant(1)}).toDouble(), 0.5 * flow, 1e-9);
    EXPECT_NEAR(curve->get("Portata", {Variant(5)}).toDouble(), 1.5 * flow, 1e-9);
    // More water through a condenser takes more power; the middle point is the duty.
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(curve->get("Potenza", {Variant(i)}).toDouble(), curve->get("Potenza", {Variant(i + 1)}).toDouble());
    EXPECT_NEAR(curve->get("Potenza", {Variant(3)}).toDouble(), ex->PotenzaScambiataCalcolata()->value("kW"),
                1e-3 * ex->PotenzaScambiataCalcolata()->value("kW"));
    // A missing fluid is reported as a DispatchError, not as an empty curve.
    EXPECT_THROW(brundo->CurvaPotenza(ex, nullptr, F2, 5, 0.5, 1.5), DispatchError);
}

TEST_P(PrintWindow, PageScriptsReachBrundoTheExchangerAndTheFluids) {
    // The script sees BRUNDO, P, F1 and F2 as globals. The final "#NONE" call must leave the
    // earlier error text in place.
    print->setFileModello(write(R"lua(
page.text(0, 0, tostring(BRUNDO) .. " " .. tostring(P) .. " " .. tostring(F1) .. " " .. tostring(F2))
page.text(0, 5, P.Description .. " " .. F2.NomeFluido)
SetLastError("printed by the test")   -- BRUNDO's members are globals
BRUNDO:SetLastError("#NONE")
)lua"));
    // Init loads the template and setObjects binds the globals; both come before caricaPagina.
    ASSERT_TRUE(print->Init());
    auto target = std::make_shared<RecordingTarget>();
    print->setObjects(ex, F1, F2);
    ASSERT_TRUE(print->caricaPagina("Lamiere", "Pagina1", Variant(target))) << ::testing::PrintToString(messages());
    ASSERT_EQ(target->pages.size(), 1u);
    // tostring of each object gives its class name.
    EXPECT_EQ(target->pages[0].plainText(), "CStampa CScambiatoreLamiere CFluido CFluido\nCobalto C50-50 R410A\n");
    EXPECT_EQ(print->stampa()->GetLastError(), "printed by the test");
    // The LastError property of the window reads the same text as its CStampa.
    EXPECT_EQ(print->get("LastError").toString(), "printed by the test");
}

TEST_P(PrintWindow, AMissingModuleOrPageRendersNothingAndSaysNothing) {
    print->setFileModello(write("page.text(0, 0, 'x')"));
    ASSERT_TRUE(print->Init());
    auto target = std::make_shared<RecordingTarget>();
    // A wrong module or page name returns false without adding a message.
    EXPECT_FALSE(print->caricaPagina("Altro", "Pagina1", Variant(target)));
    EXPECT_FALSE(print->caricaPagina("Lamiere", "Pagina2", Variant(target)));
    EXPECT_TRUE(target->pages.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_P(PrintWindow, AMissingTemplateOrAScriptErrorIsReportedWithWhereItHappened) {
    // The window still opens, on an empty preview.
    print->setFileModello(dir.str() + "/none.qtx");
    EXPECT_FALSE(print->Stampa(ex, F1, F2));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], AllOf(HasSubstr("frmPrint.Init"), HasSubstr("none.qtx does not exist")));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window->vsp->pages.empty());

    print->setFileModello(write("page.text(0, 0, 'first')\nlocal n = nil + 1"));
    ASSERT_TRUE(print->Init());
    // The script fails at its second line after drawing; the call returns false even without a
    // target.
    EXPECT_FALSE(print->caricaPagina("Lamiere", "Pagina1", Variant()));
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_THAT(messages()[1], AllOf(HasSubstr("frmPrint.caricaPagina"), HasSubstr("t.qtx:6:")));
}

TEST_P(PrintWindow, AHostWithoutTheReportEngineIsReported) {
    // Withholds the report engine's entry point, so Init cannot find it.
    module->core->withhold("PageComposer.QtXmlParse");
    print->setFileModello(kDeliveredTemplate);
    EXPECT_FALSE(print->Stampa(ex, F1, F2));
    // Init says the engine is missing, caricaPagina that it has none to ask; the preview is empty.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_THAT(messages()[0], AllOf(HasSubstr("frmPrint.Init"), HasSubstr("PageComposer.QtXmlParse")));
    EXPECT_THAT(messages()[1], HasSubstr("frmPrint.caricaPagina"));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window->vsp->pages.empty());
}

TEST_P(PrintWindow, TheTemplateIsTheOneOfTheDataDirectory) {
    auto fresh = create<frmPrint>("FRMPRINT");
    // A new print window defaults to the template under the data path.
    EXPECT_EQ(fresh->FileModello(), module->ctx()->dataPath + "/Lamiere/Stampe/Lamiere.qtx");
    // CStampa must also be creatable through the host factory.
    EXPECT_NE(module->context->factory()->CoreCreateObject("CSTAMPA"), nullptr);
}

// The print window reads the archives only to load the model: one engine is enough.
INSTANTIATE_TEST_SUITE_P(Engines, PrintWindow, ::testing::Values(EngineKind::SQLite),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
