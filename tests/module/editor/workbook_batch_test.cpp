// Batches of test points from a workbook on the calibration page, on both engines: each row's
// model calibrated and its factor written back, an unknown model marked instead of calibrating
// the model selected before, the end of the rows, a cancel, the one-model and test-only sheets.
#include "editor_fixture.h"
#include "host/sheets/workbook.h"
#include "module/editor/CTaratura.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/util/number_text.h"
#include "support/xlsx_fixture.h"

namespace lamiere::test {
namespace {

using module::CTaratura;
using module::DoubleToText;
using module::WorkbookColumns;

// The condensers of series Cobalto (manufacturer 1, series 2) on R410A.
constexpr int kMaker = 1, kSeries = 2, kLoaded = 21, kR410A = 103;

// Fixture for the calibration-page batches, run once per engine. Each test gets a page made
// through the editor archives, with both fluids chosen and one series of models loaded. It also
// gets the common test point and a workbook path in the test's own temporary directory, which each
// test overwrites with write_zip.
class WorkbookBatchPage : public EditorArchives {
protected:
    // The steps run in order. The base archives come up first, then the page is created and given
    // the recorded dialogs. The fluids are loaded before either side is picked by id: 1 on side 0
    // and R410A on side 1. The series is loaded after both fluids are set, and the test-point
    // fields are set last.
    void SetUp() override {
        EditorArchives::SetUp();
        // A fatal failure in the base SetUp leaves no archives to build on, so the page is not
        // created.
        if (HasFatalFailure()) return;
        page = create<CTaratura>("CTARATURA");
        ASSERT_NE(page, nullptr);
        // With the recorded dialogs, each question goes into recorded.questions and is answered
        // from recorded.yes, so the tests can count the questions and decline them.
        page->setDialogs(recorded.dialogs());
        page->CaricaFluidi();
        page->selectFluidById(0, 1);
        page->selectFluidById(1, kR410A);
        // Every test rates or calibrates models of this series, so nothing can proceed if the load
        // fails.
        ASSERT_TRUE(page->CaricaModello(0, kMaker, kSeries, kLoaded));
        // Water 30 -> 35 °C, condensing at 40 °C, the flow computed.
        page->setFpTaratura(CTaratura::kTCond, "40");
        page->setFpTaratura(CTaratura::kTEvap, "0");
        page->setFpTaratura(CTaratura::kFlow_lh, "0");
        // The bounds are given as text like every other field of the page.
        page->setFpTaratura(CTaratura::kLowerBound, "0.3");
        page->setFpTaratura(CTaratura::kUpperBound, "4");
        path = dir.str() + "/prove.xlsx";
    }
    /// Rated power [kW] of a model of the series at the page's test point.
    double rated_kW(const std::string& number) {
        // The loop walks the loaded models and compares the number that ModelNumber takes from
        // each pair's second member. On a match it selects that model by index and rates it with
        // XPButton203_Click, which must return 0. It then reads VSF1(0) back as a number. This
        // leaves that model selected on the page, so a later call changes the selection.
        for (std::size_t i = 0; i < page->models().size(); ++i)
            if (module::ModelNumber(page->models()[i].second) == number) {
                page->ModelliList_Click(static_cast<int>(i));
                EXPECT_EQ(page->XPButton203_Click(), 0) << number;
                return module::TextToDouble(page->VSF1(0), true);
            }
        // When no model matches, the failure is recorded without stopping the test and 0 is
        // returned, so the caller goes on with a power of 0.
        ADD_FAILURE() << "no model " << number;
        return 0;
    }
    // This reads the stored factor of one model of the series for R410A, keyed by the model's full
    // name.
    double storedFactor(const std::string& model) {
        return column("SELECT HeatLoadGlobal FROM Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3 AND IFreon = ?",
                      {Variant(model), Variant(kR410A)});
    }
    /// Every cell of rows 1..lastRow, columns 1..12, of both sheets.
    std::map<std::tuple<int, int, int>, Variant> cells(int lastRow = 10) {
        // The map is keyed by (sheet, row, column). The workbook is opened from disk on each call,
        // so a snapshot taken after the batch shows what was saved and not what is still held in
        // memory.
        std::map<std::tuple<int, int, int>, Variant> out;
        auto book = host::open_workbook(path);
        for (int s = 0; s < 2; ++s)
            for (int r = 1; r <= lastRow; ++r)
                for (int c = 1; c <= 12; ++c) out[{s, r, c}] = book->cell(s, r, c);
        return out;
    }

    // Each call reopens the file and reads sheet 0.
    Variant open_workbook_cell(int row, int column) { return host::open_workbook(path)->cell(0, row, column); }

