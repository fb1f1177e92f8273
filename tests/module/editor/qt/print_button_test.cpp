// The Stampa button of the test panel through the widgets, offscreen: after a test rating it opens
// the print window on the datasheet of that rating, and returns when the user closes it.
#include <QAction>
#include <QComboBox>
#include <QPrintPreviewWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "module/editor/CTaratura.h"
#include "module/editor/frm_print.h"
#include "module/editor/qt/frm_print_window.h"
#include "module/util/number_text.h"
#include "window_fixture.h"

namespace lamiere::test {
namespace {

using PrintButton = Window;

TEST_P(PrintButton, StampaPrintsTheTestRatingInThePrintWindow) {
    open(true);
    // The delivered condenser Cobalto C50-50 (series 2, typology 3), rated on water and R410A.
    presenter->caricaLamiera(2, 21, 3, 0);
    auto* refrigerant = child<QComboBox>("cmbTaratura_1");
    refrigerant->setCurrentIndex(refrigerant->findData(103));
    window->findChild<QAction*>("TARATURA")->trigger();
    auto* secondary = child<QComboBox>("cmbTaratura_0");
    secondary->setCurrentIndex(secondary->findData(1));
    type("fpTaratura_0", "40");
    type("fpTaratura_6", "0");
    clickButton("XPButton203");
    const double power_kW = module::TextToDouble(presenter->taratura().VSF1(0), true);
    ASSERT_GT(power_kW, 1.0) << (messages.empty() ? std::string() : messages.back());

    // The template of the delivered data directory is the one printed.
    const auto templates = std::filesystem::path(module->ctx()->dataPath) / "Lamiere" / "Stampe";
    std::filesystem::create_directories(templates);
    std::filesystem::copy_file(std::string(LAMIERE_TEST_DATA) + "/../../data/Lamiere/Stampe/Lamiere.qtx",
                               templates / "Lamiere.qtx", std::filesystem::copy_options::overwrite_existing);
    int pagesShown = -1;
    std::string text;
    presenter->services().printWindow = [&] {
        auto w = std::make_unique<module::FrmPrintWindow>();
        auto* shown = w.get();
        // The user looks at the preview and closes the window.
        QTimer::singleShot(0, shown, [&pagesShown, &text, shown] {
            pagesShown = shown->preview()->pageCount();
            const auto& pages = std::static_pointer_cast<module::PreviewTarget>(shown->VSP())->pages();
            if (!pages.empty()) text = pages.front().plainText();
            shown->accept();
        });
        return std::unique_ptr<module::IPrintWindow>(std::move(w));
    };
    clickButton("XPButton205");
    EXPECT_EQ(pagesShown, 1);
    char power[32];
    std::snprintf(power, sizeof power, "%.2f kW", power_kW);
    EXPECT_NE(text.find("Cobalto C50-50"), std::string::npos) << text;
    EXPECT_NE(text.find(power), std::string::npos) << power << "\n" << text;
    EXPECT_NE(text.find("R410A"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The results of the test panel are those of the rating that was printed.
    EXPECT_EQ(module::TextToDouble(presenter->taratura().VSF1(0), true), power_kW);
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintButton, ::testing::Values(EngineKind::SQLite),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
