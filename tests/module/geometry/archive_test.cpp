// Loading and saving geometries on the delivered archive, on both engines.
#include <cmath>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGeometriaLamiera;

// These rows are written into the standard archive before the module starts. The doubled quote in
// 'T''EST' is SQL escaping, so the key is T'EST. Fluid 901 has parameter rows for plate counts 40,
// 10 and 20, inserted out of order, and superheat rows with Diffmin 10, 0 and 5, also out of
// order. Fluids 902 and 903 each have a single row, and geometry 40 is an evaporator of series 3.
const char* const kFixtureRows[] = {
    // A geometry whose tables hold the textbook cases: three parameter rows, superheat rows
    // with Diffmin 0, 5, 10, and two one-row tables for the power-law limit.
    "INSERT INTO Tbl_GeometrieLamiera (IdGeometriaLamiera, Descrizione, TipoLamiera, IdSerie, PlateGeometryUID, "
    "PlateSurface, PlateThickness, PlateLenght, PlateWidth, PlateChannel, PlateAngle) VALUES "
    "(40, 'T''EST', 'EVAP', 3, 'uid-40', 0.05, 0.3, 400, 100, 2.0, 30)",
    "INSERT INTO Tbl_TabellaParametri (IdTableParametri, Descrizione, Ifreon, Nlamiere, X1, Y1, R, C0, C1, C2, D0, D1, "
    "E0, E1, TipoLamiera) VALUES "
    "(9003, 'T''EST', 901, 40, 4, 6, 0.1, 1.0, -0.001, 0.00001, 1, 0, 1, 0, 'EVAP'),"
    "(9001, 'T''EST', 901, 10, 1, 3, 0.5, 1.0, -0.001, 0.00001, 1, 0, 1, 0, 'EVAP'),"
    "(9002, 'T''EST', 901, 20, 2, 4, 0.3, 1.0, -0.001, 0.00001, 1, 0, 1, 0, 'EVAP'),"
    "(9004, 'T''EST', 902, 20, 1, 3, 0.5, 1.0, 0, 0, 1, 0, 1, 0, 'EVAP'),"
    "(9005, 'T''EST', 903, 20, 1, 9.6, 0.5, 1.0, 0, 0, 1, 0, 1, 0, 'EVAP')",
    "INSERT INTO Tbl_TabellaSurriscaldamento (IdTableSurr, Descrizione, Ifreon, TipoLamiera, Diffmin, Diffmax, D0, D1) "
    "VALUES (9103, 'T''EST', 901, 'EVAP', 10, 0, 0.9, -0.01), (9101, 'T''EST', 901, 'EVAP', 0, 0, 0.7, -0.03), "
    "(9102, 'T''EST', 901, 'EVAP', 5, 0, 0.8, -0.02)",
};

// Fixture for each engine: a fresh archive pair, the fixture rows in its standard archive, a
// started module and one geometry object made through the module's factory.
class GeometryArchive : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        // On PostgreSQL, the test fails at once when Pg::require() returns false instead of
        // running against nothing.
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        db = archives->openStandard();
        // The rows go in before the module starts, so they are already present in the archive it
        // opens.
        for (const char* sql : kFixtureRows) db->execute(sql);
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        g = create();
        ASSERT_NE(g, nullptr);
    }
    // Members are released in reverse order of creation: the object first, then the module, then
    // the connection.
    void TearDown() override {
        g.reset();
        module.reset();
        db.reset();
    }
    // The object is created by class name through the factory and cast. A factory object of any
    // other type yields null, which SetUp asserts against.
    std::shared_ptr<CGeometriaLamiera> create() {
        return std::dynamic_pointer_cast<CGeometriaLamiera>(module->context->factory()->CoreCreateObject("CGeometriaLamiera"));
    }
    // This returns the first field of the first row as a double, or NaN when no row matches. NaN
    // compares unequal to everything, so a missing row fails any equality check.
    double column(const std::string& sql, const Args& params = {}) {
        auto rs = db->open(sql, params, CursorType::Static);
        return rs->eof() ? NAN : rs->field(0).toDouble();
    }
    // These are the messages the module has shown. Most tests require the list to be empty.
    const std::vector<std::string>& messages() { return module->box.messages; }

    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    ConnectionPtr db;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<CGeometriaLamiera> g;
};

