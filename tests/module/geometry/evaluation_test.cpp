// Evaluation of a geometry's tables, its accessors' range errors and its members by name; no
// archive is needed, the tables are set through the accessors.
#include <cmath>
#include <functional>

#include "host/measures/measure_service.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGeometriaLamiera;

// A geometry outside a started module: the services it needs, and a recording message box.
class Geometry : public ::testing::Test {
protected:
    // The core is built around the recording box, so every message the geometry reports through
    // the trap ends up in box.messages, where the tests read it. The context gets its core and
    // measure service before the geometry is made, because the geometry receives the context at
    // construction.
    void SetUp() override {
        core = std::make_shared<host::HostCore>(box);
        context->core = core;
        context->measure = std::make_shared<host::MeasureService>();
        g = std::make_shared<CGeometriaLamiera>(context);
    }
    void TearDown() override {
        // The geometry is released here, while box, core and context are all still alive.
        g.reset();
    }
    // The box is declared first, so it is destroyed last and outlives the core that was built
    // around it.
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core;
    module::ModuleContextPtr context = std::make_shared<module::ModuleContext>();
    std::shared_ptr<CGeometriaLamiera> g;
};

TEST_F(Geometry, StartsWithItsDefaults) {
    EXPECT_EQ(g->IdGeometriaLamiera(), -1);
    EXPECT_EQ(g->Description(), "");
    EXPECT_EQ(g->ObjectType(), "LAMIERE.CGeometriaLamiera");
    EXPECT_EQ(g->PlateSurface()->quantity(), "Surface");
    EXPECT_EQ(g->PlateSurface()->unit(), "m²");
    // These eight length measures all share quantity Measure, unit mm and the value 0.
    // PlateSurface is the ninth measure and is checked separately as a Surface in m².
    for (auto m : {g->PlateThickness(), g->PlateLenght(), g->PlateWidth(), g->PlateChannel(), g->InletConnection(1),
                   g->InletConnection(2), g->OutletConnection(1), g->OutletConnection(2)}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->quantity(), "Measure");
        EXPECT_EQ(m->unit(), "mm");
        EXPECT_EQ(m->value(), 0.0);
    }
    // Nine distinct measures, handed out as the owned objects themselves.
    EXPECT_NE(g->InletConnection(1), g->InletConnection(2));
    // Two calls return the same pointer, so a value set through one result is seen through the
    // next. The value 0.119 is set in metres and read back in millimetres as 119, so the measure
    // converts units when it is read.
    EXPECT_EQ(g->PlateWidth(), g->PlateWidth());
    g->PlateWidth()->setValue(0.119, "m");
    EXPECT_DOUBLE_EQ(g->PlateWidth()->value("mm"), 119.0);
    // With no parameter rows loaded, the upper bound reads -1.
    EXPECT_EQ(g->ParametriUBound(), -1);
    // Construction and the reads above must report nothing through the trap.
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(Geometry, RangeErrorsGoThroughTheTrapAndChangeNothing) {
    // The highest valid B0 index (12) and a valid FattoriResa index (1) are set first. After the
    // failing calls they show that nothing was overwritten.
    g->setB0(12, 5.0);
    g->setFattoriResa(1, 7.0);
    // Each case pairs an out-of-range call with the member name its trap message must carry. The
    // getters are expected to answer 0.0 or nullptr instead of throwing.
    struct Case {
        std::function<void()> call;
        const char* where;
    } cases[] = {
        {[&] { g->setB0(13, 1.0); }, "in LAMIERE.CGeometriaLamiera.B0 at line "},
        {[&] { EXPECT_EQ(g->B0(0), 0.0); }, "in LAMIERE.CGeometriaLamiera.B0 at line "},
        {[&] { EXPECT_EQ(g->FattoriResa(0), 0.0); }, "in LAMIERE.CGeometriaLamiera.FattoriResa at line "},
        {[&] { g->setFattoriResa(13, 1.0); }, "in LAMIERE.CGeometriaLamiera.FattoriResa at line "},
        {[&] { EXPECT_EQ(g->NPP(1), 0.0); }, "in LAMIERE.CGeometriaLamiera.NPP at line "},
        {[&] { g->setE11(0, 1.0); }, "in LAMIERE.CGeometriaLamiera.E11 at line "},
        {[&] { EXPECT_EQ(g->InletConnection(3), nullptr); }, "in LAMIERE.CGeometriaLamiera.InletConnection at line "},
        {[&] { EXPECT_EQ(g->OutletConnection(0), nullptr); }, "in LAMIERE.CGeometriaLamiera.OutletConnection at line "},
    };
    for (auto& c : cases) {
        // The box is cleared so that each case is judged only by its own message.
        box.messages.clear();
        c.call();
        // Each bad call must produce exactly one message. The message starts with the range-error
        // text and a CRLF, then names the member followed by "at line".
        ASSERT_EQ(box.messages.size(), 1u) << c.where;
        EXPECT_EQ(box.messages[0].rfind("Subscript out of range\r\n", 0), 0u) << box.messages[0];
        EXPECT_NE(box.messages[0].find(c.where), std::string::npos) << box.messages[0];
    }
    // After all eight failures, the two values set before the loop are unchanged and no parameter
    // rows have appeared.
    EXPECT_EQ(g->B0(12), 5.0);
    EXPECT_EQ(g->FattoriResa(1), 7.0);
    EXPECT_EQ(g->ParametriUBound(), -1);
}

