#pragma once
// The spreadsheet application as the module drives it, by member name: "Excel.Application" of the
// host's ProgID registry. Nothing is drawn; `Visible` and `DisplayAlerts` are kept for the caller.
//
//   app.Workbooks.Open(path) → workbook (also the active one); app.Workbooks(1) the first open one
//   workbook.Activate, .Save, .Close([SaveChanges]), .ActiveSheet, .Worksheets(i or name), .Name
//   sheet.Cells(row, column) → cell with `Value` (read and write); `Cells`(row, column) = value
//   writes the value directly.
#include <memory>
#include <string>
#include <vector>

#include "host/sheets/workbook.h"
#include "hostapi/dispatch.h"

namespace lamiere::host {

class WorkbookObject;

class SpreadsheetApplication final : public Dispatch {
public:
    SpreadsheetApplication();
    ~SpreadsheetApplication() override;
    std::string dispatchTypeName() const override { return "Application"; }
    bool Visible() const { return visible_; }
    bool DisplayAlerts() const { return alerts_; }
    /// Opens a workbook; it becomes the active one.
    std::shared_ptr<WorkbookObject> Open(const std::string& path);
    /// The open workbook at a position from 1.
    std::shared_ptr<WorkbookObject> Item(int index) const;
    std::shared_ptr<WorkbookObject> ActiveWorkbook() const;
    int Count() const { return static_cast<int>(books_.size()); }
    void activate(const WorkbookObject* book);
    void forget(const WorkbookObject* book);

private:
    bool visible_ = false, alerts_ = true;
    std::vector<std::shared_ptr<WorkbookObject>> books_;
    const WorkbookObject* active_ = nullptr;
};

class WorkbookObject final : public Dispatch {
public:
    WorkbookObject(std::unique_ptr<Workbook> book, SpreadsheetApplication* app);
    std::string dispatchTypeName() const override { return "Workbook"; }
    /// The open workbook; raises once it is closed.
    Workbook& book() const;
    int activeSheet() const { return active_; }
    void setActiveSheet(int sheet) { active_ = sheet; }
    void Close(bool saveChanges);
    /// The application forgets its workbooks when it goes; they stay usable on their own.
    void detach() { app_ = nullptr; }

private:
    std::unique_ptr<Workbook> book_;
    SpreadsheetApplication* app_;
    int active_ = 0;
};

/// Registers "Excel.Application".
class HostCore;
void register_spreadsheet(HostCore& core);

}  // namespace lamiere::host
