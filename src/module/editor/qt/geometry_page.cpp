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
struct FieldRow {
    int entry;
    const char* caption;
    const char* unit;
};
const FieldRow kPlate[] = {{3, "Heat transfer surface", "m²"}, {4, "Plate thickness", "mm"}, {5, "Plate length", "mm"},
                           {6, "Plate width", "mm"},           {7, "Channel depth", "mm"},   {8, "Chevron angle", "°"}};
const FieldRow kPorts[] = {{18, "Primary inlet port", "mm"}, {20, "Primary outlet port", "mm"},
                           {19, "Secondary inlet port", "mm"}, {21, "Secondary outlet port", "mm"}};
const FieldRow kHeat[] = {{32, "C, turbulent", "–"}, {33, "C, laminar", "–"}, {35, "Y, turbulent", "–"},
                          {36, "Y, laminar", "–"},   {34, "Minimum Reynolds", "–"}};
const FieldRow kFriction[] = {{37, "C, turbulent", "–"}, {39, "C, laminar", "–"}, {38, "Y, turbulent", "–"},
                              {40, "Y, laminar", "–"},   {41, "Minimum Reynolds", "–"}};
// The coefficient grids hold their values in column 1; the rows are named after the columns they are stored in.
void coefficientRows(QTableWidget* grid) {
    grid->setColumnHidden(0, true);
    grid->setRowCount(12);
    QStringList names;
    for (int i = 1; i <= 12; ++i) names << QString("B0%1").arg(i);
    grid->setVerticalHeaderLabels(names);
}
}  // namespace

GeometryPage::GeometryPage(ScambiatorePresenter& presenter, std::function<void()> changed)
    : p_(presenter), changed_(std::move(changed)) {
    setObjectName("PageGeometry");
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    combo_ = new QComboBox;
    combo_->setObjectName("OroCombo1");
    combo_->setMinimumWidth(220);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) { act([this, i] { page().OroCombo1_Click(i); }); });
    auto* gl = new QLabel("Geometry");
    gl->setBuddy(combo_);
    top->addWidget(gl);
    top->addWidget(combo_);
    refrigerant_ = new QComboBox;
    refrigerant_->setObjectName("cmbTaratura_2");
    connect(refrigerant_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) act([this, i] { p_.taratura().setFluidPosition(2, i); });
    });
    auto* rl = new QLabel("Refrigerant of the tables");
    rl->setBuddy(refrigerant_);
    top->addSpacing(12);
    top->addWidget(rl);
    top->addWidget(refrigerant_);
    top->addStretch(1);
    auto* add = new QPushButton("New geometry…");
    add->setObjectName("XPButton201_6");
    connect(add, &QPushButton::clicked, this, [this] { p_.XPButton201_Click(6); });
    auto* save = new QPushButton("Save geometry");
    save->setObjectName("XPButton206");
    connect(save, &QPushButton::clicked, this, [this] { act([this] { page().XPButton206_Click(); }); });
    top->addWidget(add);
    top->addWidget(save);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    body->addWidget(buildFields());
    tabs_ = new QTabWidget;
    tabs_->setObjectName("C1Tab2");
    tabs_->addTab(buildInUse(), "Coefficients in use");
    tabs_->addTab(buildPolynomial(), "Polynomial from test points");
    tabs_->addTab(buildParameters(), "Parameters from test points");
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (p_.hasPages()) page().C1Tab2_Click(i);
    });
    body->addWidget(tabs_, 1);
    v->addLayout(body, 1);
}

CEditorGeometria& GeometryPage::page() { return p_.geometria(); }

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
    fields_[entry] = e;
    return e;
}

QWidget* GeometryPage::buildFields() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto group = [this, v](const char* title, const auto& rows) {
        auto* box = new QGroupBox(title);
        auto* g = new QGridLayout(box);
        g->setVerticalSpacing(3);
        int r = 0;
        for (const auto& row : rows) {
            auto* e = field(row.entry);
            auto* l = new QLabel(row.caption);
            l->setBuddy(e);
            g->addWidget(l, r, 0);
            g->addWidget(e, r, 1);
            g->addWidget(unit_label(row.unit), r++, 2);
        }
        v->addWidget(box);
    };
    group("Plate", kPlate);
    group("Ports", kPorts);
    group("Heat transfer correlation", kHeat);
    group("Friction correlation", kFriction);
    v->addStretch(1);
    return w;
}

QWidget* GeometryPage::testRow(const QString& title, int plates, int power, int result, const char* button,
                               std::function<void()> run) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(title));
    h->addSpacing(8);
    // Compact entries: a test point is a plate count and a power.
    auto compact = [this](int entry, bool editable = true) {
        auto* e = field(entry, editable);
        e->setMinimumWidth(0);
        e->setFixedWidth(70);
        return e;
    };
    h->addWidget(new QLabel("Plates"));
    h->addWidget(compact(plates));
    h->addWidget(new QLabel("Power"));
    h->addWidget(compact(power));
    h->addWidget(new QLabel("kW"));
    auto* b = new QPushButton("Test");
    b->setObjectName(button);
    connect(b, &QPushButton::clicked, this, [this, run = std::move(run)] { act(run); });
    h->addWidget(b);
    h->addWidget(new QLabel("→"));
    h->addWidget(compact(result, false));
    h->addStretch(1);
    return w;
}

