// Numbers written under one decimal separator read back under the other.
#include <gtest/gtest.h>

#include <clocale>

#include "module/util/number_text.h"

namespace lamiere::module {
namespace {

// Switches LC_NUMERIC for one scope; fails the test when the locale is not installed.
class NumericLocale {
public:
    // The previous name is copied into a string first, because the pointer setlocale returns may
    // be overwritten by the next setlocale call.
    explicit NumericLocale(const char* name) : old_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Restores the saved locale even when the switch failed, so LC_NUMERIC is left as it was
    // found.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_;
};

TEST(NumberText, NumericShapes) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"-3.5E+2", true}, {"3..5", false}, {".", false}, {"", false}, {"+5", true}, {"--3", true},
        {"2,5", true},     {"1e5", true},   {"12a", false}, {"+-1", true}, {"1+2+3", false}, {"0012", true},
        {" 1", false},     {"-", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNumericText(c.text), c.numeric) << '"' << c.text << '"';
}

TEST(NumberText, CountOccurrences) {
    EXPECT_EQ(CountOccurrences("a+b+c", "+"), 2);
    // Matches are counted without overlap: "aaaa" holds "aa" twice, not three times.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
}

TEST(NumberText, BothSeparatorsReadUnderEitherLocale) {
    for (const char* loc : {"C", "it_IT.UTF-8", "de_DE.UTF-8"}) {
        NumericLocale l(loc);
        if (!l.ok()) {
            // This is a failure, not a skip, and the loop goes on so the other locales are still
            // checked.
            ADD_FAILURE() << "locale " << loc << " is not installed (make test generates it)";
            continue;
        }
        SCOPED_TRACE(loc);
        EXPECT_DOUBLE_EQ(TextToDouble("2,5"), 2.5);
        EXPECT_DOUBLE_EQ(TextToDouble("2.5"), 2.5);
        EXPECT_DOUBLE_EQ(TextToDouble("-3.5E+2"), -350.0);
        EXPECT_DOUBLE_EQ(TextToDouble("abc"), 0.0);
        EXPECT_DOUBLE_EQ(TextToDouble(""), 0.0);
        // "--3" counts as numeric in the table above yet must throw here, unlike "abc", which
        // reads as 0.
        EXPECT_THROW(TextToDouble("--3"), std::invalid_argument);
        EXPECT_THROW(TextToDouble("1e"), std::invalid_argument);
        // Without the shape test a text is converted as it stands.
        EXPECT_DOUBLE_EQ(TextToDouble(" 7,25", true), 7.25);
        // Whatever separator DoubleToText writes under the current locale, TextToDouble must read
        // it back to the same value.
        EXPECT_DOUBLE_EQ(TextToDouble(DoubleToText(0.1)), 0.1);
    }
}

TEST(NumberText, WrittenWithTheLocaleSeparator) {
    NumericLocale l("it_IT.UTF-8");
    if (!l.ok()) GTEST_FAIL() << "locale it_IT.UTF-8 is not installed";
    EXPECT_EQ(DoubleToText(2.5), "2,5");
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
}

TEST(NumberText, WildcardPatterns) {
    EXPECT_TRUE(LikePattern("+12", "[+-]*"));
    EXPECT_FALSE(LikePattern("12", "[+-]*"));
    EXPECT_TRUE(LikePattern("1.2.3", "*.*.*"));
    EXPECT_TRUE(LikePattern("12x3", "*[!0-9Ee.,+-]*"));
    // Every character of "12E3" is inside the negated class, so no position matches it.
    EXPECT_FALSE(LikePattern("12E3", "*[!0-9Ee.,+-]*"));
    // A '-' placed last in the brackets is a literal, not a range.
    EXPECT_TRUE(LikePattern("a-b", "a[+-]b"));
}

}  // namespace
}  // namespace lamiere::module