TEST(InterpolaTabella, EndValuesOutsideLinearInside) {
    // The tables are 1-based: entry 0 of N and X is never read. With a count of 3 the points are
    // (10,1), (20,2) and (40,4).
    std::vector<double> N = {0, 10, 20, 40}, X = {0, 1, 2, 4};
    struct Case {
        double x, expected;
    } cases[] = {{30, 3}, {5, 1}, {50, 4}, {10, 1}, {40, 4}, {15, 1.5}, {20, 2}};
    for (auto c : cases) EXPECT_DOUBLE_EQ(module::InterpolaTabella(c.x, 3, N, X), c.expected) << c.x;
    // Descending tables interpolate too; only the end points decide the direction.
    std::vector<double> D = {0, 40, 20, 10}, Y = {0, 4, 2, 1};
    for (auto c : cases) EXPECT_DOUBLE_EQ(module::InterpolaTabella(c.x, 3, D, Y), c.expected) << c.x;
    // One point: its value everywhere.
    std::vector<double> one = {0, 25}, v = {0, 7};
    // With a count of 1, only index 1 is used, so every x gets 7.
    for (double x : {-1.0, 25.0, 1e6}) EXPECT_EQ(module::InterpolaTabella(x, 1, one, v), 7.0);
    // A count of 4 would read index 4 of a four-element vector, and a count of 0 leaves no point.
    // Both throw std::out_of_range instead of going through the trap.
    EXPECT_THROW(module::InterpolaTabella(1, 4, N, X), std::out_of_range);
    EXPECT_THROW(module::InterpolaTabella(1, 0, N, X), std::out_of_range);
}

TEST_F(Geometry, CalcolaDaDataBaseWithoutRowsChangesNothing) {
    // Xp is given a value beforehand so the check below can show it is left alone.
    g->setXp(9);
    EXPECT_EQ(g->CalcolaDaDataBase(30, 100), 0.0);
    EXPECT_EQ(g->Xp(), 9.0);
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(Geometry, CalcolaDaDataBaseWithRowsCountNotBackedByArraysFailsInTheTrap) {
    // nRighe is public. Setting it to 3 without filling the row arrays makes the calculation run
    // past them. That is reported once through the trap, naming CalcolaDaDataBase, and the result
    // is 0.
    g->nRighe = 3;
    EXPECT_EQ(g->CalcolaDaDataBase(30, 100), 0.0);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find("in LAMIERE.CGeometriaLamiera.CalcolaDaDataBase at line "), std::string::npos);
}