QWidget* GeometryPage::buildInUse() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto ref = [this]() -> CEditorGeometria& { return page(); };
    auto* vp1 = new GridView(G::VP1, "VP1", {"#", "Coefficient"}, ref, changed_);
    auto* vr4 = new GridView(G::VR4, "VR4", {"#", "Plates", "X1", "Y1", "R"}, ref, changed_);
    grids_.push_back(vp1);
    grids_.push_back(vr4);
    coefficientRows(vp1);
    g->addWidget(new QLabel("Capacity polynomial B01…B012"), 0, 0);
    g->addWidget(new QLabel("Parameters by plate count"), 0, 1);
    g->addWidget(vp1, 1, 0);
    g->addWidget(vr4, 1, 1);
    g->addWidget(testRow("Polynomial:", CEditorGeometria::kUsePlates, CEditorGeometria::kUsePower,
                         CEditorGeometria::kUseResult, "XPButton2012", [this] { page().XPButton2012_Click(); }),
                 2, 0, 1, 2);
    g->addWidget(testRow("Parameters:", CEditorGeometria::kParPlates, CEditorGeometria::kParValue,
                         CEditorGeometria::kParResult, "XPButton2015", [this] { page().XPButton2015_Click(); }),
                 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* text, std::function<void()> f) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, f = std::move(f)] { act(f); });
        buttons->addWidget(b);
    };
    button("ButtonRicava", "Derive from test points…", [this] { page().ButtonRicava_Click(p_.exchanger().IdTipo()); });
    buttons->addStretch(1);
    button("ButtonSave", "Save polynomial", [this] { page().ButtonSave_Click(); });
    button("XPButton2016", "Save parameters", [this] { page().XPButton2016_Click(); });
    g->addLayout(buttons, 4, 0, 1, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(0, 1);
    return w;
}

QWidget* GeometryPage::buildPolynomial() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto ref = [this]() -> CEditorGeometria& { return page(); };
    auto* vr2 = new GridView(G::VR2, "VR2", {"Plates", "Power [kW]", "Response", "Flux [W/m²]"}, ref, changed_);
    auto* vr1 = new GridView(G::VR1, "VR1", {"#", "Coefficient"}, ref, changed_);
    grids_.push_back(vr2);
    grids_.push_back(vr1);
    coefficientRows(vr1);
    g->addWidget(new QLabel("Test points (paste with Ctrl+V; data from row 3)"), 0, 0);
    g->addWidget(new QLabel("Fitted coefficients"), 0, 1);
    g->addWidget(vr2, 1, 0);
    g->addWidget(vr1, 1, 1);
    auto* h = new QHBoxLayout;
    auto* derive = new QPushButton("Derive");
    derive->setObjectName("BRicava");
    connect(derive, &QPushButton::clicked, this, [this] { act([this] { page().BRicava_Click(); }); });
    h->addWidget(derive);
    h->addWidget(new QLabel("R² ="));
    erreQuadro_ = new QLabel;
    erreQuadro_->setObjectName("ErreQuadro");
    h->addWidget(erreQuadro_);
    h->addStretch(1);
    auto* done = new QPushButton("Use these coefficients");
    done->setObjectName("BEsci");
    connect(done, &QPushButton::clicked, this, [this] { act([this] { page().BEsci_Click(); }); });
    h->addWidget(done);
    g->addLayout(h, 2, 0, 1, 2);
    g->addWidget(testRow("Fitted polynomial:", CEditorGeometria::kPolyPlates, CEditorGeometria::kPolyPower, CEditorGeometria::kPolyResult,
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
    v->addWidget(new QLabel("Test points, two per plate count (paste with Ctrl+V; data from row 3)"));
    v->addWidget(vr3, 1);
    auto* h = new QHBoxLayout;
    auto* derive = new QPushButton("Derive parameters");
    derive->setObjectName("XPButton2013");
    connect(derive, &QPushButton::clicked, this, [this] { act([this] { page().XPButton2013_Click(); }); });
    auto* back = new QPushButton("Back");
    back->setObjectName("XPButton2014");
    connect(back, &QPushButton::clicked, this, [this] { act([this] { page().XPButton2014_Click(); }); });
    h->addWidget(derive);
    h->addStretch(1);
    h->addWidget(back);
    v->addLayout(h);
    return w;
}

void GeometryPage::refresh() {
    if (!p_.hasPages()) return;
    auto& g = page();
    {
        QSignalBlocker quiet(combo_);
        const auto& list = g.geometries();
        bool same = combo_->count() == static_cast<int>(list.size());
        for (int i = 0; same && i < combo_->count(); ++i)
            same = combo_->itemData(i).toInt() == list[static_cast<std::size_t>(i)].first &&
                   combo_->itemText(i) == q(list[static_cast<std::size_t>(i)].second);
        if (!same) {
            combo_->clear();
            for (const auto& [id, name] : list) combo_->addItem(q(name), id);
        }
        combo_->setCurrentIndex(g.geometryIndex());
    }
    fill_fluids(refrigerant_, p_.taratura(), 2);
    for (auto& [entry, edit] : fields_) show_text(edit, g.DatiOutput(entry));
    erreQuadro_->setText(q(g.ErreQuadro()));
    for (auto* grid : grids_) grid->refresh();
    if (tabs_->currentIndex() != g.page()) {
        QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(g.page());
    }
}

}  // namespace lamiere::module
