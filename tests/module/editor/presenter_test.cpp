// The archive editor without its window, on both engines: the selection cascade, the menu's
// enabling rules, the model page (geometry names in any case, the header-area clamp) and the save
// of a model's record with its archive confirmation.
#include <string>
#include <vector>

#include "module/archive/CGlobale.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/languages.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::ScambiatorePresenter;

// Fixture run once per EngineKind. Each test gets a fresh temporary directory, a newly created
// archive pair and a started module, so no test sees another's writes. The lambdas built by open()
// read messages, questions and answer through `this`, so a test can change answer between calls.
// customerMode is copied when open() runs, so changing it later does not reach a presenter already
// opened.
class Editor : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        // On PostgreSQL a missing server counts as a test failure, not a skip; SQLite needs
        // nothing beyond the temporary directory.
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        // The steps depend on each other: the archives must exist before languages are installed
        // in them, and both must be ready before the module starts on them.
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        install_shipped_languages(*archives);
        module = std::make_unique<StartedModule>(*archives);
        // An ASSERT in SetUp keeps the test body from running on a module that did not start.
        ASSERT_TRUE(module->start());
    }

    /// A presenter whose messages and questions are recorded; questions get `answer`.
    std::unique_ptr<ScambiatorePresenter> open(bool stayOnStandard) {
        // Only the fields set here are given to the presenter. Text lookups go through the started
        // module's context, so a presenter must not outlive `module`.
        module::EditorServices s;
        s.text = [this](int n) { return module::LangText(*module->ctx(), n); };
        s.message = [this](const std::string& m) { messages.push_back(m); };
        // Only the title is recorded; the body text is ignored. The reply is whatever `answer`
        // holds when the question is asked, not when open() ran.
        s.askYesNo = [this](const std::string& title, const std::string&) {
            questions.push_back(title);
            return answer;
        };
        s.customerMode = customerMode;
        auto p = std::make_unique<ScambiatorePresenter>(module->ctx(), s);
        // This must come before Form_Load, which chooses the archive: false opens on CUSTOMER and
        // true on STANDARD, as the first test checks.
        p->setStayOnStandard(stayOnStandard);
        p->Form_Load();
        return p;
    }

    /// A series of its own in the CUSTOMER archive, with the models named.
    int customerSeries(const std::vector<std::string>& models, int typology = 1) {
        // Archive 1 is CUSTOMER, the same numbering row() uses. Each call adds a new "Test maker",
        // so calling twice in one test gives two makers with the same name.
        module::CGlobale g(module->ctx());
        g.SetArchivio(1);
        const int maker = g.AddCostr("Test maker");
        const int series = g.addSerie("TS", maker, typology);
        // The series id is returned; the model ids are not, so tests find the models through the
        // presenter's lists.
        for (const auto& m : models) g.addModel(m, series, typology);
        return series;
    }

    /// The index of a list entry by name; fails the test when absent.
    static int indexOf(const module::EditorList& l, const std::string& name) {
        // The first entry with the name wins. When none matches, ADD_FAILURE records the failure
        // without stopping the test, and the caller receives -1.
        for (std::size_t i = 0; i < l.items.size(); ++i)
            if (l.items[i].name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no entry " << name;
        return -1;
    }

    /// A model row as the archive holds it.
    struct Row {
        // The fields are in the order of the SELECT columns, which the return statement below
        // reads by position.
        int plates, passes1, passes2, geometry, useScript;
        std::string script;
        double flowMin, flowMax;
    };
    Row row(int archive, int model) {
        // Archive 0 opens STANDARD; any other value opens CUSTOMER.
        auto c = archive == 0 ? archives->openStandard() : archives->openCustomer();
        auto rs = c->open("SELECT PlateNumber, NumberOfPassagesP, NumberOfPassagesS, IdGeometriaLamiera, UsaScript, "
                          "FileScript, PortMin, PortMax FROM Tbl_Lamiere WHERE IDEvPlate = ?",
                          {model}, CursorType::Static);
        EXPECT_FALSE(rs->eof());
        // NULL numeric columns read as 0.0, and the int fields truncate the double, so a stored
        // 30.0 becomes 30.
        auto num = [&](int i) { return rs->field(i).isNull() ? 0.0 : rs->field(i).toDouble(); };
        // A NULL FileScript reads as an empty string.
        return {static_cast<int>(num(0)), static_cast<int>(num(1)), static_cast<int>(num(2)), static_cast<int>(num(3)),
                static_cast<int>(num(4)), rs->field(5).isNull() ? "" : rs->field(5).toString(), num(6), num(7)};
    }

    // Members are destroyed in reverse order: the module goes first, then the archives, then the
    // directory holding them.
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::vector<std::string> messages, questions;
    // Starts as true, so any question a test does not script is answered Yes.
    bool answer = true;
    // Copied into EditorServices by open(). The archive-confirmation test treats 1 as a local
    // CUSTOMER archive (no question) and 2 as a shared one (asks).
    int customerMode = 1;
};

