#pragma once
// frmPrint in Qt 6: a modal dialog around the print preview VSP, into which the report engine
// renders the pages; the user prints them from there or closes the window.
#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

#include "hostapi/page_drawing.h"
#include "module/editor/frm_print.h"

class QPrinter;
class QPrintPreviewWidget;

namespace lamiere::module {

/// The preview control as the report engine sees it: it takes the pages and paints them whenever
/// the preview (or the printer) asks.
class PreviewTarget final : public IPageTarget {
public:
    explicit PreviewTarget(QPrintPreviewWidget* preview);
    void ClearPages() override;
    void AddPage(const PageDrawing& page) override;
    const std::vector<PageDrawing>& pages() const { return pages_; }
    /// Paints every page on `printer`, one sheet each.
    void paint(QPrinter* printer) const;
    std::string dispatchTypeName() const override { return "VSP"; }

private:
    QPointer<QPrintPreviewWidget> preview_;
    std::vector<PageDrawing> pages_;
};

class FrmPrintWindow final : public QDialog, public IPrintWindow {
public:
    FrmPrintWindow();
    ~FrmPrintWindow() override;
    ObjectPtr VSP() override { return vsp_; }
    void showModal() override;
    QPrintPreviewWidget* preview() const { return preview_; }

private:
    void print();
    /// The preview's printer: the preview does not own it, and goes first.
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    std::shared_ptr<PreviewTarget> vsp_;
};

}  // namespace lamiere::module
