/*
 * Binds a QTableWidget to one grid of the geometry page and fetches the page again through the
 * callback on every use. refresh copies the grid's texts into the cells, and the cellChanged
 * handler writes typed text back one cell at a time. The key handler passes clipboard shortcuts,
 * with the selected block, to the page's KeyDown. The drawing_ flag keeps the cell writes made by
 * refresh from being written back into the grid.
 */
#include "module/editor/qt/grid_view.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "module/editor/qt/view_util.h"

namespace lamiere::module {

GridView::GridView(CEditorGeometria::Griglia grid, const QString& name, QStringList headers,
                   std::function<CEditorGeometria&()> page, std::function<void()> changed)
    : grid_(grid), page_(std::move(page)), changed_(std::move(changed)) {
    setObjectName(name);
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setDefaultSectionSize(22);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Edits to cells beyond the grid's own rows or columns, such as a widget column the grid
    // lacks, are dropped.
    connect(this, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (drawing_) return;
        auto& g = page_().grid(grid_);
        if (row < g.Rows() && col < g.Cols()) g.setTextMatrix(row, col, item(row, col)->text().toStdString());
    });
}

void GridView::refresh() {
    auto& g = page_().grid(grid_);
    // This is set before any cell is touched, because setItem and setText emit cellChanged, which
    // would otherwise write each drawn value back into the grid.
    drawing_ = true;
    // Row labels a page gave a grid of fixed size stay: the count changes only when the grid's does.
    if (rowCount() != g.Rows()) setRowCount(g.Rows());
    // Only the columns that both the widget and the grid have are drawn.
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < std::min(columnCount(), g.Cols()); ++c) {
            const QString text = q(g.TextMatrix(r, c));
            auto* it = item(r, c);
            if (!it) setItem(r, c, it = new QTableWidgetItem);
            if (it->text() != text) it->setText(text);
        }
    drawing_ = false;
}

void GridView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier, shift = event->modifiers() & Qt::ShiftModifier;
    int code = 0;
    switch (event->key()) {
        case Qt::Key_V: code = 86; break;
        case Qt::Key_C: code = 67; break;
        case Qt::Key_X: code = 88; break;
        case Qt::Key_Insert: code = 45; break;
        default: break;
    }
    // Other keys, and clipboard keys held with neither Ctrl nor Shift, get the table's own
    // handling. When both Ctrl and Shift are held, Ctrl wins, so Ctrl+Shift+V reaches the page
    // with shift state 2.
    if (code == 0 || (!ctrl && !shift)) return QTableWidget::keyPressEvent(event);
    // The selected block is what a copy takes and where a paste of VP1 goes.
    const auto ranges = selectedRanges();
    // Only the first selected range counts. With no selection, the current cell is a one-cell
    // block. With neither, the page keeps the selection it had.
    if (!ranges.isEmpty()) {
        const auto& r = ranges.front();
        page_().setSelection(grid_, r.topRow(), r.leftColumn(), r.bottomRow(), r.rightColumn());
    } else if (currentRow() >= 0) {
        page_().setSelection(grid_, currentRow(), currentColumn(), currentRow(), currentColumn());
    }
    page_().KeyDown(grid_, code, ctrl ? 2 : 1);
    event->accept();
    // This runs after the page has handled the key, so the owner redraws what a paste or a cut
    // did.
    changed_();
}

}  // namespace lamiere::module
