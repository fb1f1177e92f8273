// The calibration, geometry and catalogue controls of frmScambiatore through their widgets,
// offscreen, on both engines: a test point rated and a global factor found and stored, grids
// pasted into and a parameter table derived and saved, a geometry added and saved, catalogue
// entries added through the name dialog, a series created through its dialog, a range deleted.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "module/archive/CGlobale.h"
#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "host/sheets/workbook.h"
#include "module/util/number_text.h"
#include "support/xlsx_fixture.h"
#include "window_fixture.h"

namespace lamiere::test {
namespace {

// A condenser of the delivered catalogue: Cobalto C50-50 (series 2, typology 3), id 21.
constexpr int kSeries = 2, kModel = 21, kCondenser = 3, kR410A = 103;

class Pages : public Window {
protected:
    /// The window on the delivered condenser, R410A chosen for its factors.
    void openOnModel() {
        open(true);
        presenter->caricaLamiera(kSeries, kModel, kCondenser, 0);
        ASSERT_EQ(presenter->exchanger().IdScambiatore(), kModel);
        auto* refrigerant = child<QComboBox>("cmbTaratura_1");
        refrigerant->setCurrentIndex(refrigerant->findData(kR410A));
        ASSERT_EQ(presenter->taratura().fluidId(1), kR410A);
    }
    double stored(const std::string& sql, const Args& args) {
        auto rs = module->ctx()->connection(module::Archive::Standard)->open(sql, args, CursorType::Static);
        return rs->eof() ? -1 : rs->field(0).toDouble();
    }
    double power() const { return module::TextToDouble(presenter->taratura().VSF1(0), true); }
    QTableWidget* grid(const char* name) { return child<QTableWidget>(name); }
};

TEST_P(Pages, ATestPointIsRatedAndTheGlobalFactorFoundThroughTheWidgets) {
    openOnModel();
    window->findChild<QAction*>("TARATURA")->trigger();
    ASSERT_TRUE(child<QWidget>("TestPanel")->isVisible());
    // The condenser's defaults: water 30 -> 35 °C; condensing at 40 °C, the flow computed.
    EXPECT_EQ(child<QLineEdit>("fpTaratura_4")->text(), "30");
    EXPECT_EQ(child<QLineEdit>("fpTaratura_5")->text(), "35");
    auto* secondary = child<QComboBox>("cmbTaratura_0");
    // A failed rating says why.
    secondary->setCurrentIndex(secondary->findText("R744"));
    type("fpTaratura_0", "40");
    type("fpTaratura_6", "0");
    clickButton("XPButton203");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("could not be rated"), std::string::npos);
    secondary->setCurrentIndex(secondary->findData(1));  // water
    type("fpTaratura_0", "40");
    type("fpTaratura_6", "0");
    clickButton("XPButton203");
    const double rated = power();
    ASSERT_GT(rated, 1.0) << (messages.empty() ? std::string() : messages.back());
    EXPECT_FALSE(grid("VSF1")->item(0, 2)->text().isEmpty());
    EXPECT_EQ(grid("VSF1")->item(0, 1)->text(), "kW");

    // A measured power 12 % above: the search finds a larger factor, shows it, stores it and
    // puts it on the clipboard; the rating with it meets the measured power.
    type("fpTaratura_7", QString::number(rated * 1.12, 'f', 4));
    type("fpTaratura_9", "0.5");
    type("fpTaratura_10", "3");
    questions.clear();
    clickButton("XPButton2017");
    EXPECT_EQ(questions.size(), 1u);  // the archive question, once for the whole search
    const QString found = child<QLineEdit>("fpTaratura_8")->text();
    ASSERT_FALSE(found.isEmpty());
    EXPECT_GT(module::TextToDouble(found.toStdString(), true), 1.05);
    EXPECT_EQ(child<QLineEdit>("DatiOutput_17")->text(), found);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), found);
    const double factor = stored("SELECT HeatLoadGlobal FROM Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3 AND IFreon = ?",
                                 {Variant(std::string("Cobalto C50-50")), Variant(kR410A)});
    EXPECT_NEAR(factor, module::TextToDouble(found.toStdString(), true), 1e-6);
    EXPECT_NEAR(power(), rated * 1.12, rated * 0.12 * 0.02);

    // Stepping to another model of the series keeps the test point that was typed.
    type("fpTaratura_4", "25");
    type("fpTaratura_5", "31");
    auto* bar = child<QTabBar>("Modelli");
    bar->setCurrentIndex(bar->currentIndex() == 0 ? 1 : 0);
    EXPECT_NE(presenter->exchanger().IdScambiatore(), kModel);
    EXPECT_EQ(presenter->taratura().exchanger()->IdScambiatore(), presenter->exchanger().IdScambiatore());
    EXPECT_EQ(child<QLineEdit>("fpTaratura_4")->text(), "25");
    EXPECT_EQ(child<QLineEdit>("fpTaratura_5")->text(), "31");
    EXPECT_EQ(child<QLineEdit>("fpTaratura_0")->text(), "40");
}

