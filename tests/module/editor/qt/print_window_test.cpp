// frmPrint through its real widgets, offscreen: the preview VSP takes the pages the report engine
// renders, prints them, and shows nothing when there is no page; the Stampa of the module fills it
// with the delivered datasheet and returns when the user closes the window.
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "hostapi/fluids.h"
#include "module/editor/frm_print.h"
#include "module/editor/qt/frm_print_window.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::FrmPrintWindow;

PageDrawing one_page(const std::string& text) {
    PageDrawing page;
    page.name = "Pagina1";
    PageOp op;
    op.kind = PageOp::Kind::Text;
    op.x_mm = 20;
    op.y_mm = 20;
    op.text = text;
    page.ops.push_back(op);
    return page;
}

TEST(PrintWindow, ThePreviewShowsThePagesItIsGivenAndPrintsThem) {
    FrmPrintWindow window;
    EXPECT_EQ(window.objectName(), "frmPrint");
    auto* preview = window.findChild<QPrintPreviewWidget*>("VSP");
    ASSERT_NE(preview, nullptr);
    auto vsp = std::dynamic_pointer_cast<IPageTarget>(window.VSP());
    ASSERT_NE(vsp, nullptr);
    EXPECT_NE(window.findChild<QPushButton*>("cmdStampa"), nullptr);
    EXPECT_NE(window.findChild<QPushButton*>("cmdChiudi"), nullptr);

    vsp->AddPage(one_page("first"));
    vsp->AddPage(one_page("second"));
    EXPECT_EQ(preview->pageCount(), 2);
    // What the print button sends to a printer: one sheet a page.
    TempDir dir;
    const std::string pdf = dir.str() + "/printed.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    std::static_pointer_cast<module::PreviewTarget>(window.VSP())->paint(&printer);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);

    // No page: a blank sheet, nothing of what was shown before.
    vsp->ClearPages();
    EXPECT_LE(preview->pageCount(), 1);
}

TEST(PrintWindow, StampaFillsThePreviewWithTheDatasheetAndReturnsWhenTheWindowCloses) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    StartedModule module(archives);
    ASSERT_TRUE(module.start());
    auto ex = std::dynamic_pointer_cast<module::CScambiatoreLamiere>(module.context->factory()->CoreCreateObject("CSCAMBIATORELAMIERE"));
    ex->LoadScambiatoreLamiere(0, 1, 1, 4);
    auto thermolib = std::dynamic_pointer_cast<IFluidModule>(module.core->Module("THERMOLIB"));
    FluidoPtr water1 = thermolib->CreateFluid(1), water2 = thermolib->CreateFluid(1);
    ex->TempIngresso(1)->setValue(60, "°C");
    ex->TempUscita(1)->setValue(0, "°C");
    ex->PortataFluido(1)->setValue(2, "m³/h");
    ex->TempIngresso(2)->setValue(20, "°C");
    ex->TempUscita(2)->setValue(0, "°C");
    ex->PortataFluido(2)->setValue(2, "m³/h");
    ASSERT_EQ(ex->CalcolaScambiatore(water1, water2), 0) << ex->Esito().reason().text;

    auto print = std::make_shared<module::frmPrint>(module.ctx());
    print->setFileModello(std::string(LAMIERE_TEST_DATA) + "/../../data/Lamiere/Stampe/Lamiere.qtx");
    FrmPrintWindow* window = nullptr;
    int pagesShown = -1;
    print->setWindowFactory([&] {
        auto w = std::make_unique<FrmPrintWindow>();
        window = w.get();
        // The user looks at the preview and closes the window.
        QTimer::singleShot(0, window, [&] {
            pagesShown = window->preview()->pageCount();
            window->accept();
        });
        return w;
    });
    EXPECT_TRUE(print->Stampa(ex, water1, water2)) << ::testing::PrintToString(module.box.messages);
    EXPECT_EQ(pagesShown, 1);
    EXPECT_TRUE(module.box.messages.empty());
}

}  // namespace
}  // namespace lamiere::test

int main(int argc, char** argv) {
    // No display: the window is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
