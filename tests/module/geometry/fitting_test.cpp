// Fitting the capacity polynomial to measured points: known coefficients come back from exact
// data, noise lowers R², and data that cannot determine the fit are refused.
#include <cmath>
#include <random>

#include "host/measures/measure_service.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/geometry/step_regression.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGeometriaLamiera;
using module::MemoryGrid;

// Coefficients of the delivered kind: H·(1 + a1(Tc−40) + a2(Tc−40)²)·(1 + b1 Te + b2 Te² + b3 Te³)
// expanded, for H = 3300 (a condenser with R410A).
std::array<double, 12> condenser_polynomial() {
    // The Tc factor is 1 + a1(Tc−40) + a2(Tc−40)². At Tc = 40 and Te = 0 both factors are 1, so
    // the polynomial is H, which the fits later check against 3300.
    const double H = 3300, a1 = -0.006, a2 = -0.00004, b1 = 0.003, b2 = 0.00004, b3 = 5e-7;
    // In Tc: p0 + p1 Tc + p2 Tc²
    double p0 = 1 - 40 * a1 + 1600 * a2, p1 = a1 - 80 * a2, p2 = a2;
    double p[3] = {p0, p1, p2}, q[4] = {1, b1, b2, b3};
    std::array<double, 12> c{};
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 3; ++b) c[static_cast<std::size_t>(a + 3 * b)] = H * p[a] * q[b];
    return c;
}

// Evaluates the coefficients in the same term order and produces the exact responses used as data.
double polynomial(const std::array<double, 12>& c, double tc, double te) {
    double s = 0;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 3; ++b) s += c[static_cast<std::size_t>(a + 3 * b)] * std::pow(tc, a) * std::pow(te, b);
    return s;
}

// Measured points in the editor's layout: two header rows, then t1 in column 0, the response in
// column 2 and t2 in column 3.
std::shared_ptr<MemoryGrid> grid_of(const std::vector<std::array<double, 3>>& points) {
    // The grid has one row per point plus the two header rows. Only the Tc and Te headers are
    // labelled; column 1 stays empty.
    auto g = std::make_shared<MemoryGrid>(static_cast<std::int32_t>(points.size()) + 2, 4);
    g->setTextMatrix(0, 0, "Tc");
    g->setTextMatrix(0, 3, "Te");
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto r = static_cast<std::int32_t>(i) + 2;
        g->setValue(r, 0, points[i][0]);
        g->setValue(r, 2, points[i][1]);
        g->setValue(r, 3, points[i][2]);
    }
    return g;
}

std::vector<std::array<double, 3>> sample(const std::array<double, 12>& c, int count, double noise, unsigned seed) {
    // A fixed seed makes each point set reproducible.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> tc(25, 60), te(-20, 15);
    // The normal distribution needs a positive spread, so 1 stands in when noise is 0. In that
    // case it is never drawn.
    std::normal_distribution<double> err(0, noise > 0 ? noise : 1);
    std::vector<std::array<double, 3>> pts;
    for (int i = 0; i < count; ++i) {
        double a = tc(rng), b = te(rng);
        pts.push_back({a, polynomial(c, a, b) + (noise > 0 ? err(rng) : 0.0), b});
    }
    return pts;
}

class Fitting : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_shared<host::HostCore>(box);
        context->core = core;
        context->measure = std::make_shared<host::MeasureService>();
        g = std::make_shared<CGeometriaLamiera>(context);
    }
    void TearDown() override {
        g.reset();
    }
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core;
    module::ModuleContextPtr context = std::make_shared<module::ModuleContext>();
    std::shared_ptr<CGeometriaLamiera> g;
};

TEST_F(Fitting, ExactDataGiveTheCoefficientsBackAndRSquaredOne) {
    auto c = condenser_polynomial();
    auto pts = sample(c, 60, 0, 7);
    auto grid = grid_of(pts);
    // The return value is R², 1 for exact data. The 2 passed matches the two header rows that
    // grid_of writes.
    EXPECT_EQ(g->CaricaDaGriglia(*grid, 2), 1.0);
    EXPECT_TRUE(box.messages.empty());
    for (std::int16_t k = 1; k <= 12; ++k)
        EXPECT_NEAR(g->FattoriResa(k), c[static_cast<std::size_t>(k - 1)], 1e-6 * std::abs(c[static_cast<std::size_t>(k - 1)]))
            << "coefficient " << k;
    EXPECT_NEAR(g->CalcolaPolinomiale12(40, 0), 3300.0, 1e-6);
    // The ranges of the two variables over every data row, the last included.
    double tcMin = 1e9, tcMax = -1e9, teMin = 1e9, teMax = -1e9;
    for (auto& p : pts) {
        tcMin = std::min(tcMin, p[0]);
        tcMax = std::max(tcMax, p[0]);
        teMin = std::min(teMin, p[2]);
        teMax = std::max(teMax, p[2]);
    }
    EXPECT_DOUBLE_EQ(g->TcMin(), tcMin);
    EXPECT_DOUBLE_EQ(g->TcMax(), tcMax);
    EXPECT_DOUBLE_EQ(g->TeMin(), teMin);
    EXPECT_DOUBLE_EQ(g->TeMax(), teMax);
}

