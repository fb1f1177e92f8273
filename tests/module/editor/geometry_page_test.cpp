// The geometry page without its window, on both engines: the 20 fields, a new geometry, the
// geometry's save, the polynomial and parameter tables derived, pasted and saved.
#include <cmath>

#include "editor_fixture.h"
#include "module/editor/CEditorGeometria.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/util/number_text.h"

namespace lamiere::test {
namespace {

using module::CEditorGeometria;
using module::DoubleToText;
using Griglia = CEditorGeometria::Griglia;

constexpr int kR410A = 103;

// The refrigerant is set before any geometry is loaded, so the polynomial and parameter grids are
// read for R410A.
class GeometryPage : public EditorArchives {
protected:
    void SetUp() override {
        EditorArchives::SetUp();
        if (HasFatalFailure()) return;
        page = create<CEditorGeometria>("CEDITORGEOMETRIA");
        ASSERT_NE(page, nullptr);
        page->setDialogs(recorded.dialogs());
        page->setRefrigerant(kR410A);
    }
    std::shared_ptr<CEditorGeometria> page;
};

// Maps each DatiOutput entry to its Tbl_GeometrieLamiera column, for 19 of the page's 20 fields;
// the order fixes the values that SavesTheFieldsAfterTheQuestion writes.
const std::pair<int, const char*> kColumns[] = {
    {3, "PlateSurface"}, {4, "PlateThickness"}, {5, "PlateLenght"}, {6, "PlateWidth"}, {7, "PlateChannel"},
    {8, "PlateAngle"}, {18, "PrimaryInletConnection"}, {20, "PrimaryOutletConnection"},
    {19, "SecondaryInletConnection"}, {21, "SecondaryOutletConnection"}, {32, "CH_Turbolento"},
    {33, "CH_Laminare"}, {35, "Y_Turbolento"}, {36, "Y_Laminare"}, {34, "ReynoldsMinimo"},
    {37, "CH_Turbolento_fa"}, {39, "CH_Laminare_fa"}, {38, "Y_Turbolento_fa"}, {40, "Y_Laminare_fa"},
};

// Geometry 3 is a COND geometry, and each field must show its column through DoubleToText. An
// unknown id returns false.
TEST_P(GeometryPage, ShowsTheGeometryFields) {
    ASSERT_TRUE(page->CaricaGeometria(0, 3));
    EXPECT_EQ(page->typologyCode(), "COND");
    EXPECT_EQ(page->geometryFields().size(), 20u);
    for (const auto& [entry, name] : kColumns)
        EXPECT_EQ(page->DatiOutput(entry), DoubleToText(column(std::string("SELECT ") + name +
                                                               " FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3")))
            << name;
    EXPECT_FALSE(page->CaricaGeometria(0, 999));
}

// Each field gets 10 + its index in kColumns. After a No, PlateWidth keeps 119; after a Yes it
// holds 13, being fourth. Once the row has been deleted, SalvaGeometria returns false, writes no
// row, and gives one message naming the geometry.
TEST_P(GeometryPage, SavesTheFieldsAfterTheQuestion) {
    ASSERT_TRUE(page->CaricaGeometria(0, 3));
    int k = 0;
    for (const auto& [entry, name] : kColumns) page->setDatiOutput(entry, std::to_string(10 + k++));
    recorded.yes = false;
    EXPECT_FALSE(page->XPButton206_Click());
    EXPECT_EQ(column("SELECT PlateWidth FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3"), 119.0);
    recorded.yes = true;
    EXPECT_TRUE(page->XPButton206_Click());
    k = 0;
    for (const auto& [entry, name] : kColumns)
        EXPECT_EQ(column(std::string("SELECT ") + name + " FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3"), 10 + k++)
            << name;
    EXPECT_TRUE(recorded.messages.empty());
    // A row that another user deleted meanwhile: nothing is written, and the user is told.
    db->execute("DELETE FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3");
    EXPECT_FALSE(page->SalvaGeometria());
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_NE(recorded.messages[0].find("VD-C20/45"), std::string::npos);
    EXPECT_TRUE(std::isnan(column("SELECT PlateWidth FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = 3")));
}

// A name is refused only when it already exists in the current typology: VD-C20/45 is refused
// under 3 and added under 4. A name with a single quote is added like any other, and an empty name
// is neither added nor checked for a message. The row count follows every case.
TEST_P(GeometryPage, NewGeometryIsRefusedOnlyWithinItsTypology) {
    page->SmartUI3_Click(0);
    const double before = column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera");
    const struct {
        int typology;
        const char* name;
        bool added;
    } cases[] = {{3, "VD-C20/45", false}, {4, "VD-C20/45", true}, {3, "Nuova d'prova", true}, {3, "", false}};
    double count = before;
    for (const auto& c : cases) {
        recorded.messages.clear();
        page->TipologieScamb_Click(c.typology);
        recorded.input = c.name;
        EXPECT_EQ(page->XPButton201_Click(), c.added) << c.name;
        if (c.added) {
            ++count;
            ASSERT_GE(page->geometryIndex(), 0);
            EXPECT_EQ(page->geometries()[static_cast<std::size_t>(page->geometryIndex())].second, c.name);
        } else if (*c.name) {
            ASSERT_EQ(recorded.messages.size(), 1u);
            EXPECT_EQ(recorded.messages[0], "Attenzione: esiste già una geometria con questo nome nella tipologia corrente!");
        }
        EXPECT_EQ(column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera"), count);
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM Tbl_GeometrieLamiera WHERE Descrizione = ? AND TipoLamiera = 'EVAP'",
                     {Variant("VD-C20/45")}),
              1.0);
}

// Pasting replaces the grid's contents, and data starts at row 2, so Rows() is 2 plus the number
// of lines: 3 lines give 5 and 1 line gives 3. A missing final line break does not lose the last
// line.
TEST_P(GeometryPage, PastesSpreadsheetLines) {
    const struct {
        const char* text;
        int rows;
        const char* lastCell;  // column 2 of the last data row
    } cases[] = {{"10\t5\t1500\r\n20\t10\t1600\r\n30\t20\t1700\r\n", 5, "1700"},
                 // Without the final line break the last line is kept as well.
                 {"10\t5\t1500\r\n20\t10\t1600\r\n30\t20\t1700", 5, "1700"},
                 {"40\t1\t2\r\n", 3, "2"}};
    for (const auto& c : cases) {
        recorded.clipboard = c.text;
        page->KeyDown(Griglia::VR2, 86, 2);  // Ctrl+V
        auto& g = page->grid(Griglia::VR2);
        EXPECT_EQ(g.Rows(), c.rows) << c.text;
        EXPECT_EQ(g.TextMatrix(2, 0), std::string(c.text).substr(0, 2));
        EXPECT_EQ(g.TextMatrix(c.rows - 1, 2), c.lastCell);
    }
    // Shift+Insert pastes too, into the parameter test points; Ctrl+C copies the selected block.
    recorded.clipboard = "10\t5\t1500\r\n10\t10\t1800\r\n20\t10\t1600\r\n";
    // Three lines give 5 rows. Copying rows 2 to 3 and columns 0 to 1 joins cells with a tab and
    // rows with a CR, with no trailing CR.
    page->KeyDown(Griglia::VR3, 45, 1);
    EXPECT_EQ(page->grid(Griglia::VR3).Rows(), 5);
    page->setSelection(Griglia::VR3, 2, 0, 3, 1);
    page->KeyDown(Griglia::VR3, 67, 2);
    EXPECT_EQ(recorded.clipboard, "10\t5\r10\t10");
    // The coefficient grid takes a block at its selection; the derived one takes lines split at CR.
    recorded.clipboard = "1.5\r2.5\r3.5";
    page->setSelection(Griglia::VP1, 3, 1, 3, 1);
    page->KeyDown(Griglia::VP1, 86, 2);
    EXPECT_EQ(page->grid(Griglia::VP1).TextMatrix(3, 1), "1.5");
    EXPECT_EQ(page->grid(Griglia::VP1).TextMatrix(5, 1), "3.5");
    // Two lines fill rows 2 and 3, and the trailing CR adds no row, so Rows() is 4.
    recorded.clipboard = "a\tb\rc\td\r";
    page->KeyDown(Griglia::VR1, 86, 2);
    EXPECT_EQ(page->grid(Griglia::VR1).TextMatrix(3, 1), "d");
    EXPECT_EQ(page->grid(Griglia::VR1).Rows(), 4);
}

// For R410A an existing row is updated; for 901 a row is added. Either way exactly one row holds
// VP1 rows 0 to 11 of column 1 as 1 to 12, read back by the column name B0 followed by the index.
TEST_P(GeometryPage, SavesThePolynomialOfGeometryAndRefrigerant) {
    ASSERT_TRUE(page->CaricaGeometria(0, 3));
    const std::string where = " FROM Tbl_TabellaPolinomiali WHERE Descrizione = 'VD-C20/45' AND TipoLamiera = 'COND' AND IFreon = ";
    for (int refrigerant : {kR410A, 901}) {  // a row to update, then a row to add
        page->setRefrigerant(refrigerant);
        for (int i = 0; i < 12; ++i) page->grid(Griglia::VP1).setTextMatrix(i, 1, std::to_string(i + 1));
        EXPECT_TRUE(page->ButtonSave_Click());
        const std::string key = where + std::to_string(refrigerant);
        EXPECT_EQ(column("SELECT COUNT(*)" + key), 1.0);
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(column("SELECT B0" + std::to_string(i) + key), i);
    }
}

// Geometry 5 starts with six R410A rows. Each round clears VR4, refills its first rows lines, and
// saves. Only filled rows are kept, so the count goes 6 -> 3 -> 8 -> 1. Worked: for 3 rows
// Nlamiere sums to 10 + 20 + 30 = 60 = 10*3*4/2, and the column holding r + 4 gives MAX(R) = 7.
TEST_P(GeometryPage, ParameterSaveAddsAndDeletesRows) {
    ASSERT_TRUE(page->CaricaGeometria(0, 5));  // VD-E20/60, six rows for R410A
    const std::string key = " FROM Tbl_TabellaParametri WHERE Descrizione = 'VD-E20/60' AND TipoLamiera = 'EVAP' AND Ifreon = 103";
    ASSERT_EQ(column("SELECT COUNT(*)" + key), 6.0);
    EXPECT_EQ(page->grid(Griglia::VR4).TextMatrix(1, 1), "10");
    for (int rows : {3, 8, 1}) {
        auto& vr4 = page->grid(Griglia::VR4);
        vr4.setRows(1);
        vr4.setRows(50);
        for (int r = 1; r <= rows; ++r) {
            vr4.setTextMatrix(r, 0, std::to_string(r));
            vr4.setTextMatrix(r, 1, std::to_string(10 * r));
            for (int c = 2; c <= 4; ++c) vr4.setTextMatrix(r, c, std::to_string(r + c));
        }
        EXPECT_TRUE(page->XPButton2016_Click());
        EXPECT_EQ(column("SELECT COUNT(*)" + key), rows);
        EXPECT_EQ(column("SELECT SUM(Nlamiere)" + key), 10.0 * rows * (rows + 1) / 2);
        EXPECT_EQ(column("SELECT MAX(R)" + key), rows + 4);
    }
}

// Each plate count gives two points. Column 3 becomes log10 of the second column times 1000 over
// channels times the channel section in m², and column 4 becomes log10 of the third column.
// Worked: 5 plates give (5 - 2) / 2 = 1.5 and 7 give 2.5, which round to 2 and 2. VR4 then holds
// one row per plate count, so 4, 5, 7, 9 fill rows 1 to 4.
TEST_P(GeometryPage, DerivesChannelsHalvesToEvenAndRefusesTwoPlates) {
    ASSERT_TRUE(page->CaricaGeometria(0, 5));
    auto g = page->geometry();
    const double section = g->PlateWidth()->value("mm") / 1000 * (g->PlateChannel()->value("mm") / 1000);
    // Plates -> channels: (N - 2) / 2 rounded halves to even.
    const struct {
        int plates;
        double channels;
    } cases[] = {{4, 1}, {5, 2}, {7, 2}, {9, 4}};
    std::string points;
    for (const auto& c : cases) points += std::to_string(c.plates) + "\t10\t1500\r\n" + std::to_string(c.plates) + "\t20\t1800\r\n";
    page->incolla(Griglia::VR3, points);
    ASSERT_TRUE(page->XPButton2013_Click());
    auto& vr3 = page->grid(Griglia::VR3);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int row = 2 + 2 * static_cast<int>(i);
        EXPECT_NEAR(vr3.ValueMatrix(row, 3), std::log10(10 * 1000 / cases[i].channels / section), 1e-12) << cases[i].plates;
        EXPECT_NEAR(vr3.ValueMatrix(row, 4), std::log10(1500.0), 1e-12);
    }
    EXPECT_EQ(page->grid(Griglia::VR4).Rows(), 5);
    EXPECT_EQ(page->grid(Griglia::VR4).TextMatrix(4, 1), "9");
    // The table tried on a point: at a plate count of the table, the power law of its row.
    auto& vr4 = page->grid(Griglia::VR4);
    // 7 plates pick row 3 of VR4, and the result is 10 raised to (log10(20000) - col 2) * col 4 +
    // col 3.
    page->setDatiOutput(CEditorGeometria::kParPlates, "7");
    page->setDatiOutput(CEditorGeometria::kParValue, "20000");
    page->XPButton2015_Click();
    const double expected =
        std::pow(10.0, (std::log10(20000.0) - vr4.ValueMatrix(3, 2)) * vr4.ValueMatrix(3, 4) + vr4.ValueMatrix(3, 3));
    EXPECT_NEAR(module::TextToDouble(page->DatiOutput(CEditorGeometria::kParResult), true), expected, expected * 1e-12);

