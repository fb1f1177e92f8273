#pragma once
// The geometry page of frmScambiatore over the window's geometry page logic (CEditorGeometria):
// the geometry of the typology with its 20 fields, a new geometry and its save, and the two
// per-refrigerant tables in three coefficient pages (in use, polynomial from test points,
// parameters from test points) with their grids, derivations, tests and saves.
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "module/editor/qt/view_util.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace lamiere::module {

class ScambiatorePresenter;
class CEditorGeometria;
class GridView;

class GeometryPage final : public QWidget {
public:
    GeometryPage(ScambiatorePresenter& presenter, std::function<void()> changed);
    void refresh();

private:
    CEditorGeometria& page();
    QWidget* buildFields();
    QWidget* buildInUse();
    QWidget* buildPolynomial();
    QWidget* buildParameters();
    QLineEdit* field(int entry, bool editable = true);
    QWidget* testRow(int titleNumber, const char* title, int plates, int power, int result, const char* button, std::function<void()> run);
    void act(const std::function<void()>& f);
    /// A grid's column heading as a language text, with a unit after it.
    void header(QTableWidget* grid, int column, int number, const char* english, const char* unit = "");

    ScambiatorePresenter& p_;
    std::function<void()> changed_;
    QComboBox* combo_ = nullptr;
    QComboBox* refrigerant_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* erreQuadro_ = nullptr;
    std::map<int, QLineEdit*> fields_;
    std::vector<GridView*> grids_;
    CaptionSet captions_;
};

}  // namespace lamiere::module
