#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fluids/compressor.hpp"
#include "fluids/errors.hpp"

namespace lf = lamiere::fluids;

TEST(Compressor, EachPolynomialTermHasItsOwnMonomial) {
    // With S = 2 and D = 3, coefficient k alone gives the k-th monomial of the AHRI 540 order:
    // 1, S, D, S², S·D, D², S³, D·S², S·D², D³.
    const double expected[10] = {1, 2, 3, 4, 6, 9, 8, 12, 18, 27};
    for (int k = 0; k < 10; ++k) {
        lf::AhriPolynomial p;
        p.c[k] = 1.0;
        EXPECT_DOUBLE_EQ(p(2.0, 3.0), expected[k]) << "C" << k + 1;
    }
}

TEST(Compressor, CalculateTakesTheHigherTemperatureAsDischargeAndScalesByCount) {
    // Hand computation, S = 5, D = 45:
    // capacity = 10000 + 300·5 − 100·45 + 2·25 − 1·225 + 0.5·2025 + 0.01·125 + 0.02·1125 − 0.001·10125 + 0.0001·91125
    //          = 10000 + 1500 − 4500 + 50 − 225 + 1012.5 + 1.25 + 22.5 − 10.125 + 9.1125 = 7860.2375
    // power    = 1000 + 10·5 + 40·45 = 2850
    const lf::AhriPolynomial cap{{10000, 300, -100, 2, -1, 0.5, 0.01, 0.02, -0.001, 0.0001}};
    const lf::AhriPolynomial pow{{1000, 10, 40, 0, 0, 0, 0, 0, 0, 0}};
    const lf::Compressor c("TEST-1", 101, lf::CurveType::DewPoint, cap, pow);
    for (auto [t1, t2] : {std::pair{5.0, 45.0}, std::pair{45.0, 5.0}}) {
        const auto one = c.calculate(t1, t2, 1);
        EXPECT_NEAR(one.capacity_W, 7860.2375, 1e-9);
        EXPECT_NEAR(one.power_W, 2850.0, 1e-9);
        EXPECT_NEAR(one.heat_rejection_W, 7860.2375 + 2850.0, 1e-9);
        const auto three = c.calculate(t1, t2, 3);
        EXPECT_NEAR(three.capacity_W, 3 * 7860.2375, 1e-8);
        EXPECT_NEAR(three.power_W, 3 * 2850.0, 1e-8);
    }
    EXPECT_EQ(c.calculate(5, 45, 0).capacity_W, 0.0);
    EXPECT_THROW(c.calculate(5, 45, -1), lf::FluidError);
}

TEST(Compressor, ShippedCatalogueLoadsWithRealisticModels) {
    const auto cat = lf::load_compressors(std::filesystem::path(LAMIERE_COMPRESSOR_DATA_DIR) / "compressors.csv");
    ASSERT_GE(cat.size(), 4u);
    ASSERT_LE(cat.size(), 6u);
    for (const auto& c : cat) {
        SCOPED_TRACE(c.model());
        const bool low_temp = c.refrigerant_id() == 109 || c.refrigerant_id() == 110;
        const double s = low_temp ? -31.7 : 7.2, d = low_temp ? 40.6 : 54.4;
        const auto o = c.calculate(s, d, 1);
        EXPECT_GT(o.capacity_W, 1000);
        EXPECT_LT(o.capacity_W, 100000);
        const double cop = o.capacity_W / o.power_W;
        EXPECT_GT(cop, low_temp ? 1.0 : 2.5);
        EXPECT_LT(cop, low_temp ? 2.5 : 5.0);
        // More lift costs capacity and power rises.
        EXPECT_LT(c.calculate(s, d + 10, 1).capacity_W, o.capacity_W);
        EXPECT_GT(c.calculate(s, d + 10, 1).power_W, o.power_W);
        EXPECT_GT(c.calculate(s + 5, d, 1).capacity_W, o.capacity_W);
    }
    EXPECT_EQ(lf::find_compressor(cat, "CX-S407-12").curve_type(), lf::CurveType::MeanPoint);
    EXPECT_EQ(lf::find_compressor(cat, "CX-S407-12").refrigerant_id(), 104);
    EXPECT_THROW(lf::find_compressor(cat, "NOPE"), lf::FluidError);
}

TEST(Compressor, MalformedFilesAreErrorsNamingTheLine) {
    const auto dir = std::filesystem::temp_directory_path() / "lamiere_fluids_compressor_test";
    std::filesystem::create_directories(dir);
    const std::string header = "model,refrigerant_id,curve_type,quantity,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10\n";
    const std::string cap = "M1,101,0,capacity_W,1,2,3,4,5,6,7,8,9,10\n";
    const std::string pow = "M1,101,0,power_W,1,2,3,4,5,6,7,8,9,10\n";
    struct Case { const char* what; std::string text; const char* needle; };
    const Case cases[] = {
        {"bad number", header + "M1,101,0,capacity_W,1,2,x3,4,5,6,7,8,9,10\n" + pow, ":2"},
        {"short line", header + cap + "M1,101,0,power_W,1,2,3\n", ":3"},
        {"unknown refrigerant", header + "M1,3,0,capacity_W,1,2,3,4,5,6,7,8,9,10\n", ":2"},
        {"bad curve type", header + "M1,101,2,capacity_W,1,2,3,4,5,6,7,8,9,10\n", "curve_type"},
        {"missing power", header + cap, "power_W"},
        {"duplicate", header + cap + cap + pow, ":3"},
        {"bad quantity", header + "M1,101,0,cooling,1,2,3,4,5,6,7,8,9,10\n", "cooling"},
        {"no header", cap + pow, "header"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "bad.csv";
        std::ofstream(path) << c.text;
        try {
            lf::load_compressors(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const lf::DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << c.what << ": " << e.what();
        }
    }
    {
        const auto path = dir / "good.csv";
        std::ofstream(path) << "# comment\n" << header << cap << "\n" << pow;
        const auto cat = lf::load_compressors(path);
        ASSERT_EQ(cat.size(), 1u);
        EXPECT_DOUBLE_EQ(cat[0].capacity_curve()(1.0, 1.0), 55.0);
    }
    EXPECT_THROW(lf::load_compressors(dir / "absent.csv"), lf::DataFileError);
    std::filesystem::remove_all(dir);
}
