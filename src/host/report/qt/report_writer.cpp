// The report engine's file writer: PDF through QPdfWriter, PNG through QImage. A library of its
// own (liblamiere_report_qt.so) that the engine loads the first time it writes a file, so that a
// program that only rates never loads Qt.
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostapi/page_drawing.h"
#include "hostapi/qt/page_painter.h"

namespace {

/// Qt's own chatter (a missing runtime directory, font notes) is not the program's output; what
/// stops Qt still shows.
void quiet_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only critical and fatal messages reach stderr; debug, info and warning messages are dropped
    // once this handler is installed.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

/// A program without a Qt application of its own gets one; without a display it draws offscreen.
bool ensure_application(std::string& error) {
    // An application that the host program already created is reused, and its message handler and
    // platform are left as they were set.
    if (QGuiApplication::instance()) return true;
    qInstallMessageHandler(quiet_messages);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Offscreen is chosen only when QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all unset or
    // empty, so an explicit platform always wins.
    if ((!platform || !*platform) && (!x11 || !*x11) && (!wayland || !*wayland)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps references to argc and argv for its whole life, so they are static
    // rather than locals of this call.
    static int argc = 1;
    static char name[] = "lamiere";
    static char* argv[] = {name, nullptr};
    if (!new QGuiApplication(argc, argv)) {
        error = "Qt could not start";
        return false;
    }
    return true;
}

bool write_pdf(const std::vector<lamiere::PageDrawing>& pages, const QString& path, std::string& error) {
    QPdfWriter pdf(path);
    // At 600 dots per inch one millimetre is 600 / 25.4, about 23.6 device units, which is the
    // scale used for each page below.
    pdf.setResolution(600);
    pdf.setCreator("Lamiere");
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& page = pages[i];
        // The size is set before begin() or newPage(), so each page gets its own sheet; ExactMatch
        // keeps 215.9 x 279.4 mm from being snapped to a named size.
        pdf.setPageSize(QPageSize(QSizeF(page.width_mm, page.height_mm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        // Only the first page opens the painter; later pages start with newPage() on the same
        // painter and document.
        if (i == 0) {
            if (!painter.begin(&pdf)) {
                error = "Cannot write " + path.toStdString();
                return false;
            }
        } else {
            pdf.newPage();
        }
        // For an A4 page: 210 * 23.62, about 4961, by 297 * 23.62, about 7016 device units.
        const double perMm = pdf.resolution() / 25.4;
        lamiere::paint_page(painter, page, QRectF(0, 0, page.width_mm * perMm, page.height_mm * perMm));
    }
    // With no pages the painter is still begun and ended once, so the writer is opened on the
    // path.
    if (pages.empty()) {
        if (!painter.begin(&pdf)) {
            error = "Cannot write " + path.toStdString();
            return false;
        }
    }
    painter.end();
    return true;
}

bool write_png(const std::vector<lamiere::PageDrawing>& pages, const QString& path, int dpi, std::string& error) {
    if (pages.empty()) {
        error = "There is no page to write to " + path.toStdString();
        return false;
    }
    // Only the first page is written, and the remaining pages are ignored for PNG.
    const auto& page = pages.front();
    const double perMm = dpi / 25.4;
    // The pixel size is rounded to the nearest pixel: A4 at 150 dpi is 210 * 5.906 + 0.5, giving
    // 1240, by 297 * 5.906 + 0.5, giving 1754.
    QImage image(static_cast<int>(page.width_mm * perMm + 0.5), static_cast<int>(page.height_mm * perMm + 0.5),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    // The dots per metre are dpi / 0.0254, so 150 dpi gives 5905, which records in the file the
    // resolution the page was drawn at.
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    QPainter painter(&image);
    lamiere::paint_page(painter, page, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    if (!image.save(path, "PNG")) {
        error = "Cannot write " + path.toStdString();
        return false;
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool lamiere_report_write(const std::vector<lamiere::PageDrawing>& pages,
                                                                           const std::string& path,
                                                                           const std::string& format, int dpi,
                                                                           std::string& error) {
    // Every std::exception is turned into false with its message in `error`, so nothing is thrown
    // back across the C function to the engine that loaded it.
    try {
        if (!ensure_application(error)) return false;
        const QString file = QString::fromStdString(path);
        if (format == "pdf") return write_pdf(pages, file, error);
        // A dpi of zero or less falls back to 150.
        if (format == "png") return write_png(pages, file, dpi > 0 ? dpi : 150, error);
        error = "Unknown report file format " + format;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}
