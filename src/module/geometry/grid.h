#pragma once
// The grids the fitting routines read and write: the editor's spreadsheet-like controls, or any
// object that offers `Rows`, `ValueMatrix` and `TextMatrix` by name. Rows and columns count from 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dispatch.h"
#include "module/util/exported.h"

namespace lamiere::module {

class LAMIERE_MODULE_EXPORT IGrid : public Dispatch {
public:
    /// Number of rows, header rows included.
    virtual std::int32_t Rows() const = 0;
    virtual void setRows(std::int32_t rows) = 0;
    /// The cell as a number; an empty cell reads 0, a text that is not a number raises an error.
    virtual double ValueMatrix(std::int32_t row, std::int32_t col) const = 0;
    virtual std::string TextMatrix(std::int32_t row, std::int32_t col) const = 0;
    /// Writes a cell; a cell outside the grid raises an error.
    virtual void setTextMatrix(std::int32_t row, std::int32_t col, const std::string& text) = 0;
    std::string dispatchTypeName() const override { return "Grid"; }

protected:
    /// Registers the three members by name, for callers that reach the grid late-bound.
    void defineGridMembers();
};
using GridPtr = std::shared_ptr<IGrid>;

/// A grid held in memory: text cells, a fixed number of columns, rows grown or cut by setRows.
class LAMIERE_MODULE_EXPORT MemoryGrid final : public IGrid {
public:
    MemoryGrid(std::int32_t rows, std::int32_t cols);
    std::int32_t Rows() const override { return static_cast<std::int32_t>(cells_.size()); }
    void setRows(std::int32_t rows) override;
    std::int32_t Cols() const { return cols_; }
    double ValueMatrix(std::int32_t row, std::int32_t col) const override;
    std::string TextMatrix(std::int32_t row, std::int32_t col) const override;
    void setTextMatrix(std::int32_t row, std::int32_t col, const std::string& text) override;
    /// Writes a number with the locale's decimal separator, as a user typing it would.
    void setValue(std::int32_t row, std::int32_t col, double value);

private:
    const std::string& cell(std::int32_t row, std::int32_t col) const;
    std::int32_t cols_;
    std::vector<std::vector<std::string>> cells_;
};

/// The grid interface over any object that has the members `Rows`, `ValueMatrix` and
/// `TextMatrix` by name; a grid that already is an IGrid is returned as it is.
GridPtr AsGrid(const std::shared_ptr<Dispatch>& object);

}  // namespace lamiere::module