TEST_P(Pages, FactorsTypedOnTheFactorPageAreStoredForTheChosenRefrigerant) {
    openOnModel();
    window->findChild<QTabWidget*>("C1Tab1")->setCurrentIndex(1);
    type("DatiOutput_9", "1.25");
    type("DatiOutput_28", "0.97");
    clickButton("XPButton2010");
    auto column = [this](const char* c) {
        return stored(std::string("SELECT ") + c + " FROM Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3 AND IFreon = ?",
                      {Variant(std::string("Cobalto C50-50")), Variant(kR410A)});
    };
    EXPECT_DOUBLE_EQ(column("HeatTransferCoefPT"), 1.25);
    EXPECT_DOUBLE_EQ(column("FatCorDtml"), 0.97);
    // The co-current set is shown apart and keeps its own values.
    clickButton("TipoCoef_1");
    EXPECT_NE(child<QLineEdit>("DatiOutput_9")->text(), "1.25");
}

TEST_P(Pages, SpreadsheetLinesPastedIntoTheTestGridFillTheirRows) {
    openOnModel();
    auto* tabs = window->findChild<QTabWidget*>("C1Tab1");
    tabs->setCurrentIndex(2);
    window->findChild<QTabWidget*>("C1Tab2")->setCurrentIndex(1);
    auto* vr2 = grid("VR2");
    QGuiApplication::clipboard()->setText("10\t12.5\t3000\r\n20\t24\t3100\r\n30\t35,5\t3200\r\n");
    vr2->setFocus();
    QTest::keyClick(vr2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(vr2->rowCount(), 5);
    EXPECT_EQ(vr2->item(2, 0)->text(), "10");
    EXPECT_EQ(vr2->item(4, 1)->text(), "35,5");
    EXPECT_EQ(presenter->geometria().grid(module::CEditorGeometria::Griglia::VR2).Rows(), 5);
    // Copying a block puts it back on the clipboard, cells by tab.
    vr2->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 1), true);
    QTest::keyClick(vr2, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("10\t12.5")) << QGuiApplication::clipboard()->text().toStdString();
}

TEST_P(Pages, AGeometryIsAddedEditedAndSavedThroughItsPage) {
    openOnModel();
    window->findChild<QTabWidget*>("C1Tab1")->setCurrentIndex(2);
    presenter->services().inputBox = [](const std::string&, const std::string&) { return std::string("VD-C50/60 bis"); };
    clickButton("XPButton201_6");
    auto* combo = child<QComboBox>("OroCombo1");
    ASSERT_EQ(combo->currentText(), "VD-C50/60 bis");
    const int id = combo->currentData().toInt();
    type("DatiOutput_6", "205");
    type("DatiOutput_8", "45");
    clickButton("XPButton206");
    EXPECT_DOUBLE_EQ(stored("SELECT PlateWidth FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ?", {Variant(id)}), 205);
    EXPECT_DOUBLE_EQ(stored("SELECT PlateAngle FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ?", {Variant(id)}), 45);
    // The same name again in the same typology is refused.
    messages.clear();
    clickButton("XPButton201_6");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("esiste già"), std::string::npos);
}

