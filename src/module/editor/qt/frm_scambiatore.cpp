/*
 * Builds the exchanger editor's main window and keeps it a view of ScambiatorePresenter. Each
 * widget signal is forwarded to the presenter handler named after the control. The presenter's
 * change callback calls refresh(), which redraws everything from presenter state with signals
 * blocked. The constructor also installs this window's message boxes, input dialogs, clipboard and
 * event pumping as the presenter's services. load() runs Form_Load, hands the fixed number fields
 * to the host's fixer and starts a language timer. unload() reverses this and is guarded so that
 * only the first call after a load acts. Lists and button bars are rebuilt only when their ids or
 * texts differ from what is shown.
 */
#include "module/editor/qt/frm_scambiatore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

#include "module/editor/qt/calibration_panel.h"
#include "module/editor/qt/catalogue_dialogs.h"
#include "module/editor/qt/geometry_page.h"
#include "module/editor/qt/view_util.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/editor/FrmCreaSerie.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"

namespace lamiere::module {

namespace {

/// A line edit as the host's number-field fixer sees it.
class QtNumberField final : public INumberField {
public:
    // The handler is read when editing finishes rather than at connect time, so one set later
    // through setEditFinishedHandler still takes effect.
    explicit QtNumberField(QLineEdit* edit) : edit_(edit) {
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] {
            if (handler_) handler_();
        });
    }
    // An edit that has been destroyed reads as empty text, and writes to it are dropped.
    std::string text() const override { return edit_ ? edit_->text().toStdString() : std::string(); }
    void setText(const std::string& text) override {
        // As if typed: the window hears of the change.
        if (edit_) {
            edit_->setText(q(text));
            // setText alone does not emit textEdited. Emitting it here runs the window's own
            // textEdited handler, so a fixed value reaches DatiOutput_Change exactly as typed text
            // would.
            emit edit_->textEdited(edit_->text());
        }
    }
    void setEditFinishedHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    QPointer<QLineEdit> edit_;
    std::function<void()> handler_;
};

// The unit text shown beside the plate count and the two pass counts.
const char* typology_unit_free = "–";  // a ratio or a count: no unit
}  // namespace

