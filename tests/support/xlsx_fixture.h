#pragma once
// Small .xlsx workbooks written by the tests themselves, and the entries of a zip read back, so
// that what a save left alone can be compared byte for byte.
#include <map>
#include <ostream>
#include <string>

#include "hostapi/variant.h"

namespace lamiere {
/// Cell values in test failures as their type and text.
inline void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.typeName();
    if (!v.isEmpty() && !v.isNull() && !v.isObject()) *os << " " << v.toString();
}
}  // namespace lamiere

namespace lamiere::test {

/// Entry name → uncompressed content.
using ZipEntries = std::map<std::string, std::string>;

/// Writes the entries as a zip (deflated), in name order.
void write_zip(const std::string& path, const ZipEntries& entries);
/// Every entry of a zip; fails the test when the file is not one.
ZipEntries read_zip(const std::string& path);

/// The shared strings of the workbook below, by index.
inline constexpr const char* kSharedStrings[] = {"Modello", "keep me", "Potenza kW"};

/// A minimal workbook: sheet "Prove" (sheet1.xml) with the given <sheetData> content, a second
/// sheet "Note" holding a shared string in a bold cell (B2, style 1), the shared strings above and
/// a styles part. Rows are written as given: out of order, without r, whatever the test needs.
ZipEntries minimal_workbook(const std::string& sheetData);
/// A <c> element for a number, a shared string index or an inline text (r = "A1").
std::string num_cell(const std::string& ref, double v, int style = 0);
std::string shared_cell(const std::string& ref, int index);
std::string inline_cell(const std::string& ref, const std::string& text);

}  // namespace lamiere::test
