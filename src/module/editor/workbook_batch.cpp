// The batch calibration over a workbook's rows; the layouts are described in the header.
#include "module/editor/workbook_batch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "module/editor/CTaratura.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {

std::string trimmed(const std::string& s) {
    // Strips spaces, tabs, CR and LF at both ends; all-blank text gives "". For example, "  50
    // \r\n" gives "50".
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

/// A cell's value as the text of a number in the user's convention, or "" when it holds none.
std::string number_field(const Variant& v) {
    // Number cells become text through DoubleToText. Strings count only when their trimmed text
    // passes IsNumericText, and any other kind of cell gives "".
    if (v.isDouble() || v.isInt()) return DoubleToText(v.toDouble());
    if (!v.isString()) return {};
    const std::string t = trimmed(v.toString());
    return IsNumericText(t) ? t : std::string();
}

/// The shortest decimal form of a single-precision result, as a double for the cell.
double float_value(float x) {
    char buf[32];
    // to_chars prints the shortest digits that round-trip the float. For example, 0.1f is
    // 0.10000000149011612 as a double but is written as 0.1. If formatting fails, the plain cast
    // is used.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return ec == std::errc() ? std::strtod(std::string(buf, end).c_str(), nullptr) : static_cast<double>(x);
}

}  // namespace

std::string ModelNumber(const std::string& name) {
    // Takes the trimmed text between the first and second dash, or up to the end when there is no
    // second dash. "A-12-x" gives "12", and a name with no dash gives "".
    const auto dash = name.find('-');
    if (dash == std::string::npos) return {};
    const auto next = name.find('-', dash + 1);
    return trimmed(name.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1));
}

int WorkbookBatchResult::failedRows() const {
    // Counts every row whose ok flag is false, whatever its note.
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return !r.ok; }));
}

/// The active sheet by member name.
struct WorkbookBatch::Sheet {
    std::shared_ptr<Dispatch> object;
    Variant get(int row, int column) const {
        // Reads Cells(row, column).Value and throws when the sheet gives no cell object.
        auto cell = object->get("Cells", {Variant(row), Variant(column)}).toObject();
        if (!cell) throw std::runtime_error("The sheet gave no cell at row " + std::to_string(row));
        return cell->get("Value");
    }
    void put(int row, int column, const Variant& v) { object->set("Cells", {Variant(row), Variant(column)}, v); }
    bool empty(int row, int column) const {
        const Variant v = get(row, column);
        // Empty, null, or a string of only whitespace all count as an empty cell.
        return v.isEmpty() || v.isNull() || (v.isString() && trimmed(v.toString()).empty());
    }
    /// A model number as text: 50 and "50" are both "50".
    std::string key(int row, int column) const {
        // Numbers are printed in their shortest form, so 50.0 gives "50", matching the text
        // ModelNumber yields. Cells that are neither numbers nor strings give "".
        const Variant v = get(row, column);
        if (v.isDouble() || v.isInt()) {
            const double d = v.toDouble();
            char buf[40];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
            return ec == std::errc() ? std::string(buf, end) : v.toString();
        }
        return v.isString() ? trimmed(v.toString()) : std::string();
    }
};

int WorkbookBatch::countRows(Sheet& sheet, WorkbookLayout layout) const {
    const int marker = layout == WorkbookLayout::PerRow     ? WorkbookColumns::kPerRowPower
                       : layout == WorkbookLayout::OneModel ? WorkbookColumns::kOneModelSuperheat
                                                            : WorkbookColumns::kTestMarker;
    int rows = 0;
    // Counts consecutive filled marker cells from row 2, at most 99 rows. Rows after the first
    // empty marker are never run.
    for (int r = WorkbookColumns::kFirstRow; r <= WorkbookColumns::kLastRow && !sheet.empty(r, marker); ++r) ++rows;
    return rows;
}

bool WorkbookBatch::selectModel(CTaratura& page, const std::string& model) const {
    const auto& models = page.models();
    for (std::size_t i = 0; i < models.size(); ++i) {
        // An empty model matches nothing. Only the first model whose number matches is tried.
        if (model.empty() || ModelNumber(models[i].second) != model) continue;
        page.ModelliList_Click(static_cast<int>(i));
        pause();
        // Succeeds only when the exchanger now carries that model's id.
        return page.exchanger()->IdScambiatore() == models[i].first;
    }
    return false;
}