TEST_F(Fitting, EveryDataRowCountsOnce) {
    // Exactly as many rows as coefficients: the fit is determined only if the last row is read
    // and no zero row is added.
    auto c = condenser_polynomial();
    // Twelve points for twelve coefficients leave no redundancy, so the coefficient tolerance is
    // looser than with sixty points.
    auto grid = grid_of(sample(c, 12, 0, 3));
    EXPECT_EQ(g->CaricaDaGriglia(*grid, 2), 1.0);
    EXPECT_TRUE(box.messages.empty());
    for (std::int16_t k = 1; k <= 12; ++k)
        EXPECT_NEAR(g->FattoriResa(k), c[static_cast<std::size_t>(k - 1)], 1e-5 * std::abs(c[static_cast<std::size_t>(k - 1)]));
    // A row of zeros would move the minima of the variables to 0: they are not there.
    EXPECT_GT(g->TcMin(), 24.0);
}

TEST_F(Fitting, NoisyDataGiveRSquaredBelowOneRoundedToFourDecimals) {
    // A spread of 25 against responses near 3300, over 200 points. Seed 11 keeps the R²
    // reproducible.
    auto grid = grid_of(sample(condenser_polynomial(), 200, 25.0, 11));
    double r2 = g->CaricaDaGriglia(*grid, 2);
    EXPECT_LT(r2, 1.0);
    EXPECT_GT(r2, 0.5);
    // R² must equal itself rounded to four decimals; for example, 0.98765 would have to come back
    // as 0.9877.
    EXPECT_DOUBLE_EQ(r2, std::round(r2 * 1e4) / 1e4);
    // Near the reference point the noise averages out.
    EXPECT_NEAR(g->CalcolaPolinomiale12(40, 0), 3300.0, 20.0);
}

TEST_F(Fitting, GridWithoutDataRowsChangesNothing) {
    // A coefficient is set beforehand to show that an empty grid leaves it alone. Unlike refused
    // data, the empty grid is not reported.
    g->setFattoriResa(1, 42);
    MemoryGrid headersOnly(2, 4);
    EXPECT_EQ(g->CaricaDaGriglia(headersOnly, 2), 0.0);
    EXPECT_EQ(g->FattoriResa(1), 42.0);
    EXPECT_TRUE(box.messages.empty());
}

TEST_F(Fitting, DataThatCannotDetermineTheFitAreRefusedAndLeaveTheCoefficients) {
    auto c = condenser_polynomial();
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> points;
        const char* message;
    };
    auto constantTe = sample(c, 30, 0, 5);
    // With Te fixed at 5, every Te power is a constant column, a multiple of the constant term's
    // column.
    for (auto& p : constantTe) p[2] = 5.0;
    auto twoTc = sample(c, 30, 0, 9);
    // Alternating 30 and 45 leaves only two Tc values, so the Tc² column is a linear combination
    // of the constant and Tc columns.
    for (std::size_t i = 0; i < twoTc.size(); ++i) twoTc[i][0] = i % 2 ? 30.0 : 45.0;
    Case cases[] = {
        {"too few points", sample(c, 11, 0, 1), "The fit needs at least 12 points"},
        {"one evaporating temperature", constantTe, "cannot be told apart from the constant term"},
        {"two condensing temperatures", twoTc, "linearly dependent"},
    };
    for (auto& k : cases) {
        box.messages.clear();
        // Every coefficient is filled with its own index before each case, so any overwrite by a
        // refused fit would show up.
        for (std::int16_t i = 1; i <= 12; ++i) g->setFattoriResa(i, i);
        auto grid = grid_of(k.points);
        EXPECT_EQ(g->CaricaDaGriglia(*grid, 2), 0.0) << k.what;
        ASSERT_EQ(box.messages.size(), 1u) << k.what;
        EXPECT_NE(box.messages[0].find(k.message), std::string::npos) << box.messages[0];
        EXPECT_NE(box.messages[0].find("in LAMIERE.CGeometriaLamiera.CaricaDaGriglia at line "), std::string::npos);
        for (std::int16_t i = 1; i <= 12; ++i) EXPECT_EQ(g->FattoriResa(i), i) << k.what;
    }
}