TEST_P(Editor, OpensOnTheCustomerArchiveUnlessToldToStayOnStandard) {
    // The delivered CUSTOMER archive has typologies and no manufacturers: the details are
    // cleared, the series and model lists stay empty and nothing can be saved.
    auto p = open(false);
    EXPECT_EQ(p->archive(), ScambiatorePresenter::kCustomer);
    EXPECT_FALSE(p->typologies().items.empty());
    EXPECT_TRUE(p->manufacturers().items.empty());
    EXPECT_TRUE(p->series().items.empty());
    EXPECT_TRUE(p->models().items.empty());
    EXPECT_EQ(p->descr(), "");
    EXPECT_EQ(p->fieldText(ScambiatorePresenter::kPlates), "");
    EXPECT_FALSE(p->menuEnabled("SALVA"));
    EXPECT_FALSE(p->menuEnabled("COPYCUSTOM"));

    // A second presenter on the same module. The delivered STANDARD archive has makers and models,
    // so SALVA and COPYCUSTOM are both enabled.
    auto s = open(true);
    EXPECT_EQ(s->archive(), ScambiatorePresenter::kStandard);
    EXPECT_FALSE(s->manufacturers().items.empty());
    EXPECT_FALSE(s->models().items.empty());
    EXPECT_TRUE(s->menuEnabled("SALVA"));
    EXPECT_TRUE(s->menuEnabled("COPYCUSTOM"));
    // gtest evaluates the streamed message only on failure, so front() is called only when
    // messages is not empty.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_P(Editor, TheCascadeLoadsWhatLiesBelowEachSelection) {
    auto p = open(true);
    // Every model listed belongs to the selected series and typology; the page shows the first.
    const int typology = p->typologies().currentId();
    const int series = p->series().currentId();
    // A separate CGlobale on archive 0 serves as the reference the presenter's lists are checked
    // against.
    module::CGlobale g(module->ctx());
    g.SetArchivio(0);
    auto expected = g.ListaModelliScambiatori(series, typology);
    ASSERT_EQ(p->models().items.size(), expected->Count());
    EXPECT_EQ(p->models().index, 0);
    // The page loads the model at index 0, so its id, description, plate count and geometry must
    // match that entry.
    EXPECT_EQ(p->exchanger().IdScambiatore(), expected->Item(0).id);
    EXPECT_EQ(p->descr(), expected->Item(0).description);
    EXPECT_EQ(p->fieldText(ScambiatorePresenter::kPlates), std::to_string(p->exchanger().PlateNumber()));
    EXPECT_EQ(p->geometries().currentId(), p->exchanger().GeometriaLamiera()->IdGeometriaLamiera());
    EXPECT_EQ(p->geometryText(), p->exchanger().GeometriaLamiera()->Description());

    // Each typology and each manufacturer lists exactly the series ListaSerie gives.
    for (int t = 0; t < static_cast<int>(p->typologies().items.size()); ++t) {
        p->TipologieScamb_Click(t);
        for (int m = 0; m < static_cast<int>(p->manufacturers().items.size()); ++m) {
            p->Costruttori_Click(m);
            auto list = g.ListaSerie(std::to_string(p->manufacturers().items[static_cast<std::size_t>(m)].id),
                                     p->typologies().items[static_cast<std::size_t>(t)].id);
            ASSERT_EQ(p->series().items.size(), list->Count());
            // SALVA is enabled exactly when the current series has models. With no models, the
            // description is cleared.
            EXPECT_EQ(p->menuEnabled("SALVA"), !p->models().items.empty());
            if (p->models().items.empty()) {
                EXPECT_EQ(p->descr(), "");
            }
        }
    }
    // The copy submenus offer every typology but the selected one.
    p->TipologieScamb_Click(0);
    int copyEntries = 0;
    for (const auto& item : p->menuItems())
        if (item.parent == "COPYSERIE") {
            ++copyEntries;
            // Copy keys are "COPYSERIE" followed by a typology id. If the selected id is 2,
            // "COPYSERIE2" must be absent.
            EXPECT_NE(item.key, "COPYSERIE" + std::to_string(p->typologies().currentId()));
        }
    // One entry for each typology except the selected one.
    EXPECT_EQ(copyEntries, static_cast<int>(p->typologies().items.size()) - 1);
}