WorkbookRowResult WorkbookBatch::search(CTaratura& page, Sheet& sheet, WorkbookRowResult r, int resultColumn) {
    // The archive was confirmed once for the whole sheet.
    const std::int16_t status = page.XPButton2017_Click(true);
    pause();
    r.written = Variant(status == 0 ? float_value(page.FattoreTrovato()) : 0.0);
    sheet.put(r.row, resultColumn, r.written);
    r.ok = status == 0;
    if (!r.ok) r.note = "no factor found between the bounds (status " + std::to_string(status) + ")";
    return r;
}

WorkbookRowResult WorkbookBatch::perRow(CTaratura& page, Sheet& sheet, int row) {
    using C = WorkbookColumns;
    WorkbookRowResult r;
    r.row = row;
    r.model = sheet.key(row, C::kPerRowModel);
    const std::string power = number_field(sheet.get(row, C::kPerRowPower));
    // A non-numeric power is reported before the model is looked up. Either failure writes the
    // note into the result cell and skips the search.
    if (power.empty()) r.note = "the measured power in column " + std::to_string(C::kPerRowPower) + " is not a number";
    else if (!selectModel(page, r.model)) r.note = "no model " + r.model;
    if (!r.note.empty()) {
        r.written = Variant(r.note);
        sheet.put(row, C::kPerRowResult, r.written);
        return r;
    }
    page.setFpTaratura(CTaratura::kMeasured_kW, power);
    return search(page, sheet, std::move(r), C::kPerRowResult);
}

WorkbookRowResult WorkbookBatch::oneModel(CTaratura& page, Sheet& sheet, int row, const std::string& model, bool loaded) {
    using C = WorkbookColumns;
    WorkbookRowResult r;
    r.row = row;
    r.model = model;
    const std::pair<int, int> inputs[] = {{C::kOneModelPower, CTaratura::kMeasured_kW},
                                          {C::kOneModelTIn, CTaratura::kTIn},
                                          {C::kOneModelTEvap, CTaratura::kTEvap},
                                          {C::kOneModelSuperheat, CTaratura::kSuperheat},
                                          {C::kOneModelTOut, CTaratura::kTOut}};
    std::vector<std::pair<int, std::string>> fields;
    for (const auto& [column, field] : inputs) {
        // Every input cell is read, but the note names only the first column that is not a number.
        fields.emplace_back(field, number_field(sheet.get(row, column)));
        if (fields.back().second.empty() && r.note.empty())
            r.note = "column " + std::to_string(column) + " is not a number";
    }
    // A model that did not load replaces any column note.
    if (!loaded) r.note = "no model " + model;
    if (!r.note.empty()) {
        r.written = Variant(r.note);
        sheet.put(row, C::kOneModelResult, r.written);
        return r;
    }
    // The page's fields are written only when all five cells hold numbers.
    for (const auto& [field, text] : fields) page.setFpTaratura(field, text);
    return search(page, sheet, std::move(r), C::kOneModelResult);
}

WorkbookRowResult WorkbookBatch::testOnly(CTaratura& page, Sheet& sheet, int row, double temperatureChange_K) {
    using C = WorkbookColumns;
    WorkbookRowResult r;
    r.row = row;
    const std::string tIn = number_field(sheet.get(row, C::kTestTIn));
    const std::string saturation = number_field(sheet.get(row, C::kTestSaturation));
    if (tIn.empty() || saturation.empty()) {
        r.note = "column " + std::to_string(tIn.empty() ? C::kTestTIn : C::kTestSaturation) + " is not a number";
    } else {
        page.setFpTaratura(CTaratura::kTIn, tIn);
        // The outlet temperature follows the inlet by the page's temperature change. For example,
        // an inlet of 30 with a change of -5 K gives 25.
        page.setFpTaratura(CTaratura::kTOut, DoubleToText(TextToDouble(tIn, true) + temperatureChange_K));
        const int idTipo = page.exchanger()->IdTipo();
        // IdTipo 3 takes the saturation as the condensing temperature; any other type, which
        // runRows limits to 4, takes it as the evaporating one.
        page.setFpTaratura(idTipo == 3 ? CTaratura::kTCond : CTaratura::kTEvap, saturation);
        const std::int32_t code = page.XPButton203_Click();
        pause();
        if (code == 0) {
            r.ok = true;
            r.written = Variant(TextToDouble(page.VSF1(0), true));
        } else {
            const std::string reason = page.exchanger()->Esito().reason().text;
            r.note = "rating failed" + (reason.empty() ? std::string() : ": " + reason);
        }
    }
    // Failed rows write their note into the result cell instead of a number.
    if (!r.ok) r.written = Variant(r.note);
    sheet.put(row, C::kTestResult, r.written);
    return r;
}