TEST_F(Geometry, PolynomialTermOrder) {
    // Coefficient index 1 + a + 3b multiplies Tc^a·Te^b.
    const double Tc = 3.0, Te = -2.0;
    // Each of the twelve terms is isolated in turn: all coefficients are set to 0 and one is set
    // to 1, so the polynomial equals that single term.
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 3; ++b) {
            // The zeroing is repeated on every pass, because the 1 left by the previous pass would
            // otherwise add its own term.
            for (std::int16_t k = 1; k <= 12; ++k) g->setFattoriResa(k, 0.0);
            g->setFattoriResa(static_cast<std::int16_t>(1 + a + 3 * b), 1.0);
            EXPECT_DOUBLE_EQ(g->CalcolaPolinomiale12(Tc, Te), std::pow(Tc, a) * std::pow(Te, b)) << a << " " << b;
        }
    for (std::int16_t k = 1; k <= 12; ++k) g->setFattoriResa(k, 0.0);
    // Index 9 gives a + 3b = 8, so a = 2 and b = 2, and the term is 45²·5² = 50625.
    g->setFattoriResa(9, 1.0);
    EXPECT_DOUBLE_EQ(g->CalcolaPolinomiale12(45, 5), 45.0 * 45.0 * 25.0);
}

TEST_F(Geometry, LogOfNonPositiveIsReportedAndReadsZero) {
    // Through the grid power law, which takes the logarithm of x first.
    auto grid = std::make_shared<module::MemoryGrid>(2, 5);
    grid->setValue(1, 1, 10);
    grid->setValue(1, 2, 1);
    grid->setValue(1, 3, 3);
    grid->setValue(1, 4, 0.5);
    double v = g->CalcolaDaGriglia(10, 0, *grid);
    ASSERT_EQ(box.messages.size(), 1u);
    // The failing logarithm is reported once, under the name Log10, and the calculation carries
    // on.
    EXPECT_NE(box.messages[0].find("in LAMIERE.CGeometriaLamiera.Log10 at line "), std::string::npos);
    // lg = 0: 10^((0 − 1)·0.5 + 3)
    EXPECT_NEAR(v, std::pow(10.0, 2.5), 1e-9);
}