TEST_P(Editor, SaveIsEnabledOnlyWhereModelsAre) {
    struct Case {
        std::string maker;
        std::vector<std::string> models;
        bool salva;
    };
    // Three new makers in CUSTOMER, each with one series of typology 1, holding zero, one and two
    // models.
    const std::vector<Case> cases = {{"None", {}, false}, {"One", {"O-10"}, true}, {"Two", {"T-10", "T-20"}, true}};
    module::CGlobale g(module->ctx());
    g.SetArchivio(1);
    for (const Case& c : cases) {
        const int series = g.addSerie(c.maker + " series", g.AddCostr(c.maker), 1);
        for (const auto& m : c.models) g.addModel(m, series, 1);
    }
    auto p = open(false);
    // customerSeries and the loop above use typology 1, and the lookup here is by name. Nothing in
    // this file checks that the two are the same typology; the test expects them to be.
    p->TipologieScamb_Click(indexOf(p->typologies(), "Single-phase exchanger"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker);
        p->Costruttori_Click(indexOf(p->manufacturers(), c.maker));
        // The delivered CUSTOMER archive has no makers, so each maker here has only the series
        // just added.
        ASSERT_EQ(p->series().items.size(), 1u);
        EXPECT_EQ(p->models().items.size(), c.models.size());
        EXPECT_EQ(p->menuEnabled("SALVA"), c.salva);
        if (!c.salva) {
            EXPECT_EQ(p->descr(), "");
            EXPECT_EQ(p->fieldText(ScambiatorePresenter::kPlates), "");
            // A disabled command does nothing, not even a message.
            p->menu_Click("SALVA");
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_P(Editor, CopyToCustomerIsOfferedOnTheStandardArchiveOnly) {
    auto p = open(true);
    // SmartUI3_Click(0) selects STANDARD and 1 selects CUSTOMER. The sequence switches both ways
    // twice, so the enabling is recomputed on each switch.
    for (int key : {1, 0, 1, 0}) {
        p->SmartUI3_Click(key);
        EXPECT_EQ(p->menuEnabled("COPYCUSTOM"), key == 0) << key;
    }
}

TEST_P(Editor, GeometryNamesMatchInAnyLetterCase) {
    auto p = open(true);
    ASSERT_GE(p->geometries().items.size(), 1u);
    const auto& target = p->geometries().items.back();
    struct Case {
        std::string typed;
        int index;       // expected list position, -1 for a name of its own
        bool newName;
    };
    // lower is the name in lowercase. mixed uppercases the characters at even positions, so
    // "plate" becomes "PlAtE".
    std::string lower = target.name, mixed = target.name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    const int last = static_cast<int>(p->geometries().items.size()) - 1;
    // The three spellings of the name select the last entry and are not new. Empty text leaves
    // index 0 and is not new. A name with " X" appended matches nothing: index -1, flagged as new,
    // and the geometry takes the typed description.
    for (const Case& c : {Case{lower, last, false}, Case{mixed, last, false}, Case{target.name, last, false},
                          Case{"", 0, false}, Case{target.name + " X", -1, true}}) {
        SCOPED_TRACE(c.typed);
        // Resetting to entry 0 first keeps one case's selection from carrying into the next.
        p->GeomList_Click(0);
        p->GeomList_Change(c.typed);
        EXPECT_EQ(p->geometries().index, c.index);
        EXPECT_EQ(p->geometryIsNew(), c.newName);
        if (c.newName) {
            EXPECT_EQ(p->geometry().Description(), c.typed);
        }
    }
}

TEST_P(Editor, HeaderAreaReductionIsAPercentageFrom0To99) {
    auto p = open(true);
    const int entry = ScambiatorePresenter::kHeaderAreaReduction;
    struct Case {
        std::string typed, kept;
    };
    // Out-of-range input is replaced by the bound: "150" becomes "99", "-5" becomes "0", and
    // "99.5" also becomes "99". In-range text is kept as typed, comma or point, and empty stays
    // empty.
    for (const Case& c : {Case{"150", "99"}, Case{"-5", "0"}, Case{"0", "0"}, Case{"99", "99"}, Case{"99.5", "99"},
                          Case{"37,5", "37,5"}, Case{"12.25", "12.25"}, Case{"", ""}}) {
        p->DatiOutput_Change(entry, c.typed);
        EXPECT_EQ(p->fieldText(entry), c.kept) << c.typed;
    }
    // Other fields keep what was typed.
    p->DatiOutput_Change(ScambiatorePresenter::kPlates, "150");
    EXPECT_EQ(p->fieldText(ScambiatorePresenter::kPlates), "150");
}

TEST_P(Editor, SavingWritesTheModelPageIntoTheModelsArchive) {
    // A CUSTOMER series with one model and typology 1.
    customerSeries({"TS-10"});
    auto p = open(false);
    p->TipologieScamb_Click(indexOf(p->typologies(), "Single-phase exchanger"));
    ASSERT_EQ(p->models().items.size(), 1u);
    // Kept to check at the end that the CUSTOMER model was not changed by the STANDARD save.
    const int model = p->models().currentId();
    // A new series' model may take any single-phase geometry of its archive: none is in CUSTOMER
    // yet, so the list is empty and the save asks for a geometry.
    EXPECT_TRUE(p->geometries().items.empty());
    // The refusal posts one message, LangText 176, and asks nothing.
    EXPECT_FALSE(p->SalvaModello());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], module::LangText(*module->ctx(), 176));
    messages.clear();

    // On the STANDARD archive: a delivered single-phase model, changed and saved.
    p->SmartUI3_Click(0);
    p->TipologieScamb_Click(indexOf(p->typologies(), "Single-phase exchanger"));
    ASSERT_FALSE(p->models().items.empty());
    ASSERT_GE(p->geometries().items.size(), 1u);
    const int standardModel = p->models().currentId();
    // The last geometry is taken and typed in lowercase below. The save must still resolve it to
    // this entry's id.
    const auto geometry = p->geometries().items.back();
    p->DatiOutput_Change(ScambiatorePresenter::kPlates, "30");
    p->DatiOutput_Change(ScambiatorePresenter::kPassesPrimary, "2");
    p->DatiOutput_Change(ScambiatorePresenter::kPassesSecondary, "3");
    p->DatiOutput_Change(ScambiatorePresenter::kFlowMin, "0,5");   // either decimal separator
    p->DatiOutput_Change(ScambiatorePresenter::kFlowMax, "12.5");
    std::string typed = geometry.name;
    for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    p->GeomList_Change(typed);
    // The spaces around the name are dropped before saving; the row holds "calib.lua".
    p->OroText1_8_Change("  calib.lua ");
    // Combo entry 1 is stored as UsaScript 1, because the macro name is not empty.
    p->ComboPlus5_Click(1);

    // The STANDARD archive asks first; No writes nothing.
    answer = false;
    EXPECT_FALSE(p->SalvaModello());
    EXPECT_EQ(questions, (std::vector<std::string>{module::LangText(*module->ctx(), 180)}));
    EXPECT_NE(row(0, standardModel).plates, 30);
    answer = true;
    ASSERT_TRUE(p->SalvaModello());
    EXPECT_TRUE(messages.empty()) << messages.front();
    const Row r = row(0, standardModel);
    EXPECT_EQ(r.plates, 30);
    EXPECT_EQ(r.passes1, 2);
    EXPECT_EQ(r.passes2, 3);
    EXPECT_EQ(r.geometry, geometry.id);
    EXPECT_DOUBLE_EQ(r.flowMin, 0.5);
    EXPECT_DOUBLE_EQ(r.flowMax, 12.5);
    EXPECT_EQ(r.script, "calib.lua");
    EXPECT_EQ(r.useScript, 1);
    // Only the STANDARD row changed. Archive 1 is CUSTOMER.
    EXPECT_NE(row(1, model).plates, 30);  // the CUSTOMER model is untouched
}

TEST_P(Editor, AnEmptyMacroNameStoresNoMacroUseWhateverTheComboShows) {
    auto p = open(true);
    const int model = p->models().currentId();
    struct Case {
        std::string macro;
        int combo, stored;
    };
    // An empty or blank name stores 0 whatever the combo shows. With "m.lua", the combo's entry is
    // stored, so combo 2 gives 2 and combo 0 gives 0.
    for (const Case& c : {Case{"", 1, 0}, Case{"   ", 2, 0}, Case{"m.lua", 2, 2}, Case{"", 2, 0}, Case{"m.lua", 0, 0}}) {
        SCOPED_TRACE(c.macro + "/" + std::to_string(c.combo));
        p->OroText1_8_Change(c.macro);
        p->ComboPlus5_Click(c.combo);
        ASSERT_TRUE(p->SalvaModello()) << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(row(0, model).useScript, c.stored);
        // After the save, the page shows the stored value, not the combo entry that was clicked.
        EXPECT_EQ(p->macroUse(), c.stored);  // the page shows what was stored
    }
}

TEST_P(Editor, ArchiveConfirmationFollowsTheArchiveKind) {
    // A local CUSTOMER archive is the user's own: no question. A shared one asks, like STANDARD.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        questions.clear();
        // Must be set before open(), which copies it into the services.
        customerMode = mode;
        if (mode == 1) customerSeries({"TS-10"});
        // The CUSTOMER archive persists across both iterations, so the second one sees what the
        // first one wrote.
        auto p = open(true);
        // Called on the exchanger directly, not through the menu, so none of the presenter's
        // questions are recorded.
        p->exchanger().CopyCustomer();  // the delivered first model and its geometry, into CUSTOMER
        p->SmartUI3_Click(1);
        // Clicking the current typology again reloads the lists below it from CUSTOMER.
        p->TipologieScamb_Click(p->typologies().index);
        ASSERT_FALSE(p->models().items.empty());
        ASSERT_FALSE(p->geometries().items.empty()) << "the copy brought its geometry";
        p->GeomList_Click(0);
        EXPECT_TRUE(p->SalvaModello()) << (messages.empty() ? "" : messages.back());
        // Mode 1 asks nothing. Mode 2 asks once, with title LangText 184.
        EXPECT_EQ(questions.size(), mode == 2 ? 1u : 0u);
        if (mode == 2 && !questions.empty()) {
            EXPECT_EQ(questions[0], module::LangText(*module->ctx(), 184));
        }
    }
}