bool WorkbookBatch::runRows(CTaratura& page, Sheet& sheet, WorkbookLayout layout, WorkbookBatchResult& result) {
    using C = WorkbookColumns;
    const int total = countRows(sheet, layout);
    std::string model;
    bool loaded = false;
    double change_K = 0;
    // The model cell is read and the model selected once, and only when the sheet has rows.
    if (layout == WorkbookLayout::OneModel && total > 0) {
        model = sheet.key(C::kOneModelRow, C::kOneModelColumn);
        loaded = selectModel(page, model);
    } else if (layout == WorkbookLayout::TestOnly) {
        const int idTipo = page.exchanger()->IdTipo();
        // Other types throw invalid_argument, which run records in result.error.
        if (idTipo != 3 && idTipo != 4)
            throw std::invalid_argument("The test-only sheet rates condensers and evaporators; the loaded model is neither");
        // The temperature change is taken from the page's current outlet minus its inlet before
        // any row changes them.
        change_K = TextToDouble(page.fpTaratura(CTaratura::kTOut), false) - TextToDouble(page.fpTaratura(CTaratura::kTIn), false);
    }
    for (int row = C::kFirstRow; row < C::kFirstRow + total; ++row) {
        // Checked before each row, so a cancel lets the row in progress finish.
        if (cancelRequested_) return false;
        switch (layout) {
            case WorkbookLayout::PerRow: result.rows.push_back(perRow(page, sheet, row)); break;
            case WorkbookLayout::OneModel: result.rows.push_back(oneModel(page, sheet, row, model, loaded)); break;
            case WorkbookLayout::TestOnly: result.rows.push_back(testOnly(page, sheet, row, change_K)); break;
        }
        // Reports the rows done, from 1 to total.
        if (progress) progress(row - C::kFirstRow + 1, total);
    }
    // A cancel raised during the last row still marks the run cancelled.
    return !cancelRequested_;
}

WorkbookBatchResult WorkbookBatch::run(CTaratura& page, Dispatch& application, const std::string& path,
                                       WorkbookLayout layout) {
    WorkbookBatchResult result;
    // The cancel flag is reset, and the application is hidden before the workbook is opened.
    cancelRequested_ = false;
    application.set("Visible", Variant(false));
    Args open{Variant(path)};
    auto book = application.get("Workbooks").toObject()->call("Open", open).toObject();
    if (!book) throw std::runtime_error("The workbook " + path + " could not be opened");
    book->call("Activate");
    Sheet sheet{application.get("ActiveSheet").toObject()};
    // The factors go into the archive row by row: one question for the whole sheet.
    bool asked = false;
    // The test-only layout stores nothing and skips the question. A refusal closes the workbook
    // unsaved with no rows and marks the run both declined and cancelled.
    if (layout != WorkbookLayout::TestOnly && page.ConfermaModificaArchivio(asked)) {
        Args keep{Variant(false)};
        book->call("Close", keep);
        result.declined = result.cancelled = true;
        return result;
    }
    try {
        // Errors from the rows are caught so the save below still runs.
        result.cancelled = !runRows(page, sheet, layout, result);
    } catch (const std::exception& e) {
        result.error = e.what();
    } catch (...) {
        result.error = "Unexpected error";
    }
    // Saved whatever happened above: the rows done keep their results.
    try {
        application.set("DisplayAlerts", Variant(false));
        // Alerts are turned off, then the workbook at index 1 of Workbooks is saved.
        application.get("Workbooks", {Variant(1)}).toObject()->call("Save");
        result.saved = true;
    } catch (const std::exception& e) {
        // A save error is kept only when no earlier error exists, so the first cause is the one
        // shown.
        if (result.error.empty()) result.error = e.what();
    }
    // Closes with false, so the workbook is not saved a second time on close.
    Args keep{Variant(false)};
    book->call("Close", keep);
    return result;
}

}  // namespace lamiere::module
