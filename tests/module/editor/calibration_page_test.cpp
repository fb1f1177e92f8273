// The calibration page without its window, on both engines: the fluid selectors, the factor sets
// shown and stored, the archive questions, the global-factor search and the copy over a range.
#include "editor_fixture.h"
#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/shell/languages.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/util/number_text.h"

namespace lamiere::test {
namespace {

using module::CTaratura;
using module::DoubleToText;

// A condenser of the delivered catalogue: Cobalto C50-50 (manufacturer 1, series 2).
constexpr int kMaker = 1, kSeries = 2, kModel = 21, kR410A = 103;

// Each test gets a CTaratura page with recording dialogs and its fluids loaded: water on selector
// 0 and R410A on selector 1. Tests that need the condenser call load() themselves.
class CalibrationPage : public EditorArchives {
protected:
    void SetUp() override {
        EditorArchives::SetUp();
        // A fatal failure in the base SetUp, such as a module that would not start, leaves nothing
        // to build the page on.
        if (HasFatalFailure()) return;
        page = create<CTaratura>("CTARATURA");
        ASSERT_NE(page, nullptr);
        // Questions and messages from the page go to recorded; messages() reads the module's own
        // box, which is separate.
        page->setDialogs(recorded.dialogs());
        page->CaricaFluidi();
        page->selectFluidById(0, 1);  // water
        page->selectFluidById(1, kR410A);
    }
    // An ASSERT inside a void helper only leaves the helper, so after a failed load the calling
    // test keeps running and shows later mismatches as well.
    void load(int model = kModel) {
        ASSERT_TRUE(page->CaricaModello(0, kMaker, kSeries, model));
        // A condenser's test point: water 30 -> 35 °C, condensing at 40 °C, flow computed.
        page->setFpTaratura(CTaratura::kTCond, "40");
        page->setFpTaratura(CTaratura::kTEvap, "0");
        page->setFpTaratura(CTaratura::kFlow_lh, "0");
    }
    // Reads one column of the condenser factor row (IdTipo 3, which TypologyPresetsTheTestPoint
    // maps to COND) for R410A. A missing row gives NAN and fails every equality.
    double factor(const std::string& column, const std::string& model = "Cobalto C50-50") {
        return this->column("SELECT " + column + " FROM Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3 AND IFreon = ?",
                            {Variant(model), Variant(kR410A)});
    }
    // The rated power is the first row of the VSF1 output column, which XPButton203_Click fills.
    double power_kW() { return module::TextToDouble(page->VSF1(0), true); }
    /// The archive questions' titles in the module's language, the delivered Italian without one.
    std::string title(int number, const char* delivered) {
        const std::string t = module::LangText(*module->ctx(), number);
        return t.empty() ? delivered : t;
    }
    std::string standardTitle() { return title(180, "Database STANDARD"); }
    std::string sharedTitle() { return title(184, "Database CUSTOMER condiviso"); }