    std::shared_ptr<CTaratura> page;
    std::string path;
};

// The sheet has a header in row 1 and five data rows (rows 2 to 6), with the model number in
// column A and the measured power in D. Each measured power is the model's rated power times a
// ratio away from 1. So a calibrated factor is expected to differ from 1 by more than 0.01, and
// the unknown model 77 sits between two known rows.
TEST_P(WorkbookBatchPage, PerRowCalibratesEachRowsModelAndMarksAnUnknownOne) {
    const struct {
        const char* model;
        double ratio;  // measured / rated power
    } rows[] = {{"10", 1.10}, {"16", 0.92}, {"77", 3.0}, {"70", 1.05}, {"90", 0.97}};
    // The header cells use shared strings 0 and 2, so the header row is not plain numbers.
    std::string data = "<row r=\"1\">" + shared_cell("A1", 0) + shared_cell("D1", 2) + "</row>";
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 2);
        // Each call to rated_kW leaves its model selected on the page. The last rated model, 90,
        // is therefore the one selected when the batch starts.
        const double measured = std::string(rows[i].model) == "77" ? 50.0 : rated_kW(rows[i].model) * rows[i].ratio;
        // Row 3 also gets a text cell in H and a number with style 1 in I. These are outside the
        // result column and must come through the save unchanged.
        data += "<row r=\"" + n + "\">" + num_cell("A" + n, std::stod(rows[i].model)) + num_cell("D" + n, measured) +
                (i == 1 ? inline_cell("H" + n, "nota") + num_cell("I" + n, 3, 1) : std::string()) + "</row>";
    }
    // The original zip entries are kept so that every part other than the first sheet can be
    // compared byte for byte after the save.
    const ZipEntries original = minimal_workbook(data);
    write_zip(path, original);
    const auto before = cells();
    // Row 3 calibrates model 16 just before the unknown row 4. So model 16's factor must change
    // and must end up equal to row 3's written result, not to anything derived from row 4.
    const double unknownNeighbour = storedFactor("Cobalto C20-16");
    // Questions asked while rating the models are dropped, so the count after the batch covers
    // only the batch.
    recorded.questions.clear();

    // XPButton2019_Click runs the per-row batch on the file. Its result carries an error text, a
    // saved flag and one entry per processed row with ok, note and the written value.
    const auto result = page->XPButton2019_Click(path);

    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(recorded.questions.size(), 1u);  // the STANDARD question, once for the sheet
    ASSERT_EQ(result.rows.size(), 5u);
    auto book = host::open_workbook(path);
    for (int i = 0; i < 5; ++i) {
        const int r = i + 2;
        // The value reported for each row and the cell saved in the file must agree.
        const Variant written = book->cell(0, r, WorkbookColumns::kPerRowResult);
        EXPECT_EQ(written, result.rows[static_cast<std::size_t>(i)].written) << "row " << r;
        if (std::string(rows[i].model) == "77") {
            EXPECT_EQ(written, Variant("no model 77"));
            EXPECT_FALSE(result.rows[static_cast<std::size_t>(i)].ok);
            continue;
        }
        ASSERT_TRUE(written.isDouble()) << "row " << r;
        EXPECT_TRUE(result.rows[static_cast<std::size_t>(i)].ok) << result.rows[static_cast<std::size_t>(i)].note;
        // Models 70 and 90 belong to the C50 sizes and the others to the C20 sizes. The full name
        // is the key under which the factor is stored.
        const std::string name = std::string(rows[i].model) == "70" || std::string(rows[i].model) == "90"
                                     ? std::string("Cobalto C50-") + rows[i].model
                                     : std::string("Cobalto C20-") + rows[i].model;
        EXPECT_NEAR(written.toDouble(), storedFactor(name), 1e-6) << name;
        EXPECT_GT(std::abs(written.toDouble() - 1.0), 0.01) << name;
    }
    // The unknown row calibrated nothing: the model selected before it keeps its own row's factor.
    EXPECT_NE(storedFactor("Cobalto C20-16"), unknownNeighbour);
    // Row 3 is model 16's row, so its written factor is the one that must now be stored.
    EXPECT_NEAR(storedFactor("Cobalto C20-16"), book->cell(0, 3, WorkbookColumns::kPerRowResult).toDouble(), 1e-6);
    // Everything but the five result cells is as it was, and so is every other part of the package.
    const auto after = cells();
    for (const auto& [at, value] : before) {
        const auto [s, r, c] = at;
        // Only rows 2 to 6 of sheet 0's result column may change. Rows 7 to 10, every other column
        // and all of sheet 1 must be as before.
        if (s == 0 && c == WorkbookColumns::kPerRowResult && r >= 2 && r <= 6) continue;
        EXPECT_EQ(after.at(at), value) << "sheet " << s << " row " << r << " column " << c;
    }
    const ZipEntries saved = read_zip(path);
    // An equal entry count means the save neither added nor dropped a part of the package.
    ASSERT_EQ(saved.size(), original.size());
    for (const auto& [name, content] : original) {
        if (name == "xl/worksheets/sheet1.xml") continue;
        EXPECT_EQ(saved.at(name), content) << name;
    }
    // The serialized first sheet still holds I3 with its style attribute and value, so the rewrite
    // keeps cell styles.
    EXPECT_NE(saved.at("xl/worksheets/sheet1.xml").find("<c r=\"I3\" s=\"1\"><v>3</v></c>"), std::string::npos);
    EXPECT_TRUE(messages().empty());
}

