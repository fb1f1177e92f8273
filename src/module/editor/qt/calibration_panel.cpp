/*
 * Qt widgets for the calibration page. TestPanel holds the test-point inputs, the nine-row results
 * table, the rate, search and print buttons and the workbook batch row. FactorControls holds the
 * coefficient type, the refrigerant, the heat-transfer and friction factor fields, the polynomial
 * state and the store, range and copy buttons. Every edit and button writes straight into the
 * CTaratura returned by the presenter's taratura(). Actions that change the page call the changed_
 * callback afterwards. refresh() reads the page back into the widgets and sets the captions from
 * the presenter's numbered texts, blocking signals where showing a value would otherwise write it
 * back.
 */
#include "module/editor/qt/calibration_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "module/editor/CTaratura.h"
#include "module/editor/frm_print.h"
#include "module/editor/workbook_batch.h"
#include "module/editor/qt/view_util.h"
#include "module/editor/scambiatore_presenter.h"

namespace lamiere::module {

// Rebuilds the list only when its size differs from the fluids plus the leading empty entry (id
// 0); a list of the same length is kept as it is. Signals are blocked, so showing the page's
// position does not write it back.
void fill_fluids(QComboBox* box, const CTaratura& page, int entry) {
    QSignalBlocker quiet(box);
    const auto& fluids = page.fluids();
    if (box->count() != static_cast<int>(fluids.size()) + 1) {
        box->clear();
        box->addItem("", 0);
        for (const auto& f : fluids) box->addItem(q(f.name), f.id);
    }
    box->setCurrentIndex(page.fluidPosition(entry));
}

// --- test panel -----------------------------------------------------------------------------------

namespace {
// Each caption is a language text (its number) with the English it shows without one.
struct TestField {
    // The CTaratura entry the edit reads and writes; it also forms the edit's object name
    // "fpTaratura_<entry>".
    int entry;
    int number;
    const char* caption;
    const char* unit;
};
// The order here is the order of the rows in the input grid.
const TestField kTestFields[] = {
    {CTaratura::kTCond, 252, "Condensing temperature", "°C"},  {CTaratura::kTEvap, 254, "Evaporating temperature", "°C"},
    {CTaratura::kSuperheat, 256, "Superheat", "K"},              {CTaratura::kSubcool, 258, "Subcooling", "K"},
    {CTaratura::kTIn, 260, "Secondary fluid inlet", "°C"},       {CTaratura::kTOut, 262, "Secondary fluid outlet", "°C"},
    {CTaratura::kFlow_lh, 264, "Secondary fluid flow", "l/h"},   {CTaratura::kFouling, 266, "Fouling factor", "m²·K/W"},
    {CTaratura::kMeasured_kW, 268, "Measured power", "kW"},      {CTaratura::kLowerBound, 270, "Search from", "–"},
    {CTaratura::kUpperBound, 272, "Search to", "–"},             {CTaratura::kFound, 274, "Global factor found", "–"},
};
struct ResultRow {
    int number;
    const char* caption;
    const char* unit;
};
// Row r shows VSF1(r), so the order must follow the page's result indices, and the count must
// match the 9 rows of the table.
const ResultRow kResultRows[] = {
    {276, "Power", "kW"},
    {278, "Secondary mass flow", "kg/s"},
    {280, "Pressure drop, primary", "kPa"},
    {282, "Pressure drop, secondary", "kPa"},
    {284, "LMTD", "K"},
    {286, "Heat transfer surface", "m²"},
    {288, "Overall coefficient U", "W/(m²·K)"},
    {290, "Film coefficient, primary", "W/(m²·K)"},
    {292, "Film coefficient, secondary", "W/(m²·K)"},
};
}  // namespace

// The inputs grid (caption, edit, unit) sits on the left; the results, the buttons and the
// workbook row sit on the right.
TestPanel::TestPanel(ScambiatorePresenter& presenter, std::function<void()> changed)
    : p_(presenter), changed_(std::move(changed)) {
    setObjectName("TestPanel");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 4, 0, 0);
    auto* inputs = new QGridLayout;
    inputs->setVerticalSpacing(4);
    secondary_ = new QComboBox;
    secondary_->setObjectName("cmbTaratura_0");
    // The -1 a cleared box sends is ignored. refresh fills the box through fill_fluids with
    // signals blocked, so only the user's choice reaches the page.
    connect(secondary_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) page().setFluidPosition(0, i);
    });
    int row = 0;
    inputs->addWidget(captions_.label(new QLabel, 250, "Secondary fluid"), row, 0);
    inputs->addWidget(secondary_, row++, 1, 1, 2);
    for (const auto& f : kTestFields) {
        const int entry = f.entry;
        // The found factor gets no writer, so its edit only shows what the search stored.
        auto* e = number_edit(QString("fpTaratura_%1").arg(entry),
                              entry == CTaratura::kFound ? std::function<void(const std::string&)>()
                                                         : [this, entry](const std::string& t) { page().setFpTaratura(entry, t); });
        fields_[entry] = e;
        auto* l = captions_.label(new QLabel, f.number, f.caption);
        l->setBuddy(e);
        inputs->addWidget(l, row, 0);
        inputs->addWidget(e, row, 1);
        inputs->addWidget(unit_label(f.unit), row++, 2);
    }
    h->addLayout(inputs);

    auto* right = new QVBoxLayout;
    results_ = new QTableWidget(9, 3);
    results_->setObjectName("VSF1");
    for (int c = 0; c < 3; ++c) results_->setHorizontalHeaderItem(c, new QTableWidgetItem);
    // The headers get their texts when refresh applies the captions.
    captions_.add(294, "Result", [this](const QString& t) { results_->horizontalHeaderItem(0)->setText(t); });
    captions_.add(296, "Unit", [this](const QString& t) { results_->horizontalHeaderItem(1)->setText(t); });
    captions_.add(298, "Value", [this](const QString& t) { results_->horizontalHeaderItem(2)->setText(t); });
    results_->verticalHeader()->hide();
    results_->verticalHeader()->setDefaultSectionSize(20);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int r = 0; r < 9; ++r) {
        auto* caption = new QTableWidgetItem;
        results_->setItem(r, 0, caption);
        captions_.add(kResultRows[r].number, kResultRows[r].caption, [caption](const QString& t) { caption->setText(t); });
        results_->setItem(r, 1, new QTableWidgetItem(kResultRows[r].unit));
        auto* v = new QTableWidgetItem;
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        results_->setItem(r, 2, v);
    }
    right->addWidget(results_, 1);
    auto* buttons = new QHBoxLayout;
    auto* rate = captions_.label(new QPushButton, 300, "Calculate");
    rate->setObjectName("XPButton203");
    connect(rate, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // changed_ runs before the message, so the views show the failed state while it is read.
        const int code = page().XPButton203_Click();
        QApplication::restoreOverrideCursor();
        changed_();
        // A failed rating says why instead of leaving zeros that read as results.
        if (code != 0 && p_.services().message) {
            const std::string why = page().failureReason();
            p_.services().message("The test point could not be rated" + (why.empty() ? std::string(".") : ": " + why));
        }
    });
    auto* find = captions_.label(new QPushButton, 302, "Find global factor");
    find->setObjectName("XPButton2017");
    find->setToolTip("Searches the global factor that makes the calculated power meet the measured one, and stores it");
    connect(find, &QPushButton::clicked, this, [this] { search(); });
    auto* print = captions_.label(new QPushButton, 304, "Print…");
    print->setObjectName("XPButton205");
    print->setToolTip("Prints the test rating: the datasheet in the print preview");
    connect(print, &QPushButton::clicked, this, [this] { XPButton205_Click(p_); });
    buttons->addStretch(1);
    buttons->addWidget(rate);
    buttons->addWidget(find);
    buttons->addWidget(print);
    right->addLayout(buttons);
    right->addWidget(buildWorkbookRow());
    h->addLayout(right, 1);
}