TEST_F(Fitting, TextThatIsNotANumberStopsTheFit) {
    auto grid = grid_of(sample(condenser_polynomial(), 20, 0, 2));
    // Row 7, column 2 is a response cell. Text there that is not a number is reported once as a
    // type mismatch, and the fit returns 0.
    grid->setTextMatrix(7, 2, "n/a");
    EXPECT_EQ(g->CaricaDaGriglia(*grid, 2), 0.0);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_NE(box.messages[0].find("Type mismatch"), std::string::npos);
}

// A grid that only answers by member name, as a grid control of another toolkit would.
class NamedOnlyGrid final : public Dispatch {
public:
    // Only Rows (read and write), ValueMatrix (read) and TextMatrix (read and write) are defined.
    // A geometry given this grid can reach its data only through these three names.
    explicit NamedOnlyGrid(std::shared_ptr<MemoryGrid> inner) : inner_(std::move(inner)) {
        defineProperty(
            "Rows", [this](const Args&) { return Variant(inner_->Rows()); },
            [this](const Args&, const Variant& v) { inner_->setRows(v.toInt()); });
        defineProperty("ValueMatrix", [this](const Args& a) { return Variant(inner_->ValueMatrix(a[0].toInt(), a[1].toInt())); });
        defineProperty(
            "TextMatrix", [this](const Args& a) { return Variant(inner_->TextMatrix(a[0].toInt(), a[1].toInt())); },
            [this](const Args& a, const Variant& v) { inner_->setTextMatrix(a[0].toInt(), a[1].toInt(), v.toString()); });
    }

private:
    std::shared_ptr<MemoryGrid> inner_;
};

TEST_F(Fitting, GridsReachedByNameThroughTheGeometrysMembers) {
    auto c = condenser_polynomial();
    auto data = std::make_shared<NamedOnlyGrid>(grid_of(sample(c, 40, 0, 4)));
    Args args = {Variant(data), Variant(2)};
    // The data grid is passed by name as a Variant, with 2 as the second argument, and the fit
    // still returns an R² of 1.
    EXPECT_EQ(g->call("CaricaDaGriglia", args).toDouble(), 1.0);
    EXPECT_NEAR(g->FattoriResa(1), c[0], 1e-6 * std::abs(c[0]));

    auto measured = std::make_shared<MemoryGrid>(4, 5);
    measured->setValue(2, 0, 10);
    measured->setValue(2, 3, 1);
    measured->setValue(2, 4, 2);
    measured->setValue(3, 3, 2);
    measured->setValue(3, 4, 4);
    auto innerTable = std::make_shared<MemoryGrid>(50, 5);
    // The measured grid is a plain MemoryGrid and the output table is reached by name. Its row
    // count of 2 and the slope "2" in row 1, column 4 arrive through the named Rows and TextMatrix
    // setters.
    Args pargs = {Variant(measured), Variant(std::make_shared<NamedOnlyGrid>(innerTable))};
    g->call("ParametriDaGriglia", pargs);
    EXPECT_EQ(innerTable->Rows(), 2);
    EXPECT_EQ(innerTable->TextMatrix(1, 4), "2");
    EXPECT_TRUE(box.messages.empty());
}

TEST(Step, InterceptOnlyResponseWithoutSpread) {
    // y constant: every slope 0, the constant term the value, R² 1.
    std::vector<double> X = {1, 2, 3, 4, 5, 1, 4, 9, 16, 26};
    std::vector<double> y(5, 7.0), b(2);
    double b0 = 0, r2 = 0;
    module::STEP(2, 2, 5, X.data(), y.data(), b.data(), b0, r2);
    EXPECT_NEAR(b0, 7.0, 1e-12);
    EXPECT_NEAR(b[0], 0.0, 1e-12);
    EXPECT_NEAR(b[1], 0.0, 1e-12);
    // The response has no spread at all, yet R² comes back as exactly 1.
    EXPECT_EQ(r2, 1.0);
}

}  // namespace
}  // namespace lamiere::test
