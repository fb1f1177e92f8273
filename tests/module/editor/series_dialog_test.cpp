// The create-series dialog without its window, on both engines: the plate counts a creation makes,
// the models it writes, the rename of a series and its models, and the copy of a model into the
// CUSTOMER archive, first time and as an update of an earlier copy.
#include "editor_fixture.h"
#include "module/editor/FrmCreaSerie.h"

namespace lamiere::test {
namespace {

using module::FrmCreaSerie;

// A condenser of the delivered catalogue: Cobalto C50-50 (series 2, typology 3).
constexpr int kSeries = 2, kModel = 21, kCondenser = 3;

// The table pins NumeriPiastre: plates start one step above the start and run up to the last,
// inclusive (10 to 40 by 10 gives 20, 30, 40). A last that is off the step stops below it (10 to
// 15 by 2 gives 12, 14). A zero or negative step gives nothing. So does a range only one step wide
// (10 to 12 by 2). Fractional bounds still give whole counts (9.6 to 13.6 by 2 gives 12, 14).
TEST(SeriesPlateCounts, FromTheStartPlusOneStepUpToTheLast) {
    struct Case {
        double start, last, step;
        // The plate counts expected, in order; empty where no model would be made.
        std::vector<std::int32_t> plates;
    };
    const Case cases[] = {
        {10, 14, 2, {12, 14}}, {10, 12, 2, {}},           {10, 15, 2, {12, 14}}, {10, 10, 2, {}},
        {10, 40, 0, {}},       {10, 40, -2, {}},          {10, 40, 10, {20, 30, 40}}, {9.6, 13.6, 2, {12, 14}},
    };
    // Streaming the three inputs names the failing case, since the cases share one line.
    for (const auto& c : cases)
        EXPECT_EQ(FrmCreaSerie::NumeriPiastre(c.start, c.last, c.step), c.plates)
            << c.start << " " << c.last << " " << c.step;
}

// NomeModello puts the plate count in place of every [PLT_NUM], twice when the pattern holds it
// twice. NomeSerie keeps what comes before a dash or slash that precedes the placeholder. With a
// space before the placeholder, or with no placeholder at all, the pattern itself is the series
// name.
TEST(SeriesNames, PatternsOfModelsAndOfTheSeries) {
    struct Case {
        const char* pattern;
        const char* model12;
        const char* series;
    };
    const Case cases[] = {
        {"AX-[PLT_NUM]", "AX-12", "AX"},
        {"AX/[PLT_NUM]", "AX/12", "AX"},
        {"AX [PLT_NUM] H", "AX 12 H", "AX [PLT_NUM] H"},
        {"AX-[PLT_NUM]/[PLT_NUM]", "AX-12/12", "AX"},
        {"Fixed", "Fixed", "Fixed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrmCreaSerie::NomeModello(c.pattern, 12), c.model12) << c.pattern;
        EXPECT_EQ(FrmCreaSerie::NomeSerie(c.pattern), c.series) << c.pattern;
    }
}

// The create-series dialog made by its prog id over the archives of EditorArchives. Its questions
// and messages go to `recorded`, which answers each question with `recorded.yes`.
class SeriesDialog : public EditorArchives {
protected:
    void SetUp() override {
        EditorArchives::SetUp();
        // A fatal failure in the base setup leaves no archives to create the dialog on, so the
        // setup stops here.
        if (HasFatalFailure()) return;
        page = create<FrmCreaSerie>("FRMCREASERIE");
        ASSERT_NE(page, nullptr);
        page->setDialogs(recorded.dialogs());
    }
    // `sql` is a table plus its WHERE clause; the prefix makes it a row count.
    double count(const std::string& sql, const Args& params) { return column("SELECT COUNT(*) FROM " + sql, params); }
    // Reads the first field of a query on the CUSTOMER archive. It gives NaN when there is no row
    // or the field is null, so a missing copy is not taken for a zero.
    double customer(const std::string& sql, const Args& params) {
        auto rs = archives->openCustomer()->open(sql, params, CursorType::Static);
        return rs->eof() || rs->field(0).isNull() ? NAN : rs->field(0).toDouble();
    }
    std::shared_ptr<FrmCreaSerie> page;
};

// Loading model 21 sets the start plate count to that model's PlateNumber. It makes a pattern from
// the model's name ending in -[PLT_NUM]. An unknown model id is refused.
TEST_P(SeriesDialog, StartsFromTheModelsPlatesAndGeometryName) {
    ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
    EXPECT_EQ(page->NPiast(0), column("SELECT PlateNumber FROM Tbl_Lamiere WHERE IDEvPlate = ?", {kModel}));
    EXPECT_NE(page->Descr().find("-[PLT_NUM]"), std::string::npos);
    EXPECT_FALSE(page->inizilizzaX(0, 999999, false));
}

// Start 10, step 2: last 14 makes plates 12 and 14, and last 12 makes none, as NumeriPiastre
// gives. A pattern without the placeholder still makes one model a step, both named alike.
TEST_P(SeriesDialog, CreatesAModelAtEveryStep) {
    struct Case {
        double last;
        const char* pattern;
        std::vector<std::pair<std::string, int>> models;  // name, plates
    };
    const Case cases[] = {
        {14, "Cobalto T-[PLT_NUM]", {{"Cobalto T-12", 12}, {"Cobalto T-14", 14}}},
        {12, "Cobalto U-[PLT_NUM]", {}},
        {14, "Cobalto Fixed", {{"Cobalto Fixed", 12}, {"Cobalto Fixed", 14}}},
    };
    const double geometry = column("SELECT IdGeometriaLamiera FROM Tbl_Lamiere WHERE IDEvPlate = ?", {kModel});
    for (const auto& c : cases) {
        // Each case loads model 21 again, so only the fields set below differ between cases.
        ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
        page->setNPiast(0, 10);
        page->setNPiast(1, c.last);
        page->setNPiast(2, 2);
        page->setDescr(c.pattern);
        // The ids of the written models, in the order of their plate counts.
        const auto ids = page->XPButton209_Click();
        ASSERT_EQ(ids.size(), c.models.size()) << c.pattern;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto rs = db->open("SELECT Description, PlateNumber, IdSerie, IdTipo, IdGeometriaLamiera, PlateUID FROM "
                               "Tbl_Lamiere WHERE IDEvPlate = ?",
                               {ids[i]}, CursorType::Static);
            ASSERT_FALSE(rs->eof());
            EXPECT_EQ(rs->field(0).toString(), c.models[i].first);
            EXPECT_EQ(rs->field(1).toInt(), c.models[i].second);
            EXPECT_EQ(rs->field(2).toInt(), kSeries);
            EXPECT_EQ(rs->field(3).toInt(), kCondenser);
            EXPECT_EQ(rs->field(4).toDouble(), geometry);
            // Each new model gets a PlateUID of its own, even when two share a name.
            EXPECT_EQ(count("Tbl_Lamiere WHERE PlateUID = ?", {rs->field(5)}), 1);
        }
        // The first nine characters ("Cobalto T", "Cobalto U", "Cobalto F") differ from case to
        // case and from the delivered "Cobalto C50-50". So the count finds only the models of this
        // case.
        EXPECT_EQ(count("Tbl_Lamiere WHERE Description LIKE ?", {Variant(std::string(c.pattern).substr(0, 9) + "%")}),
                  static_cast<double>(c.models.size()))
            << c.pattern;
    }
    EXPECT_TRUE(messages().empty());
}

// Loading with true renames rather than creates. Every typology-3 model of series 2 is rewritten
// as "Nuovo-" plus its plates, and the series becomes "Nuovo". The factor sets found by model name
// move with them.
TEST_P(SeriesDialog, RenamesTheSeriesAndEveryModelWithItsFactors) {
    // Factor sets of the series' models, found by model name as the rating finds them.
    const std::string ofTheSeries =
        "Tbl_FattoriScambiatori f WHERE f.IdTipo = 3 AND EXISTS (SELECT 1 FROM Tbl_Lamiere l WHERE "
        "l.Description = f.Scambiatore AND l.IdSerie = ? AND l.IdTipo = 3)";
    const double models = count("Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = ?", {kSeries, kCondenser});
    // Factor sets are tied to models only by name, so a rename that left them behind would lower
    // this count.
    const double factors = count(ofTheSeries, {kSeries});
    ASSERT_GT(factors, 0);
    const int plates = static_cast<int>(column("SELECT PlateNumber FROM Tbl_Lamiere WHERE IDEvPlate = ?", {kModel}));
    ASSERT_TRUE(page->inizilizzaX(0, kModel, true));
    page->setDescr("Nuovo-[PLT_NUM]");
    EXPECT_EQ(page->XPButton209_Click().size(), static_cast<std::size_t>(models));
    EXPECT_EQ(count("Tbl_Serie WHERE IdSerie = ? AND Serie = 'Nuovo'", {kSeries}), 1);
    // The expected name is built in SQL from each row's own PlateNumber, so every model of the
    // series is checked at once.
    EXPECT_EQ(count("Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = ? AND Description = 'Nuovo-' || CAST(PlateNumber AS TEXT)",
                    {kSeries, kCondenser}),
              models);
    EXPECT_EQ(count("Tbl_Lamiere WHERE IDEvPlate = ? AND Description = ?", {kModel, "Nuovo-" + std::to_string(plates)}), 1);
    EXPECT_EQ(count(ofTheSeries, {kSeries}), factors);
    // No factor set is left under the old model name.
    EXPECT_EQ(count("Tbl_FattoriScambiatori WHERE Scambiatore = 'Cobalto C50-50'", {}), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_P(SeriesDialog, CopiesIntoTheCustomerArchiveAfterAsking) {
    ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
    // Answered No: the copy is refused and the CUSTOMER archive gets no row. The question is still
    // recorded once.
    recorded.yes = false;
    EXPECT_FALSE(page->CopiaScambiatoreInCustomer(false));
    ASSERT_EQ(recorded.questions.size(), 1u);
    EXPECT_EQ(recorded.questions[0].second, "Si vuole copiare lo scambiatore selezionato nell'archivio customer ?");
    EXPECT_EQ(customer("SELECT COUNT(*) FROM Tbl_Lamiere WHERE Description = 'Cobalto C50-50'", {}), 0);
    recorded.yes = true;
    EXPECT_TRUE(page->CopiaScambiatoreInCustomer(false));
    EXPECT_EQ(customer("SELECT COUNT(*) FROM Tbl_Lamiere WHERE Description = 'Cobalto C50-50'", {}), 1);
    EXPECT_TRUE(messages().empty());
}

// An update takes the delivered model row and factor sets again, under the copy's own id.
TEST_P(SeriesDialog, UpdatingACopyRefreshesItsRowAndFactorsAndKeepsItsId) {
    ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
    ASSERT_TRUE(page->CopiaScambiatoreInCustomer(true));
    const char* copyId = "SELECT IDEvPlate FROM Tbl_Lamiere WHERE Description = 'Cobalto C50-50'";
    // The id of the first copy; later checks prove the update keeps it.
    const double id = customer(copyId, {});
    ASSERT_FALSE(std::isnan(id));
    // The user changed the copy; the delivered model changed too.
    auto cust = archives->openCustomer();
    // The copy is edited on the customer side: PortMax 1, coefficient 9, and an extra factor set
    // 900001. The delivered model then gets PortMax 77 and coefficient 1.25.
    cust->execute("UPDATE Tbl_Lamiere SET PortMax = 1 WHERE IDEvPlate = ?", {static_cast<std::int32_t>(id)});
    cust->execute("UPDATE Tbl_FattoriScambiatori SET HeatTransferCoefPT = 9 WHERE Scambiatore = 'Cobalto C50-50'");
    cust->execute("INSERT INTO Tbl_FattoriScambiatori (IdFattoriScambiatore, Scambiatore, IdTipo, IFreon) "
                  "VALUES (900001, 'Cobalto C50-50', 3, 4242)");
    db->execute("UPDATE Tbl_Lamiere SET PortMax = 77 WHERE IDEvPlate = ?", {kModel});
    db->execute("UPDATE Tbl_FattoriScambiatori SET HeatTransferCoefPT = 1.25 WHERE Scambiatore = 'Cobalto C50-50'");
    // After the update the copy must hold exactly this many factor sets, so the extra customer row
    // 900001 must be gone.
    const double sourceFactors = count("Tbl_FattoriScambiatori WHERE Scambiatore = 'Cobalto C50-50' AND IdTipo = 3", {});

    recorded.questions.clear();
    // With a copy already present, the question becomes the one about updating it.
    EXPECT_TRUE(page->CopiaScambiatoreInCustomer(false));
    ASSERT_EQ(recorded.questions.size(), 1u);
    EXPECT_EQ(recorded.questions[0].second,
              "Esiste già una copia di questo scambiatore nell'archivio customer.\nSi vuole aggiornarla ?");
    EXPECT_EQ(customer(copyId, {}), id);
    EXPECT_EQ(customer("SELECT COUNT(*) FROM Tbl_Lamiere WHERE Description = 'Cobalto C50-50'", {}), 1);
    EXPECT_EQ(customer("SELECT PortMax FROM Tbl_Lamiere WHERE IDEvPlate = ?", {static_cast<std::int32_t>(id)}), 77);
    EXPECT_EQ(customer("SELECT COUNT(*) FROM Tbl_FattoriScambiatori WHERE Scambiatore = 'Cobalto C50-50'", {}),
              sourceFactors);
    // Minimum and maximum both 1.25: every factor set came from the delivered model, and none kept
    // the customer's 9.
    EXPECT_EQ(customer("SELECT MIN(HeatTransferCoefPT) FROM Tbl_FattoriScambiatori WHERE Scambiatore = 'Cobalto C50-50'", {}),
              1.25);
    EXPECT_EQ(customer("SELECT MAX(HeatTransferCoefPT) FROM Tbl_FattoriScambiatori WHERE Scambiatore = 'Cobalto C50-50'", {}),
              1.25);
    EXPECT_TRUE(messages().empty());
}

// Every model of the series lands in the destination typology; a condenser geometry becomes an
// evaporator one, stored once, also when the series has a single model.
TEST_P(SeriesDialog, CopiesASeriesToAnotherTypologyWithItsGeometry) {
    struct Case {
        bool alone;        // model 21 moved first to a series of its own
        int destination;   // typology
        bool newGeometry;  // a converted geometry is stored
    };
    // The cases are model 21 alone in a series, then the full series 2 to typology 4, each storing
    // converted geometries, and series 2 to typology 1, which stores none.
    const Case cases[] = {{true, 4, true}, {false, 4, true}, {false, 1, false}};
    for (const auto& c : cases) {
        // A new series 900 of typology 3 holding only model 21 tests the single-model path.
        if (c.alone) {
            db->execute("INSERT INTO Tbl_Serie (IdSerie, Serie, IdCostruttore) VALUES (900, 'Solo', 1)");
            db->execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (900, 3)");
            db->execute("UPDATE Tbl_Lamiere SET IdSerie = 900 WHERE IDEvPlate = ?", {kModel});
        }
        const std::int32_t series = c.alone ? 900 : kSeries;
        const double models = count("Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = 3", {series});
        const double geometries = count("Tbl_GeometrieLamiera", {});
        // Each distinct geometry of the series is converted and stored once. Five models sharing
        // two geometries would add two rows, not five.
        const double kinds = column("SELECT COUNT(DISTINCT IdGeometriaLamiera) FROM Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = 3",
                                    {series});
        ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
        recorded.questions.clear();
        recorded.messages.clear();
        const auto copies = page->CopiaSerie(c.destination, "Typology");
        ASSERT_EQ(copies.size(), static_cast<std::size_t>(models)) << c.alone << c.destination;
        ASSERT_EQ(recorded.questions.size(), 1u);
        EXPECT_EQ(recorded.messages, std::vector<std::string>{"Copia completata con successo!"});
        EXPECT_EQ(count("Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = ?", {series, c.destination}), models);
        EXPECT_EQ(count("Tbl_RelazioneSerieTipologia WHERE IdSerie = ? AND IdTipologia = ?", {series, c.destination}), 1);
        // A typology that needs no conversion adds no geometry rows.
        EXPECT_EQ(count("Tbl_GeometrieLamiera", {}), geometries + (c.newGeometry ? kinds : 0));
        for (const auto id : copies) {
            const double geometry = column("SELECT IdGeometriaLamiera FROM Tbl_Lamiere WHERE IDEvPlate = ?", {id});
            auto rs = db->open("SELECT TipoLamiera, IdGeometriaLamiera FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ?",
                               {static_cast<std::int32_t>(geometry)}, CursorType::Static);
            ASSERT_FALSE(rs->eof()) << "copy " << id << " has no geometry";
            if (c.newGeometry) EXPECT_EQ(rs->field(0).toString(), "EVAP");
        }
        // Model 21 goes back to series 2 so the later cases copy the whole delivered series.
        if (c.alone) db->execute("UPDATE Tbl_Lamiere SET IdSerie = ? WHERE IDEvPlate = ?", {kSeries, kModel});
    }
    EXPECT_TRUE(messages().empty());
}

// No gives 0 and writes nothing. Yes gives the copy's id, with the destination name in the
// question. The copy keeps the description, the series and the very geometry id of model 21; no
// converted geometry is stored, unlike CopiaSerie.
TEST_P(SeriesDialog, CopiesAModelToAnotherTypologyAfterAsking) {
    ASSERT_TRUE(page->inizilizzaX(0, kModel, false));
    const double geometry = column("SELECT IdGeometriaLamiera FROM Tbl_Lamiere WHERE IDEvPlate = ?", {kModel});
    recorded.yes = false;
    EXPECT_EQ(page->CopiaModello(4, "EVAP"), 0);
    EXPECT_EQ(count("Tbl_Lamiere WHERE Description = 'Cobalto C50-50' AND IdTipo = 4", {}), 0);
    recorded.yes = true;
    const std::int32_t copy = page->CopiaModello(4, "EVAP");
    ASSERT_GT(copy, 0);
    EXPECT_EQ(recorded.questions.back().second, "Copiare il modello selezionato in EVAP?");
    EXPECT_EQ(count("Tbl_Lamiere WHERE IDEvPlate = ? AND Description = 'Cobalto C50-50' AND IdTipo = 4 AND "
                    "IdGeometriaLamiera = ? AND IdSerie = ?",
                    {copy, static_cast<std::int32_t>(geometry), kSeries}),
              1);
    // A second copy writes over the first rather than doubling it.
    EXPECT_EQ(page->CopiaModello(4, "EVAP"), copy);
    EXPECT_TRUE(messages().empty());
}

// Each SeriesDialog test runs once per engine, named by engine_name.
INSTANTIATE_TEST_SUITE_P(Engines, SeriesDialog, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
