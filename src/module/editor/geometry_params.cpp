// The geometry page: the parameter table's save, the grids' clipboard and the members by name.
#include <algorithm>
#include <stdexcept>

#include "module/editor/CEditorGeometria.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
// Returns the text between separators, so n separators give n+1 pieces and two adjacent separators
// give an empty piece. For example, "a\tb\t" split at "\t" gives {"a", "b", ""}, and an empty text
// gives one empty piece.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

// KeyDown compares these for equality, so a combination with a further modifier (shift equal to
// kShift + kCtrl) matches neither paste nor copy.
constexpr int kKeyC = 67, kKeyV = 86, kKeyX = 88, kKeyInsert = 45, kShift = 1, kCtrl = 2;
}  // namespace

// Writes the VR4 table under the key (geometry name, typology, refrigerant) inside run_as_unit.
// Stored ids are matched to grid rows by position in ascending id order: the first ones are
// updated, extra rows are inserted and leftover ids are deleted. Any exception is reported through
// the trap and gives false.
bool CEditorGeometria::SalvaParametriGeometria() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.SalvaParametriGeometria");
    try {
        AT;
        // The throw lands in the catch below, so a missing selection is reported and the save
        // returns false.
        if (index_ < 0) throw std::runtime_error("No geometry is selected");
        const std::string name = geometries_[static_cast<std::size_t>(index_)].second;
        // The table's rows, read before anything is written; the first row without a plate
        // count ends them (the grid keeps empty rows below its data).
        auto& vr4 = grid(Griglia::VR4);
        std::vector<Args> rows;
        for (std::int32_t r = 1; r < vr4.Rows() && !vr4.TextMatrix(r, 1).empty(); ++r)
            rows.push_back({Variant(vr4.ValueMatrix(r, 1)), Variant(vr4.ValueMatrix(r, 2)), Variant(vr4.ValueMatrix(r, 3)),
                            Variant(vr4.ValueMatrix(r, 4))});
        // Parameter order follows the placeholders of the SELECT: Descrizione, TipoLamiera,
        // Ifreon.
        const Args key{Variant(name), Variant(typologyCode_), Variant(refrigerantId_)};
        IConnection& conn = archive();
        AT;
        return run_as_unit(conn, [&] {
            std::vector<std::int32_t> stored;
            for (auto rs = conn.open("SELECT IdTableParametri FROM Tbl_TabellaParametri WHERE (Descrizione=? AND "
                                     "TipoLamiera=? AND Ifreon=?) ORDER BY IdTableParametri;",
                                     key, CursorType::Static);
                 !rs->eof(); rs->moveNext())
                stored.push_back(rs->field(0).toInt());
            // With 3 grid rows and 5 stored ids, ids 1-3 are updated here and ids 4-5 are deleted
            // below. With 5 rows and 3 ids, 3 rows are updated and 2 are inserted.
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Args& v = rows[i];
                if (i < stored.size()) {
                    conn.execute("UPDATE Tbl_TabellaParametri SET Nlamiere = ?, X1 = ?, Y1 = ?, R = ? WHERE IdTableParametri = ?",
                                 {v[0], v[1], v[2], v[3], Variant(stored[i])});
                } else {
                    insert_with_new_id(conn, "Tbl_TabellaParametri", "IdTableParametri",
                                       {{"TipoLamiera", key[1]}, {"Descrizione", key[0]}, {"Ifreon", key[2]},
                                        {"Nlamiere", v[0]}, {"X1", v[1]}, {"Y1", v[2]}, {"R", v[3]}});
                }
            }
            // Ids left over after the last grid row go, so the archive ends with exactly as many
            // rows as the grid had.
            for (std::size_t i = rows.size(); i < stored.size(); ++i)
                conn.execute("DELETE FROM Tbl_TabellaParametri WHERE IdTableParametri = ?", {Variant(stored[i])});
            return true;
        });
    } catch (...) {
        trap.report();
    }
    return false;
}

// --- clipboard ---------------------------------------------------------------------------------