QWidget* TestPanel::buildWorkbookRow() {
    auto* box = captions_.label(new QGroupBox, 306, "Workbook of test points (.xlsx)");
    auto* h = new QHBoxLayout(box);
    // The three arrays are read at the same index i, and i is the layout runWorkbook receives: 0
    // per row, 1 one model, 2 rate only.
    const char* names[] = {"XPButton2019", "XPButton2020", "XPButton2021"};
    const char* texts[] = {"Per row…", "One model…", "Rate only…"};
    const int numbers[] = {308, 310, 312};
    const char* tips[] = {"Column 1 model number, column 4 measured power [kW]; the factor found goes to column 5",
                          "The model number in L2; columns 1-5 the test point; the factor found goes to column 7",
                          "This model at each row's point; the computed power [kW] goes to column 4"};
    for (int i = 0; i < 3; ++i) {
        auto* b = captions_.label(new QPushButton, numbers[i], texts[i]);
        b->setObjectName(names[i]);
        b->setToolTip(tips[i]);
        connect(b, &QPushButton::clicked, this, [this, i] { runWorkbook(i); });
        h->addWidget(b);
    }
    progress_ = new QProgressBar;
    progress_->setObjectName("ProgressFoglio");
    progress_->setFormat("%v of %m rows");
    progress_->setTextVisible(false);  // until a run counts rows
    progress_->setValue(0);
    h->addWidget(progress_, 1);
    cancel_ = captions_.label(new QPushButton, 314, "Cancel");
    cancel_->setObjectName("AnnullaFoglio");
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { page().AnnullaFoglio(); });
    h->addWidget(cancel_);
    return box;
}