    // Two plates make no channel: refused with the row named, the table left as it was.
    page->incolla(Griglia::VR3, "10\t5\t1500\r\n2\t10\t1800\r\n");
    EXPECT_FALSE(page->XPButton2013_Click());
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0], "Row 2 of the test points has 2 plates: an exchanger needs at least 3 to have a channel");
    EXPECT_EQ(page->grid(Griglia::VR4).TextMatrix(4, 1), "9");
    EXPECT_TRUE(messages().empty());
}

// Sixteen points (four plate counts times four powers) whose third column is linear in both fill
// VR2 to 2 + 16 = 18 rows. BRicava_Click returns the fit's R² and shows it. BEsci_Click copies VR1
// into an empty VP1 without asking; over a filled cell it asks, a No keeps the "7", and the page
// goes back to 0.
TEST_P(GeometryPage, PolynomialDerivedTriedAndCopied) {
    ASSERT_TRUE(page->CaricaGeometria(0, 3));
    std::string points;
    for (int plates : {10, 20, 30, 40})
        for (int power : {5, 10, 20, 40}) points += std::to_string(plates) + "\t" + std::to_string(power) + "\t" +
                                                    std::to_string(1000 + 10 * plates + power) + "\r\n";
    page->incolla(Griglia::VR2, points);
    const double r2 = page->BRicava_Click();
    EXPECT_GT(r2, 0.99);
    EXPECT_EQ(page->ErreQuadro(), DoubleToText(r2));
    EXPECT_EQ(page->grid(Griglia::VR2).Rows(), 18);
    page->setDatiOutput(CEditorGeometria::kPolyPlates, "20");
    page->setDatiOutput(CEditorGeometria::kPolyPower, "1");
    page->XPButton2011_Click();
    EXPECT_FALSE(page->DatiOutput(CEditorGeometria::kPolyResult).empty());
    // Into an empty VP1 without a question; over coefficients only after a yes.
    page->BEsci_Click();
    EXPECT_EQ(page->grid(Griglia::VP1).TextMatrix(0, 1), page->grid(Griglia::VR1).TextMatrix(0, 1));
    EXPECT_TRUE(recorded.questions.empty());
    page->grid(Griglia::VP1).setTextMatrix(0, 1, "7");
    recorded.yes = false;
    page->BEsci_Click();
    EXPECT_EQ(page->grid(Griglia::VP1).TextMatrix(0, 1), "7");
    EXPECT_EQ(recorded.questions.size(), 1u);
    EXPECT_EQ(page->page(), 0);
}

// Each case starts from XPButton2014_Click. COND goes to page 1 with polynomial 1, page 2 with
// polynomial 2 and stays on 0 with none, while EVAP goes to page 2 with either setting.
TEST_P(GeometryPage, DerivationPagesFollowTheTypologyAndThePolynomialBox) {
    const struct {
        int idTipo, usaPol, page;
    } cases[] = {{3, 1, 1}, {3, 2, 2}, {4, 0, 2}, {4, 1, 2}, {3, 0, 0}};
    for (const auto& c : cases) {
        page->XPButton2014_Click();
        page->setUsaPolinomiale(c.usaPol);
        page->ButtonRicava_Click(c.idTipo);
        EXPECT_EQ(page->page(), c.page) << c.idTipo << " " << c.usaPol;
    }
}

// As in the calibration suite, every geometry test runs on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, GeometryPage, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