void CEditorGeometria::incolla(Griglia g, const std::string& text) {
    // Replaces the grid's data from row 2 down with the pasted block. Cells are split at tabs, and
    // cells past the last column are dropped.
    auto& grid = this->grid(g);
    // Lines of a spreadsheet end in CR LF; the coefficient grid takes lines split at CR alone.
    const auto lines = split(text, g == Griglia::VR1 ? "\r" : "\r\n");
    // Grows the grid first so that writes at rows beyond its current size land. It is cut to the
    // pasted size below.
    grid.setRows(500);
    // k + 2 < 500 keeps the target row inside the 500 rows set above, so at most 498 lines are
    // pasted.
    for (std::size_t k = 0; k < lines.size() && k + 2 < 500; ++k) {
        const auto cells = split(lines[k], "\t");
        for (std::size_t j = 0; j < cells.size() && static_cast<std::int32_t>(j) < grid.Cols(); ++j)
            grid.setTextMatrix(static_cast<std::int32_t>(k) + 2, static_cast<std::int32_t>(j), cells[j]);
    }
    // A copied block ends in a line break, whose empty last piece falls outside; a text without
    // one keeps its last line too.
    const bool endsWithBreak = !lines.empty() && lines.back().empty();
    // Pasting "a\tb\r\nc\td\r\n" gives 3 pieces with an empty last one, so the grid gets 4 rows
    // (data in rows 2 and 3). "a\r\nb" gives 2 pieces, also 4 rows. Pasting an empty text leaves
    // only rows 0 and 1.
    const auto pieces = static_cast<std::int32_t>(std::min<std::size_t>(lines.size(), 498));
    grid.setRows(endsWithBreak ? pieces + 1 : pieces + 2);
}

// Stores the corners as top-left and bottom-right whatever the drag direction, so (5, 3, 2, 1) is
// kept as {2, 1, 5, 3}.
void CEditorGeometria::setSelection(Griglia g, int row1, int col1, int row2, int col2) {
    selection_[g] = {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
}

// Joins the selected cells with tabs and the rows with a lone CR, which is the separator setClip
// splits at. Selected cells outside the grid are skipped, and a grid with no selection gives an
// empty text.
std::string CEditorGeometria::clip(Griglia g) const {
    auto it = selection_.find(g);
    if (it == selection_.end()) return "";
    const auto& [r1, c1, r2, c2] = it->second;
    const auto& grid = *grids_.at(g);
    std::string text;
    for (int r = r1; r <= r2 && r < grid.Rows(); ++r) {
        if (r > r1) text += "\r";
        for (int c = c1; c <= c2 && c < grid.Cols(); ++c) text += (c > c1 ? "\t" : "") + grid.TextMatrix(r, c);
    }
    return text;
}

// Pastes in place at the selection's top-left corner, or at (0, 0) when there is none. Unlike
// incolla, it neither resizes the grid nor writes cells beyond its rows and columns.
void CEditorGeometria::setClip(Griglia g, const std::string& text) {
    auto it = selection_.find(g);
    const std::array<int, 4> at = it == selection_.end() ? std::array<int, 4>{0, 0, 0, 0} : it->second;
    auto& grid = this->grid(g);
    const auto lines = split(text, "\r");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto cells = split(lines[k], "\t");
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const int r = at[0] + static_cast<int>(k), c = at[1] + static_cast<int>(j);
            if (r < grid.Rows() && c < grid.Cols()) grid.setTextMatrix(r, c, cells[j]);
        }
    }
}

// Ctrl+V or Shift+Insert pastes, and Ctrl+C, Ctrl+X or Ctrl+Insert copies; Ctrl+X clears no cell.
// Failures are reported through the trap rather than thrown to the caller.
void CEditorGeometria::KeyDown(Griglia g, int keyCode, int shift) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.KeyDown");
    try {
        const bool paste = (shift == kCtrl && keyCode == kKeyV) || (shift == kShift && keyCode == kKeyInsert);
        const bool copy = shift == kCtrl && (keyCode == kKeyC || keyCode == kKeyX || keyCode == kKeyInsert);
        AT;
        if (paste) {
            // Without a clipboard reader the paste goes ahead with an empty text, which for
            // incolla cuts the grid to its two top rows.
            const std::string text = dialogs_.clipboardText ? dialogs_.clipboardText() : std::string();
            // VP1 takes pastes in place at the selection. VR4 ignores pastes, and the other grids
            // are replaced from row 2 by incolla.
            if (g == Griglia::VP1) setClip(g, text);
            else if (g != Griglia::VR4) incolla(g, text);
        } else if (copy && dialogs_.setClipboardText) {
            // The clipboard is emptied before the selection's text is set.
            dialogs_.setClipboardText("");
            dialogs_.setClipboardText(clip(g));
        }
    } catch (...) {
        trap.report();
    }
}

}  // namespace lamiere::module

