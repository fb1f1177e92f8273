/*
 * Builds the geometry page of the exchanger editor: a column of numeric fields for the plate, the
 * ports and the two correlations, beside three tabs of grids for the coefficients in use, a
 * polynomial fitted from test points and parameters derived from test points. Every control
 * forwards to the presenter's CEditorGeometria through act, which does nothing while the presenter
 * has no pages, shows a wait cursor around the call and then runs the changed callback. Each
 * caption is registered in captions_ with a language number and an English fallback. refresh
 * reapplies the captions, then redraws the combo, the refrigerant list, the fields, R², the grids
 * and the current tab from the geometry state. The constructor must run before refresh, because
 * refresh dereferences combo_, tabs_ and erreQuadro_.
 */
#include "module/editor/qt/geometry_page.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/editor/qt/calibration_panel.h"
#include "module/editor/qt/grid_view.h"
#include "module/editor/qt/view_util.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/rating/CScambiatoreLamiere.h"

namespace lamiere::module {

namespace {
using G = CEditorGeometria::Griglia;
// The field (DatiOutput entry), its caption's language text and English, its unit.
struct FieldRow {
    // Index passed to DatiOutput and setDatiOutput; it also names the edit "DatiOutput_<entry>".
    int entry;
    // Language text number; the caption string is the English used when that number has no text.
    int number;
    const char* caption;
    const char* unit;
};
const FieldRow kPlate[] = {{3, 286, "Heat transfer surface", "m²"}, {4, 238, "Plate thickness", "mm"},
                           {5, 232, "Plate length", "mm"},           {6, 234, "Plate width", "mm"},
                           {7, 236, "Channel gap", "mm"},            {8, 240, "Chevron angle", "°"}};
// The rows keep display order, not entry order: the secondary inlet, entry 19, is shown after the
// primary outlet, entry 20.
const FieldRow kPorts[] = {{18, 338, "Primary inlet port", "mm"}, {20, 340, "Primary outlet port", "mm"},
                           {19, 342, "Secondary inlet port", "mm"}, {21, 344, "Secondary outlet port", "mm"}};
// kHeat and kFriction share caption numbers 346 to 354 but write different entries (32 to 36
// against 37 to 41), so the captions repeat while the values do not.
const FieldRow kHeat[] = {{32, 346, "C, turbulent", "–"}, {33, 348, "C, laminar", "–"}, {35, 350, "Y, turbulent", "–"},
                          {36, 352, "Y, laminar", "–"},   {34, 354, "Minimum Reynolds", "–"}};
const FieldRow kFriction[] = {{37, 346, "C, turbulent", "–"}, {39, 348, "C, laminar", "–"}, {38, 350, "Y, turbulent", "–"},
                              {40, 352, "Y, laminar", "–"},   {41, 354, "Minimum Reynolds", "–"}};
// The coefficient grids hold their values in column 1; the rows are named after the columns they are stored in.
void coefficientRows(QTableWidget* grid) {
    // Column 0 is the "#" column, hidden here, so only the values in column 1 show.
    grid->setColumnHidden(0, true);
    grid->setRowCount(12);
    QStringList names;
    // arg(i) adds no zero padding, so i = 1 gives "B01" and i = 12 gives "B012", which matches the
    // caption "B01…B012".
    for (int i = 1; i <= 12; ++i) names << QString("B0%1").arg(i);
    grid->setVerticalHeaderLabels(names);
}
}  // namespace

// Every action routed through act calls changed afterwards, so the owner can redraw.
GeometryPage::GeometryPage(ScambiatorePresenter& presenter, std::function<void()> changed)
    : p_(presenter), changed_(std::move(changed)) {
    setObjectName("PageGeometry");
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    combo_ = new QComboBox;
    combo_->setObjectName("OroCombo1");
    combo_->setMinimumWidth(220);
    // The index goes straight to OroCombo1_Click. refresh blocks this signal while it rebuilds or
    // selects items, so redrawing never switches the geometry.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) { act([this, i] { page().OroCombo1_Click(i); }); });
    auto* gl = captions_.label(new QLabel, 440, "Geometry");
    gl->setBuddy(combo_);
    top->addWidget(gl);
    top->addWidget(combo_);
    refrigerant_ = new QComboBox;
    refrigerant_->setObjectName("cmbTaratura_2");
    connect(refrigerant_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Skips -1, which QComboBox reports when it has no current item, so emptying the list
        // never sets fluid position 2.
        if (i >= 0) act([this, i] { p_.taratura().setFluidPosition(2, i); });
    });
    auto* rl = captions_.label(new QLabel, 324, "Refrigerant of the tables");
    rl->setBuddy(refrigerant_);
    top->addSpacing(12);
    top->addWidget(rl);
    top->addWidget(refrigerant_);
    top->addStretch(1);
    auto* add = captions_.label(new QPushButton, 326, "New geometry…");
    add->setObjectName("XPButton201_6");
    // Unlike the other buttons, this bypasses act: no hasPages check, no wait cursor and no
    // changed callback.
    connect(add, &QPushButton::clicked, this, [this] { p_.XPButton201_Click(6); });
    auto* save = captions_.label(new QPushButton, 328, "Save geometry");
    save->setObjectName("XPButton206");
    connect(save, &QPushButton::clicked, this, [this] { act([this] { page().XPButton206_Click(); }); });
    top->addWidget(add);
    top->addWidget(save);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    body->addWidget(buildFields());
    tabs_ = new QTabWidget;
    tabs_->setObjectName("C1Tab2");
    // The tabs start with empty titles; the caption callbacks below fill them in when captions are
    // applied.
    tabs_->addTab(buildInUse(), "");
    tabs_->addTab(buildPolynomial(), "");
    tabs_->addTab(buildParameters(), "");
    const std::pair<int, const char*> tabTexts[] = {
        {356, "Coefficients in use"}, {358, "Polynomial from test points"}, {360, "Parameters from test points"}};
    for (int i = 0; i < 3; ++i)
        captions_.add(tabTexts[i].first, tabTexts[i].second, [this, i](const QString& t) { tabs_->setTabText(i, t); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        // Checked here because this signal does not go through act; refresh blocks it while it
        // syncs the tab to page().
        if (p_.hasPages()) page().C1Tab2_Click(i);
    });
    body->addWidget(tabs_, 1);
    v->addLayout(body, 1);
}

