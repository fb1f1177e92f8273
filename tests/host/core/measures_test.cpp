#include <gtest/gtest.h>

#include "host/measures/measure_service.h"

namespace lamiere::host {
namespace {

TEST(Measures, ConversionsTable) {
    MeasureService sm;
    struct Case {
        const char* quantity;
        double value;
        const char* from;
        const char* to;
        double expected;
    } cases[] = {
        {"Temperature", 25.0, "°C", "K", 298.15},   {"Temperature", 212.0, "°F", "°C", 100.0},
        {"Temperature", -40.0, "°F", "°C", -40.0},  {"Rate", 3.6, "m³/h", "l/s", 1.0},
        {"Rate", 1.0, "m³/s", "m³/h", 3600.0},      {"Rate", 1000.0, "l/h", "m³/h", 1.0},
        {"Capacity", 2.5, "kW", "W", 2500.0},        {"Pressure", 1.0, "bar", "kPa", 100.0},
        {"Pressure 1", 1.0, "psi", "Pa", 6894.757293168}, {"Pressure", 50.0, "mbar", "kPa", 5.0},
        {"Measure", 1.0, "in", "mm", 25.4},          {"Surface", 1.0, "m²", "ft²", 10.7639104},
        {"Heat transfer coefficient", 1.0, "kW/(m² K)", "W/(m² K)", 1000.0},
        {"Fouling", 0.5, "(m² K)/kW", "(m² K)/W", 0.0005},
    };
    for (const auto& c : cases) {
        auto m = sm.create(c.quantity);
        ASSERT_NE(m, nullptr) << c.quantity;
        m->setValue(c.value, c.from);
        EXPECT_NEAR(m->value(c.to), c.expected, 1e-6 * std::max(1.0, std::abs(c.expected))) << c.quantity << " " << c.from;
    }
}

TEST(Measures, OwnUnitCopyAndUnknowns) {
    MeasureService sm;
    auto t = sm.create("Temperature");
    EXPECT_EQ(t->unit(), "°C");
    t->setUnit("K");
    t->setValue(300.0);
    EXPECT_NEAR(t->value("°C"), 26.85, 1e-9);
    auto copy = sm.create("Temperature");
    copy->copyFrom(*t);
    EXPECT_EQ(copy->unit(), "K");
    EXPECT_NEAR(copy->value(), 300.0, 1e-9);
    auto clone = t->clone();
    t->setValue(0.0, "°C");
    EXPECT_NEAR(clone->value("°C"), 26.85, 1e-9);
    EXPECT_THROW(t->setValue(1.0, "furlong"), std::invalid_argument);
    EXPECT_EQ(sm.create("Charm"), nullptr);
    // By name, as scripts and property lists reach it.
    t->set("Value", {Variant("°C")}, Variant(10.0));
    EXPECT_NEAR(t->get("Value", {Variant("K")}).toDouble(), 283.15, 1e-9);
}

}  // namespace
}  // namespace lamiere::host
