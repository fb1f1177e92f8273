// frmScambiatore through its real widgets, offscreen, on both engines: found by object name,
// clicked and typed into as a user does; the cascade, the menu's enabling, the model save, the
// header-area clamp, the number-field fixer and captions that follow the host language.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "module/archive/CGlobale.h"
#include "module/editor/qt/frm_scambiatore.h"
#include "module/editor/editor_window.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/entry/cinit.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/languages.h"
#include "support/test_support.h"

#include "window_fixture.h"

namespace lamiere::test {
namespace {

TEST_P(Window, TheCascadeThroughTheWidgets) {
    open(false);
    // The CUSTOMER archive of a new data directory: typologies, nothing else.
    auto* makers = child<QComboBox>("Costruttori");
    auto* series = child<QComboBox>("SerieScamb");
    auto* models = child<QListWidget>("ModelliList");
    EXPECT_EQ(makers->count(), 0);
    EXPECT_EQ(models->count(), 0);
    EXPECT_FALSE(child<QAction>("SALVA")->isEnabled());
    EXPECT_FALSE(child<QAction>("COPYCUSTOM")->isEnabled());

    clickButton("SmartUI3_0");
    EXPECT_TRUE(child<QAction>("COPYCUSTOM")->isEnabled());
    module::CGlobale g(module->ctx());
    g.SetArchivio(0);
    const auto makerList = g.ListaCostruttori();
    ASSERT_EQ(makers->count(), static_cast<int>(makerList->Count()));
    // Condensers of the second manufacturer: its series, then a model of the series.
    clickButton("TipologieScamb_3");
    makers->setCurrentIndex(1);
    const auto seriesList = g.ListaSerie(std::to_string(makerList->Item(1).id), 3);
    ASSERT_EQ(series->count(), static_cast<int>(seriesList->Count()));
    ASSERT_GT(series->count(), 0);
    EXPECT_EQ(series->currentText().toStdString(), seriesList->Item(0).description);
    const auto modelList = g.ListaModelliScambiatori(seriesList->Item(0).id, 3);
    ASSERT_EQ(models->count(), static_cast<int>(modelList->Count()));
    ASSERT_GT(models->count(), 1);
    clickModel(1);
    EXPECT_EQ(child<QLineEdit>("Descr")->text().toStdString(), modelList->Item(1).description);
    EXPECT_EQ(presenter->exchanger().IdScambiatore(), modelList->Item(1).id);
    EXPECT_EQ(child<QLineEdit>("DatiOutput_0")->text().toInt(), presenter->exchanger().PlateNumber());
    EXPECT_EQ(child<QComboBox>("GeomList")->currentText().toStdString(),
              presenter->exchanger().GeometriaLamiera()->Description());
    EXPECT_TRUE(child<QAction>("SALVA")->isEnabled());
    // The copy submenus offer the other typologies, by key.
    EXPECT_NE(window->findChild<QAction*>("COPYSERIE1"), nullptr);
    EXPECT_EQ(window->findChild<QAction*>("COPYSERIE3"), nullptr);
    // Back to CUSTOMER: empty again.
    clickButton("SmartUI3_1");
    EXPECT_EQ(models->count(), 0);
    EXPECT_EQ(child<QLineEdit>("Descr")->text(), "");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_P(Window, SavingARecordThroughTheWidgets) {
    open(true);
    clickButton("TipologieScamb_1");
    auto* models = child<QListWidget>("ModelliList");
    ASSERT_GT(models->count(), 1);
    clickModel(1);
    const int model = models->item(1)->data(Qt::UserRole).toInt();
    auto* geometry = child<QComboBox>("GeomList");
    ASSERT_GT(geometry->count(), 0);
    const QString other = geometry->itemText(geometry->count() - 1);
    const int otherId = geometry->itemData(geometry->count() - 1).toInt();

    type("DatiOutput_0", "34");
    type("DatiOutput_1", "2");
    type("DatiOutput_43", "0,75");
    type("DatiOutput_42", "9.5");
    geometry->lineEdit()->setFocus();
    geometry->lineEdit()->selectAll();
    QTest::keyClick(geometry->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(geometry->lineEdit(), other.toLower());  // any letter case finds it
    type("OroText1_8", "");
    child<QComboBox>("ComboPlus5")->setCurrentIndex(2);
    clickButton("XPButton207");
    EXPECT_EQ(questions.size(), 1u);  // the STANDARD archive asks first
    EXPECT_TRUE(messages.empty()) << messages.front();

    auto rs = archives->openStandard()->open(
        "SELECT PlateNumber, NumberOfPassagesP, PortMin, PortMax, IdGeometriaLamiera, UsaScript FROM Tbl_Lamiere "
        "WHERE IDEvPlate = ?",
        {model}, CursorType::Static);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(0).toInt(), 34);
    EXPECT_EQ(rs->field(1).toInt(), 2);
    EXPECT_DOUBLE_EQ(rs->field(2).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(rs->field(3).toDouble(), 9.5);
    EXPECT_EQ(rs->field(4).toInt(), otherId);
    EXPECT_EQ(rs->field(5).toInt(), 0);  // no macro file: no macro use, whatever the combo said
    EXPECT_EQ(child<QComboBox>("ComboPlus5")->currentIndex(), 0);
}

TEST_P(Window, NumberFieldsAreClampedAndFixed) {
    open(true);
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // The tests run in the C locale: the fixer writes a point.
    for (const Case& c : {Case{"DatiOutput_44", "150", "99"}, Case{"DatiOutput_44", "-5", "0"},
                          Case{"DatiOutput_44", "12,5", "12.5"}, Case{"DatiOutput_43", "0,5", "0.5"},
                          Case{"DatiOutput_42", "7.25", "7.25"}}) {
        window->findChild<QTabWidget*>("C1Tab1")->setCurrentIndex(std::string(c.field) == "DatiOutput_44" ? 1 : 0);
        type(c.field, c.typed);
        EXPECT_EQ(child<QLineEdit>(c.field)->text().toStdString(), c.shown) << c.field << " " << c.typed;
    }
}

TEST_P(Window, CaptionsFollowTheHostLanguage) {
    open(true);
    auto* archive = child<QLabel>("Label_102");
    EXPECT_EQ(archive->text(), "Archive");
    EXPECT_EQ(window->windowTitle(), "Plate heat exchanger archive");
    Args italian{Variant(1)};
    module->context->factory()->call("CoreSetLanguage", italian);
    window->followHostLanguage();  // what the window's timer does
    EXPECT_EQ(archive->text(), "Archivio");
    EXPECT_EQ(child<QLabel>("Label_116")->text(), "Nr delle lamiere");
    EXPECT_EQ(window->windowTitle(), "Archivio scambiatori a piastre");
    EXPECT_EQ(child<QComboBox>("ComboPlus5")->itemText(0), "Nessuna macro");
    EXPECT_EQ(child<QAction>("SALVA")->text(), "Salva");
}

TEST_P(Window, TheTestPanelShowsOnAskingAndTheEditEntryHidesTheMenu) {
    open(true);
    auto* panel = child<QWidget>("FormTaratura");
    EXPECT_FALSE(panel->isVisible());
    child<QAction>("TARATURA")->trigger();
    EXPECT_TRUE(panel->isVisible());
    child<QAction>("DATI")->trigger();
    EXPECT_FALSE(panel->isVisible());
    window->setMenuVisible(false);
    EXPECT_FALSE(window->menuBar()->isVisible());
    EXPECT_FALSE(child<QWidget>("SmartUI3")->isVisible());
    window->setMenuVisible(true);
    EXPECT_TRUE(window->menuBar()->isVisible());
    window->close();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(presenter->fixer()->Count(), 0u);  // unloading lets go of the number fields
}

TEST_P(Window, TheEditEntryOpensOnAModelAndReturnsWhenTheUserClosesIt) {
    // The module's entry object, as a host calls it: the window library is loaded beside the
    // module and shows the model, modal, without the menu and the archive selector.
    module::CGlobale g(module->ctx());
    g.SetArchivio(0);
    struct Seen {
        bool open = false, menu = true, selector = true;
        std::string descr;
    } seen;
    QTimer::singleShot(300, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmScambiatore" && w->isVisible()) {
                seen.open = true;
                seen.menu = static_cast<QMainWindow*>(w)->menuBar()->isVisible();
                seen.selector = w->findChild<QWidget*>("SmartUI3")->isVisible();
                seen.descr = w->findChild<QLineEdit*>("Descr")->text().toStdString();
                w->close();
            }
    });
    module->init->Edit(0, 1, 2, 21, 3);
    EXPECT_TRUE(seen.open);
    EXPECT_FALSE(seen.menu);
    EXPECT_FALSE(seen.selector);
    module::CScambiatoreLamiere model21(module->ctx());
    model21.LoadScambiatoreLamiere(0, 1, 2, 21);
    EXPECT_EQ(seen.descr, model21.Description());
    ASSERT_NE(module->init->editorWindow(), nullptr);
    EXPECT_FALSE(module->init->editorWindow()->isOpen());
    EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front();
}

TEST_P(Window, TheKeyboardWalksTheWindowInTheOrderItShows) {
    open(true);
    // From the archive selector (its chosen archive; the arrow keys pick the other), Tab goes down
    // the catalogue, then through the model page.
    const std::vector<std::string> expected = {"SmartUI3_0", "TipologieScamb_1", "Costruttori",
                                               "SerieScamb", "ModelliList", "Descr", "GeomList", "DatiOutput_0",
                                               "DatiOutput_1", "DatiOutput_2", "DatiOutput_43", "DatiOutput_42",
                                               "OroText1_8", "ComboPlus5", "XPButton207"};
    std::vector<std::string> seen;
    QWidget* w = child<QWidget>("SmartUI3_0");
    for (int steps = 0; w && steps < 400 && seen.size() < 40; ++steps, w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty()) continue;
        const std::string name = w->objectName().toStdString();
        if (std::find(expected.begin(), expected.end(), name) != expected.end() &&
            std::find(seen.begin(), seen.end(), name) == seen.end())
            seen.push_back(name);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, Window, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test

int main(int argc, char** argv) {
    // No display: the windows are drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
