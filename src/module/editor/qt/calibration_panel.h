#pragma once
// The calibration controls of frmScambiatore over the window's calibration page (CTaratura): the
// fluids, the test point, the test rating with its results, the global-factor search, and the
// factor fields of the chosen refrigerant with their storing and the copy over a range of models.
#include <QWidget>

#include <functional>
#include <map>

#include "module/editor/qt/view_util.h"

class QCheckBox;
class QComboBox;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace lamiere::module {

class ScambiatorePresenter;
class CTaratura;

/// The test panel (FormTaratura): fluids, test point, results, search.
class TestPanel final : public QWidget {
public:
    TestPanel(ScambiatorePresenter& presenter, std::function<void()> changed);
    void refresh();

private:
    CTaratura& page();
    void search();
    QWidget* buildWorkbookRow();
    /// Runs one of the workbook batches (0 per row, 1 one model, 2 test only) with the progress shown.
    void runWorkbook(int layout);
    ScambiatorePresenter& p_;
    std::function<void()> changed_;
    QComboBox* secondary_ = nullptr;
    std::map<int, QLineEdit*> fields_;
    QTableWidget* results_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CaptionSet captions_;
};

/// The factor page's controls bound to the calibration page.
class FactorControls final : public QWidget {
public:
    FactorControls(ScambiatorePresenter& presenter, std::function<void()> changed);
    void refresh();

private:
    CTaratura& page();
    QLayout* buildFields();
    QLayout* buildActions();
    ScambiatorePresenter& p_;
    std::function<void()> changed_;
    QComboBox* refrigerant_ = nullptr;
    QRadioButton* counter_ = nullptr;
    QRadioButton* co_ = nullptr;
    std::map<int, QLineEdit*> fields_;
    QCheckBox* usaPol_ = nullptr;
    QCheckBox* tarato_ = nullptr;
    QPushButton* store_ = nullptr;
    std::map<QWidget*, int> captions_;
    CaptionSet texts_;
};

/// Fills a fluid selector with the page's fluids (position 0: none) and selects a position.
void fill_fluids(QComboBox* box, const CTaratura& page, int entry);

}  // namespace lamiere::module