    std::shared_ptr<CTaratura> page;
};

// Uses a fresh page without dialogs. Positions are 1-based: with count fluids, selector 0 starts
// at count, and fluidId(0) equalling fluids().back().id confirms that position count is the last
// entry.
TEST_P(CalibrationPage, FluidSelectorsStartOnTheLastAndTheFirstFluid) {
    auto fresh = create<CTaratura>("CTARATURA");
    fresh->CaricaFluidi();
    const int count = static_cast<int>(fresh->fluids().size());
    ASSERT_GT(count, 2);
    EXPECT_EQ(fresh->fluidPosition(0), count);
    EXPECT_EQ(fresh->fluidPosition(1), 1);
    EXPECT_EQ(fresh->fluidPosition(2), 1);
    EXPECT_EQ(fresh->fluidId(0), fresh->fluids().back().id);
    // Without a manufacturer and series, choosing a refrigerant loads nothing.
    fresh->setFluidPosition(1, 2);
    // No exchanger id and no factor text show that nothing was loaded, and the module's box stays
    // empty as well.
    EXPECT_EQ(fresh->exchanger()->IdScambiatore(), -1);
    EXPECT_EQ(fresh->DatiOutput(CTaratura::kGlobalFactor), "");
    EXPECT_TRUE(messages().empty());
}

// The options run 0, 1, 0, so the return to 0 checks that the plain set is shown again rather than
// the HP values left on screen. Each expected value goes through DoubleToText so that the
// formatting matches.
TEST_P(CalibrationPage, ShowsEitherFactorSetOfTheChosenRefrigerant) {
    load();
    EXPECT_EQ(page->Descr(), "Cobalto C50-50");
    EXPECT_EQ(page->fluidPosition(2), page->fluidPosition(1));  // the geometry's tables follow
    const struct {
        int option;
        const char* column;
    } sets[] = {{0, "HeatLoadGlobal"}, {1, "HeatLoadGlobalHP"}, {0, "HeatLoadGlobal"}};
    for (const auto& s : sets) {
        page->TipoCoef_Click(s.option);
        EXPECT_EQ(page->DatiOutput(CTaratura::kGlobalFactor), DoubleToText(factor(s.column))) << s.column;
    }
    EXPECT_EQ(page->DatiOutput(CTaratura::kLmtdCorrection), DoubleToText(factor("FatCorDtml")));
}

// Option 1 is the HP set, so the three values entered land in HeatLoadGlobalHP,
// HeatTransferCoefPTHp and UsaPolHp. A No returns false and writes none of them, a Yes returns
// true and writes all three, and each round asks exactly one question, titled for the STANDARD
// archive.
TEST_P(CalibrationPage, StoresTheShownSetAfterTheStandardQuestion) {
    load();
    const double plainBefore = factor("HeatLoadGlobal");
    const struct {
        bool yes;
        bool written;
    } answers[] = {{false, false}, {true, true}};
    for (const auto& a : answers) {
        recorded.yes = a.yes;
        recorded.questions.clear();
        page->TipoCoef_Click(1);
        page->setDatiOutput(CTaratura::kGlobalFactor, "1.234");
        page->setDatiOutput(CTaratura::kHtPrimaryTurb, "0.9");
        page->setUsaPolinomiale(2);
        page->setTarato(true);
        EXPECT_EQ(page->XPButton2010_Click(), a.written);
        ASSERT_EQ(recorded.questions.size(), 1u);
        EXPECT_EQ(recorded.questions[0].first, standardTitle());
        EXPECT_EQ(factor("HeatLoadGlobalHP") == 1.234, a.written);
        EXPECT_EQ(factor("HeatTransferCoefPTHp") == 0.9, a.written);
        EXPECT_EQ(factor("UsaPolHp") == 2, a.written);
    }
    EXPECT_EQ(factor("HeatLoadGlobal"), plainBefore);  // the other set is left as it was
    // No model name, no store and no question.
    recorded.questions.clear();
    // With an empty model name the store stops before the question and returns false.
    page->setDescr("");
    EXPECT_FALSE(page->XPButton2010_Click());
    EXPECT_TRUE(recorded.questions.empty());
}

// Only Mode carries a value, and every other member answers empty, false or null, so
// TipoArchivioCustomer is tested on the mode alone.
struct StubInfo final : IConnectionInfo {
    explicit StubInfo(int mode) : mode(mode) {}
    int Mode() const override { return mode; }
    Variant Item(const std::string&) const override { return {}; }
    void Property(const std::string&, const Variant&) override {}
    bool Exists(const std::string&) const override { return false; }
    bool InitConnection() override { return false; }
    ConnectionPtr Conn() const override { return nullptr; }
    int mode;
};

// Mode 1 maps to kind 2 and mode 2 to kind 3. ChiediConferma returns true (keep) only when the
// user answers No. Kind 1 asks with the STANDARD title, kind 3 with the shared title, and kind 2
// asks nothing and returns false.
TEST_P(CalibrationPage, ArchiveQuestionsByKind) {
    EXPECT_EQ(page->TipoArchivioCustomer(std::make_shared<StubInfo>(1)), 2);
    EXPECT_EQ(page->TipoArchivioCustomer(std::make_shared<StubInfo>(2)), 3);
    const struct {
        std::int16_t kind;
        bool yes;
        bool keep;  // True: the archive is not to be modified
        std::string title;
    } cases[] = {{1, true, false, standardTitle()}, {1, false, true, standardTitle()},
                 {3, true, false, sharedTitle()},   {3, false, true, sharedTitle()},
                 {2, false, false, ""}};
    for (const auto& c : cases) {
        recorded.questions.clear();
        recorded.yes = c.yes;
        EXPECT_EQ(page->ChiediConferma(c.kind), c.keep) << c.kind;
        if (!c.title.empty()) {
            ASSERT_EQ(recorded.questions.size(), 1u);
            EXPECT_EQ(recorded.questions[0].first, c.title);
        } else {
            EXPECT_TRUE(recorded.questions.empty());
        }
    }
    // Asked once: an already-asked flag answers "modify" without a question.
    recorded.questions.clear();
    recorded.yes = false;
    bool asked = true;
    EXPECT_FALSE(page->ConfermaModificaArchivio(asked));
    EXPECT_TRUE(recorded.questions.empty());
    // The CUSTOMER archive: a file of this user (SQLite here) asks nothing; a server archive
    // (PostgreSQL here) asks the shared question, and No keeps it as it is.
    page->SmartUI3_Click(1);
    const bool shared = module->ctx()->cnInfoCustomer->Mode() == 2;
    asked = false;
    EXPECT_EQ(page->ConfermaModificaArchivio(asked), shared);
    EXPECT_TRUE(asked);
    ASSERT_EQ(recorded.questions.size(), shared ? 1u : 0u);
    if (shared) EXPECT_EQ(recorded.questions[0].first, sharedTitle());
}

// Worked example: a rated 100 kW with the stored factor becomes a measured 112 kW, and the factor
// is searched between 0.5 and 3. A return of 0 means success, with one question for the whole
// search. The factor found is stored as HeatLoadGlobal, FatCorDtml is reset to 1, and the text is
// shown and copied to the clipboard. Rating again must then give 112 kW within 1%.
TEST_P(CalibrationPage, SearchAsksOnceAndStoresTheFactorItShows) {
    load();
    ASSERT_EQ(page->XPButton203_Click(), 0);
    const double rated = power_kW();
    const double before = factor("HeatLoadGlobal");
    page->setFpTaratura(CTaratura::kMeasured_kW, DoubleToText(rated * 1.12));
    page->setFpTaratura(CTaratura::kLowerBound, "0.5");
    page->setFpTaratura(CTaratura::kUpperBound, "3");
    EXPECT_EQ(page->XPButton2017_Click(), 0);
    EXPECT_EQ(recorded.questions.size(), 1u);  // not once per evaluation
    // found is a float, and the archive value equals it cast to double, so the stored value is
    // exactly the float shown.
    const float found = page->FattoreTrovato();
    // More measured power needs a larger factor, so a search that only matched the old value would
    // fail here.
    EXPECT_GT(found, before * 1.05);
    EXPECT_EQ(page->fpTaratura(CTaratura::kFound), DoubleToText(found));
    EXPECT_EQ(recorded.clipboard, page->fpTaratura(CTaratura::kFound));
    EXPECT_EQ(factor("HeatLoadGlobal"), static_cast<double>(found));
    EXPECT_EQ(factor("FatCorDtml"), 1.0);
    ASSERT_EQ(page->XPButton203_Click(), 0);
    EXPECT_NEAR(power_kW(), rated * 1.12, rated * 1.12 * 0.01);
    EXPECT_TRUE(messages().empty());
}

// A No returns kAnnullata. A Yes with ten times the rated power and an upper bound of 2 returns 2,
// the same status as CercaZero's no-sign-change exit. In neither case does HeatLoadGlobal change.
TEST_P(CalibrationPage, SearchDeclinedOrFailedLeavesTheStoredFactor) {
    load();
    ASSERT_EQ(page->XPButton203_Click(), 0);
    const double rated = power_kW();
    const double before = factor("HeatLoadGlobal");
    page->setFpTaratura(CTaratura::kLowerBound, "0.5");
    page->setFpTaratura(CTaratura::kUpperBound, "2");
    const struct {
        bool yes;
        double measured;
        std::int16_t status;
    } cases[] = {{false, 1.12, CTaratura::kAnnullata}, {true, 10.0, 2}};
    for (const auto& c : cases) {
        recorded.yes = c.yes;
        page->setFpTaratura(CTaratura::kMeasured_kW, DoubleToText(rated * c.measured));
        EXPECT_EQ(page->XPButton2017_Click(), c.status);
        EXPECT_EQ(factor("HeatLoadGlobal"), before);
    }
    // Both runs leave the found field and the clipboard at "0"; the last run is the failed search.
    EXPECT_EQ(page->fpTaratura(CTaratura::kFound), "0");
    EXPECT_EQ(recorded.clipboard, "0");
}

// Each round starts a copy with XPButton2018_Click, then clicks first, last and source in that
// order, after which the page shows the source. XPButton202_Click copies HeatLoadGlobal and
// HeatTransferCoefPT from the source to every model from first to last inclusive. The first range
// is one model with its source outside it; the second has its source inside the range.
TEST_P(CalibrationPage, CopiesTheSourceFactorsOverARange) {
    load();
    const auto& models = page->models();
    // Gives the index in models() that ModelliList_Click takes, or -1 for an unknown name. The
    // range check below relies on the same order.
    auto position = [&](const std::string& name) {
        for (std::size_t i = 0; i < models.size(); ++i)
            if (models[i].second == name) return static_cast<int>(i);
        return -1;
    };
    const struct {
        const char* first;
        const char* last;
        const char* source;
    } ranges[] = {{"Cobalto C20-16", "Cobalto C20-16", "Cobalto C50-90"},
                  {"Cobalto C20-24", "Cobalto C20-40", "Cobalto C20-30"}};
    for (const auto& r : ranges) {
        page->XPButton2018_Click();
        for (const char* name : {r.first, r.last, r.source}) page->ModelliList_Click(position(name));
        ASSERT_EQ(page->Descr(), r.source);
        const double global = factor("HeatLoadGlobal", r.source), pt = factor("HeatTransferCoefPT", r.source);
        EXPECT_TRUE(page->XPButton202_Click());
        for (int p = position(r.first); p <= position(r.last); ++p) {
            EXPECT_EQ(factor("HeatLoadGlobal", models[static_cast<std::size_t>(p)].second), global);
            EXPECT_EQ(factor("HeatTransferCoefPT", models[static_cast<std::size_t>(p)].second), pt);
        }
    }
    // There is one prompt per started copy, so two for the two ranges.
    EXPECT_EQ(recorded.messages.size(), 2u);  // "Seleziona lo scambiatore di partenza..."
    ASSERT_FALSE(recorded.okCancel.empty());
    // The double space and the tab are part of the expected text, and back() is the confirmation
    // of the second range.
    EXPECT_NE(recorded.okCancel.back().find("Modello da cui copiare  : \tCobalto C20-30"), std::string::npos);
    // Cancel copies nothing.
    recorded.ok = false;
    EXPECT_FALSE(page->XPButton202_Click());
}

// The geometry page is linked before load(), so loading the model also selects its geometry keyed
// on the third selector's refrigerant. After option 0 is stored with polynomial 1, choosing the
// refrigerant again shows B01 of the polynomial table in VP1.
TEST_P(CalibrationPage, TheThirdSelectorKeysTheGeometryPage) {
    auto geometryPage = create<module::CEditorGeometria>("CEDITORGEOMETRIA");
    page->setGeometryPage(geometryPage);
    load();  // Cobalto C50-50, geometry VD-C50/60, which uses no polynomial for R410A yet
    const auto& list = geometryPage->geometries();
    ASSERT_GE(geometryPage->geometryIndex(), 0);
    EXPECT_EQ(list[static_cast<std::size_t>(geometryPage->geometryIndex())].second, "VD-C50/60");
    EXPECT_EQ(geometryPage->refrigerant(), kR410A);
    auto& vp1 = geometryPage->grid(module::CEditorGeometria::Griglia::VP1);
    EXPECT_EQ(vp1.TextMatrix(0, 1), "");
    // Once the counter-current set uses the polynomial, choosing the refrigerant shows it.
    page->TipoCoef_Click(0);
    page->setUsaPolinomiale(1);
    ASSERT_TRUE(page->XPButton2010_Click());
    // Choosing the position the selector already holds still reloads the geometry page; the VP1
    // check below depends on that reload.
    page->setFluidPosition(1, page->fluidPosition(1));
    EXPECT_EQ(page->UsaPolinomiale(), 1);
    EXPECT_EQ(vp1.TextMatrix(0, 1), DoubleToText(column("SELECT B01 FROM Tbl_TabellaPolinomiali WHERE Descrizione = "
                                                        "'VD-C50/60' AND TipoLamiera = 'COND' AND IFreon = 103")));
    EXPECT_EQ(geometryPage->grid(module::CEditorGeometria::Griglia::VR4).TextMatrix(1, 0), "1");
}

// Clearing after a rating with option 1 resets the name, sets TipoCoef back to 0, empties entries
// 0 to 2, sets the listed factor entries to "00.00" and blanks the nine VSF1 rows.
TEST_P(CalibrationPage, ClearingLeavesTheFactorFieldsAtZero) {
    load();
    page->TipoCoef_Click(1);
    ASSERT_EQ(page->XPButton203_Click(), 0);
    page->PulisciDettagliScambiatore();
    EXPECT_EQ(page->Descr(), "");
    EXPECT_EQ(page->TipoCoef(), 0);
    for (int entry : {0, 1, 2}) EXPECT_EQ(page->DatiOutput(entry), "");
    for (int entry : {28, 17, 9, 10, 11, 12, 13, 14, 15, 16, 44}) EXPECT_EQ(page->DatiOutput(entry), "00.00") << entry;
    for (int row = 0; row < 9; ++row) EXPECT_EQ(page->VSF1(row), "");
    EXPECT_FALSE(page->XPButton2010_Click());  // no model name: nothing to store
}

// Each click moves the value one step through 0, 1, 2 and back, so four clicks from 0 give 1, 2,
// 0, 1.
TEST_P(CalibrationPage, UsaPolinomialeCyclesThroughThreeStates) {
    const int expected[] = {1, 2, 0, 1};
    page->setUsaPolinomiale(0);
    for (int v : expected) {
        page->XPCheckBox201_Click();
        EXPECT_EQ(page->UsaPolinomiale(), v);
    }
}

// Each typology key is tried on a fresh page. Key 3 gives COND with 30 -> 35, key 4 gives EVAP
// with 12 -> 7, and keys 1 and 2 leave the temperatures empty. Superheat is "0" only where an
// inlet temperature is preset, because *c.tIn is false for an empty string. All nine VSF1 rows
// read "0.00".
TEST_P(CalibrationPage, TypologyPresetsTheTestPoint) {
    const struct {
        int key;
        const char* code;
        const char* tIn;
        const char* tOut;
    } cases[] = {{3, "COND", "30", "35"}, {4, "EVAP", "12", "7"}, {1, "FLUI", "", ""}, {2, "VAPO", "", ""}};
    for (const auto& c : cases) {
        auto fresh = create<CTaratura>("CTARATURA");
        fresh->TipologieScamb_Click(c.key);
        EXPECT_EQ(fresh->typologyCode(), c.code);
        EXPECT_EQ(fresh->fpTaratura(CTaratura::kTIn), c.tIn);
        EXPECT_EQ(fresh->fpTaratura(CTaratura::kTOut), c.tOut);
        EXPECT_EQ(fresh->fpTaratura(CTaratura::kSuperheat), *c.tIn ? "0" : "");
        for (int row = 0; row < 9; ++row) EXPECT_EQ(fresh->VSF1(row), "0.00");
    }
}

// Every test runs once per engine, and engine_name gives each instance its suffix.
INSTANTIATE_TEST_SUITE_P(Engines, CalibrationPage, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
