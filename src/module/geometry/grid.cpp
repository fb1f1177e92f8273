#include "module/geometry/grid.h"

#include <stdexcept>

#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
std::int32_t index_arg(const Args& a, std::size_t i) {
    if (a.size() <= i) throw DispatchError("Argument not optional");
    return a[i].toInt();
}

// Reaches a grid by member name only.
class LateBoundGrid final : public IGrid {
public:
    explicit LateBoundGrid(std::shared_ptr<Dispatch> target) : target_(std::move(target)) {}
    std::int32_t Rows() const override { return target_->get("Rows").toInt(); }
    void setRows(std::int32_t rows) override { target_->set("Rows", Variant(rows)); }
    double ValueMatrix(std::int32_t row, std::int32_t col) const override {
        return target_->get("ValueMatrix", {Variant(row), Variant(col)}).toDouble();
    }
    std::string TextMatrix(std::int32_t row, std::int32_t col) const override {
        return target_->get("TextMatrix", {Variant(row), Variant(col)}).toString();
    }
    void setTextMatrix(std::int32_t row, std::int32_t col, const std::string& text) override {
        target_->set("TextMatrix", {Variant(row), Variant(col)}, Variant(text));
    }

private:
    std::shared_ptr<Dispatch> target_;
};
}  // namespace

void IGrid::defineGridMembers() {
    defineProperty(
        "Rows", [this](const Args&) { return Variant(Rows()); },
        [this](const Args&, const Variant& v) { setRows(v.toInt()); });
    defineProperty("ValueMatrix", [this](const Args& a) { return Variant(ValueMatrix(index_arg(a, 0), index_arg(a, 1))); });
    defineProperty(
        "TextMatrix", [this](const Args& a) { return Variant(TextMatrix(index_arg(a, 0), index_arg(a, 1))); },
        [this](const Args& a, const Variant& v) { setTextMatrix(index_arg(a, 0), index_arg(a, 1), v.toString()); });
}

MemoryGrid::MemoryGrid(std::int32_t rows, std::int32_t cols) : cols_(cols < 0 ? 0 : cols) {
    setRows(rows);
    defineGridMembers();
}

void MemoryGrid::setRows(std::int32_t rows) {
    if (rows < 0) throw std::invalid_argument("Invalid property value");
    cells_.resize(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(cols_)));
}

const std::string& MemoryGrid::cell(std::int32_t row, std::int32_t col) const {
    if (row < 0 || col < 0 || row >= Rows() || col >= cols_) throw std::out_of_range("Subscript out of range");
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

double MemoryGrid::ValueMatrix(std::int32_t row, std::int32_t col) const {
    const auto& text = cell(row, col);
    if (text.empty()) return 0.0;
    if (!IsNumericText(text)) throw std::invalid_argument("Type mismatch: '" + text + "' is not a number");
    return TextToDouble(text, true);
}

std::string MemoryGrid::TextMatrix(std::int32_t row, std::int32_t col) const { return cell(row, col); }

void MemoryGrid::setTextMatrix(std::int32_t row, std::int32_t col, const std::string& text) {
    cell(row, col);  // bounds check
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
}

void MemoryGrid::setValue(std::int32_t row, std::int32_t col, double value) { setTextMatrix(row, col, DoubleToText(value)); }

GridPtr AsGrid(const std::shared_ptr<Dispatch>& object) {
    if (!object) throw std::invalid_argument("Object variable not set");
    if (auto g = std::dynamic_pointer_cast<IGrid>(object)) return g;
    return std::make_shared<LateBoundGrid>(object);
}

}  // namespace lamiere::module