// Two inputs that must leave both the file and the stored factor untouched. In the first, row 2
// names model 10 but has no power, which ends the rows at once, so the complete row 3 is never
// run. In the second, the one row is complete but the question is answered no, and the result
// reports declined.
TEST_P(WorkbookBatchPage, AnEmptyFirstRowOrANoChangesNothing) {
    const struct {
        const char* what;
        std::string data;
        bool yes;
    } cases[] = {
        {"empty power in row 2", "<row r=\"2\">" + num_cell("A2", 10) + "</row><row r=\"3\">" + num_cell("A3", 16) +
                                     num_cell("D3", 20) + "</row>", true},
        {"archive declined", "<row r=\"2\">" + num_cell("A2", 10) + num_cell("D2", 20) + "</row>", false},
    };
    // Both cases would calibrate model 10 if any row ran, so its factor is read once and checked
    // after each case.
    const double factor = storedFactor("Cobalto C20-10");
    for (const auto& c : cases) {
        const ZipEntries original = minimal_workbook(c.data);
        write_zip(path, original);
        recorded.yes = c.yes;
        const auto result = page->XPButton2019_Click(path);
        EXPECT_TRUE(result.rows.empty()) << c.what;
        EXPECT_EQ(result.declined, !c.yes) << c.what;
        // The file's entries equal the original ones exactly, so nothing was saved.
        EXPECT_EQ(read_zip(path), original) << c.what;
        EXPECT_EQ(storedFactor("Cobalto C20-10"), factor) << c.what;
    }
}

// The sheet has four data rows (rows 2 to 5), with model 16 in row 3 and model 10 elsewhere, and
// powers 22 to 25 kW. The progress callback gets (done, total) after each row. Calling
// AnnullaFoglio when done reaches 2 stops the batch before row 4, and the two finished rows are
// still saved.
TEST_P(WorkbookBatchPage, CancelAfterTheSecondRowKeepsBothRowsAndSaves) {
    std::string data;
    for (int r = 2; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\">" + num_cell("A" + n, r == 3 ? 16 : 10) + num_cell("D" + n, 20 + r) + "</row>";
    }
    write_zip(path, minimal_workbook(data));
    std::vector<std::pair<int, int>> progress;
    page->setWorkbookProgress([&](int done, int total) {
        progress.emplace_back(done, total);
        if (done == 2) page->AnnullaFoglio();
    });
    const auto result = page->XPButton2019_Click(path);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.saved);
    // The total is the count of data rows, 4. Only two calls arrive, because the cancel stops the
    // third row.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}}));
    ASSERT_EQ(result.rows.size(), 2u);
    auto book = host::open_workbook(path);
    for (int r : {2, 3}) EXPECT_TRUE(book->cell(0, r, WorkbookColumns::kPerRowResult).isDouble()) << r;
    for (int r : {4, 5}) EXPECT_TRUE(book->cell(0, r, WorkbookColumns::kPerRowResult).isEmpty()) << r;
}