namespace lamiere::module {

// After SmartUI3_Click(archiveKey), reads the geometry's TipoLamiera and switches to its typology
// before selecting it. A missing row, a null type or a code outside the list gives false.
bool CEditorGeometria::CaricaGeometria(int archiveKey, std::int32_t id) {
    SmartUI3_Click(archiveKey);
    std::string kind;
    {
        // The block closes the recordset before TipologieScamb_Click and the selection run.
        auto rs = archive().open("SELECT TipoLamiera FROM Tbl_GeometrieLamiera WHERE IdGeometriaLamiera = ?", {Variant(id)},
                                 CursorType::ForwardOnly);
        if (rs->eof()) return false;
        kind = rs->field(0).isNull() ? std::string() : rs->field(0).toString();
    }
    // A code's position plus one is the typology key: "COND" gives key 3, so
    // TipologieScamb_Click(3) runs.
    const char* const codes[] = {"FLUI", "VAPO", "COND", "EVAP"};
    for (int key = 1; key <= 4; ++key)
        if (kind == codes[key - 1]) {
            TipologieScamb_Click(key);
            return selectGeometryById(id);
        }
    return false;
}

namespace {
// Matches the first argument case-insensitively, so "vr2" selects VR2. Any other name throws
// DispatchError to the script.
CEditorGeometria::Griglia grid_named(const Args& a) {
    const std::string name = to_upper(a.at(0).toString());
    const std::pair<const char*, CEditorGeometria::Griglia> grids[] = {
        {"VP1", CEditorGeometria::Griglia::VP1}, {"VR1", CEditorGeometria::Griglia::VR1},
        {"VR2", CEditorGeometria::Griglia::VR2}, {"VR3", CEditorGeometria::Griglia::VR3},
        {"VR4", CEditorGeometria::Griglia::VR4}};
    for (const auto& [n, g] : grids)
        if (name == n) return g;
    throw DispatchError("No grid named " + name);
}
}  // namespace

// Exposes the page to scripts by name. Properties take a getter and an optional setter, and their
// Args carry the index arguments ("Griglia" and "DatiOutput" read the first one).
void CEditorGeometria::defineMembers() {
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    // The getter is nullptr, so "Dialoghi" can only be assigned.
    defineProperty("Dialoghi", nullptr, [this](const Args&, const Variant& v) { setDialogs(LateBoundDialogs(v.toObject())); });
    defineMethod("CaricaGeometria", [this](Args& a) { return Variant(CaricaGeometria(a.at(0).toInt(), a.at(1).toInt())); });
    defineProperty(
        "IdFluido", [this](const Args&) { return Variant(refrigerant()); },
        [this](const Args&, const Variant& v) { setRefrigerant(v.toInt()); });
    defineProperty("Griglia", [this](const Args& a) {
        return Variant(std::static_pointer_cast<Dispatch>(grids_.at(grid_named(a))));
    });
    // Arguments are the grid name and the text, and the paste follows incolla's rules for every
    // grid, VP1 and VR4 included.
    defineMethod("Incolla", [this](Args& a) { incolla(grid_named(a), a.at(1).toString()); return Variant(); });
    defineProperty(
        "DatiOutput", [this](const Args& a) { return Variant(DatiOutput(a.at(0).toInt())); },
        [this](const Args& a, const Variant& v) { setDatiOutput(a.at(0).toInt(), v.toString()); });
    defineProperty("ErreQuadro", [this](const Args&) { return Variant(ErreQuadro()); });
    defineProperty("Geometria", [this](const Args&) { return Variant(std::static_pointer_cast<Dispatch>(geometry())); });
    // These map script calls to the page's button handlers. The two save methods go through
    // confirmed() before writing.
    defineMethod("RicavaPolinomio", [this](Args&) { return Variant(BRicava_Click()); });
    defineMethod("RicavaParametri", [this](Args&) { return Variant(XPButton2013_Click()); });
    defineMethod("CopiaPolinomio", [this](Args&) { BEsci_Click(); return Variant(); });
    defineMethod("SalvaPolinomio", [this](Args&) { return Variant(ButtonSave_Click()); });
    defineMethod("SalvaParametri", [this](Args&) { return Variant(XPButton2016_Click()); });
    defineMethod("SalvaGeometria", [this](Args&) { return Variant(XPButton206_Click()); });
}

}  // namespace lamiere::module