// Only valid once the presenter has pages; act and refresh check hasPages before reaching it.
CEditorGeometria& GeometryPage::page() { return p_.geometria(); }

void GeometryPage::header(QTableWidget* grid, int column, int number, const char* english, const char* unit) {
    // The unit is appended after the translated text, so number 374 with " [kW]" shows as "Power
    // [kW]".
    const QString suffix = QString::fromUtf8(unit);
    captions_.add(number, english, [grid, column, suffix](const QString& t) {
        // If the grid has no header item in that column, the caption is silently not applied.
        if (auto* item = grid->horizontalHeaderItem(column)) item->setText(t + suffix);
    });
}

// Order matters: the guard comes first, then the cursor is set and restored around f, and changed_
// runs last, after the cursor is back to normal.
void GeometryPage::act(const std::function<void()>& f) {
    if (!p_.hasPages()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    f();
    QApplication::restoreOverrideCursor();
    changed_();
}

QLineEdit* GeometryPage::field(int entry, bool editable) {
    auto* e = number_edit(QString("DatiOutput_%1").arg(entry),
                          editable ? std::function<void(const std::string&)>(
                                         [this, entry](const std::string& t) { page().setDatiOutput(entry, t); })
                                   : std::function<void(const std::string&)>());
    e->setMinimumWidth(90);
    e->setMaximumWidth(110);
    // Keyed by entry, so a second field for the same entry replaces the first here, and only the
    // last one is redrawn by refresh.
    fields_[entry] = e;
    return e;
}

QWidget* GeometryPage::buildFields() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // Each group is a captioned box whose grid rows hold label, edit and unit in columns 0, 1 and
    // 2. The label is the edit's buddy, so its mnemonic focuses the edit.
    auto group = [this, v](int number, const char* title, const auto& rows) {
        auto* box = captions_.label(new QGroupBox, number, title);
        auto* g = new QGridLayout(box);
        g->setVerticalSpacing(3);
        int r = 0;
        for (const auto& row : rows) {
            auto* e = field(row.entry);
            auto* l = captions_.label(new QLabel, row.number, row.caption);
            l->setBuddy(e);
            g->addWidget(l, r, 0);
            g->addWidget(e, r, 1);
            g->addWidget(unit_label(row.unit), r++, 2);
        }
        v->addWidget(box);
    };
    group(330, "Plate", kPlate);
    group(332, "Ports", kPorts);
    group(334, "Heat transfer correlation", kHeat);
    group(336, "Friction correlation", kFriction);
    v->addStretch(1);
    return w;
}

