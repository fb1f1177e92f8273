#pragma once
// Workbooks of test points read and written in place: Office Open XML (.xlsx) through libzip and
// pugixml, and comma-separated text (.csv). Writing a cell touches only that cell; saving rewrites
// only the parts that changed, so every other sheet, style, format and entry stays as it was.
#include <memory>
#include <stdexcept>
#include <string>

#include "hostapi/variant.h"

namespace lamiere::host {

/// A workbook that cannot be opened, read or saved; the message names the file and the part.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    const std::string& path() const { return path_; }
    virtual int sheetCount() const = 0;
    /// Name of a sheet, counted from 0 in the workbook's order.
    virtual std::string sheetName(int sheet) const = 0;
    /// The value of a cell (row and column from 1): a number as a double, a text (shared or inline
    /// string, or a formula's cached text), a Boolean, or empty. A formula gives its cached value.
    virtual Variant cell(int sheet, int row, int column) const = 0;
    /// Writes a number, a text, a Boolean or nothing (empty) into a cell, keeping its style; a
    /// formula in the cell is replaced by the value.
    virtual void setCell(int sheet, int row, int column, const Variant& value) = 0;
    virtual bool modified() const = 0;
    /// Writes the changes into the file (nothing when there are none).
    virtual void save() = 0;

protected:
    explicit Workbook(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

/// Opens a workbook by its name: .xlsx (also .xlsm) or .csv. An old binary .xls is refused.
std::unique_ptr<Workbook> open_workbook(const std::string& path);

namespace detail {
std::unique_ptr<Workbook> open_xlsx(const std::string& path);
std::unique_ptr<Workbook> open_csv(const std::string& path);
/// "B12" → row 12, column 2; false when the text is not a cell reference.
bool parse_cell_ref(const std::string& ref, int& row, int& column);
std::string cell_ref(int row, int column);
/// Shortest text that reads back as the same double.
std::string number_text(double v);
/// The whole text as a number in the C convention; false when it is not one.
bool parse_number(const std::string& text, double& v);
void check_cell_position(int row, int column);
}  // namespace detail

}  // namespace lamiere::host