// XPButton2020_Click reads a one-model sheet, whose model comes from L2 and not from the page's
// selection. Row 2 has a power 8 % above the rated one. Row 3 has the text n/d where the power
// belongs, so it fails with its own message while row 2 still calibrates.
TEST_P(WorkbookBatchPage, OneModelSheetCalibratesTheModelNamedInL2) {
    // Model 24's rated power is taken before the batch, at the page's test point, which matches
    // row 2's water 30 to 35 °C.
    const double rated = rated_kW("24");
    page->ModelliList_Click(0);  // another model is selected when the batch starts
    // Inlet, outlet, evaporating temperature, superheat (end marker), power; L2 the model.
    std::string data = "<row r=\"2\">" + num_cell("A2", 30) + num_cell("B2", 35) + num_cell("C2", 0) + num_cell("D2", 0) +
                       num_cell("E2", rated * 1.08) + num_cell("L2", 24) + "</row>" + "<row r=\"3\">" +
                       num_cell("A3", 30) + num_cell("B3", 35) + num_cell("C3", 0) + num_cell("D3", 0) +
                       inline_cell("E3", "n/d") + "</row>";
    write_zip(path, minimal_workbook(data));
    const auto result = page->XPButton2020_Click(path);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_TRUE(result.rows[0].ok) << result.rows[0].note;
    EXPECT_FALSE(result.rows[1].ok);
    auto book = host::open_workbook(path);
    EXPECT_NEAR(book->cell(0, 2, WorkbookColumns::kOneModelResult).toDouble(), storedFactor("Cobalto C20-24"), 1e-6);
    EXPECT_EQ(book->cell(0, 3, WorkbookColumns::kOneModelResult), Variant("column 5 is not a number"));
    // After the batch, a rating on the page reproduces row 2's measured power within 1 %, which
    // shows the new factor is in use.
    ASSERT_EQ(page->XPButton203_Click(), 0);
    EXPECT_NEAR(module::TextToDouble(page->VSF1(0), true), rated * 1.08, rated * 1.08 * 0.01);

    // A sheet naming a model the series lacks marks every row and calibrates nothing.
    const double stored = storedFactor("Cobalto C20-24");
    write_zip(path, minimal_workbook("<row r=\"2\">" + num_cell("A2", 30) + num_cell("B2", 35) + num_cell("C2", 0) +
                                     num_cell("D2", 0) + num_cell("E2", rated) + num_cell("L2", 77) + "</row>"));
    // Model 77 is absent from the series, so the row carries the message and model 24's stored
    // factor stays as it was.
    const auto unknown = page->XPButton2020_Click(path);
    ASSERT_EQ(unknown.rows.size(), 1u);
    EXPECT_EQ(open_workbook_cell(2, WorkbookColumns::kOneModelResult), Variant("no model 77"));
    EXPECT_EQ(storedFactor("Cobalto C20-24"), stored);
}

// XPButton2021_Click rates the loaded model at each row's own test point and writes the power
// without storing anything. The sheet holds rows 2 to 120, but the batch stops after row 100, so
// it processes 99 rows.
TEST_P(WorkbookBatchPage, TestOnlyRatesTheLoadedModelAndStopsAfterRow100) {
    // 119 data rows: inlet temperatures 20..31 °C, condensing at 40 or 45 °C.
    std::string data;
    // Column A holds the row number, and B holds the inlet temperature 20 + r % 12, that is 20 to
    // 31 °C. C holds 45 °C on odd rows and 40 °C on even rows. For example, row 57 gets an inlet
    // of 29 °C and condensing at 45 °C.
    for (int r = 2; r <= 120; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\">" + num_cell("A" + n, r) + num_cell("B" + n, 20 + r % 12) +
                num_cell("C" + n, r % 2 ? 45 : 40) + "</row>";
    }
    write_zip(path, minimal_workbook(data));
    const double factor = storedFactor("Cobalto C50-50");
    // Since nothing is stored, the batch must ask no question at all, so the list is emptied
    // first.
    recorded.questions.clear();
    const auto result = page->XPButton2021_Click(path);
    EXPECT_EQ(result.rows.size(), 99u);
    EXPECT_EQ(result.failedRows(), 0);
    EXPECT_TRUE(recorded.questions.empty());  // nothing is stored
    EXPECT_EQ(storedFactor("Cobalto C50-50"), factor);
    auto book = host::open_workbook(path);
    // Row 100 is the last row written, and row 101 stays empty although it holds data.
    EXPECT_TRUE(book->cell(0, 100, WorkbookColumns::kTestResult).isDouble());
    EXPECT_TRUE(book->cell(0, 101, WorkbookColumns::kTestResult).isEmpty());
    // A row's power is the rating of its own test point: inlet and outlet 5 K apart.
    for (int r : {2, 57, 100}) {
        page->setFpTaratura(CTaratura::kTIn, DoubleToText(20 + r % 12));
        page->setFpTaratura(CTaratura::kTOut, DoubleToText(25 + r % 12));
        page->setFpTaratura(CTaratura::kTCond, DoubleToText(r % 2 ? 45 : 40));
        ASSERT_EQ(page->XPButton203_Click(), 0);
        EXPECT_DOUBLE_EQ(book->cell(0, r, WorkbookColumns::kTestResult).toDouble(), module::TextToDouble(page->VSF1(0), true))
            << "row " << r;
    }
    // Rows 2 and 3 differ in both inlet (22 against 23 °C) and condensing temperature (40 against
    // 45 °C). Equal powers would mean one point was used for every row.
    EXPECT_NE(book->cell(0, 2, WorkbookColumns::kTestResult), book->cell(0, 3, WorkbookColumns::kTestResult));
}

// Every test runs once on SQLite and once on PostgreSQL, and each instance is named by
// engine_name.
INSTANTIATE_TEST_SUITE_P(Engines, WorkbookBatchPage, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