TEST_P(GeometryArchive, LoadsADeliveredCondenserGeometry) {
    // Typology 3 asks for a condenser, and geometry 3 is one.
    g->LoadGeometriaLamiera(3, 3);
    EXPECT_EQ(g->TipoLamiera, "COND");
    EXPECT_EQ(g->IdGeometriaLamiera(), 3);
    EXPECT_EQ(g->Description(), "VD-C20/45");
    EXPECT_DOUBLE_EQ(g->PlateSurface()->value("m²"), 0.0419);
    EXPECT_DOUBLE_EQ(g->PlateLenght()->value("mm"), 376);
    EXPECT_DOUBLE_EQ(g->PlateWidth()->value("mm"), 119);
    EXPECT_DOUBLE_EQ(g->PlateChannel()->value("mm"), 2.0);
    EXPECT_DOUBLE_EQ(g->PlateThickness()->value("mm"), 0.30);
    EXPECT_EQ(g->PlateAngle(), 45);
    EXPECT_DOUBLE_EQ(g->InletConnection(1)->value("mm"), 28);
    EXPECT_DOUBLE_EQ(g->InletConnection(2)->value("mm"), 28);
    EXPECT_DOUBLE_EQ(g->OutletConnection(1)->value("mm"), 28);
    EXPECT_DOUBLE_EQ(g->OutletConnection(2)->value("mm"), 22);
    // This shared suffix makes each expectation read the column for geometry 3 from the archive
    // itself.
    const std::string row = " FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3";
    EXPECT_EQ(g->CH_Turbolento(), column("SELECT CH_Turbolento" + row));
    EXPECT_EQ(g->CH_Laminare(), column("SELECT CH_Laminare" + row));
    EXPECT_EQ(g->Y_Turbolento(), column("SELECT Y_Turbolento" + row));
    EXPECT_EQ(g->Y_Laminare(), column("SELECT Y_Laminare" + row));
    EXPECT_EQ(g->Reynolds_Minimo(), column("SELECT ReynoldsMinimo" + row));
    EXPECT_EQ(g->Reynolds_Minimo(), 2000.0);  // Martin's change-over, which the constants are fitted to
    EXPECT_EQ(g->CH_Turbolento_FA(), column("SELECT CH_Turbolento_fa" + row));
    EXPECT_EQ(g->Y_Laminare_FA(), column("SELECT Y_Laminare_fa" + row));
    EXPECT_EQ(g->Reynolds_Minimo_FA(), 0.0);  // no column: never loaded
    auto uid = db->open("SELECT PlateGeometryUID" + row, {}, CursorType::Static)->field(0).toString();
    EXPECT_EQ(g->GUID(), uid);
    // Reading GUID by name gives the same text as the accessor.
    EXPECT_EQ(g->get("GUID").toString(), uid);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, SinglePhaseTypologyFindsItsGeometry) {
    // Typology 1 gives the single-phase kind FLUI.
    g->LoadGeometriaLamiera(1, 1);
    EXPECT_EQ(g->TipoLamiera, "FLUI");
    EXPECT_EQ(g->Description(), "VD-A14/60");
    EXPECT_DOUBLE_EQ(g->PlateSurface()->value(), 0.0282);
    EXPECT_EQ(g->PlateAngle(), 60);
}

TEST_P(GeometryArchive, OtherTypologiesAndMismatchedKindsFindNothing) {
    // Typology 2 leaves the duty kind empty on a fresh object: nothing is found, nothing changes.
    g->LoadGeometriaLamiera(3, 2);
    EXPECT_EQ(g->TipoLamiera, "");
    EXPECT_EQ(g->IdGeometriaLamiera(), -1);
    EXPECT_EQ(g->Description(), "");
    // A condenser geometry asked for as an evaporator.
    g->LoadGeometriaLamiera(3, 4);
    EXPECT_EQ(g->TipoLamiera, "EVAP");
    EXPECT_EQ(g->IdGeometriaLamiera(), -1);
    EXPECT_EQ(g->PlateWidth()->value(), 0.0);
    // Typology 2 keeps the kind of the last load.
    g->LoadGeometriaLamiera(5, 2);
    EXPECT_EQ(g->Description(), "VD-E20/60");
    EXPECT_TRUE(messages().empty());
}

