/*
 * Shows a modal print preview. The report engine reaches PreviewTarget through VSP(), clears it
 * and appends pages, and each change asks the preview widget to repaint. The preview's
 * paintRequested signal and the Print button both call PreviewTarget::paint: one with the
 * preview's own printer, the other with a fresh printer chosen in a QPrintDialog. Before each page
 * is drawn, the sheet is set to that page's millimetre size with zero margins. A C entry point
 * creates the window, and first makes a QApplication if the host has none.
 */
#include "module/editor/qt/frm_print_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "hostapi/qt/page_painter.h"

namespace lamiere::module {

namespace {

// ExactMatch keeps the sheet at exactly the drawing's size rather than snapping to a standard
// paper. The zero margins let the painter use the whole paper rect.
void set_sheet(QPrinter* printer, const PageDrawing& page) {
    printer->setPageSize(QPageSize(QSizeF(page.width_mm, page.height_mm), QPageSize::Millimeter, QString(),
                                   QPageSize::ExactMatch));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

PreviewTarget::PreviewTarget(QPrintPreviewWidget* preview) : preview_(preview) {}

void PreviewTarget::ClearPages() {
    pages_.clear();
    // preview_ is a QPointer, which becomes null when the widget is destroyed. After that, calls
    // only change the stored pages.
    if (preview_) preview_->updatePreview();
}

void PreviewTarget::AddPage(const PageDrawing& page) {
    pages_.push_back(page);
    if (preview_) preview_->updatePreview();
}

void PreviewTarget::paint(QPrinter* printer) const {
    if (!printer) return;
    printer->setFullPage(true);
    // The first sheet must be set before QPainter begins on the printer. Later sheets are set just
    // before each newPage().
    if (!pages_.empty()) set_sheet(printer, pages_.front());
    // Begun even without a page: the preview then drops what it showed before and stays blank.
    QPainter painter(printer);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (i > 0) {
            set_sheet(printer, pages_[i]);
            printer->newPage();
        }
        // Each page is drawn into the whole paper rect in device pixels, because full-page mode
        // places the origin at the paper corner.
        paint_page(painter, pages_[i], printer->paperRect(QPrinter::DevicePixel));
    }
}

FrmPrintWindow::FrmPrintWindow() {
    setObjectName("frmPrint");
    setWindowTitle("Print – datasheet");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The window owns the printer and creates it before the preview, which only keeps a pointer to
    // it.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    preview_->setObjectName("VSP");
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    vsp_ = std::make_shared<PreviewTarget>(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { vsp_->paint(p); });
    layout->addWidget(preview_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* print = new QPushButton("Print…");
    print->setObjectName("cmdStampa");
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    auto* close = new QPushButton("Chiudi");
    close->setObjectName("cmdChiudi");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(760, 980);
}

FrmPrintWindow::~FrmPrintWindow() { delete preview_; }

void FrmPrintWindow::showModal() { exec(); }

void FrmPrintWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // A rejected dialog prints nothing. An accepted one paints the pages stored at that moment, so
    // the output matches what the preview holds.
    if (dialog.exec() == QDialog::Accepted) vsp_->paint(&printer);
}

}  // namespace lamiere::module

extern "C" __attribute__((visibility("default"))) lamiere::module::IPrintWindow* lamiere_editor_create_print_window() {
    // A host without a Qt application of its own gets one: the window needs it.
    if (!QApplication::instance()) {
        // These are static because QApplication needs argc and argv to remain valid for its whole
        // life.
        static int argc = 1;
        static char name[] = "lamiere";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    try {
        // Any exception thrown while building the window becomes a null return, so none propagates
        // to the C caller.
        return new lamiere::module::FrmPrintWindow();
    } catch (...) {
        return nullptr;
    }
}
