#pragma once
// frmScambiatore in Qt 6 Widgets: a thin view over ScambiatorePresenter. Every control carries the
// object name the editor's vocabulary gives it (SmartUI3, Costruttori, DatiOutput_43...); the view
// draws the presenter's state and forwards what the user does, nothing more.
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/number_fixer.h"
#include "module/editor/editor_window.h"
#include "module/editor/qt/catalogue_dialogs.h"
#include "module/editor/qt/view_util.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace lamiere::module {

class ScambiatorePresenter;
class FactorControls;
class TestPanel;
class GeometryPage;

class FrmScambiatore final : public QMainWindow, public IEditorWindow {
public:
    explicit FrmScambiatore(ScambiatorePresenter& presenter);
    ~FrmScambiatore() override;

    // IEditorWindow
    std::string name() const override { return "frmScambiatore"; }
    bool isOpen() const override;
    void load() override;
    void showModeless(int left, int top, int width, int height) override;
    void showModal() override;
    void setMenuVisible(bool visible) override;
    void close() override;

    /// Draws the presenter's state.
    void refresh();
    /// Takes the captions again when the host switched language (a timer asks every second).
    void followHostLanguage();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildMenu();
    QWidget* buildBrowser();
    QLayout* buildCatalogueButtons();
    /// The macro file with its choose and edit buttons.
    QLayout* buildMacroRow();
    QWidget* buildModelPage();
    QWidget* buildFactorPage();
    QWidget* buildGeometryPage();
    QLineEdit* numberField(int entry, bool editable = true);
    QLabel* captionLabel(int number, QWidget* buddy = nullptr);
    QLabel* unitLabel(const QString& unit);
    QGroupBox* buildPlateSummary();
    void refreshCaptions();
    void refreshCatalogue();
    void refreshRecord();
    void refreshMenu();
    void refreshGeometry();
    void refreshStatus();
    void refreshButtonBar(QWidget* bar, QButtonGroup* group, const std::vector<std::pair<int, std::string>>& items,
                          int checked, const QString& prefix);
    void unload();
    /// The language text of a number for the dialogs, English when the language lacks it.
    DialogText caption() const;

    ScambiatorePresenter& p_;
    bool loaded_ = false;
    QTimer* languageTimer_ = nullptr;

    QWidget* smartUI3_ = nullptr;
    QLabel* archiveLabel_ = nullptr;
    QButtonGroup* archiveGroup_ = nullptr;
    QWidget* tipologie_ = nullptr;
    QButtonGroup* typologyGroup_ = nullptr;
    QComboBox* costruttori_ = nullptr;
    QComboBox* serie_ = nullptr;
    QListWidget* modelliList_ = nullptr;
    QTabBar* modelli_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* heading_ = nullptr;
    QLineEdit* descr_ = nullptr;
    QComboBox* geomList_ = nullptr;
    QLineEdit* macro_ = nullptr;
    QPushButton* editMacro_ = nullptr;
    QComboBox* comboPlus5_ = nullptr;
    QPushButton* save_ = nullptr;
    FactorControls* factorControls_ = nullptr;
    TestPanel* testPanel_ = nullptr;
    GeometryPage* geometryPage_ = nullptr;
    QGroupBox* formTaratura_ = nullptr;
    QLabel* status_ = nullptr;
    std::map<int, QLineEdit*> fields_;
    std::map<QLabel*, int> captions_;
    std::map<QAbstractButton*, int> buttonCaptions_;
    std::map<int, QLabel*> summaryValues_;
    QGroupBox* plateTitle_ = nullptr;
    std::map<std::string, QAction*> actions_;
    QMenu* copySerie_ = nullptr;
    QMenu* copyModel_ = nullptr;
    std::vector<NumberFieldPtr> fixed_;
    CaptionSet texts_;
};

}  // namespace lamiere::module