// The id is accepted as the text "4" and as the double 8.0. Text that is no number loads nothing,
// keeps the previous description and shows exactly one message naming the method.
TEST_P(GeometryArchive, IdGivenAsTextOrDoubleAndIdThatIsNoNumber) {
    g->LoadGeometriaLamiera(Variant("4"), 3);
    EXPECT_EQ(g->Description(), "VD-C50/60");
    g->LoadGeometriaLamiera(Variant(8.0), 3);
    EXPECT_EQ(g->Description(), "HF-K25/30");
    g->LoadGeometriaLamiera(Variant("3 OR 1=1"), 3);
    EXPECT_EQ(g->Description(), "HF-K25/30");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("in LAMIERE.CGeometriaLamiera.LoadGeometriaLamiera at line "), std::string::npos);
}

// NULL columns leave the values set before the load in place, while the other columns of the same
// row are still read. A NULL uid gives an empty GUID.
TEST_P(GeometryArchive, NullConnectionColumnsLeaveTheirFieldsAlone) {
    db->execute("UPDATE Tbl_GeometrieLamiera SET PrimaryInletConnection = NULL, CH_Laminare = NULL, "
                "PlateGeometryUID = NULL WHERE IdGeometriaLamiera = 3");
    g->InletConnection(1)->setValue(99);
    g->setCH_Laminare(0.5);
    g->LoadGeometriaLamiera(3, 3);
    EXPECT_EQ(g->InletConnection(1)->value(), 99.0);
    EXPECT_EQ(g->CH_Laminare(), 0.5);
    EXPECT_EQ(g->GUID(), "");
    EXPECT_DOUBLE_EQ(g->OutletConnection(2)->value(), 22.0);
    EXPECT_NE(g->Y_Laminare(), 0.0);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, PolynomialRowsAndTheirCache) {
    // The polynomial rows are keyed by name, typology and fluid. The last key is remembered, so a
    // repeat of the same key reads nothing.
    g->LoadFattoriGeometriaLamiera("VD-C20/45", 3, 103);
    EXPECT_EQ(g->TipoLamiera, "COND");
    for (std::int32_t k = 1; k <= 12; ++k)
        EXPECT_EQ(g->B0(k), column("SELECT B0" + std::to_string(k) +
                                       " FROM Tbl_TabellaPolinomiali WHERE Descrizione = 'VD-C20/45' AND IFreon = 103"))
            << k;
    // The stored polynomial is a condensing film coefficient in W/(m² K): of the order of a
    // brazed plate's, and falling as the condensing temperature rises towards the critical point.
    for (std::int16_t k = 1; k <= 12; ++k) g->setFattoriResa(k, g->B0(k));
    const double h40 = g->CalcolaPolinomiale12(40, 0);
    EXPECT_GT(h40, 800.0);
    EXPECT_LT(h40, 6000.0);
    EXPECT_LT(g->CalcolaPolinomiale12(55, 0), h40);

    // The same key again does not query: a changed row is not seen.
    double b01 = g->B0(1);
    db->execute("UPDATE Tbl_TabellaPolinomiali SET B01 = 1.5 WHERE Descrizione = 'VD-C20/45' AND IFreon = 103");
    g->LoadFattoriGeometriaLamiera("VD-C20/45", 3, 103);
    EXPECT_EQ(g->B0(1), b01);
    // An empty name stores the key and leaves B0 alone; the old key then loads afresh.
    g->LoadFattoriGeometriaLamiera("", 3, 103);
    EXPECT_EQ(g->fLastGeometriaLamiera(), "");
    EXPECT_EQ(g->B0(1), b01);
    g->LoadFattoriGeometriaLamiera("VD-C20/45", 3, 103);
    EXPECT_EQ(g->B0(1), 1.5);
    // No row for the refrigerant: all twelve become 0.
    g->LoadFattoriGeometriaLamiera("VD-C20/45", 3, 108);
    for (std::int32_t k = 1; k <= 12; ++k) EXPECT_EQ(g->B0(k), 0.0);
    // Typology below 2 stores the key, queries nothing, keeps the kind.
    g->setB0(1, 7);
    g->LoadFattoriGeometriaLamiera("VD-C20/45", 1, 103);
    EXPECT_EQ(g->B0(1), 7.0);
    EXPECT_EQ(g->fLastIdTipoLamiera(), 1);
    EXPECT_EQ(g->TipoLamiera, "COND");
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, ParameterAndSuperheatTablesOfADeliveredEvaporator) {
    // The parameter table and the superheat rows are loaded together under one key.
    g->LoadParametriGeometriaLamiera("VD-E20/60", 4, 103);
    EXPECT_EQ(g->nRighe, 6);
    EXPECT_EQ(g->ParametriUBound(), 6);
    auto rowOf = [&](const char* col, int n) {
        return column(std::string("SELECT ") + col +
                      " FROM Tbl_TabellaParametri WHERE Descrizione = 'VD-E20/60' AND Ifreon = 103 AND Nlamiere = " +
                      std::to_string(n));
    };
    // Each row's Ycalc is the quadratic C0 + C1·N + C2·N² at its plate count N. The plate counts
    // must rise from row to row.
    for (std::int32_t i = 1; i <= 6; ++i) {
        double N = g->NPP(i);
        const int n = static_cast<int>(N);
        EXPECT_NEAR(g->Ycalc(i), rowOf("C0", n) + rowOf("C1", n) * N + rowOf("C2", n) * N * N, 1e-12) << N;
        if (i > 1) {
            EXPECT_LT(g->NPP(i - 1), N);
        }
    }
    // The arrays are indexed from 1, and index 0 stays 0.
    EXPECT_EQ(g->NPP(0), 0.0);
    // At a plate count of the table the row's own values: X1 the log10 of a boiling heat flux
    // in W/m² (1 to 60 kW/m²), Y1 the log10 of a film coefficient in W/(m² K).
    g->CalcolaDaDataBase(40, 100);
    EXPECT_DOUBLE_EQ(g->Xp(), rowOf("X1", 40));
    EXPECT_DOUBLE_EQ(g->Yp(), rowOf("Y1", 40));
    EXPECT_DOUBLE_EQ(g->Rp(), rowOf("R", 40));
    EXPECT_GT(g->Xp(), 3.0);
    EXPECT_LT(g->Xp(), std::log10(60000.0));
    EXPECT_GT(g->Yp(), std::log10(300.0));
    EXPECT_LT(g->Yp(), std::log10(10000.0));
    EXPECT_GT(g->Rp(), 0.0);
    EXPECT_LT(g->Rp(), 1.0);
    // The quadratic is evaluated at N = 40, so N² = 1600.
    EXPECT_NEAR(g->m_FatDtml, rowOf("C0", 40) + rowOf("C1", 40) * 40 + rowOf("C2", 40) * 1600, 1e-12);

    EXPECT_EQ(g->numD0D1(), 6);
    ASSERT_EQ(g->SurrDiffmin().size(), 6u);
    // The superheat rows are held in ascending Diffmin order.
    EXPECT_EQ(g->SurrDiffmin(), (std::vector<double>{2, 4, 6, 8, 12, 50}));
    // The chosen row is the first whose Diffmin is greater than the difference. For 7 this is
    // Diffmin 8, at index 3.
    g->Imposta_D0_D1(7);
    EXPECT_EQ(g->D0(), g->SurrD0()[3]);
    EXPECT_EQ(g->D1(), g->SurrD1()[3]);

    // The same key again: no query, so a deleted table is still held.
    db->execute("DELETE FROM Tbl_TabellaParametri WHERE Descrizione = 'VD-E20/60'");
    g->LoadParametriGeometriaLamiera("VD-E20/60", 4, 103);
    EXPECT_EQ(g->nRighe, 6);
    // A key without rows: nRighe 0, arrays and superheat rows kept as they were.
    g->LoadParametriGeometriaLamiera("VD-E20/60", 4, 108);
    EXPECT_EQ(g->nRighe, 0);
    EXPECT_EQ(g->ParametriUBound(), 6);
    EXPECT_EQ(g->numD0D1(), 0);
    EXPECT_EQ(g->SurrDiffmin().size(), 6u);
    EXPECT_EQ(g->CalcolaDaDataBase(40, 100), 0.0);
    double d0 = g->D0();
    // With no superheat rows, D0 keeps its previous value.
    g->Imposta_D0_D1(1);
    EXPECT_EQ(g->D0(), d0);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, PowerLawInterpolationAndItsLimit) {
    // The three rows of fluid 901 must come back sorted, with plate counts 10, 20 and 40, although
    // they were inserted out of order.
    g->LoadParametriGeometriaLamiera("T'EST", 4, 901);
    ASSERT_EQ(g->nRighe, 3);
    struct Case {
        double Np, Xp;
    } cases[] = {{30, 3}, {5, 1}, {50, 4}, {15, 1.5}};
    for (auto c : cases) {
        g->CalcolaDaDataBase(c.Np, 100);
        EXPECT_DOUBLE_EQ(g->Xp(), c.Xp) << c.Np;
    }
    // One row: Xp 1, Rp 0.5, Yp 3 at x = 100 → 10^3.5 for any plate count.
    g->LoadParametriGeometriaLamiera("T'EST", 4, 902);
    ASSERT_EQ(g->nRighe, 1);
    for (double np : {2.0, 20.0, 500.0}) EXPECT_NEAR(g->CalcolaDaDataBase(np, 100), std::pow(10.0, 3.5), 1e-8);
    // Yp 9.6: exponent 10.1, result 0, the interpolated fields still set.
    g->LoadParametriGeometriaLamiera("T'EST", 4, 903);
    // m_FatDtml is zeroed first, so reading 1.0 afterwards proves the call set it. With C0 = 1 and
    // C1 = C2 = 0, the value is 1 at any plate count.
    g->m_FatDtml = 0;
    EXPECT_EQ(g->CalcolaDaDataBase(20, 100), 0.0);
    EXPECT_EQ(g->Yp(), 9.6);
    EXPECT_EQ(g->m_FatDtml, 1.0);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, SuperheatRowSelection) {
    g->LoadParametriGeometriaLamiera("T'EST", 4, 901);
    ASSERT_EQ(g->numD0D1(), 3);
    struct Case {
        double diff, D0, D1;
    } cases[] = {{7, 0.9, -0.01}, {-1, 0.7, -0.03}, {12, 0.9, -0.01}, {5, 0.9, -0.01}, {4.9, 0.8, -0.02}};
    for (auto c : cases) {
        g->Imposta_D0_D1(c.diff);
        EXPECT_EQ(g->D0(), c.D0) << c.diff;
        EXPECT_EQ(g->D1(), c.D1) << c.diff;
    }
}