TEST_F(Geometry, GridPowerLawOfOneRowHoldsForAnyPlateCount) {
    // One data row, with plate count 20, Xp 6.5, Yp 3.6 and Rp 0.5.
    auto grid = std::make_shared<module::MemoryGrid>(2, 5);
    grid->setValue(1, 1, 20);
    grid->setValue(1, 2, 6.5);
    grid->setValue(1, 3, 3.6);
    grid->setValue(1, 4, 0.5);
    // With only one row, plate counts of 4, 20 and 300 all take that row. At x = 1e7 the logarithm
    // is 7, so the result is 10^((7−6.5)·0.5 + 3.6) = 10^3.85.
    for (double np : {4.0, 20.0, 300.0}) {
        EXPECT_NEAR(g->CalcolaDaGriglia(np, 1e7, *grid), std::pow(10.0, (7.0 - 6.5) * 0.5 + 3.6), 1e-6);
        EXPECT_DOUBLE_EQ(g->Xp(), 6.5);
        EXPECT_DOUBLE_EQ(g->Yp(), 3.6);
        EXPECT_DOUBLE_EQ(g->Rp(), 0.5);
    }
    // No limit on the exponent here, and the DTML factor is left alone.
    g->m_FatDtml = 0.5;
    grid->setValue(1, 3, 12);
    // With Yp at 12 the result is 10^12.25, about 1.78e12, so a tolerance of 1e3 is small relative
    // to it.
    EXPECT_NEAR(g->CalcolaDaGriglia(20, 1e7, *grid), std::pow(10.0, 12.25), 1e3);
    EXPECT_EQ(g->m_FatDtml, 0.5);
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(Geometry, GridPowerLawInterpolatesBetweenRows) {
    // Four grid rows hold three data rows, 1 to 3. Row 0 is left empty.
    auto grid = std::make_shared<module::MemoryGrid>(4, 5);
    double rows[3][4] = {{10, 1, 3, 0.5}, {20, 2, 4, 0.3}, {40, 4, 6, 0.1}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) grid->setValue(i + 1, c + 1, rows[i][c]);
    // A plate count of 30 lies halfway between rows at 20 and 40. Xp = 2 + 0.5·(4−2) = 3, Yp = 4 +
    // 0.5·(6−4) = 5, and Rp = 0.3 + 0.5·(0.1−0.3) = 0.2.
    g->CalcolaDaGriglia(30, 100, *grid);
    EXPECT_DOUBLE_EQ(g->Xp(), 3);
    EXPECT_DOUBLE_EQ(g->Yp(), 5);
    EXPECT_DOUBLE_EQ(g->Rp(), 0.2);
}

TEST_F(Geometry, ArrayExtremesAndTheirTies) {
    std::int32_t idx = 0;
    // With 1 as the last argument, the expected indices fit 1-based positions. The tied 7s sit at
    // positions 2 and 3 and ArrayMax reports 3; the tied 1s sit at 2 and 3 and ArrayMin reports 2.
    EXPECT_EQ(g->ArrayMax({3, 7, 7, 1}, std::nullopt, std::nullopt, &idx, 1).toDouble(), 7.0);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(g->ArrayMin({4, 1, 1, 9}, std::nullopt, std::nullopt, &idx, 1).toDouble(), 1.0);
    EXPECT_EQ(idx, 2);
    // Between two indices, both included.
    EXPECT_EQ(g->ArrayMax({9, 2, 5, 4, 8}, 1, 3, &idx).toDouble(), 5.0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(g->ArrayMin({9, 2, 5, 4, 8}, 2, 4, &idx).toDouble(), 4.0);
    EXPECT_EQ(idx, 3);
    EXPECT_TRUE(box.messages.empty());
    // Outside the array: a range error in the trap, an empty result.
    EXPECT_TRUE(g->ArrayMax({1, 2}, 0, 5).isEmpty());
    EXPECT_TRUE(g->ArrayMin({}).isEmpty());
    ASSERT_EQ(box.messages.size(), 2u);
    EXPECT_NE(box.messages[0].find("in LAMIERE.CGeometriaLamiera.ArrayMax at line "), std::string::npos);
    EXPECT_NE(box.messages[1].find("in LAMIERE.CGeometriaLamiera.ArrayMin at line "), std::string::npos);
}

TEST_F(Geometry, ParameterRowsFromPairsOfMeasuredRows) {
    auto measured = std::make_shared<module::MemoryGrid>(4, 5);
    // Rows 0 and 1 of the measured grid are headers. Rows 2 and 3 form one pair with plate count
    // 10 in column 0, X in column 3 (1 then 2) and Y in column 4 (2 then 4).
    measured->setValue(2, 0, 10);
    measured->setValue(2, 3, 1);
    measured->setValue(2, 4, 2);
    measured->setValue(3, 0, 10);
    measured->setValue(3, 3, 2);
    measured->setValue(3, 4, 4);
    auto table = std::make_shared<module::MemoryGrid>(50, 5);
    g->ParametriDaGriglia(*measured, *table);
    EXPECT_TRUE(box.messages.empty());
    EXPECT_EQ(table->Rows(), 2);
    // The output row holds its number, the plate count, the first X and Y, and the slope
    // (4−2)/(2−1) = 2. The row count becomes 2, the header row plus one.
    const char* row[] = {"1", "10", "1", "2", "2"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table->TextMatrix(1, c), row[c]) << c;
    // Its output feeds the grid power law: at the pivot x = 10^X1 the value is 10^Y1.
    EXPECT_NEAR(g->CalcolaDaGriglia(10, 10, *table), 100.0, 1e-9);
}

TEST_F(Geometry, ParameterPairWithEqualAbscissasFailsAfterTheRowsBefore) {
    auto measured = std::make_shared<module::MemoryGrid>(6, 5);
    // Two pairs follow. The second pair has equal X (3 and 3), so computing its slope divides by
    // zero.
    double rows[4][3] = {{10, 1, 2}, {10, 2, 4}, {20, 3, 1}, {20, 3, 2}};
    for (int i = 0; i < 4; ++i) {
        measured->setValue(i + 2, 0, rows[i][0]);
        measured->setValue(i + 2, 3, rows[i][1]);
        measured->setValue(i + 2, 4, rows[i][2]);
    }
    auto table = std::make_shared<module::MemoryGrid>(50, 5);
    g->ParametriDaGriglia(*measured, *table);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_EQ(box.messages[0].rfind("Division by zero\r\nin LAMIERE.CGeometriaLamiera.ParametriDaGriglia at line ", 0), 0u);
    // The first pair's row is written before the failure and remains afterwards.
    EXPECT_EQ(table->TextMatrix(1, 1), "10");  // the first pair stays written
    EXPECT_EQ(table->Rows(), 50);              // the row count is never set
}

TEST_F(Geometry, ParameterTableTooShortRaises) {
    auto measured = std::make_shared<module::MemoryGrid>(4, 5);
    measured->setValue(2, 3, 1);
    measured->setValue(3, 3, 2);
    // A one-row table has no row 1 to write the first pair into, so the write fails once in the
    // trap.
    auto table = std::make_shared<module::MemoryGrid>(1, 5);
    g->ParametriDaGriglia(*measured, *table);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find("ParametriDaGriglia"), std::string::npos);
}

TEST_F(Geometry, MembersByName) {
    // Members are set by name, with an index list for the tabled ones. Integers and strings pass
    // through Variant as well as doubles.
    g->set("CH_Turbolento", 0.3);
    g->set("Reynolds_Minimo_FA", 250.0);
    g->set("FattoriResa", {Variant(12)}, 1.5);
    g->set("B0", {Variant(3)}, 2.5);
    g->set("PlateAngle", 45);
    g->set("Description", "VD-X");
    g->set("TipoLamiera", "COND");
    g->set("c2", 4.0);
    EXPECT_EQ(g->CH_Turbolento(), 0.3);
    EXPECT_EQ(g->Reynolds_Minimo_FA(), 250.0);
    EXPECT_EQ(g->FattoriResa(12), 1.5);
    EXPECT_EQ(g->get("B0", {Variant(3)}).toDouble(), 2.5);
    EXPECT_EQ(g->get("PlateAngle").toInt(), 45);
    // The lowercase "description" reads Description, so names are matched without regard to case.
    EXPECT_EQ(g->get("description").toString(), "VD-X");
    EXPECT_EQ(g->TipoLamiera, "COND");
    EXPECT_EQ(g->c2(), 4.0);
    EXPECT_EQ(g->get("C0").toDouble(), 0.0);
    EXPECT_EQ(g->get("ObjectType").toString(), "LAMIERE.CGeometriaLamiera");
    EXPECT_EQ(g->get("IdGeometriaLamiera").toInt(), -1);
    // Id and GUID are readable by name but report as not writable.
    EXPECT_FALSE(g->canWrite("IdGeometriaLamiera"));
    EXPECT_FALSE(g->canWrite("GUID"));
    // Measures come back as the owned objects.
    EXPECT_EQ(g->get("PlateSurface").toObject(), g->PlateSurface());
    EXPECT_EQ(g->get("OutletConnection", {Variant(2)}).toObject(), g->OutletConnection(2));
    // Asking for an indexed member without its index throws DispatchError. A bad index value, by
    // contrast, goes to the trap, as shown just below.
    EXPECT_THROW(g->get("InletConnection"), DispatchError);
    // Methods.
    Args poly = {Variant(2.0), Variant(3.0)};
    // A call by name passes its arguments in order and returns the same value as the direct
    // method.
    EXPECT_EQ(g->call("CalcolaPolinomiale12", poly).toDouble(), g->CalcolaPolinomiale12(2, 3));
    // A range error by name is still the trap's, not an exception.
    EXPECT_EQ(g->get("FattoriResa", {Variant(0)}).toDouble(), 0.0);
    EXPECT_EQ(box.messages.size(), 1u);
    // Only membership is checked: the members are looked up, not invoked.
    for (const char* name : {"m_FatDtml", "nRighe", "NPP", "XPP", "YPP", "RPP", "C00", "C11", "C22", "D00", "D11", "E00",
                             "E11", "Xp", "Yp", "Rp", "D0", "D1", "E0", "E1", "c1", "CH_Laminare", "Y_Turbolento",
                             "Y_Laminare", "CH_Turbolento_FA", "CH_Laminare_FA", "Y_Turbolento_FA", "Y_Laminare_FA",
                             "GUID", "PlateThickness", "PlateLenght", "PlateWidth", "PlateChannel", "CaricaDaGriglia",
                             "ParametriDaGriglia", "CalcolaDaGriglia", "Imposta_D0_D1", "CalcolaDaDataBase",
                             "LoadGeometriaLamiera", "LoadFattoriGeometriaLamiera", "LoadParametriGeometriaLamiera",
                             "SalvaGeometria"})
        EXPECT_TRUE(g->hasMember(name)) << name;
}

}  // namespace
}  // namespace lamiere::test