TEST_P(Pages, CatalogueEntriesAreAddedThroughTheNameDialog) {
    openOnModel();
    const int before = child<QListWidget>("ModelliList")->count();
    // Cancelled: nothing is added.
    when_dialog("InsertNuovo", [](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("TextNew"), "Cobalto C50-999");
        QTest::mouseClick(d->findChild<QAbstractButton*>("XPButton201_1"), Qt::LeftButton);
    });
    clickButton("XPButton201_2");
    EXPECT_EQ(child<QListWidget>("ModelliList")->count(), before);
    // Confirmed: the trimmed name is the new model, selected in the list.
    when_dialog("InsertNuovo", [](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("TextNew"), "  Cobalto C50-999 ");
        QTest::mouseClick(d->findChild<QAbstractButton*>("XPButton201_0"), Qt::LeftButton);
    });
    clickButton("XPButton201_2");
    auto* models = child<QListWidget>("ModelliList");
    ASSERT_EQ(models->count(), before + 1);
    EXPECT_EQ(models->currentItem()->text(), "Cobalto C50-999");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Tbl_Lamiere WHERE Description = ? AND IdSerie = ?",
                     {Variant(std::string("Cobalto C50-999")), Variant(kSeries)}),
              1);
}

TEST_P(Pages, ASeriesIsCreatedThroughItsDialogAndARangeDeleted) {
    openOnModel();
    const int before = child<QListWidget>("ModelliList")->count();
    when_dialog("FrmCreaSerie", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("NPiast_0")->text(), "50");
        EXPECT_TRUE(d->findChild<QLineEdit*>("Descr")->text().endsWith("-[PLT_NUM]"));
        auto set = [d](const char* name, const QString& text) {
            auto* e = d->findChild<QLineEdit*>(name);
            e->selectAll();
            QTest::keyClicks(e, text);
        };
        set("Descr", "Cobalto X-[PLT_NUM]");
        set("NPiast_1", "54");
        set("NPiast_2", "2");
        QTest::mouseClick(d->findChild<QAbstractButton*>("XPButton209"), Qt::LeftButton);
    });
    window->findChild<QAction*>("HOME")->trigger();
    auto* models = child<QListWidget>("ModelliList");
    ASSERT_EQ(models->count(), before + 2);
    auto row = [models](const QString& name) {
        const auto found = models->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : models->row(found.front());
    };
    ASSERT_GE(row("Cobalto X-52"), 0);
    ASSERT_GE(row("Cobalto X-54"), 0);
    // The first and the last model clicked make the range; both go, after the question.
    clickModel(row("Cobalto X-52"));
    clickModel(row("Cobalto X-54"));
    questions.clear();
    clickButton("XPButton201_5");
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(models->count(), before);
    EXPECT_EQ(row("Cobalto X-52"), -1);
    EXPECT_EQ(row("Cobalto X-54"), -1);
}

TEST_P(Pages, RenamingASeriesThroughItsDialogNamesTheSeriesAndEachModel) {
    openOnModel();
    bool numbersShown = true;
    when_dialog("FrmCreaSerie", [&](QDialog* d) {
        numbersShown = d->findChild<QWidget*>("C1Elastic1")->isVisible();
        auto* e = d->findChild<QLineEdit*>("Descr");
        e->selectAll();
        QTest::keyClicks(e, "Rame-[PLT_NUM]");
        QTest::mouseClick(d->findChild<QAbstractButton*>("XPButton209"), Qt::LeftButton);
    });
    window->findChild<QAction*>("RINOM")->trigger();
    EXPECT_FALSE(numbersShown);  // renaming needs no plate counts
    EXPECT_EQ(child<QComboBox>("SerieScamb")->currentText(), "Rame");
    auto* models = child<QListWidget>("ModelliList");
    ASSERT_GT(models->count(), 1);
    for (int i = 0; i < models->count(); ++i) EXPECT_TRUE(models->item(i)->text().startsWith("Rame-")) << i;
    EXPECT_FALSE(models->findItems("Rame-50", Qt::MatchExactly).isEmpty());
}

