#include "host/db/sql_text.h"

#include <gtest/gtest.h>

namespace lamiere::db {
namespace {

TEST(SqlText, BracketsAreRemovedOutsideQuotesOnly) {
    EXPECT_EQ(strip_brackets("SELECT * FROM [Tbl_Lamiere] WHERE [OriginalGUID] = '[x]'"),
              "SELECT * FROM Tbl_Lamiere WHERE OriginalGUID = '[x]'");
}

TEST(SqlText, PlaceholdersAreNumberedOutsideQuotes) {
    EXPECT_EQ(numbered_placeholders("SELECT '?' , ? FROM t WHERE a = ? AND b = \"?\""),
              "SELECT '?' , $1 FROM t WHERE a = $2 AND b = \"?\"");
}

TEST(SqlText, SingleTableIsFoundOnlyForPlainSelects) {
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"SELECT * FROM Tbl_Serie WHERE Serie = ? AND IdCostruttore= 1;", "Tbl_Serie"},
        {"SELECT * From Tbl_Lamiere WHERE (PlateUID='x');", "Tbl_Lamiere"},
        {"select IdCostruttore, Costruttore from Tbl_Costruttori", "Tbl_Costruttori"},
        {"SELECT * FROM [Tbl_FattoriScambiatori]", "Tbl_FattoriScambiatori"},
        {"SELECT a FROM T1 INNER JOIN T2 ON T1.x = T2.x", nullptr},
        {"SELECT MAX(IdSerie) AS M FROM Tbl_Serie", "Tbl_Serie"},
        {"UPDATE T SET x = 1", nullptr},
    };
    for (const auto& c : cases) {
        auto t = single_table_of(c.sql);
        if (c.table) {
            ASSERT_TRUE(t.has_value()) << c.sql;
            EXPECT_EQ(*t, c.table);
        } else {
            EXPECT_FALSE(t.has_value()) << c.sql;
        }
    }
}

TEST(SqlText, IdentifiersAreQuotedWithInnerQuotesDoubled) {
    EXPECT_EQ(quote_identifier("o'brien \"x\""), "\"o'brien \"\"x\"\"\"");
}

}  // namespace
}  // namespace lamiere::db
