/*
 * Writes and reads zip packages with libzip and assembles the parts of a small .xlsx workbook as a
 * name-to-content map. minimal_workbook places the caller's cell XML verbatim in the first sheet,
 * and the strings of num_cell, shared_cell and inline_cell are meant to be concatenated into that
 * sheet data. write_zip stores such a map as a file, and read_zip returns a file's entries as the
 * same kind of map, so parts can be compared before and after a save.
 */
#include "support/xlsx_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace lamiere::test {

void write_zip(const std::string& path, const ZipEntries& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("cannot create " + path);
    for (const auto& [name, data] : entries) {
        // zip_source_buffer does not copy; libzip reads the bytes at zip_close, so the entries
        // must stay alive until then, which holds because the map outlives this call.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        // Entries are added in map order, that is by name, with names flagged as UTF-8.
        if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("cannot add " + name);
    }
    // The archive is only written at zip_close, so write errors surface here.
    if (zip_close(za) != 0) throw std::runtime_error("cannot write " + path);
}

ZipEntries read_zip(const std::string& path) {
    ZipEntries out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        // The empty map lets the test go on and fail on its own comparisons too.
        ADD_FAILURE() << path << " is not a zip";
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the uncompressed size; the string is sized to it, and empty entries skip the
        // read.
        std::string data(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (f && !data.empty()) zip_fread(f, data.data(), data.size());
        if (f) zip_fclose(f);
        out[st.name] = data;
    }
    zip_discard(za);
    return out;
}

namespace {
// These are the XML declaration and the two namespace URIs shared by several parts below.
const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
}  // namespace

ZipEntries minimal_workbook(const std::string& sheetData) {
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    ZipEntries e;
    e["[Content_Types].xml"] =
        std::string(kDecl) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct + "worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + ct + "worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + ct + "sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "styles+xml\"/></Types>";
    e["_rels/.rels"] = std::string(kDecl) +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>";
    e["xl/workbook.xml"] = std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                           "\"><sheets><sheet name=\"Prove\" sheetId=\"1\" r:id=\"rId1\"/>"
                           "<sheet name=\"Note\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    // rId1 targets its sheet relative to xl/ and rId2 by a package-absolute path, so a reader has
    // to resolve both forms.
    e["xl/_rels/workbook.xml.rels"] =
        std::string(kDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + kRel + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"" + kRel + "/styles\" Target=\"styles.xml\"/></Relationships>";
    // count and uniqueCount are fixed at 3 to match the three kSharedStrings; changing that array
    // means changing these.
    std::string sst = std::string(kDecl) + "<sst xmlns=\"" + kMain + "\" count=\"3\" uniqueCount=\"3\">";
    // Strings go in unescaped, so they must not contain XML special characters.
    for (const char* s : kSharedStrings) sst += std::string("<si><t>") + s + "</t></si>";
    e["xl/sharedStrings.xml"] = sst + "</sst>";
    // cellXfs entry 1 uses font 1, the bold one; that is the s="1" of sheet2's B2 and of num_cell
    // with style 1.
    e["xl/styles.xml"] = std::string(kDecl) + "<styleSheet xmlns=\"" + kMain +
                         "\"><fonts count=\"2\"><font><sz val=\"11\"/></font><font><b/><sz val=\"11\"/></font></fonts>"
                         "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                         "<borders count=\"1\"><border/></borders>"
                         "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
                         "<cellXfs count=\"2\"><xf fontId=\"0\"/><xf fontId=\"1\" applyFont=\"1\"/></cellXfs></styleSheet>";
    e["xl/worksheets/sheet1.xml"] = std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                    "\">\n  <dimension ref=\"A1:L3\"/>\n  <sheetData>" + sheetData +
                                    "</sheetData>\n</worksheet>";
    // B2 holds shared string 1, "keep me", in the bold style.
    e["xl/worksheets/sheet2.xml"] = std::string(kDecl) + "<worksheet xmlns=\"" + kMain +
                                    "\"><sheetData><row r=\"2\"><c r=\"B2\" s=\"1\" t=\"s\"><v>1</v></c></row>"
                                    "</sheetData></worksheet>";
    return e;
}

std::string num_cell(const std::string& ref, double v, int style) {
    char buf[40];
    // to_chars without a format gives the shortest text that reads back to the same double, so
    // num_cell("C2", 2.5, 1) yields <c r="C2" s="1"><v>2.5</v></c>.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    // Style 0 leaves out the s attribute, so the cell takes the default xf 0.
    return "<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : std::string()) + "><v>" +
           std::string(buf, end) + "</v></c>";
}

std::string shared_cell(const std::string& ref, int index) {
    return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}

// The text is inserted unescaped.
std::string inline_cell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

}  // namespace lamiere::test
