#pragma once
// Calibration of many test points from a workbook: each data row of the active sheet (rows 2 to
// 100, up to the first row whose end-marker cell is empty) becomes the test point of the
// calibration page, which searches the global factor or only rates the point; the result goes back
// into the same row. The workbook is reached through the spreadsheet application's members by
// name (Workbooks.Open, Activate, ActiveSheet, Cells, DisplayAlerts, Workbooks(1).Save, Close).
//
// Layouts (columns from 1; powers in kW, temperatures in °C):
//
//   per row    (XPButton2019)  column 1 model number, column 4 measured power (end marker);
//                              the found factor is written into column 5.
//   one model  (XPButton2020)  the model number in row 2, column 12, for the whole sheet;
//                              column 1 inlet temperature, 2 outlet temperature, 3 evaporating
//                              temperature, 4 superheat (end marker), 5 measured power; the found
//                              factor is written into column 7.
//   test only  (XPButton2021)  the loaded model; column 1 is the end marker (a label or point
//                              number), column 2 the secondary-fluid inlet temperature (the outlet
//                              follows it with the temperature change the page's test point
//                              has), column 3 the condensing temperature of a condenser (IdTipo 3)
//                              or the evaporating temperature of an evaporator (IdTipo 4); the
//                              computed power is written into column 4. Nothing is stored.
//
// A model number is the second "-"-separated part of a model name in the page's model list
// ("Cobalto C50-50" is model 50). A row whose model number matches no model is marked in its
// result cell ("no model 77") and skipped. Each row's result is written as soon as the row is
// done, and the workbook is saved at the end, on a cancel and after an error, so no finished row
// is lost. The archive question is asked once, before the first row; No ends the run with nothing
// written anywhere.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dispatch.h"
#include "module/editor/editor_dialogs.h"

namespace lamiere::module {

class CTaratura;

enum class WorkbookLayout { PerRow, OneModel, TestOnly };

/// First and last data row, and the result column of each layout.
struct WorkbookColumns {
    static constexpr int kFirstRow = 2, kLastRow = 100;
    static constexpr int kPerRowModel = 1, kPerRowPower = 4, kPerRowResult = 5;
    static constexpr int kOneModelRow = 2, kOneModelColumn = 12, kOneModelTIn = 1, kOneModelTOut = 2,
                         kOneModelTEvap = 3, kOneModelSuperheat = 4, kOneModelPower = 5, kOneModelResult = 7;
    static constexpr int kTestMarker = 1, kTestTIn = 2, kTestSaturation = 3, kTestResult = 4;
};

struct WorkbookRowResult {
    int row = 0;
    std::string model;  ///< the model number of the row ("" in the test-only layout)
    Variant written;    ///< what went into the result cell
    std::string note;   ///< why the row failed ("" when it succeeded)
    bool ok = false;
};

struct LAMIERE_EDITOR_API WorkbookBatchResult {
    std::vector<WorkbookRowResult> rows;
    bool cancelled = false;  ///< stopped by the user (before the first row when the archive was refused)
    bool declined = false;   ///< the archive question was answered No
    bool saved = false;      ///< the workbook was saved
    std::string error;       ///< what stopped the run, "" when it ran to its end
    int failedRows() const;
};

class LAMIERE_EDITOR_API WorkbookBatch {
public:
    /// Called after each row with the rows done and the rows the sheet holds.
    std::function<void(int done, int total)> progress;
    /// Lets the window repaint (and see a Cancel click) between the steps of a row.
    std::function<void()> yield;
    /// Stops the run before its next row; the rows done keep their results and the file is saved.
    void cancel() { cancelRequested_ = true; }

    /// Runs a layout over the workbook at `path`, opened with the application object.
    WorkbookBatchResult run(CTaratura& page, Dispatch& application, const std::string& path, WorkbookLayout layout);

private:
    struct Sheet;
    int countRows(Sheet& sheet, WorkbookLayout layout) const;
    bool runRows(CTaratura& page, Sheet& sheet, WorkbookLayout layout, WorkbookBatchResult& result);
    WorkbookRowResult perRow(CTaratura& page, Sheet& sheet, int row);
    WorkbookRowResult oneModel(CTaratura& page, Sheet& sheet, int row, const std::string& model, bool loaded);
    WorkbookRowResult testOnly(CTaratura& page, Sheet& sheet, int row, double temperatureChange_K);
    WorkbookRowResult search(CTaratura& page, Sheet& sheet, WorkbookRowResult r, int resultColumn);
    bool selectModel(CTaratura& page, const std::string& model) const;
    void pause() const {
        if (yield) yield();
    }

    bool cancelRequested_ = false;
};

/// The model number of a model name: its second "-"-separated part ("" when it has none).
LAMIERE_EDITOR_API std::string ModelNumber(const std::string& name);

}  // namespace lamiere::module
