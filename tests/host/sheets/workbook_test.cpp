// Workbooks read and written in place: cell values of every kind, writes that keep the rest of the
// package byte for byte, refusals of what is not a workbook, and the spreadsheet application the
// module drives by member name.
#include <fstream>

#include "host/core/host_core.h"
#include "host/sheets/spreadsheet_application.h"
#include "host/sheets/workbook.h"
#include "support/test_support.h"
#include "support/xlsx_fixture.h"

namespace lamiere::test {
namespace {

using host::open_workbook;
using host::WorkbookError;

// Row 3 comes before row 2; row 5 and its first cell carry no r; C2 is a formula with its cached
// value, D2 a formula giving text; A4 a styled number; E2 a rich inline string.
const std::string kSheetData =
    "<row r=\"1\">" + shared_cell("A1", 0) + shared_cell("D1", 2) + "</row>" +
    "<row r=\"3\" spans=\"1:2\">" + num_cell("A3", 3.5) + inline_cell("B3", "tre") + "</row>" +
    "<row r=\"2\">" + num_cell("A2", 2) + shared_cell("B2", 1) +
    "<c r=\"C2\"><f>A2*2</f><v>4</v></c><c r=\"D2\" t=\"str\"><f>B2</f><v>keep me</v></c>"
    "<c r=\"E2\" t=\"inlineStr\"><is><r><t>ric</t></r><r><t>co</t></r></is></c><c r=\"F2\" t=\"b\"><v>1</v></c></row>"
    "<row r=\"4\">" + num_cell("A4", -7.25, 1) + "</row>"
    "<row><c><v>11</v></c><c t=\"inlineStr\"><is><t>b5</t></is></c></row>";

// Each test gets a fresh temporary directory holding prove.xlsx built from kSheetData. `original`
// keeps the exact entries written, so later checks can compare a saved package part by part
// against what the file held before any open.
class Xlsx : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.str() + "/prove.xlsx";
        original = minimal_workbook(kSheetData);
        write_zip(path, original);
    }
    TempDir dir;
    std::string path;
    ZipEntries original;
};