FrmScambiatore::FrmScambiatore(ScambiatorePresenter& presenter) : p_(presenter) {
    setObjectName("frmScambiatore");
    // build() runs first so that every widget refresh() touches exists before setOnChanged can
    // start a redraw.
    build();
    // Messages and questions of the editor are dialogs of this window.
    p_.services().message = [this](const std::string& text) {
        // While the window is hidden, the warning gets no parent, so it is not attached to a
        // window the user cannot see.
        QMessageBox::warning(isVisible() ? this : nullptr, windowTitle(), q(text));
    };
    p_.services().askYesNo = [this](const std::string& title, const std::string& question) {
        // No is the default button, so pressing Enter declines.
        return QMessageBox::question(this, q(title), q(question), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    p_.services().askOkCancel = [this](const std::string& question) {
        return QMessageBox::question(this, windowTitle(), q(question), QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // The returned name is trimmed, and empty on cancel.
    p_.services().insertNuovo = [this](const std::string& title) { return insert_nuovo(this, title, caption()); };
    p_.services().inputBox = [this](const std::string& prompt, const std::string& title) {
        bool ok = false;
        const QString t = QInputDialog::getText(this, q(title), q(prompt), QLineEdit::Normal, "", &ok);
        // Cancel and an accepted empty entry both give an empty string.
        return ok ? t.toStdString() : std::string();
    };
    p_.services().clipboardText = [] { return QGuiApplication::clipboard()->text().toStdString(); };
    p_.services().setClipboardText = [](const std::string& text) { QGuiApplication::clipboard()->setText(q(text)); };
    // Events are pumped during long work so the window repaints. Keyboard and mouse events wait,
    // so clicks cannot re-enter the presenter halfway through.
    p_.services().yield = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    p_.services().showSeriesDialog = [this](FrmCreaSerie& operation) { show_crea_serie(this, operation, caption()); };
    p_.services().chooseFile = [this](const std::string& title, const std::string& filter, const std::string& folder) {
        QFileDialog d(this, q(title), q(folder), q(filter));
        d.setObjectName("CommonDialog1");
        d.setFileMode(QFileDialog::AnyFile);  // a new name creates the file
        d.setAcceptMode(QFileDialog::AcceptOpen);
        // Returns the first selected path, or an empty string when the dialog is cancelled or
        // nothing is selected.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front().toStdString()
                                                                             : std::string();
    };
    p_.setOnChanged([this] { refresh(); });
    // The timer is parented to the window. It runs only between load() and unload(), polling the
    // host language once a second.
    languageTimer_ = new QTimer(this);
    languageTimer_->setInterval(1000);
    connect(languageTimer_, &QTimer::timeout, this, [this] { followHostLanguage(); });
}

FrmScambiatore::~FrmScambiatore() {
    // The change callback is cleared first so that Form_Unload, run by unload(), cannot trigger
    // refresh() on a window being destroyed.
    p_.setOnChanged(nullptr);
    unload();
}

// The returned function captures this, so it must not outlive the window. An empty caption from
// the presenter falls back to the given English text.
DialogText FrmScambiatore::caption() const {
    return [this](int number, const char* english) {
        const std::string t = p_.caption(number);
        return t.empty() ? QString::fromUtf8(english) : q(t);
    };
}

// --- building -----------------------------------------------------------------------------------

QLabel* FrmScambiatore::captionLabel(int number, QWidget* buddy) {
    // The label starts empty. It is recorded with its caption number so refreshCaptions() can set
    // its text on every refresh.
    auto* l = new QLabel;
    l->setObjectName(QString("Label_%1").arg(number));
    if (buddy) l->setBuddy(buddy);
    captions_[l] = number;
    return l;
}

QLabel* FrmScambiatore::unitLabel(const QString& unit) {
    auto* l = new QLabel(unit);
    l->setMinimumWidth(70);
    l->setStyleSheet("color: #5a5a5a;");
    return l;
}

// The object name DatiOutput_<entry> is what load() searches for when handing fields to the fixer.
// Registration in fields_ lets refresh() block the field's signals and lets refreshRecord() write
// its text.
QLineEdit* FrmScambiatore::numberField(int entry, bool editable) {
    auto* e = new QLineEdit;
    e->setObjectName(QString("DatiOutput_%1").arg(entry));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaximumWidth(130);
    e->setReadOnly(!editable);
    // Read-only fields accept click focus only, so tabbing skips them.
    if (!editable) e->setFocusPolicy(Qt::ClickFocus);
    // Every keystroke goes to the presenter as raw text; no parsing happens here.
    connect(e, &QLineEdit::textEdited, this, [this, entry](const QString& text) {
        p_.DatiOutput_Change(entry, text.toStdString());
    });
    fields_[entry] = e;
    return e;
}

void FrmScambiatore::build() {
    resize(1180, 740);
    setStyleSheet("QGroupBox { font-weight: bold; } QGroupBox QLabel { font-weight: normal; }");
    setMinimumSize(900, 560);
    buildMenu();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("Splitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildBrowser());

    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(12, 8, 8, 8);
    heading_ = new QLabel;
    heading_->setObjectName("Heading");
    QFont hf = heading_->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    heading_->setFont(hf);
    rv->addWidget(heading_);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("C1Tab1");
    // The tab texts start empty. refreshCaptions() fills them from captions 218, 220 and 222, in
    // the order the pages are added here.
    tabs_->addTab(buildModelPage(), "");
    tabs_->addTab(buildFactorPage(), "");
    tabs_->addTab(buildGeometryPage(), "");
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { p_.C1Tab1_Switch(page); });
    rv->addWidget(tabs_, 1);

    // The calibration group stays hidden until refreshRecord() finds formTaraturaVisible() true.
    formTaratura_ = new QGroupBox;
    formTaratura_->setObjectName("FormTaratura");
    auto* tv = new QVBoxLayout(formTaratura_);
    // The models of the series, one button each: the calibration steps through them.
    modelli_ = new QTabBar;
    modelli_->setObjectName("Modelli");
    modelli_->setUsesScrollButtons(true);
    modelli_->setExpanding(false);
    modelli_->setFocusPolicy(Qt::NoFocus);  // the model list takes the keyboard
    // This tab bar mirrors modelliList_. Both are rebuilt together in refreshCatalogue(), so index
    // i names the same model in each.
    connect(modelli_, &QTabBar::currentChanged, this, [this](int i) { p_.Modelli_Click(i); });
    tv->addWidget(modelli_);
    testPanel_ = new TestPanel(p_, [this] { refresh(); });
    tv->addWidget(testPanel_);
    formTaratura_->hide();
    rv->addWidget(formTaratura_);

    splitter->addWidget(right);
    // Only the right side grows with the window; the browser keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({340, 840});
    setCentralWidget(splitter);

    status_ = new QLabel;
    status_->setObjectName("Status");
    statusBar()->addWidget(status_, 1);
}

void FrmScambiatore::buildMenu() {
    menuBar()->setObjectName("menu");
    auto add = [this](QMenu* parent, const std::string& key, const QKeySequence& shortcut = {}) {
        // A null parent puts the action directly on the menu bar. Its text stays empty until
        // refreshMenu() sets it from the presenter's menu items.
        auto* a = parent ? parent->addAction("") : menuBar()->addAction("");
        a->setObjectName(q(key));
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
        // The key is captured by value and is the same one stored in actions_, so clicks and
        // refreshMenu() use one identifier.
        connect(a, &QAction::triggered, this, [this, key] { p_.menu_Click(key); });
        actions_[key] = a;
        return a;
    };
    add(nullptr, "HOME");
    add(nullptr, "SALVA", QKeySequence::Save);
    add(nullptr, "RINOM");
    // SERIE is a submenu rather than a plain action, so it is registered by hand and has no
    // triggered handler. Its title and those of the two copy submenus come from refreshCaptions();
    // refreshMenu() leaves their texts alone.
    auto* serie = menuBar()->addMenu("");
    serie->setObjectName("SERIE_menu");
    serie->menuAction()->setObjectName("SERIE");
    actions_["SERIE"] = serie->menuAction();
    copySerie_ = serie->addMenu("");
    copySerie_->menuAction()->setObjectName("COPYSERIE");
    actions_["COPYSERIE"] = copySerie_->menuAction();
    copyModel_ = serie->addMenu("");
    copyModel_->menuAction()->setObjectName("COPYMODEL");
    actions_["COPYMODEL"] = copyModel_->menuAction();
    add(nullptr, "TARATURA", QKeySequence(Qt::CTRL | Qt::Key_T));
    add(nullptr, "DATI", QKeySequence(Qt::CTRL | Qt::Key_D));
    add(nullptr, "COPYCUSTOM");
}

QWidget* FrmScambiatore::buildBrowser() {
    auto* w = new QWidget;
    w->setObjectName("Browser");
    w->setMinimumWidth(280);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(8, 8, 4, 8);

    smartUI3_ = new QWidget;
    smartUI3_->setObjectName("SmartUI3");
    auto* ah = new QHBoxLayout(smartUI3_);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(0);
    archiveGroup_ = new QButtonGroup(this);
    archiveGroup_->setExclusive(true);
    // Button ids 0 and 1 are the archive values that p_.archive() returns and refreshCatalogue()
    // checks.
    for (int key : {0, 1}) {
        auto* b = new QPushButton(key == 0 ? "STANDARD" : "CUSTOMER");
        b->setObjectName(QString("SmartUI3_%1").arg(key));
        b->setCheckable(true);
        archiveGroup_->addButton(b, key);
        ah->addWidget(b);
    }
    connect(archiveGroup_, &QButtonGroup::idClicked, this, [this](int key) { p_.SmartUI3_Click(key); });
    // The caption label is kept so setMenuVisible() can hide it together with the archive buttons.
    archiveLabel_ = captionLabel(102, smartUI3_);
    v->addWidget(archiveLabel_);
    v->addWidget(smartUI3_);

    tipologie_ = new QWidget;
    tipologie_->setObjectName("TipologieScamb");
    // The grid stays empty here; refreshButtonBar() creates the typology buttons from presenter
    // data and relies on this being a QGridLayout.
    auto* tl = new QGridLayout(tipologie_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    typologyGroup_ = new QButtonGroup(this);
    typologyGroup_->setExclusive(true);
    connect(typologyGroup_, &QButtonGroup::idClicked, this, [this](int index) { p_.TipologieScamb_Click(index); });
    v->addSpacing(6);
    v->addWidget(captionLabel(104, tipologie_));
    v->addWidget(tipologie_);

    costruttori_ = new QComboBox;
    costruttori_->setObjectName("Costruttori");
    // currentIndexChanged also fires on programmatic changes. refresh() blocks it while redrawing
    // so only user choices reach the presenter.
    connect(costruttori_, &QComboBox::currentIndexChanged, this, [this](int i) { p_.Costruttori_Click(i); });
    v->addSpacing(6);
    v->addWidget(captionLabel(106, costruttori_));
    v->addWidget(costruttori_);

    serie_ = new QComboBox;
    serie_->setObjectName("SerieScamb");
    connect(serie_, &QComboBox::currentIndexChanged, this, [this](int i) { p_.SerieScamb_Click(i); });
    v->addWidget(captionLabel(108, serie_));
    v->addWidget(serie_);

    modelliList_ = new QListWidget;
    modelliList_->setObjectName("ModelliList");
    modelliList_->setAlternatingRowColors(true);
    modelliList_->setStyleSheet("QListWidget::item { padding: 3px 4px; }");
    connect(modelliList_, &QListWidget::currentRowChanged, this, [this](int row) { p_.ModelliList_Click(row); });
    v->addSpacing(6);
    v->addWidget(captionLabel(110, modelliList_));
    v->addWidget(modelliList_, 1);

    v->addLayout(buildCatalogueButtons());
    return w;
}

QLayout* FrmScambiatore::buildCatalogueButtons() {
    // Adding and deleting catalogue entries (XPButton201 0..5).
    auto* edits = new QGridLayout;
    edits->setSpacing(2);
    const char* texts[] = {"+ Manufacturer", "+ Series", "+ Model", "− Manufacturer", "− Series", "− Models"};
    const char* tips[] = {"Add a manufacturer", "Add a series to the manufacturer", "Add a model to the series",
                          "Delete the manufacturer", "Delete the series",
                          "Delete the selected model, or the range between the first and the last model clicked"};
    for (int i = 0; i < 6; ++i) {
        // Caption numbers go up in steps of two, 408 to 418. i / 3 and i % 3 put the three
        // additions on the first row and the three deletions on the second.
        auto* b = texts_.label(new QPushButton, 408 + 2 * i, texts[i]);
        b->setObjectName(QString("XPButton201_%1").arg(i));
        b->setToolTip(tips[i]);
        connect(b, &QPushButton::clicked, this, [this, i] { p_.XPButton201_Click(i); });
        edits->addWidget(b, i / 3, i % 3);
    }
    return edits;
}

// macro_ must already exist because it is placed in this row; buildModelPage() creates it before
// calling here.
QLayout* FrmScambiatore::buildMacroRow() {
    auto* macroRow = new QHBoxLayout;
    macroRow->addWidget(macro_, 1);
    auto* choose = texts_.label(new QPushButton, 420, "Choose…");
    choose->setObjectName("XPButton208");
    choose->setToolTip("Choose the model's macro file, or create a new one");
    connect(choose, &QPushButton::clicked, this, [this] { p_.XPButton208_Click(); });
    editMacro_ = texts_.label(new QPushButton, 422, "Edit…");
    editMacro_->setObjectName("XPButton209");
    editMacro_->setToolTip("Open the macro in the script editor, with this exchanger as PShell");
    connect(editMacro_, &QPushButton::clicked, this, [this] { p_.XPButton209_Click(); });
    macroRow->addWidget(choose);
    macroRow->addWidget(editMacro_);
    return macroRow;
}

QWidget* FrmScambiatore::buildModelPage() {
    auto* page = new QWidget;
    page->setObjectName("PageModel");
    auto* outer = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    g->setColumnStretch(3, 1);
    int row = 0;

    descr_ = new QLineEdit;
    descr_->setObjectName("Descr");
    connect(descr_, &QLineEdit::textEdited, this, [this](const QString& t) { p_.Descr_Change(t.toStdString()); });
    g->addWidget(captionLabel(112, descr_), row, 0);
    g->addWidget(descr_, row++, 1, 1, 3);

    geomList_ = new QComboBox;
    geomList_->setObjectName("GeomList");
    // Typed text goes to GeomList_Change and a picked entry to GeomList_Click. NoInsert keeps
    // typed text out of the list, which refreshCatalogue() compares against the presenter's
    // geometries.
    geomList_->setEditable(true);
    geomList_->setInsertPolicy(QComboBox::NoInsert);
    geomList_->setMinimumWidth(220);
    connect(geomList_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { p_.GeomList_Change(t.toStdString()); });
    connect(geomList_, &QComboBox::activated, this, [this](int i) { p_.GeomList_Click(i); });
    g->addWidget(captionLabel(114, geomList_), row, 0);
    g->addWidget(geomList_, row++, 1, 1, 2);

    // Each call fills one grid row with caption, field and unit, then advances row. Whole-number
    // fields accept 0 to 99999.
    auto number = [&](int caption, int entry, const QString& unit, bool whole) {
        auto* e = numberField(entry);
        if (whole) e->setValidator(new QIntValidator(0, 99999, e));
        g->addWidget(captionLabel(caption, e), row, 0);
        g->addWidget(e, row, 1);
        g->addWidget(unitLabel(unit), row++, 2);
    };
    number(116, ScambiatorePresenter::kPlates, typology_unit_free, true);
    number(118, ScambiatorePresenter::kPassesPrimary, typology_unit_free, true);
    number(120, ScambiatorePresenter::kPassesSecondary, typology_unit_free, true);
    number(122, ScambiatorePresenter::kFlowMin, "m³/h", false);
    number(124, ScambiatorePresenter::kFlowMax, "m³/h", false);

    macro_ = new QLineEdit;
    macro_->setObjectName("OroText1_8");
    connect(macro_, &QLineEdit::textEdited, this, [this](const QString& t) {
        p_.OroText1_8_Change(t.toStdString());
        // The Edit button is enabled only while there is a macro name. refreshRecord() applies the
        // same rule from the presenter's value.
        editMacro_->setEnabled(!t.isEmpty());
    });
    g->addWidget(captionLabel(126, macro_), row, 0);
    g->addLayout(buildMacroRow(), row++, 1, 1, 3);

    comboPlus5_ = new QComboBox;
    comboPlus5_->setObjectName("ComboPlus5");
    connect(comboPlus5_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1, as reported while the box is empty or being cleared, is not forwarded.
        if (i >= 0) p_.ComboPlus5_Click(i);
    });
    g->addWidget(captionLabel(128, comboPlus5_), row, 0);
    g->addWidget(comboPlus5_, row++, 1, 1, 2);

    // Beside the record, the plates it is built from: what the numbers above multiply.
    auto* body = new QHBoxLayout;
    body->addLayout(g, 3);
    auto* plate = buildPlateSummary();
    body->addSpacing(16);
    body->addWidget(plate, 2, Qt::AlignTop);
    outer->addLayout(body);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    save_ = new QPushButton;
    save_->setObjectName("XPButton207");
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { p_.SalvaModello(); });
    buttons->addWidget(save_);
    outer->addLayout(buttons);
    return page;
}

QGroupBox* FrmScambiatore::buildPlateSummary() {
    auto* plate = new QGroupBox;
    plate->setObjectName("PlateSummary");
    plateTitle_ = plate;
    auto* pg = new QGridLayout(plate);
    pg->setVerticalSpacing(6);
    // The caption numbers also key summaryValues_, which refreshGeometry() fills by the same
    // numbers.
    const std::pair<int, const char*> plateRows[] = {{230, "m²"}, {232, "mm"}, {234, "mm"}, {236, "mm"}, {238, "mm"}, {240, "°"}};
    int prow = 0;
    for (const auto& [caption, unit] : plateRows) {
        auto* value = new QLabel;
        value->setObjectName(QString("Summary_%1").arg(caption));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(80);
        summaryValues_[caption] = value;
        pg->addWidget(captionLabel(caption), prow, 0);
        pg->addWidget(value, prow, 1);
        pg->addWidget(unitLabel(unit), prow++, 2);
    }
    // A stretch after the last row keeps the rows packed at the top.
    pg->setRowStretch(prow, 1);
    return plate;
}

QWidget* FrmScambiatore::buildFactorPage() {
    auto* page = new QWidget;
    page->setObjectName("PageFactors");
    auto* outer = new QVBoxLayout(page);
    // The factor set of the chosen refrigerant, as the calibration page holds it.
    factorControls_ = new FactorControls(p_, [this] { refresh(); });
    outer->addWidget(factorControls_);
    // The header area reduction belongs to the model record, saved with it.
    auto* g = new QGridLayout;
    // This field is built editable, unlike the default for numberField.
    auto* e = numberField(ScambiatorePresenter::kHeaderAreaReduction, true);
    g->addWidget(captionLabel(142, e), 0, 0);
    g->addWidget(e, 0, 1);
    g->addWidget(unitLabel("%"), 0, 2);
    g->setColumnStretch(3, 1);
    outer->addLayout(g);
    outer->addStretch(1);
    return page;
}

QWidget* FrmScambiatore::buildGeometryPage() {
    geometryPage_ = new GeometryPage(p_, [this] { refresh(); });
    return geometryPage_;
}

// --- life -----------------------------------------------------------------------------------------

bool FrmScambiatore::isOpen() const { return isVisible(); }

void FrmScambiatore::load() {
    // loaded_ makes repeated calls do nothing until unload(). Form_Load runs before the fields are
    // handed to the fixer and before the first refresh.
    if (loaded_) return;
    loaded_ = true;
    p_.Form_Load();
    // The host's fixer looks after the number fields it is handed.
    if (const auto& fixer = p_.fixer())
        for (int entry : ScambiatorePresenter::fixedEntries())
            if (auto* edit = findChild<QLineEdit*>(QString("DatiOutput_%1").arg(entry))) {
                // fixed_ holds the wrappers until unload() clears it.
                auto field = std::make_shared<QtNumberField>(edit);
                fixed_.push_back(field);
                fixer->AddControl(field);
            }
    refresh();
    languageTimer_->start();
}

void FrmScambiatore::unload() {
    if (!loaded_) return;
    loaded_ = false;
    languageTimer_->stop();
    p_.Form_Unload();
    // The wrappers are released only after Form_Unload has run.
    fixed_.clear();
}

void FrmScambiatore::showModeless(int left, int top, int width, int height) {
    load();
    const QSize own = size();
    // A size of zero or less keeps the window's current size. A position of zero or less centres
    // it on the primary screen's available area. For example, a screen at x 0 and 1920 wide with w
    // 1180 gives x = (1920 − 1180) / 2 = 370.
    const int w = width > 0 ? width : own.width();
    const int h = height > 0 ? height : own.height();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, w, h);
    const int x = left > 0 ? left : screen.x() + (screen.width() - w) / 2;
    const int y = top > 0 ? top : screen.y() + (screen.height() - h) / 2;
    setGeometry(x, y, w, h);
    show();
    raise();
    activateWindow();
}

void FrmScambiatore::showModal() {
    load();
    // A private event loop runs while the window is application-modal. A 100 ms timer quits the
    // loop once the window is no longer visible. Modality is then reset, so a later modeless show
    // does not block other windows.
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(100);
    connect(&watch, &QTimer::timeout, &loop, [this, &loop] {
        if (!isVisible()) loop.quit();
    });
    watch.start();
    loop.exec();
    setWindowModality(Qt::NonModal);
}

void FrmScambiatore::setMenuVisible(bool visible) {
    menuBar()->setVisible(visible);
    smartUI3_->setVisible(visible);
    archiveLabel_->setVisible(visible);
}

void FrmScambiatore::close() {
    // QMainWindow::close() delivers closeEvent, which already unloads. The second unload() then
    // returns at the loaded_ check.
    QMainWindow::close();
    unload();
}

void FrmScambiatore::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

void FrmScambiatore::followHostLanguage() { p_.followHostLanguage(); }

// --- drawing -------------------------------------------------------------------------------------

void FrmScambiatore::refreshCaptions() {
    // Captions are looked up again on each refresh, so a language change shows on the next redraw.
    for (auto& [label, number] : captions_) label->setText(q(p_.caption(number)));
    for (auto& [button, number] : buttonCaptions_) button->setText(q(p_.caption(number)));
    setWindowTitle(q(p_.windowCaption()));
    texts_.apply([this](int n) { return p_.caption(n); });
    tabs_->setTabText(0, q(p_.caption(218)));
    tabs_->setTabText(1, q(p_.caption(220)));
    tabs_->setTabText(2, q(p_.caption(222)));
    save_->setText(q(p_.caption(202)));
    formTaratura_->setTitle(q(p_.caption(224)));
    plateTitle_->setTitle(q(p_.caption(228)));
    copySerie_->setTitle(q(p_.caption(208)));
    copyModel_->setTitle(q(p_.caption(210)));
    actions_["SERIE"]->setText(q(p_.caption(206)));
}

void FrmScambiatore::refreshButtonBar(QWidget* bar, QButtonGroup* group,
                                      const std::vector<std::pair<int, std::string>>& items, int checked,
                                      const QString& prefix) {
    // Texts are compared in order. The buttons are rebuilt only when the count or any text
    // differs, which keeps focus and the pressed button otherwise. Group ids are positions, while
    // object names carry the item's own id. For example, items (7,"A"), (9,"B"), (4,"C") give ids
    // 0, 1, 2, names prefix7, prefix9, prefix4, and grid cells (0,0), (0,1), (1,0).
    auto* grid = static_cast<QGridLayout*>(bar->layout());
    const auto buttons = group->buttons();
    bool same = buttons.size() == static_cast<int>(items.size());
    for (int i = 0; same && i < buttons.size(); ++i) same = buttons[i]->text() == q(items[static_cast<std::size_t>(i)].second);
    if (!same) {
        for (auto* b : buttons) {
            group->removeButton(b);
            delete b;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* b = new QToolButton;
            b->setObjectName(prefix + QString::number(items[i].first));
            b->setText(q(items[i].second));
            b->setCheckable(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            group->addButton(b, static_cast<int>(i));
            grid->addWidget(b, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
        }
        // Buttons made now still take the keyboard in the order the window shows them.
        QWidget* previous = archiveGroup_->button(1);
        for (auto* b : group->buttons()) {
            QWidget::setTabOrder(previous, b);
            previous = b;
        }
        QWidget::setTabOrder(previous, costruttori_);
    }
    // A checked value of -1, or one with no matching button, leaves the group as it is.
    if (checked >= 0 && group->button(checked)) group->button(checked)->setChecked(true);
}

void FrmScambiatore::refresh() {
    refreshCaptions();
    // What the presenter holds is drawn without echoing back as the user's actions.
    std::vector<QSignalBlocker> quiet;
    for (QObject* o : std::initializer_list<QObject*>{costruttori_, serie_, modelliList_, modelli_, geomList_,
                                                      geomList_->lineEdit(), comboPlus5_, descr_, macro_,
                                                      tabs_, archiveGroup_, typologyGroup_})
        quiet.emplace_back(o);
    for (auto& [entry, edit] : fields_) quiet.emplace_back(edit);
    refreshCatalogue();
    refreshRecord();
    refreshMenu();
    refreshGeometry();
    refreshStatus();
}

void FrmScambiatore::refreshCatalogue() {
    // The archive must be 0 or 1, the ids given to the two archive buttons.
    archiveGroup_->button(p_.archive())->setChecked(true);
    std::vector<std::pair<int, std::string>> typologies;
    for (const auto& t : p_.typologies().items) typologies.emplace_back(t.id, t.name);
    refreshButtonBar(tipologie_, typologyGroup_, typologies, p_.typologies().index, "TipologieScamb_");

    // The combo is rebuilt only if any id or text differs. The index is always applied, and an
    // index of -1 clears the selection.
    auto fillCombo = [](QComboBox* c, const EditorList& l) {
        bool same = c->count() == static_cast<int>(l.items.size());
        for (int i = 0; same && i < c->count(); ++i)
            same = c->itemData(i).toInt() == l.items[static_cast<std::size_t>(i)].id &&
                   c->itemText(i) == q(l.items[static_cast<std::size_t>(i)].name);
        if (!same) {
            c->clear();
            for (const auto& e : l.items) c->addItem(q(e.name), e.id);
        }
        c->setCurrentIndex(l.index);
    };
    fillCombo(costruttori_, p_.manufacturers());
    fillCombo(serie_, p_.series());
    fillCombo(geomList_, p_.geometries());
    // The text is written only when it differs, so the cursor in the editable box is not reset
    // while the user types.
    if (geomList_->lineEdit()->text() != q(p_.geometryText())) geomList_->lineEdit()->setText(q(p_.geometryText()));

    const auto& models = p_.models();
    bool sameModels = modelliList_->count() == static_cast<int>(models.items.size());
    for (int i = 0; sameModels && i < modelliList_->count(); ++i)
        sameModels = modelliList_->item(i)->data(Qt::UserRole).toInt() == models.items[static_cast<std::size_t>(i)].id &&
                     modelliList_->item(i)->text() == q(models.items[static_cast<std::size_t>(i)].name);
    if (!sameModels) {
        modelliList_->clear();
        while (modelli_->count()) modelli_->removeTab(0);
        for (const auto& m : models.items) {
            auto* item = new QListWidgetItem(q(m.name));
            item->setData(Qt::UserRole, m.id);
            modelliList_->addItem(item);
            modelli_->addTab(q(m.name));
        }
    }
    modelliList_->setCurrentRow(models.index);
    if (models.index >= 0) modelli_->setCurrentIndex(models.index);
}

void FrmScambiatore::refreshRecord() {
    for (auto& [entry, edit] : fields_) {
        const QString text = q(p_.fieldText(entry));
        // Fields are written only on difference, so a field being edited keeps its cursor.
        if (edit->text() != text) edit->setText(text);
    }
    if (descr_->text() != q(p_.descr())) descr_->setText(q(p_.descr()));
    if (macro_->text() != q(p_.macroFile())) macro_->setText(q(p_.macroFile()));
    editMacro_->setEnabled(!p_.macroFile().empty());
    const auto uses = p_.macroUseEntries();
    // Only the count and the first text are compared before the box is refilled.
    if (comboPlus5_->count() != static_cast<int>(uses.size()) || comboPlus5_->itemText(0) != q(uses[0])) {
        comboPlus5_->clear();
        for (const auto& u : uses) comboPlus5_->addItem(q(u));
    }
    comboPlus5_->setCurrentIndex(p_.macroUse());
    factorControls_->refresh();
    testPanel_->refresh();
    if (tabs_->currentIndex() != p_.page()) tabs_->setCurrentIndex(p_.page());
    save_->setEnabled(p_.menuEnabled("SALVA"));
    formTaratura_->setVisible(p_.formTaraturaVisible());
}

void FrmScambiatore::refreshMenu() {
    // Menu: captions, enabling, and the copy submenus of the other typologies.
    for (const auto& item : p_.menuItems()) {
        if (auto it = actions_.find(item.key); it != actions_.end()) {
            // These three titles come from refreshCaptions(); here they are only enabled or
            // disabled.
            if (item.key != "SERIE" && item.key != "COPYSERIE" && item.key != "COPYMODEL") it->second->setText(q(item.caption));
            it->second->setEnabled(p_.menuEnabled(item.key));
        }
    }
    std::vector<ScambiatorePresenter::MenuItem> copies;
    for (const auto& item : p_.menuItems())
        if (item.parent == "COPYSERIE" || item.parent == "COPYMODEL") copies.push_back(item);
    copySerie_->clear();
    copyModel_->clear();
    // Both prefixes are nine characters long, so longer keys are the per-item copy actions added
    // on the last refresh. clear() on the two submenus deleted those actions, and their map
    // entries are dropped here before new ones are added. The submenu keys themselves are exactly
    // nine characters and stay.
    for (auto it = actions_.begin(); it != actions_.end();)
        if ((it->first.rfind("COPYSERIE", 0) == 0 || it->first.rfind("COPYMODEL", 0) == 0) && it->first.size() > 9)
            it = actions_.erase(it);
        else
            ++it;
    for (const auto& item : copies) {
        auto* a = (item.parent == "COPYSERIE" ? copySerie_ : copyModel_)->addAction(q(item.caption));
        a->setObjectName(q(item.key));
        a->setEnabled(p_.menuEnabled(item.key));
        const std::string key = item.key;
        connect(a, &QAction::triggered, this, [this, key] { p_.menu_Click(key); });
        actions_[key] = a;
    }
}

void FrmScambiatore::refreshGeometry() {
    geometryPage_->refresh();
    // Beside the record, the plates of the model's geometry, in the user's locale.
    auto value = [](double v) { return QLocale().toString(std::round(v * 1e4) / 1e4, 'g', 10); };
    const auto& modelGeometry = *p_.exchanger().GeometriaLamiera();
    // Plate values are shown only when both a model and a geometry are selected; otherwise the
    // summary is blank.
    const bool hasModel = p_.models().index >= 0 && p_.geometries().index >= 0;
    summaryValues_[230]->setText(hasModel ? value(modelGeometry.PlateSurface()->value("m²")) : "");
    summaryValues_[232]->setText(hasModel ? value(modelGeometry.PlateLenght()->value("mm")) : "");
    summaryValues_[234]->setText(hasModel ? value(modelGeometry.PlateWidth()->value("mm")) : "");
    summaryValues_[236]->setText(hasModel ? value(modelGeometry.PlateChannel()->value("mm")) : "");
    summaryValues_[238]->setText(hasModel ? value(modelGeometry.PlateThickness()->value("mm")) : "");
    // The angle is written with QString::number, not the locale.
    summaryValues_[240]->setText(hasModel ? QString::number(modelGeometry.PlateAngle()) : "");

}

void FrmScambiatore::refreshStatus() {
    const auto& models = p_.models();
    // Heading and status: where the model lives.
    const std::string archive = p_.archive() == 0 ? "STANDARD" : "CUSTOMER";
    if (models.index >= 0) {
        heading_->setText(q(p_.descr()) + "   ·   " + q(p_.manufacturers().currentName()) + " / " +
                          q(p_.series().currentName()));
        status_->setText(q(archive) + "  ·  " + q(p_.typologies().currentName()) + "  ·  id " +
                         QString::number(p_.modelId()) + "  ·  " + q(p_.exchanger().GUID()));
    } else {
        // Without a selected model, the heading shows the series name, or the typology name when
        // the series name is empty.
        heading_->setText(q(p_.series().currentName().empty() ? p_.typologies().currentName() : p_.series().currentName()));
        status_->setText(q(archive) + "  ·  " + q(p_.typologies().currentName()));
    }
}

}  // namespace lamiere::module

extern "C" __attribute__((visibility("default"))) lamiere::module::IEditorWindow* lamiere_editor_create_window(
    lamiere::module::ScambiatorePresenter* presenter) {
    // A null presenter returns null before any QApplication is created.
    if (!presenter) return nullptr;
    // A host without a Qt application of its own gets one: the windows need it.
    if (!QApplication::instance()) {
        // These are static because QApplication needs argc and argv to remain valid for its whole
        // life.
        static int argc = 1;
        static char name[] = "lamiere";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    try {
        // Any exception while building the window becomes a null return, so none propagates to the
        // C caller.
        return new lamiere::module::FrmScambiatore(*presenter);
    } catch (...) {
        return nullptr;
    }
}