QWidget* GeometryPage::testRow(int titleNumber, const char* title, int plates, int power, int result, const char* button,
                               std::function<void()> run) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(captions_.label(new QLabel, titleNumber, title));
    h->addSpacing(8);
    // Compact entries: a test point is a plate count and a power.
    auto compact = [this](int entry, bool editable = true) {
        auto* e = field(entry, editable);
        e->setMinimumWidth(0);
        e->setFixedWidth(70);
        return e;
    };
    h->addWidget(captions_.label(new QLabel, 372, "Plates"));
    h->addWidget(compact(plates));
    h->addWidget(captions_.label(new QLabel, 374, "Power"));
    h->addWidget(compact(power));
    h->addWidget(new QLabel("kW"));
    auto* b = captions_.label(new QPushButton, 376, "Test");
    b->setObjectName(button);
    // The test runs through act, so it is ignored while there are no pages and triggers changed
    // afterwards.
    connect(b, &QPushButton::clicked, this, [this, run = std::move(run)] { act(run); });
    h->addWidget(b);
    h->addWidget(new QLabel("→"));
    // The result entry is read-only; it changes only when refresh reads it back after the test.
    h->addWidget(compact(result, false));
    h->addStretch(1);
    return w;
}

QWidget* GeometryPage::buildInUse() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    // The grids receive this accessor, not a reference, so they reach the current geometria each
    // time they use it.
    auto ref = [this]() -> CEditorGeometria& { return page(); };
    auto* vp1 = new GridView(G::VP1, "VP1", {"#", "Coefficient"}, ref, changed_);
    auto* vr4 = new GridView(G::VR4, "VR4", {"#", "Plates", "X1", "Y1", "R"}, ref, changed_);
    // Grids stored in grids_ are the ones refresh redraws; each grid built below is added here.
    grids_.push_back(vp1);
    grids_.push_back(vr4);
    header(vp1, 1, 398, "Coefficient");
    header(vr4, 1, 372, "Plates");
    coefficientRows(vp1);
    g->addWidget(captions_.label(new QLabel, 362, "Capacity polynomial B01…B012"), 0, 0);
    g->addWidget(captions_.label(new QLabel, 364, "Parameters by plate count"), 0, 1);
    g->addWidget(vp1, 1, 0);
    g->addWidget(vr4, 1, 1);
    g->addWidget(testRow(366, "Polynomial:", CEditorGeometria::kUsePlates, CEditorGeometria::kUsePower,
                         CEditorGeometria::kUseResult, "XPButton2012", [this] { page().XPButton2012_Click(); }),
                 2, 0, 1, 2);
    g->addWidget(testRow(368, "Parameters:", CEditorGeometria::kParPlates, CEditorGeometria::kParValue,
                         CEditorGeometria::kParResult, "XPButton2015", [this] { page().XPButton2015_Click(); }),
                 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, int number, const char* text, std::function<void()> f) {
        auto* b = captions_.label(new QPushButton, number, text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, f = std::move(f)] { act(f); });
        buttons->addWidget(b);
    };
    // Passes the exchanger's type id, so the derivation uses the type currently loaded in the
    // presenter.
    button("ButtonRicava", 378, "Derive from test points…", [this] { page().ButtonRicava_Click(p_.exchanger().IdTipo()); });
    buttons->addStretch(1);
    button("ButtonSave", 380, "Save polynomial", [this] { page().ButtonSave_Click(); });
    button("XPButton2016", 382, "Save parameters", [this] { page().XPButton2016_Click(); });
    g->addLayout(buttons, 4, 0, 1, 2);
    // The parameters grid gets twice the width of the coefficient grid.
    g->setColumnStretch(1, 2);
    g->setColumnStretch(0, 1);
    return w;
}