// Sheet indexes start at 0, rows and columns at 1. Shared indexes 0, 1 and 2 read as "Modello",
// "keep me" and "Potenza kW". E2 joins its two runs into "ricco". C2 and D2 read their cached
// values, not their formulas. The row without r reads as row 5, one past row 4, and its unnumbered
// cells as columns 1 and 2. Any position beyond the data, such as G2, row 6 or row 99, reads as an
// empty Variant.
TEST_F(Xlsx, ReadsEveryKindOfCell) {
    auto book = open_workbook(path);
    ASSERT_EQ(book->sheetCount(), 2);
    EXPECT_EQ(book->sheetName(0), "Prove");
    EXPECT_EQ(book->sheetName(1), "Note");
    const struct {
        int sheet, row, column;
        Variant value;
    } cases[] = {
        {0, 1, 1, Variant("Modello")},  {0, 1, 4, Variant("Potenza kW")}, {0, 2, 1, Variant(2.0)},
        {0, 2, 2, Variant("keep me")},  {0, 2, 3, Variant(4.0)},          {0, 2, 4, Variant("keep me")},
        {0, 2, 5, Variant("ricco")},    {0, 2, 6, Variant(true)},         {0, 3, 1, Variant(3.5)},
        {0, 3, 2, Variant("tre")},      {0, 4, 1, Variant(-7.25)},        {0, 5, 1, Variant(11.0)},
        {0, 5, 2, Variant("b5")},       {0, 2, 7, Variant()},             {0, 6, 1, Variant()},
        {0, 99, 12, Variant()},         {1, 2, 2, Variant("keep me")},    {1, 1, 1, Variant()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(book->cell(c.sheet, c.row, c.column), c.value)
            << "sheet " << c.sheet << " row " << c.row << " column " << c.column;
    // A third sheet does not exist, and row 0 is below the first row, so both reads throw instead
    // of returning empty.
    EXPECT_THROW(book->cell(2, 1, 1), WorkbookError);
    EXPECT_THROW(book->cell(0, 0, 1), WorkbookError);
}

TEST_F(Xlsx, WritesOnlyTheCellsAskedAndKeepsEveryOtherEntry) {
    const struct {
        int row, column;
        Variant value;
    } writes[] = {
        {2, 7, Variant(1.125)},        // after the last cell of a row
        {4, 1, Variant(42.0)},         // a styled cell keeps its style
        {3, 3, Variant("nuovo")},      // a row whose spans must widen
        {6, 12, Variant("no model 77")},  // a new row at the end
        {1, 2, Variant(0.5)},          // between two cells of a row
        {2, 3, Variant(8.0)},          // a formula becomes a value
        {5, 3, Variant(" spazio ")},      // a row written without r
        {7, 1, Variant()},             // an empty cell in a new row
    };
    {
        // The writes and the save sit in their own block, so the first book is released before the
        // file is opened again for reading.
        auto book = open_workbook(path);
        for (const auto& w : writes) book->setCell(0, w.row, w.column, w.value);
        // modified() turns true after any setCell and false again once save has written the file.
        EXPECT_TRUE(book->modified());
        book->save();
        EXPECT_FALSE(book->modified());
    }
    auto book = open_workbook(path);
    for (const auto& w : writes) EXPECT_EQ(book->cell(0, w.row, w.column), w.value) << w.row << "," << w.column;
    // Cells not written read as before.
    const struct {
        int row, column;
        Variant value;
    } kept[] = {{1, 1, Variant("Modello")}, {2, 2, Variant("keep me")}, {2, 5, Variant("ricco")}, {3, 1, Variant(3.5)},
                {3, 2, Variant("tre")},     {5, 1, Variant(11.0)},      {5, 2, Variant("b5")},    {1, 4, Variant("Potenza kW")}};
    for (const auto& k : kept) EXPECT_EQ(book->cell(0, k.row, k.column), k.value) << k.row << "," << k.column;
    EXPECT_EQ(book->cell(1, 2, 2), Variant("keep me"));

    // The entry count and every part except sheet1.xml must be unchanged. That includes the shared
    // string table, so new text such as "nuovo" has to be stored inside the sheet itself.
    const ZipEntries after = read_zip(path);
    ASSERT_EQ(after.size(), original.size());
    for (const auto& [name, data] : original) {
        if (name == "xl/worksheets/sheet1.xml") continue;
        EXPECT_EQ(after.at(name), data) << name;
    }
    const std::string& sheet = after.at("xl/worksheets/sheet1.xml");
    // A4 keeps s="1" while its value changes. 42.0 is written as "42", with no trailing fraction.
    EXPECT_NE(sheet.find("<c r=\"A4\" s=\"1\"><v>42</v></c>"), std::string::npos) << sheet;
    // find and rfind agree only when the row 2 tag appears once, so the writes into row 2 did not
    // produce a second row 2.
    EXPECT_EQ(sheet.find("<row r=\"2\""), sheet.rfind("<row r=\"2\""));
    EXPECT_EQ(sheet.find("<f>A2*2</f>"), std::string::npos);
    // L comes from the write at column 12 in row 6. Row 7 counts even though its only write was an
    // empty value.
    EXPECT_NE(sheet.find("<dimension ref=\"A1:L7\"/>"), std::string::npos) << sheet;
    // Row 3 had spans 1:2, and writing C3 widens it to 1:3.
    EXPECT_NE(sheet.find("spans=\"1:3\""), std::string::npos);
    // " spazio " has a leading and a trailing space, and the attribute keeps them when the text is
    // read back.
    EXPECT_NE(sheet.find("xml:space=\"preserve\""), std::string::npos);
    // New rows and cells go where their numbers put them; rows already out of order (3 before 2)
    // are not moved, and no row is written twice.
    const std::string order[] = {"\"A1\"", "\"B1\"", "\"D1\"", "\"A3\"", "\"C3\"", "\"A2\"", "\"F2\"", "\"G2\"",
                                 "\"A4\"", "r=\"5\"", "\"C5\"", "r=\"6\"", "\"L6\"", "r=\"7\""};
    // Each search starts where the previous token was found, so the tokens must appear in the
    // listed order. Row 3 stays before row 2, and new cells such as B1 and G2 land between or
    // after their neighbours by column.
    std::size_t at = 0;
    for (const auto& o : order) {
        const auto p = sheet.find(o, at);
        ASSERT_NE(p, std::string::npos) << o << " missing or out of order in " << sheet;
        at = p;
    }
}

// A formula overwritten by a value leaves the calculation chain; the entry after it keeps its sheet.
TEST_F(Xlsx, AFormulaReplacedByAValueLeavesTheCalculationChain) {
    // The workbook gets a calcChain relationship and part. C2 is listed with i="1", and D2 has no
    // i, so it takes its sheet from the entry before it.
    ZipEntries e = original;
    auto& rels = e.at("xl/_rels/workbook.xml.rels");
    rels.insert(rels.find("</Relationships>"),
                "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "calcChain\" Target=\"calcChain.xml\"/>");
    e["xl/calcChain.xml"] = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<c r=\"C2\" i=\"1\"/><c r=\"D2\"/></calcChain>";
    write_zip(path, e);
    {
        auto book = open_workbook(path);
        book->setCell(0, 2, 3, Variant(8.0));
        book->save();
    }
    const ZipEntries after = read_zip(path);
    // Once C2's entry is gone, D2 would lose the sheet it inherited, so it now carries i="1"
    // itself. Its attributes are written as i, then r.
    EXPECT_EQ(after.at("xl/calcChain.xml"),
              "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c i=\"1\" r=\"D2\"/></calcChain>");
    EXPECT_EQ(open_workbook(path)->cell(0, 2, 4), Variant("keep me"));
}

// Some producers write every element with a prefix; new rows and cells take the same one.
TEST_F(Xlsx, PrefixedElementsAreReadAndWrittenWithTheirPrefix) {
    // sheet1.xml is replaced by one whose elements all use the x: prefix. Its single cell A2
    // refers to shared index 2.
    ZipEntries e = original;
    e["xl/worksheets/sheet1.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><x:sheetData><x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>2</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    write_zip(path, e);
    {
        auto book = open_workbook(path);
        EXPECT_EQ(book->cell(0, 2, 1), Variant("Potenza kW"));
        book->setCell(0, 2, 2, Variant(1.5));
        book->setCell(0, 3, 1, Variant("x"));
        book->save();
    }
    // B2 is appended to row 2, and a new row 3 holds an inline string, all with the x: prefix. No
    // dimension element appears, because this sheet had none.
    EXPECT_EQ(read_zip(path).at("xl/worksheets/sheet1.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/"
              "spreadsheetml/2006/main\"><x:sheetData><x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>2</x:v></x:c>"
              "<x:c r=\"B2\"><x:v>1.5</x:v></x:c></x:row><x:row r=\"3\"><x:c r=\"A3\" t=\"inlineStr\"><x:is><x:t>x</x:t>"
              "</x:is></x:c></x:row></x:sheetData></x:worksheet>");
}

TEST_F(Xlsx, NothingWrittenLeavesTheFileAlone) {
    // A read alone leaves modified() false, and saving then writes entries equal to the original
    // ones.
    auto book = open_workbook(path);
    EXPECT_EQ(book->cell(0, 2, 1), Variant(2.0));
    EXPECT_FALSE(book->modified());
    book->save();
    EXPECT_EQ(read_zip(path), original);
}

TEST_F(Xlsx, RefusesWhatIsNotAWorkbookWithAClearMessage) {
    // Builds an empty minimal workbook in which one part is replaced by the given data.
    auto withEntry = [](const std::string& name, const std::string& data) {
        ZipEntries e = minimal_workbook("");
        e[name] = data;
        return e;
    };
    ZipEntries noSheetPart = minimal_workbook("");
    noSheetPart.erase("xl/worksheets/sheet1.xml");
    ZipEntries noWorkbook = minimal_workbook("");
    noWorkbook.erase("xl/workbook.xml");
    noWorkbook.erase("_rels/.rels");
    const struct {
        const char* file;
        ZipEntries entries;  // empty: the text below is written instead
        std::string text;
        const char* message;
    } cases[] = {
        {"text.xlsx", {}, "Modello,Potenza\n50,12\n", "not an .xlsx workbook"},
        {"old.xls", {}, "anything", "old binary .xls"},
        {"disguised.xlsx", {}, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "old binary .xls"},
        {"nosheet.xlsx", noSheetPart, "", "lacks its part xl/worksheets/sheet1.xml"},
        {"nowb.xlsx", noWorkbook, "", "not a spreadsheet"},
        {"bad.xlsx", withEntry("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData>"), "",
         "xl/worksheets/sheet1.xml of the workbook"},
        {"badsst.xlsx", withEntry("xl/sharedStrings.xml", "<sst><si><t>a</si>"), "", "not well-formed XML"},
        {"missing.xlsx", {}, "", "cannot be opened"},
    };
    for (const auto& c : cases) {
        const std::string p = dir.str() + "/" + c.file;
        // A case with entries is written as a zip, and otherwise its text is written raw.
        // missing.xlsx has neither, so no file exists for it. old.xls is refused by its name
        // alone, while disguised.xlsx is refused by its leading bytes despite its .xlsx name.
        if (!c.entries.empty()) write_zip(p, c.entries);
        else if (!c.text.empty()) std::ofstream(p, std::ios::binary) << c.text;
        // Opening must throw WorkbookError with the expected fragment in its message. Any other
        // exception type escapes the catch and fails the test.
        try {
            open_workbook(p);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.file << ": " << e.what();
        }
    }
    // A shared string index past the table is an error when read, not a crash.
    write_zip(dir.str() + "/index.xlsx", minimal_workbook("<row r=\"2\">" + shared_cell("A2", 9) + "</row>"));
    auto book = open_workbook(dir.str() + "/index.xlsx");
    EXPECT_THROW(book->cell(0, 2, 1), WorkbookError);
}

TEST_F(Xlsx, ATruncatedPackageIsRefused) {
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is cut to its first 0, 30, half, all but 30, and all but 1 bytes. Cut 0 leaves an
    // empty file, and each prefix must be refused when opened.
    for (std::size_t cut : {std::size_t{0}, std::size_t{30}, whole.size() / 2, whole.size() - 30, whole.size() - 1}) {
        const std::string p = dir.str() + "/cut" + std::to_string(cut) + ".xlsx";
        std::ofstream(p, std::ios::binary) << whole.substr(0, cut);
        EXPECT_THROW(open_workbook(p), WorkbookError) << "cut at " << cut << " of " << whole.size();
    }
}

TEST(Csv, ReadsAndWritesQuotedFieldsInPlace) {
    TempDir dir;
    const std::string path = dir.str() + "/prove.csv";
    // Lines end in CRLF. The third row's first field is quoted because it holds a comma, and each
    // of its inner quotes is doubled.
    std::ofstream(path, std::ios::binary) << "Modello,Potenza\r\n50,12.5\r\n\"C50, \"\"alto\"\"\",7\r\n";
    {
        auto book = open_workbook(path);
        // "50" reads as the number 50.0 rather than as text. Row 4 lies past the three lines and
        // reads as empty.
        EXPECT_EQ(book->cell(0, 2, 1), Variant(50.0));
        EXPECT_EQ(book->cell(0, 2, 2), Variant(12.5));
        EXPECT_EQ(book->cell(0, 3, 1), Variant("C50, \"alto\""));
        EXPECT_EQ(book->cell(0, 4, 1), Variant());
        book->setCell(0, 2, 5, Variant(1.25));
        book->setCell(0, 5, 1, Variant("no model 9"));
        book->save();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Column 5 in row 2 pads the row with empty fields. Row 5 adds an empty line for row 4. The
    // untouched lines, their quoting and the CRLF endings are written back as they were read.
    EXPECT_EQ(text, "Modello,Potenza\r\n50,12.5,,,1.25\r\n\"C50, \"\"alto\"\"\",7\r\n\r\nno model 9\r\n");
}

TEST(SpreadsheetApplication, DrivenByMemberNameAsTheModuleDrivesIt) {
    TempDir dir;
    const std::string path = dir.str() + "/prove.xlsx";
    write_zip(path, minimal_workbook("<row r=\"2\">" + num_cell("A2", 50) + num_cell("D2", 12.5) + "</row>"));
    host::RecordingMessageBox box;
    host::HostCore core(box);
    host::register_standard_components(core);
    // register_standard_components makes "Excel.Application" available by name.
    auto app = core.CreateObject("Excel.Application");
    ASSERT_NE(app, nullptr);
    app->set("Visible", Variant(true));
    EXPECT_TRUE(app->get("Visible").toBool());
    Args open{Variant(path)};
    // Open returns the workbook object. Activate then makes its first sheet the ActiveSheet.
    auto book = app->get("Workbooks").toObject()->call("Open", open).toObject();
    book->call("Activate");
    auto sheet = app->get("ActiveSheet").toObject();
    EXPECT_EQ(sheet->get("Name").toString(), "Prove");
    // Cells takes row then column, both starting at 1, so (2, 4) is D2.
    EXPECT_EQ(sheet->get("Cells", {Variant(2), Variant(4)}).toObject()->get("Value"), Variant(12.5));
    // A cell can be written either through Cells with arguments or through the Value of the cell
    // object it returns.
    sheet->set("Cells", {Variant(2), Variant(5)}, Variant(1.5));
    sheet->get("Cells", {Variant(3), Variant(5)}).toObject()->set("Value", Variant("no model 7"));
    EXPECT_FALSE(book->get("Saved").toBool());
    app->set("DisplayAlerts", Variant(false));
    // Workbooks(1) is the book opened above, so saving it here stores both writes. DisplayAlerts
    // is switched off before the save.
    app->get("Workbooks", {Variant(1)}).toObject()->call("Save");
    book->call("Close");
    EXPECT_EQ(app->get("Workbooks").toObject()->get("Count").toInt(), 0);
    // The sheet object outlives its closed workbook, and any access through it now throws
    // DispatchError.
    EXPECT_THROW(sheet->get("Cells", {Variant(2), Variant(4)}).toObject()->get("Value"), DispatchError);
    auto again = open_workbook(path);
    EXPECT_EQ(again->cell(0, 2, 5), Variant(1.5));
    EXPECT_EQ(again->cell(0, 3, 5), Variant("no model 7"));
    // An .xls is refused through the application too.
    std::ofstream(dir.str() + "/old.xls") << "x";
    Args old{Variant(dir.str() + "/old.xls")};
    // The refusal reaches the caller as WorkbookError through the application's Open too.
    EXPECT_THROW(app->get("Workbooks").toObject()->call("Open", old), WorkbookError);
}

}  // namespace
}  // namespace lamiere::test
