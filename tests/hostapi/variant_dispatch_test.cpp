#include <gtest/gtest.h>

#include "hostapi/dispatch.h"

namespace lamiere {
namespace {

TEST(Variant, ConversionsAndTypeNames) {
    EXPECT_EQ(Variant().typeName(), "Empty");
    EXPECT_EQ(Variant::null().typeName(), "Null");
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant(2.5).toInt(), 2);   // half to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("42").toInt(), 42);
    EXPECT_EQ(Variant(0.1).toString(), "0.1");
    EXPECT_EQ(Variant(7).typeName(), "Long");
    EXPECT_EQ(Variant("x").typeName(), "String");
    EXPECT_THROW(Variant("12a").toDouble(), TypeMismatch);
    EXPECT_THROW(Variant(1e12).toInt(), TypeMismatch);
    EXPECT_THROW(Variant::null().toDouble(), TypeMismatch);
    EXPECT_EQ(Variant(nullptr).toObject(), nullptr);
}

class Thing : public Dispatch {
public:
    Thing() {
        defineProperty("PlateNumber", [this](const Args&) { return Variant(plates); },
                       [this](const Args&, const Variant& v) { plates = v.toInt(); });
        defineProperty("NumberOfPassages", [this](const Args& i) { return Variant(passes.at(static_cast<std::size_t>(i.at(0).toInt() - 1))); },
                       [this](const Args& i, const Variant& v) { passes.at(static_cast<std::size_t>(i.at(0).toInt() - 1)) = v.toInt(); });
        defineProperty("Description", [](const Args&) { return Variant("ro"); });
        defineMethod("Twice", [](Args& a) {
            a.at(0) = a.at(0).toInt() * 2;
            return Variant(true);
        });
    }
    int plates = 10;
    std::array<int, 2> passes{1, 1};
};

TEST(Dispatch, NamedIndexedAndByReference) {
    Thing t;
    EXPECT_EQ(t.get("platenumber").toInt(), 10);
    t.set("PLATENUMBER", Variant(30));
    EXPECT_EQ(t.plates, 30);
    t.set("NumberOfPassages", {Variant(2)}, Variant(3));
    EXPECT_EQ(t.get("NumberOfPassages", {Variant(2)}).toInt(), 3);
    Args a{Variant(21)};
    EXPECT_TRUE(t.call("Twice", a).toBool());
    EXPECT_EQ(a[0].toInt(), 42);
    EXPECT_FALSE(t.canWrite("Description"));
    EXPECT_THROW(t.set("Description", Variant("x")), DispatchError);
    EXPECT_THROW(t.get("Nope"), DispatchError);
    EXPECT_EQ(t.memberNames().front(), "PlateNumber");
}

}  // namespace
}  // namespace lamiere
