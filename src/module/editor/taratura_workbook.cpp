// The calibration page's batches over a workbook: the file chosen, the spreadsheet application
// created, the rows run by WorkbookBatch, and the outcome reachable by member name.
#include <stdexcept>

#include "module/editor/CTaratura.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {

/// The outcome of a batch by member name: Righe, Riga(i), Modello(i), Valore(i), Nota(i), Ok(i)
/// (i from 0), RigheFallite, Annullato, Rifiutato, Salvato, Errore.
class WorkbookOutcome final : public Dispatch {
public:
    // The result is moved into the object, so a later run does not change an outcome already
    // handed out.
    explicit WorkbookOutcome(WorkbookBatchResult r) : r_(std::move(r)) {
        defineProperty("Righe", [this](const Args&) { return Variant(static_cast<int>(r_.rows.size())); });
        defineProperty("Riga", [this](const Args& a) { return Variant(row(a).row); });
        defineProperty("Modello", [this](const Args& a) { return Variant(row(a).model); });
        // Returns the stored Variant as it is: the number written for a good row, or the note text
        // for a failed one.
        defineProperty("Valore", [this](const Args& a) { return row(a).written; });
        defineProperty("Nota", [this](const Args& a) { return Variant(row(a).note); });
        defineProperty("Ok", [this](const Args& a) { return Variant(row(a).ok); });
        defineProperty("RigheFallite", [this](const Args&) { return Variant(r_.failedRows()); });
        defineProperty("Annullato", [this](const Args&) { return Variant(r_.cancelled); });
        defineProperty("Rifiutato", [this](const Args&) { return Variant(r_.declined); });
        defineProperty("Salvato", [this](const Args&) { return Variant(r_.saved); });
        defineProperty("Errore", [this](const Args&) { return Variant(r_.error); });
    }
    std::string dispatchTypeName() const override { return "EsitoFoglio"; }

private:
    // Bounds-checked access to a row. For example, with Righe = 3, only 0 to 2 are valid, and any
    // other index throws DispatchError.
    const WorkbookRowResult& row(const Args& a) const {
        if (a.empty()) throw DispatchError("Argument not optional");
        const int i = a[0].toInt();
        if (i < 0 || i >= static_cast<int>(r_.rows.size())) throw DispatchError("Subscript out of range");
        return r_.rows[static_cast<std::size_t>(i)];
    }
    WorkbookBatchResult r_;
};

}  // namespace

WorkbookBatchResult CTaratura::runWorkbook(WorkbookLayout layout, std::string path, const char* where) {
    ErrorTrap trap(*m_ctx, where);
    // Cleared first, so EsitoFoglio never shows an earlier run's outcome.
    workbookResult_ = WorkbookBatchResult();
    try {
        AT;
        // An empty path opens the file dialog when there is one. If the path is still empty, the
        // run is marked cancelled and nothing is created.
        if (path.empty() && dialogs_.openFile) path = dialogs_.openFile("Open a File", "Workbooks (*.xlsx;*.csv)|*.xlsx;*.csv");
        if (path.empty()) {
            workbookResult_.cancelled = true;
            return workbookResult_;
        }
        AT;
        auto application = m_ctx->core ? m_ctx->core->CreateObject("Excel.Application") : nullptr;
        if (!application) throw std::runtime_error("No spreadsheet application is available to open " + path);
        // The callbacks are copied into workbook_ at each run, so a listener set through
        // Avanzamento applies from the next run on.
        workbook_.progress = workbookProgress_;
        workbook_.yield = dialogs_.yield;
        AT;
        workbookResult_ = workbook_.run(*this, *application, path, layout);
        // run returns its errors in the result instead of throwing, so they are reported here.
        if (!workbookResult_.error.empty()) trap.report(workbookResult_.error);
    } catch (const std::exception& e) {
        // Errors before or from run are recorded in workbookResult_, which is still returned.
        workbookResult_.error = e.what();
        trap.report(e.what());
    } catch (...) {
        workbookResult_.error = "Unexpected error";
        trap.report();
    }
    return workbookResult_;
}

WorkbookBatchResult CTaratura::XPButton2019_Click(const std::string& path) {
    // The three batches differ only in their layout and in the label passed to the error trap.
    return runWorkbook(WorkbookLayout::PerRow, path, "frmScambiatore.XPButton2019_Click");
}

WorkbookBatchResult CTaratura::XPButton2020_Click(const std::string& path) {
    return runWorkbook(WorkbookLayout::OneModel, path, "frmScambiatore.XPButton2020_Click");
}

WorkbookBatchResult CTaratura::XPButton2021_Click(const std::string& path) {
    return runWorkbook(WorkbookLayout::TestOnly, path, "frmScambiatore.XPButton2021_Click");
}

// A program without a window passes the file and, as "Avanzamento", an object whose method
// "Avanzamento"(done, total) hears of each row and answers True to stop the batch.
void CTaratura::defineWorkbookMembers() {
    // Each method takes an optional path; with no argument the path is empty and runWorkbook asks
    // for a file.
    const std::pair<const char*, WorkbookBatchResult (CTaratura::*)(const std::string&)> batches[] = {
        {"XPButton2019_Click", &CTaratura::XPButton2019_Click},
        {"XPButton2020_Click", &CTaratura::XPButton2020_Click},
        {"XPButton2021_Click", &CTaratura::XPButton2021_Click}};
    for (const auto& [name, batch] : batches)
        defineMethod(name, [this, batch = batch](Args& a) {
            const std::string path = a.empty() ? std::string() : a[0].toString();
            // Each call wraps the returned result in a new WorkbookOutcome.
            return Variant(std::make_shared<WorkbookOutcome>((this->*batch)(path)));
        });
    // Write-only. A null object clears the listener; any other object gets Avanzamento(done,
    // total) for each row, and an answer of True calls AnnullaFoglio, so the batch stops before
    // its next row.
    defineProperty("Avanzamento", nullptr, [this](const Args&, const Variant& v) {
        auto listener = v.toObject();
        if (!listener) return setWorkbookProgress(nullptr);
        setWorkbookProgress([this, listener](int done, int total) {
            Args a{Variant(done), Variant(total)};
            if (listener->call("Avanzamento", a).toBool()) AnnullaFoglio();
        });
    });
    defineMethod("AnnullaFoglio", [this](Args&) {
        AnnullaFoglio();
        return Variant();
    });
    // Copies the last result each time it is read.
    defineProperty("EsitoFoglio", [this](const Args&) { return Variant(std::make_shared<WorkbookOutcome>(workbookResult_)); });
}

}  // namespace lamiere::module