TEST_P(Editor, CopyToCustomerShowsTheCopyWhereItNowLives) {
    auto p = open(true);
    p->TipologieScamb_Click(indexOf(p->typologies(), "Condenser"));
    // At least two models are needed, so that index 1 is a model other than the one loaded first.
    ASSERT_GT(p->models().items.size(), 1u);
    p->ModelliList_Click(1);
    const std::string maker = p->manufacturers().currentName(), series = p->series().currentName(),
                      model = p->models().currentName();
    // Read before the copy, which is then found in CUSTOMER by its OriginalGUID.
    const std::string uid = p->exchanger().GUID();
    p->menu_Click("COPYCUSTOM");
    EXPECT_TRUE(messages.empty()) << messages.front();
    // After the copy, the page follows it to CUSTOMER, reselecting the same typology, maker,
    // series and model by name.
    EXPECT_EQ(p->archive(), ScambiatorePresenter::kCustomer);
    EXPECT_EQ(p->typologies().currentName(), "Condenser");
    EXPECT_EQ(p->manufacturers().currentName(), maker);
    EXPECT_EQ(p->series().currentName(), series);
    EXPECT_EQ(p->models().currentName(), model);
    // IdDatabase 1 means the loaded exchanger is the CUSTOMER row.
    EXPECT_EQ(p->exchanger().IdDatabase(), 1);
    auto rs = archives->openCustomer()->open("SELECT COUNT(*) FROM Tbl_Lamiere WHERE OriginalGUID = ?", {uid},
                                             CursorType::Static);
    EXPECT_EQ(rs->field(0).toInt(), 1);
    // On the CUSTOMER archive there is nothing to copy to it.
    EXPECT_FALSE(p->menuEnabled("COPYCUSTOM"));
}