TEST_P(Pages, AWorkbookRunShowsItsProgressAndStopsOnCancelKeepingTheRowsDone) {
    openOnModel();
    window->findChild<QAction*>("TARATURA")->trigger();
    // Four test points for the loaded condenser: inlet temperature in column 2, condensing in 3.
    const std::string path = (dir.path() / "points.xlsx").string();
    std::string data;
    for (int r = 2; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\">" + num_cell("A" + n, r) + num_cell("B" + n, 20 + r) + num_cell("C" + n, 40) + "</row>";
    }
    write_zip(path, minimal_workbook(data));
    presenter->services().chooseFile = [&](const std::string&, const std::string&, const std::string&) { return path; };
    // The user cancels when the second row is done.
    auto* progress = child<QProgressBar>("ProgressFoglio");
    auto* cancel = child<QAbstractButton>("AnnullaFoglio");
    EXPECT_FALSE(cancel->isEnabled());
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [cancel](int done) {
        if (done == 2) QTest::mouseClick(cancel, Qt::LeftButton);
    });
    messages.clear();
    clickButton("XPButton2021");
    EXPECT_EQ(progress->maximum(), 4);
    EXPECT_EQ(progress->value(), 2);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("cancelled"), std::string::npos) << messages.back();
    EXPECT_NE(messages.back().find("was saved"), std::string::npos) << messages.back();
    auto book = host::open_workbook(path);
    EXPECT_TRUE(book->cell(0, 2, 4).isDouble());
    EXPECT_TRUE(book->cell(0, 3, 4).isDouble());
    EXPECT_TRUE(book->cell(0, 4, 4).isEmpty());
    EXPECT_FALSE(cancel->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, Pages, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test

namespace lamiere::test {
namespace {

// Every button, menu command and grid key of the window pressed with nothing to work on (an empty
// CUSTOMER archive), then again on a model: nothing may crash; dialogs that open are closed.
class EveryControl : public Window {
protected:
    void pressEverything() {
        presenter->services().chooseFile = [](const std::string&, const std::string&, const std::string&) { return std::string(); };
        presenter->services().inputBox = [](const std::string&, const std::string&) { return std::string(); };
        // Whatever modal dialog opens is closed at once.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
            if (auto* popup = QApplication::activePopupWidget()) popup->close();
        });
        closer.start(5);
        // Pressing one control may rebuild others (the copy menus, the typology buttons): each is
        // held by a guarded pointer and skipped once it has gone.
        std::vector<QPointer<QAction>> actions;
        for (auto* a : window->findChildren<QAction*>()) actions.emplace_back(a);
        for (const auto& a : actions)
            if (a && !a->menu() && a->isEnabled()) {
                if (qEnvironmentVariableIsSet("TRACE_CONTROLS")) std::cerr << "menu " << a->objectName().toStdString() << std::endl;
                a->trigger();
            }
        std::vector<QPointer<QAbstractButton>> buttons;
        for (auto* b : window->findChildren<QAbstractButton*>()) buttons.emplace_back(b);
        for (const auto& b : buttons)
            if (b && b->isEnabled() && b->objectName() != "XPButton201_3" && b->objectName() != "XPButton201_4") {
                if (qEnvironmentVariableIsSet("TRACE_CONTROLS")) std::cerr << "press " << b->objectName().toStdString() << std::endl;
                window->findChild<QTabWidget*>("C1Tab1")->setCurrentIndex(b->objectName().startsWith("XPButton201") ? 0 : 2);
                b->click();
            }
        for (auto* g : window->findChildren<QTableWidget*>()) {
            g->setFocus();
            for (auto key : {Qt::Key_V, Qt::Key_C, Qt::Key_X})
                QTest::keyClick(g, key, Qt::ControlModifier);
        }
        closer.stop();
    }
};

TEST_P(EveryControl, NothingCrashesWithNothingToWorkOnNorOnAModel) {
    open(false);
    ASSERT_EQ(child<QListWidget>("ModelliList")->count(), 0);
    pressEverything();
    presenter->caricaLamiera(2, 21, 3, 0);
    ASSERT_EQ(presenter->exchanger().IdScambiatore(), 21);
    pressEverything();
    // The copy menus are rebuilt as the window redraws: each entry is found afresh and run.
    presenter->caricaLamiera(2, 22, 3, 0);
    for (const char* key : {"COPYSERIE4", "COPYMODEL4", "COPYMODEL1"}) {
        auto* a = window->findChild<QAction*>(key);
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }
    EXPECT_FALSE(messages.empty());  // "Copia completata con successo!"
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, EveryControl, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