// Installs a progress callback for the duration of the run and enables Cancel, then runs the batch
// chosen by layout. Afterwards it removes the callback, disables Cancel and sums up the result in
// one message.
void TestPanel::runWorkbook(int layout) {
    auto& t = page();
    t.setWorkbookProgress([this](int done, int total) {
        // A maximum of at least 1 keeps the bar from showing Qt's busy indicator when total is 0.
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(done);
        // The Cancel button is heard between rows.
        QApplication::processEvents();
    });
    cancel_->setEnabled(true);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    const WorkbookBatchResult r = layout == 0 ? t.XPButton2019_Click() : layout == 1 ? t.XPButton2020_Click() : t.XPButton2021_Click();
    cancel_->setEnabled(false);
    t.setWorkbookProgress(nullptr);
    changed_();
    // An empty result with no error stays silent.
    if (r.rows.empty() && r.error.empty()) return;  // no file chosen, or nothing to do
    QString text = QString("%1 rows done, %2 failed").arg(r.rows.size()).arg(r.failedRows());
    if (r.cancelled) text += ", cancelled";
    // The message states whether the workbook was saved, so a cancelled run is not mistaken for a
    // saved one.
    text += r.saved ? "; the workbook was saved." : "; the workbook was NOT saved.";
    if (!r.error.empty()) text += "\n" + q(r.error);
    if (p_.services().message) p_.services().message(text.toStdString());
}

CTaratura& TestPanel::page() { return p_.taratura(); }

void TestPanel::search() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    page().XPButton2017_Click();
    QApplication::restoreOverrideCursor();
    changed_();
}

// Captions are applied even without pages; the values are read only when the presenter has pages.
void TestPanel::refresh() {
    captions_.apply([this](int n) { return p_.caption(n); });
    if (!p_.hasPages()) return;
    auto& t = page();
    fill_fluids(secondary_, t, 0);
    for (auto& [entry, edit] : fields_) show_text(edit, t.fpTaratura(entry));
    for (int r = 0; r < 9; ++r) {
        std::string v = t.VSF1(r);
        // The power keeps every digit for the search; two decimals are what a reader needs.
        if (r == 0 && !v.empty()) v = QLocale::c().toString(QLocale::c().toDouble(q(v)), 'f', 3).toStdString();
        results_->item(r, 2)->setText(q(v));
    }
}

// --- factor controls ------------------------------------------------------------------------------

FactorControls::FactorControls(ScambiatorePresenter& presenter, std::function<void()> changed)
    : p_(presenter), changed_(std::move(changed)) {
    setObjectName("FactorControls");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    counter_ = new QRadioButton;
    counter_->setObjectName("TipoCoef_0");
    // captions_ maps widgets to caption numbers, and refresh sets their texts. texts_ holds the
    // ones made through label().
    captions_[counter_] = 130;
    co_ = new QRadioButton;
    captions_[co_] = 132;
    co_->setObjectName("TipoCoef_1");
    // toggled also fires for the radio button turned off, so only the newly checked one calls
    // TipoCoef_Click (0 for counter, 1 for co).
    connect(counter_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        page().TipoCoef_Click(0);
        changed_();
    });
    connect(co_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        page().TipoCoef_Click(1);
        changed_();
    });
    top->addWidget(counter_);
    top->addWidget(co_);
    top->addStretch(1);
    refrigerant_ = new QComboBox;
    refrigerant_->setObjectName("cmbTaratura_1");
    // The position is written as fluid entry 1, the refrigerant; the secondary fluid of the test
    // panel is entry 0.
    connect(refrigerant_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        page().setFluidPosition(1, i);
        changed_();
    });
    auto* rl = texts_.label(new QLabel, 316, "Refrigerant");
    rl->setBuddy(refrigerant_);
    top->addWidget(rl);
    top->addWidget(refrigerant_);
    outer->addLayout(top);

    outer->addLayout(buildFields());
    outer->addLayout(buildActions());
}

