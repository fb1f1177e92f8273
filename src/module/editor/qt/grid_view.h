#pragma once
// A table widget over one of the geometry page's grids: draws its cells, writes what the user
// types back into it, and hands the clipboard keys to the page as the grids' key handlers expect
// (shift state 1 Shift, 2 Ctrl; key codes V 86, C 67, X 88, Insert 45).
#include <QTableWidget>

#include <functional>
#include <string>

#include "module/editor/CEditorGeometria.h"

namespace lamiere::module {

class GridView final : public QTableWidget {
public:
    GridView(CEditorGeometria::Griglia grid, const QString& name, QStringList headers,
             std::function<CEditorGeometria&()> page, std::function<void()> changed);
    /// Draws the grid's rows and cells.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CEditorGeometria::Griglia grid_;
    std::function<CEditorGeometria&()> page_;
    std::function<void()> changed_;
    bool drawing_ = false;
};

}  // namespace lamiere::module