TEST_P(Editor, CopyingAModelThatHasACopyAsksToUpdateThatCopy) {
    auto p = open(true);
    p->TipologieScamb_Click(indexOf(p->typologies(), "Condenser"));
    p->ModelliList_Click(1);
    const std::string uid = p->exchanger().GUID();
    const int model = p->modelId(), series = p->series().currentId(), typology = p->typologies().currentId();
    std::vector<std::string> asked;
    // Replaces the question handler after open(). This one records the body text, not the title,
    // and answers Yes.
    p->services().askYesNo = [&](const std::string&, const std::string& text) {
        asked.push_back(text);
        return true;
    };
    p->menu_Click("COPYCUSTOM");
    ASSERT_EQ(asked.size(), 1u);  // the copy; a CUSTOMER archive of this user needs no confirmation
    EXPECT_EQ(asked[0], "Si vuole copiare lo scambiatore selezionato nell'archivio customer ?");
    // Back on the delivered model: the second copy is offered as an update of the first.
    p->caricaLamiera(series, model, typology, 0);
    asked.clear();
    p->menu_Click("COPYCUSTOM");
    ASSERT_FALSE(asked.empty());
    // rfind with position 0 tests whether asked[0] starts with this text.
    EXPECT_EQ(asked[0].rfind("Esiste già una copia di questo scambiatore nell'archivio customer.", 0), 0u) << asked[0];
    auto rs = archives->openCustomer()->open("SELECT COUNT(*) FROM Tbl_Lamiere WHERE OriginalGUID = ?", {uid},
                                             CursorType::Static);
    // Still exactly one row with this OriginalGUID: the second copy updated the first instead of
    // adding another.
    EXPECT_EQ(rs->field(0).toInt(), 1);
}