QWidget* GeometryPage::buildPolynomial() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto ref = [this]() -> CEditorGeometria& { return page(); };
    // The test points grid feeds BRicava_Click; the fitted coefficients appear in vr1, with R²
    // shown in erreQuadro_.
    auto* vr2 = new GridView(G::VR2, "VR2", {"Plates", "Power [kW]", "Response", "Flux [W/m²]"}, ref, changed_);
    auto* vr1 = new GridView(G::VR1, "VR1", {"#", "Coefficient"}, ref, changed_);
    grids_.push_back(vr2);
    grids_.push_back(vr1);
    header(vr2, 0, 372, "Plates");
    header(vr2, 1, 374, "Power", " [kW]");
    header(vr2, 2, 400, "Response");
    header(vr2, 3, 402, "Flux", " [W/m²]");
    header(vr1, 1, 398, "Coefficient");
    coefficientRows(vr1);
    g->addWidget(captions_.label(new QLabel, 384, "Test points (paste with Ctrl+V; data from row 3)"), 0, 0);
    g->addWidget(captions_.label(new QLabel, 386, "Fitted coefficients"), 0, 1);
    g->addWidget(vr2, 1, 0);
    g->addWidget(vr1, 1, 1);
    auto* h = new QHBoxLayout;
    auto* derive = captions_.label(new QPushButton, 388, "Derive");
    derive->setObjectName("BRicava");
    connect(derive, &QPushButton::clicked, this, [this] { act([this] { page().BRicava_Click(); }); });
    h->addWidget(derive);
    h->addWidget(new QLabel("R² ="));
    erreQuadro_ = new QLabel;
    erreQuadro_->setObjectName("ErreQuadro");
    h->addWidget(erreQuadro_);
    h->addStretch(1);
    auto* done = captions_.label(new QPushButton, 390, "Use these coefficients");
    done->setObjectName("BEsci");
    // BEsci_Click is the step that carries the fitted coefficients over to those in use.
    connect(done, &QPushButton::clicked, this, [this] { act([this] { page().BEsci_Click(); }); });
    h->addWidget(done);
    g->addLayout(h, 2, 0, 1, 2);
    g->addWidget(testRow(370, "Fitted polynomial:", CEditorGeometria::kPolyPlates, CEditorGeometria::kPolyPower, CEditorGeometria::kPolyResult,
                         "XPButton2011", [this] { page().XPButton2011_Click(); }),
                 3, 0, 1, 2);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 1);
    return w;
}

QWidget* GeometryPage::buildParameters() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto ref = [this]() -> CEditorGeometria& { return page(); };
    auto* vr3 = new GridView(G::VR3, "VR3", {"Plates", "Power [kW]", "Response", "log₁₀ flux", "log₁₀ response"}, ref,
                             changed_);
    grids_.push_back(vr3);
    header(vr3, 0, 372, "Plates");
    header(vr3, 1, 374, "Power", " [kW]");
    header(vr3, 2, 400, "Response");
    header(vr3, 3, 404, "log₁₀ flux");
    header(vr3, 4, 406, "log₁₀ response");
    // Parameters need two test points per plate count, as the caption says; XPButton2013_Click
    // derives them from this grid.
    v->addWidget(captions_.label(new QLabel, 392, "Test points, two per plate count (paste with Ctrl+V; data from row 3)"));
    v->addWidget(vr3, 1);
    auto* h = new QHBoxLayout;
    auto* derive = captions_.label(new QPushButton, 394, "Derive parameters");
    derive->setObjectName("XPButton2013");
    connect(derive, &QPushButton::clicked, this, [this] { act([this] { page().XPButton2013_Click(); }); });
    auto* back = captions_.label(new QPushButton, 396, "Back");
    back->setObjectName("XPButton2014");
    connect(back, &QPushButton::clicked, this, [this] { act([this] { page().XPButton2014_Click(); }); });
    h->addWidget(derive);
    h->addStretch(1);
    h->addWidget(back);
    v->addLayout(h);
    return w;
}

void GeometryPage::refresh() {
    // Captions are applied before the page check, so the texts follow the language even when there
    // is no geometry.
    captions_.apply([this](int n) { return p_.caption(n); });
    if (!p_.hasPages()) return;
    auto& g = page();
    {
        QSignalBlocker quiet(combo_);
        const auto& list = g.geometries();
        // The list is rebuilt only if its count, ids or names differ. For example, 3 items against
        // a 3-entry list with equal ids and names keep the combo untouched.
        bool same = combo_->count() == static_cast<int>(list.size());
        for (int i = 0; same && i < combo_->count(); ++i)
            same = combo_->itemData(i).toInt() == list[static_cast<std::size_t>(i)].first &&
                   combo_->itemText(i) == q(list[static_cast<std::size_t>(i)].second);
        if (!same) {
            combo_->clear();
            for (const auto& [id, name] : list) combo_->addItem(q(name), id);
        }
        // Inside the blocker, so selecting the presenter's index does not call OroCombo1_Click
        // back.
        combo_->setCurrentIndex(g.geometryIndex());
    }
    fill_fluids(refrigerant_, p_.taratura(), 2);
    // Every registered field, editable or not, is redrawn from its DatiOutput entry.
    for (auto& [entry, edit] : fields_) show_text(edit, g.DatiOutput(entry));
    erreQuadro_->setText(q(g.ErreQuadro()));
    for (auto* grid : grids_) grid->refresh();
    // The tab is changed only when it differs from the current one, and with signals blocked, so
    // C1Tab2_Click is not re-entered.
    if (tabs_->currentIndex() != g.page()) {
        QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(g.page());
    }
}

}  // namespace lamiere::module