// Column 1 holds the factor at Re ≥ Re min and column 3 the factor at Re < Re min, each followed
// by a unit label. Row 0 holds the headers.
QLayout* FactorControls::buildFields() {
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(6);
    g->addWidget(new QLabel("Re ≥ Re min"), 0, 1);
    g->addWidget(new QLabel("Re < Re min"), 0, 3);
    auto field = [this](int entry) {
        auto* e = number_edit(QString("DatiOutput_%1").arg(entry),
                              [this, entry](const std::string& t) { page().setDatiOutput(entry, t); });
        fields_[entry] = e;
        return e;
    };
    // Each row gives the caption number, the entry for the Re ≥ Re min column and the entry for
    // the Re < Re min column.
    const int rows[][3] = {{144, CTaratura::kHtPrimaryTurb, CTaratura::kHtPrimaryLam},
                           {146, CTaratura::kHtSecondaryTurb, CTaratura::kHtSecondaryLam},
                           {148, CTaratura::kFrPrimaryTurb, CTaratura::kFrPrimaryLam},
                           {150, CTaratura::kFrSecondaryTurb, CTaratura::kFrSecondaryLam}};
    int row = 1;
    for (const auto& r : rows) {
        auto* label = new QLabel;
        label->setObjectName(QString("Label_%1").arg(r[0]));
        captions_[label] = r[0];
        g->addWidget(label, row, 0);
        g->addWidget(field(r[1]), row, 1);
        g->addWidget(unit_label("–"), row, 2);
        g->addWidget(field(r[2]), row, 3);
        g->addWidget(unit_label("–"), row++, 4);
    }
    // The global factor and the LMTD correction each have one field, with no laminar counterpart.
    for (const auto& [caption, entry] : {std::pair{138, int(CTaratura::kGlobalFactor)}, std::pair{140, int(CTaratura::kLmtdCorrection)}}) {
        auto* label = new QLabel;
        label->setObjectName(QString("Label_%1").arg(caption));
        captions_[label] = caption;
        g->addWidget(label, row, 0);
        g->addWidget(field(entry), row, 1);
        g->addWidget(unit_label("–"), row++, 2);
    }
    // The stretch in the empty column 5 keeps the fields packed to the left.
    g->setColumnStretch(5, 1);
    return g;

}

QLayout* FactorControls::buildActions() {
    auto* checks = new QHBoxLayout;
    usaPol_ = new QCheckBox;
    captions_[usaPol_] = 134;
    usaPol_->setObjectName("XPCheckBox201");
    usaPol_->setTristate(true);
    // Three states in turn: off, polynomial for the condenser (1), polynomial by parameters (2).
    connect(usaPol_, &QCheckBox::clicked, this, [this] {
        page().XPCheckBox201_Click();
        changed_();
    });
    tarato_ = new QCheckBox;
    captions_[tarato_] = 136;
    tarato_->setObjectName("Tarato");
    // The flag is written at once, without changed_.
    connect(tarato_, &QCheckBox::toggled, this, [this](bool on) { page().setTarato(on); });
    store_ = texts_.label(new QPushButton, 318, "Store factors");
    store_->setObjectName("XPButton2010");
    connect(store_, &QPushButton::clicked, this, [this] {
        page().XPButton2010_Click();
        changed_();
    });
    auto* range = texts_.label(new QPushButton, 320, "Select range…");
    range->setObjectName("XPButton2018");
    range->setToolTip("Click the first and the last model of the range, then the model whose factors are copied");
    // Only starts the range selection, so nothing shown changes and changed_ is not called.
    connect(range, &QPushButton::clicked, this, [this] { page().XPButton2018_Click(); });
    auto* copy = texts_.label(new QPushButton, 322, "Copy to range");
    copy->setObjectName("XPButton202");
    connect(copy, &QPushButton::clicked, this, [this] {
        page().XPButton202_Click();
        changed_();
    });
    checks->addWidget(usaPol_);
    checks->addWidget(tarato_);
    checks->addStretch(1);
    checks->addWidget(range);
    checks->addWidget(copy);
    checks->addWidget(store_);
    return checks;
}

CTaratura& FactorControls::page() { return p_.taratura(); }

// Captions come first and also reach the radio buttons and check boxes, which are QAbstractButton.
// The blockers keep setChecked from calling TipoCoef_Click or setTarato. setCheckState emits no
// clicked, so usaPol_ needs no blocker.
void FactorControls::refresh() {
    texts_.apply([this](int n) { return p_.caption(n); });
    for (auto& [w, number] : captions_) {
        const QString text = q(p_.caption(number));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    }
    if (!p_.hasPages()) return;
    auto& t = page();
    fill_fluids(refrigerant_, t, 1);
    QSignalBlocker a(counter_), b(co_), c(tarato_);
    (t.TipoCoef() == 1 ? co_ : counter_)->setChecked(true);
    for (auto& [entry, edit] : fields_) show_text(edit, t.DatiOutput(entry));
    const int pol = t.UsaPolinomiale();
    usaPol_->setCheckState(pol == 2 ? Qt::Checked : pol == 1 ? Qt::PartiallyChecked : Qt::Unchecked);
    tarato_->setChecked(t.Tarato());
    // Storing the factors needs a model description.
    store_->setEnabled(!t.Descr().empty());
}

}  // namespace lamiere::module