TEST_P(Editor, ADeleteTheUserDeclinesLeavesEverythingUnchanged) {
    // Each count opens a new CUSTOMER connection, so it sees what the presenter has committed.
    auto count = [this](const char* table) {
        return archives->openCustomer()->open(std::string("SELECT COUNT(*) FROM ") + table, {}, CursorType::Static)->field(0).toInt();
    };
    customerSeries({"TS-10", "TS-20", "TS-30"});
    // A new presenter for each button index, with No as the answer, so every delete is declined.
    for (int index : {3, 4, 5}) {
        auto p = open(false);
        ASSERT_GE(p->models().index, 0);
        const int makers = count("Tbl_Costruttori"), series = count("Tbl_Serie"), models = count("Tbl_Lamiere");
        answer = false;
        questions.clear();
        p->XPButton201_Click(index);
        // Exactly one question per button. After a No, no second archive question is asked.
        EXPECT_EQ(questions.size(), 1u) << index;  // asked, declined: no archive question follows
        EXPECT_EQ(count("Tbl_Costruttori"), makers) << index;
        EXPECT_EQ(count("Tbl_Serie"), series) << index;
        EXPECT_EQ(count("Tbl_Lamiere"), models) << index;
        // Restored so that the final delete, below, is answered Yes.
        answer = true;
    }
    // Answered Yes, the series goes with its models.
    auto p = open(false);
    // Button 4 with Yes removes the series and its three models. No other CUSTOMER model exists,
    // so the count drops to 0.
    p->XPButton201_Click(4);
    EXPECT_EQ(count("Tbl_Lamiere"), 0);
}

TEST_P(Editor, TheRecordIsCheckedBeforeAnythingIsWritten) {
    auto p = open(true);
    const int model = p->models().currentId();
    const Row before = row(0, model);
    struct Case {
        int entry;
        std::string text;
    };
    // Zero plates, zero primary passes and a negative minimum flow must each be refused.
    for (const Case& c : {Case{ScambiatorePresenter::kPlates, "0"}, Case{ScambiatorePresenter::kPassesPrimary, "0"},
                          Case{ScambiatorePresenter::kFlowMin, "-1"}}) {
        SCOPED_TRACE(c.text);
        // A fresh presenter for each case, so an earlier bad value is not still on the page.
        auto q = open(true);
        messages.clear();
        q->DatiOutput_Change(c.entry, c.text);
        // Each refusal posts exactly one message and leaves the stored row as it was.
        EXPECT_FALSE(q->SalvaModello());
        EXPECT_EQ(messages.size(), 1u);
        const Row after = row(0, model);
        EXPECT_EQ(after.plates, before.plates);
        EXPECT_EQ(after.passes1, before.passes1);
        EXPECT_DOUBLE_EQ(after.flowMin, before.flowMin);
    }
    // A minimum above the maximum is refused too.
    auto q = open(true);
    messages.clear();
    // Each value is valid on its own; only the pair (9 above 3) is refused.
    q->DatiOutput_Change(ScambiatorePresenter::kFlowMin, "9");
    q->DatiOutput_Change(ScambiatorePresenter::kFlowMax, "3");
    EXPECT_FALSE(q->SalvaModello());
    EXPECT_EQ(messages.size(), 1u);
}

