/*
 * Exposes workbooks as dispatch objects shaped like a spreadsheet program's object model.
 * SpreadsheetApplication holds the open WorkbookObjects, and each WorkbookObject owns the Workbook
 * that open_workbook returned. SheetObject and CellObject are small views created on each access:
 * they hold a shared pointer to their workbook plus a sheet index and cell position, and they read
 * and write through Workbook::cell and setCell. The application owns its workbooks by shared
 * pointer, while each workbook keeps a raw back pointer. That pointer is cleared by detach when
 * the application is destroyed, and closing a workbook calls forget so the application drops it
 * and picks another active one. register_spreadsheet creates a fresh application for each creation
 * of the ProgID.
 */
#include "host/sheets/spreadsheet_application.h"

#include <algorithm>

#include "host/core/host_core.h"

namespace lamiere::host {

namespace {

// Reads the required argument at index i as an integer; when it is missing, the error names the
// argument by `what`.
int position(const Args& a, std::size_t i, const char* what) {
    if (a.size() <= i) throw DispatchError(std::string("Argument not optional: ") + what);
    return a[i].toInt();
}

/// One cell of a sheet: `Value` (also `Value2`) reads and writes it, `Text` reads it as text.
class CellObject final : public Dispatch {
public:
    CellObject(std::shared_ptr<WorkbookObject> book, int sheet, int row, int column)
        : book_(std::move(book)), sheet_(sheet), row_(row), column_(column) {
        // The position is checked when the view is made, so Cells(0, 1) raises before any Value is
        // read.
        detail::check_cell_position(row, column);
        // Both names share one getter and one setter.
        for (const char* name : {"Value", "Value2"})
            defineProperty(
                name, [this](const Args&) { return book_->book().cell(sheet_, row_, column_); },
                [this](const Args&, const Variant& v) { book_->book().setCell(sheet_, row_, column_, v); });
        defineProperty("Text", [this](const Args&) {
            const Variant v = book_->book().cell(sheet_, row_, column_);
            // Numbers pass through number_text, so a stored 3.0 reads as "3"; an empty cell reads
            // as an empty text.
            return Variant(v.isEmpty() ? std::string() : v.isDouble() ? detail::number_text(v.toDouble()) : v.toString());
        });
        defineProperty("Row", [this](const Args&) { return Variant(row_); });
        defineProperty("Column", [this](const Args&) { return Variant(column_); });
    }
    std::string dispatchTypeName() const override { return "Range"; }

private:
    std::shared_ptr<WorkbookObject> book_;
    int sheet_, row_, column_;
};

class SheetObject final : public Dispatch {
public:
    SheetObject(std::shared_ptr<WorkbookObject> book, int sheet) : book_(std::move(book)), sheet_(sheet) {
        defineProperty("Name", [this](const Args&) { return Variant(book_->book().sheetName(sheet_)); });
        // Index counts from 1, while sheet_ counts from 0.
        defineProperty("Index", [this](const Args&) { return Variant(sheet_ + 1); });
        defineMethod("Activate", [this](Args&) {
            // Changes only the workbook's active sheet, not the application's active workbook.
            book_->setActiveSheet(sheet_);
            return Variant();
        });
        // As a property with a setter, Cells(r, c) = v writes directly without making a
        // CellObject; reading it returns a new CellObject each time.
        defineProperty(
            "Cells",
            [this](const Args& a) {
                return Variant(std::make_shared<CellObject>(book_, sheet_, position(a, 0, "row"), position(a, 1, "column")));
            },
            [this](const Args& a, const Variant& v) {
                book_->book().setCell(sheet_, position(a, 0, "row"), position(a, 1, "column"), v);
            });
    }
    std::string dispatchTypeName() const override { return "Worksheet"; }

private:
    std::shared_ptr<WorkbookObject> book_;
    int sheet_;
};

/// `Workbooks`: Open, Count, Item (also the indexed `Workbooks`(i) of the application), Close.
class WorkbooksObject final : public Dispatch {
public:
    explicit WorkbooksObject(std::shared_ptr<SpreadsheetApplication> app) : app_(std::move(app)) {
        defineMethod("Open", [this](Args& a) {
            if (a.empty()) throw DispatchError("Argument not optional: the workbook's file name");
            return Variant(app_->Open(a[0].toString()));
        });
        defineProperty("Count", [this](const Args&) { return Variant(app_->Count()); });
        // Item counts from 1 and raises outside 1..Count.
        defineProperty("Item", [this](const Args& a) { return Variant(app_->Item(position(a, 0, "index"))); });
        defineMethod("Close", [this](Args&) {
            while (app_->Count() > 0) app_->Item(1)->Close(false);
            return Variant();
        });
    }
    std::string dispatchTypeName() const override { return "Workbooks"; }

private:
    std::shared_ptr<SpreadsheetApplication> app_;
};

std::shared_ptr<Dispatch> sheet_object(const std::shared_ptr<WorkbookObject>& book, int sheet) {
    // sheet counts from 0, while the message shows it counting from 1.
    if (sheet < 0 || sheet >= book->book().sheetCount())
        throw DispatchError("The workbook has no sheet " + std::to_string(sheet + 1));
    return std::make_shared<SheetObject>(book, sheet);
}

std::shared_ptr<Dispatch> sheet_by(const std::shared_ptr<WorkbookObject>& book, const Variant& key) {
    // A non-text key is a position from 1, so Worksheets(2) is sheet index 1; a text key is
    // compared with each sheet name through iequals, and the first match wins.
    if (!key.isString()) return sheet_object(book, key.toInt() - 1);
    for (int i = 0; i < book->book().sheetCount(); ++i)
        if (iequals(book->book().sheetName(i), key.toString())) return sheet_object(book, i);
    throw DispatchError("The workbook has no sheet named '" + key.toString() + "'");
}

}  // namespace

SpreadsheetApplication::SpreadsheetApplication() {
    defineProperty(
        "Visible", [this](const Args&) { return Variant(visible_); },
        [this](const Args&, const Variant& v) { visible_ = v.toBool(); });
    defineProperty(
        "DisplayAlerts", [this](const Args&) { return Variant(alerts_); },
        [this](const Args&, const Variant& v) { alerts_ = v.toBool(); });
    defineProperty("Workbooks", [this](const Args& a) {
        // With an argument, Workbooks(i) works like Item(i); without one, it returns a new
        // Workbooks collection on every access.
        if (!a.empty()) return Variant(Item(a[0].toInt()));
        // shared_from_this needs the application to be owned by a shared pointer, which is how
        // register_spreadsheet creates it.
        return Variant(std::make_shared<WorkbooksObject>(std::static_pointer_cast<SpreadsheetApplication>(shared_from_this())));
    });
    defineProperty("ActiveWorkbook", [this](const Args&) { return Variant(ActiveWorkbook()); });
    defineProperty("ActiveSheet", [this](const Args&) {
        auto book = ActiveWorkbook();
        // Unlike ActiveWorkbook, which gives null, ActiveSheet raises when no workbook is open.
        if (!book) throw DispatchError("No workbook is open");
        return Variant(sheet_object(book, book->activeSheet()));
    });
    defineMethod("Quit", [this](Args&) {
        while (!books_.empty()) books_.front()->Close(false);
        return Variant();
    });
}

SpreadsheetApplication::~SpreadsheetApplication() {
    // Workbooks still held elsewhere stay usable; once detached, they no longer call forget or
    // activate on this destroyed application.
    for (auto& b : books_) b->detach();
}

std::shared_ptr<WorkbookObject> SpreadsheetApplication::Open(const std::string& path) {
    // open_workbook raises before anything is added, so a failed Open leaves books_ and active_
    // unchanged; opening the same path twice gives two independent workbooks.
    auto book = std::make_shared<WorkbookObject>(open_workbook(path), this);
    books_.push_back(book);
    active_ = book.get();
    return book;
}

std::shared_ptr<WorkbookObject> SpreadsheetApplication::Item(int index) const {
    if (index < 1 || index > Count()) throw DispatchError("There is no open workbook " + std::to_string(index));
    return books_[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<WorkbookObject> SpreadsheetApplication::ActiveWorkbook() const {
    // active_ is looked up in books_ so the caller gets the owning shared pointer, or null when no
    // workbook is active.
    for (const auto& b : books_)
        if (b.get() == active_) return b;
    return nullptr;
}

void SpreadsheetApplication::activate(const WorkbookObject* book) { active_ = book; }

void SpreadsheetApplication::forget(const WorkbookObject* book) {
    auto keep = books_;  // the workbook may be released by the erase below
    books_.erase(std::remove_if(books_.begin(), books_.end(), [&](const auto& b) { return b.get() == book; }), books_.end());
    // When the active workbook is closed, the most recently opened one that is still open becomes
    // active.
    if (active_ == book) active_ = books_.empty() ? nullptr : books_.back().get();
}

WorkbookObject::WorkbookObject(std::unique_ptr<Workbook> workbook, SpreadsheetApplication* app)
    : book_(std::move(workbook)), app_(app) {
    defineProperty("Name", [this](const Args&) {
        const std::string& p = book().path();
        // Takes only the text after the last '/', so "/data/points.xlsx" gives "points.xlsx"; a
        // path with no '/' is returned whole.
        return Variant(p.substr(p.find_last_of('/') + 1));
    });
    defineProperty("FullName", [this](const Args&) { return Variant(book().path()); });
    // Calls book(), so it raises once the workbook is closed.
    defineProperty("Saved", [this](const Args&) { return Variant(!book().modified()); });
    defineMethod("Activate", [this](Args&) {
        // Called only for its check, so activating a closed workbook raises.
        book();
        if (app_) app_->activate(this);
        return Variant();
    });
    defineMethod("Save", [this](Args&) {
        book().save();
        return Variant();
    });
    defineMethod("Close", [this](Args& a) {
        // Changes are saved only when the first argument is present, not empty, and true; Close()
        // and Close(Empty) discard them.
        Close(!a.empty() && !a[0].isEmpty() && a[0].toBool());
        return Variant();
    });
    defineProperty("ActiveSheet", [this](const Args&) {
        // The active sheet index set by SheetObject::Activate is range-checked again here by
        // sheet_object.
        return Variant(sheet_object(std::static_pointer_cast<WorkbookObject>(shared_from_this()), active_));
    });
    for (const char* name : {"Worksheets", "Sheets"})
        defineProperty(name, [this](const Args& a) {
            if (a.empty()) throw DispatchError("Argument not optional: the sheet's position or name");
            return Variant(sheet_by(std::static_pointer_cast<WorkbookObject>(shared_from_this()), a[0]));
        });
}

Workbook& WorkbookObject::book() const {
    if (!book_) throw DispatchError("The workbook is closed");
    return *book_;
}

void WorkbookObject::Close(bool saveChanges) {
    // A second Close does nothing, and in particular does not call forget again.
    if (!book_) return;
    if (saveChanges) book_->save();
    // After the reset, book() raises for every later member access; forget comes last because it
    // may release this object.
    book_.reset();
    if (app_) app_->forget(this);
}

void register_spreadsheet(HostCore& core) {
    // Each creation gives a new application with no open workbooks and Visible false.
    core.registerProgId("Excel.Application", [] { return std::make_shared<SpreadsheetApplication>(); });
}

}  // namespace lamiere::host