TEST_P(GeometryArchive, SaveOverAMissingRowWritesNothing) {
    double before = column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera");
    // A fresh object has id −1, so saving over its row finds nothing. It returns −1 and adds no
    // row.
    EXPECT_EQ(g->SalvaGeometria(2, true), -1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera"), before);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, SaveOverALoadedRowThatHasGoneIsReported) {
    // Geometry 40 comes from the fixture rows. It is loaded and then deleted underneath the
    // object.
    g->LoadGeometriaLamiera(40, 4);
    ASSERT_EQ(g->IdGeometriaLamiera(), 40);
    db->execute("DELETE FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 40");
    const double before = column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera");
    // The save returns 0, writes nothing and shows one message with the id and the description.
    EXPECT_EQ(g->SalvaGeometria(3, true), 0);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera"), before);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("The geometry 40 (T'EST) is no longer in the archive"), std::string::npos);
    EXPECT_NE(messages()[0].find("CGeometriaLamiera.SalvaGeometria"), std::string::npos);
}

TEST_P(GeometryArchive, SaveOverTheLoadedRowAndAsANewRow) {
    g->LoadGeometriaLamiera(3, 3);
    // The width is set in centimetres and stored in millimetres, so 12.5 cm is saved as 125.
    g->PlateWidth()->setValue(12.5, "cm");
    g->OutletConnection(2)->setValue(25);
    g->setDescription("VD-C20/45 rev'b");
    // Saving with true overwrites the loaded row and returns its id. The description with a quote
    // is stored as given.
    EXPECT_EQ(g->SalvaGeometria(2, true), 3);
    EXPECT_EQ(column("SELECT PlateWidth FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3"), 125.0);
    EXPECT_EQ(column("SELECT SecondaryOutletConnection FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3"), 25.0);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera WHERE Descrizione = ?", {"VD-C20/45 rev'b"}), 1.0);

    std::string guid = g->GUID();
    // Saving with false adds a row with the next id after the table's largest. The first argument
    // becomes the row's IdSerie, and the geometry fields are copied from the object.
    EXPECT_EQ(g->SalvaGeometria(6, false), 41);  // one past the fixture's 40
    EXPECT_EQ(g->IdGeometriaLamiera(), 41);
    EXPECT_EQ(g->GUID(), guid);  // the object's own id text is not replaced
    auto rs = db->open("SELECT * FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 41", {}, CursorType::Static);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field("IdSerie").toInt(), 6);
    EXPECT_EQ(rs->field("TipoLamiera").toString(), "COND");
    EXPECT_EQ(rs->field("PlateAngle").toInt(), 45);
    EXPECT_DOUBLE_EQ(rs->field("PlateSurface").toDouble(), 0.0419);
    // The new row gets a fresh 36-character uid, while the object keeps its own GUID.
    EXPECT_EQ(rs->field("PlateGeometryUID").toString().size(), 36u);
    EXPECT_NE(rs->field("PlateGeometryUID").toString(), guid);
    EXPECT_TRUE(messages().empty());
}

TEST_P(GeometryArchive, NewRowInAnEmptyTableGetsIdOne) {
    // The customer archive's table starts empty, so the first new row gets id 1. The current
    // connection is set back to the standard archive at the end of the test.
    module->ctx()->current = module->ctx()->connCustomer;
    g->setDescription("Mine");
    g->TipoLamiera = "EVAP";
    EXPECT_EQ(g->SalvaGeometria(1, false), 1);
    auto c = archives->openCustomer();
    auto rs = c->open("SELECT Descrizione FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 1", {}, CursorType::Static);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(0).toString(), "Mine");
    // And it loads back from the current archive.
    auto back = create();
    // A new object loads from the current archive, which is still the customer one here.
    back->LoadGeometriaLamiera(1, 4);
    EXPECT_EQ(back->Description(), "Mine");
    module->ctx()->current = module->ctx()->connStandard;
}