TEST_P(Editor, EditLoadsTheGivenModelWithItsCascade) {
    // A condenser of the delivered archive, opened directly: typology, manufacturer and series
    // are those of the model.
    auto p = open(true);
    module::CGlobale g(module->ctx());
    g.SetArchivio(0);
    // The typology id these tests treat as the condenser, matching the "COND" code checked below.
    const int condenser = 3;
    int found = -1, foundSeries = -1, foundMaker = -1;
    // The last condenser of the archive: not the one the cascade shows first.
    const auto makers = g.ListaCostruttori();
    // Scans every maker and series of typology 3 for the highest model id, keeping the series and
    // maker it came from.
    for (auto& m : makers->entries()) {
        const auto series = g.ListaSerie(std::to_string(m.id), condenser);
        for (auto& s : series->entries()) {
            const auto models = g.ListaModelliScambiatori(s.id, condenser);
            for (auto& e : models->entries())
                if (e.id > found) {
                    found = e.id;
                    foundSeries = s.id;
                    foundMaker = m.id;
                }
        }
    }
    // Guards against a delivered archive with no condensers, where found stays -1.
    ASSERT_GT(found, 0);
    // The arguments are series, model, typology and archive 0. The cascade above the model is
    // derived from them.
    p->caricaLamiera(foundSeries, found, condenser, 0);
    EXPECT_EQ(p->archive(), 0);
    EXPECT_EQ(p->typologies().currentId(), condenser);
    EXPECT_EQ(p->typologyCode(), "COND");
    EXPECT_EQ(p->manufacturers().currentId(), foundMaker);
    EXPECT_EQ(p->series().currentId(), foundSeries);
    EXPECT_EQ(p->models().currentId(), found);
    EXPECT_EQ(p->exchanger().IdScambiatore(), found);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_P(Editor, CaptionsFollowTheHostLanguage) {
    // Only text is provided, so any message or question would go to the presenter's own handling.
    module::EditorServices s;
    s.text = [this](int n) { return module::LangText(*module->ctx(), n); };
    ScambiatorePresenter p(module->ctx(), s);
    p.setStayOnStandard(true);
    p.Form_Load();
    EXPECT_EQ(p.caption(102), "Archive");
    EXPECT_EQ(p.windowCaption(), "Plate heat exchanger archive");
    // followHostLanguage reports a language change once: false before CoreSetLanguage, true on the
    // first call after it, and false again on the next call.
    EXPECT_FALSE(p.followHostLanguage());
    Args italian{Variant(1)};  // the host's Italian
    module->context->factory()->call("CoreSetLanguage", italian);
    EXPECT_TRUE(p.followHostLanguage());
    EXPECT_EQ(p.caption(102), "Archivio");
    EXPECT_EQ(p.windowCaption(), "Archivio scambiatori a piastre");
    // The macro-use combo entries are rebuilt in the new language, in their stored order 0, 1, 2.
    EXPECT_EQ(p.macroUseEntries(), (std::vector<std::string>{"Nessuna macro", "Esegui la macro dopo ogni calcolo",
                                                             "Modello escluso dal calcolo"}));
    EXPECT_FALSE(p.followHostLanguage());
}

TEST_P(Editor, NumberFieldsGoToTheHostsFixerWhenItHasOne) {
    module::EditorServices s;
    // The cast gives null if the core's object is not an INumberFieldFixer or if there is no
    // object.
    s.createFixer = [this] {
        return std::dynamic_pointer_cast<INumberFieldFixer>(module->core->CreateObject(kNumberFixerProgId));
    };
    ScambiatorePresenter with(module->ctx(), s);
    with.Form_Load();
    ASSERT_TRUE(with.fixer());
    // A host without one still opens the window.
    module->core->withhold(kNumberFixerProgId);
    ScambiatorePresenter without(module->ctx(), s);
    without.Form_Load();
    EXPECT_FALSE(without.fixer());
    without.Form_Unload();
    with.Form_Unload();
    // Form_Unload empties the fixer that was in use, and the presenter still holds it afterwards.
    EXPECT_EQ(with.fixer()->Count(), 0u);
}

// Each test runs on SQLite and on PostgreSQL, and engine_name suffixes the test name.
INSTANTIATE_TEST_SUITE_P(Engines, Editor, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