TEST_P(GeometryArchive, LoadsByName) {
    Args load = {Variant(5), Variant(4)};
    // The by-name calls take their arguments as Args, in the same order as the typed methods.
    // Indexed properties take their index as a further argument list.
    g->call("LoadGeometriaLamiera", load);
    Args tables = {Variant("VD-E20/60"), Variant(4), Variant(103)};
    g->call("LoadFattoriGeometriaLamiera", tables);
    g->call("LoadParametriGeometriaLamiera", tables);
    EXPECT_EQ(g->get("Description").toString(), "VD-E20/60");
    EXPECT_EQ(g->get("nRighe").toInt(), 6);
    EXPECT_EQ(g->get("NPP", {Variant(1)}).toDouble(), 10.0);
    // Evaporator geometries carry no polynomial; a condenser's is found by its name.
    EXPECT_EQ(g->get("B0", {Variant(1)}).toDouble(), 0.0);
    Args condenser = {Variant("VD-C20/45"), Variant(3), Variant(103)};
    g->call("LoadFattoriGeometriaLamiera", condenser);
    EXPECT_GT(g->get("B0", {Variant(1)}).toDouble(), 0.0);
    Args eval = {Variant(30.0), Variant(100.0)};
    // Plate count 30 and x = 100 are evaluated on the evaporator's tables loaded above.
    EXPECT_GT(g->call("CalcolaDaDataBase", eval).toDouble(), 0.0);
    EXPECT_GT(g->get("m_FatDtml").toDouble(), 0.9);
}

// Every test runs once per engine, and each instance is named by engine_name.
INSTANTIATE_TEST_SUITE_P(Engines, GeometryArchive, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
