// The create-series dialog without its widgets, and the copy of a model into the CUSTOMER archive.
#include "module/editor/FrmCreaSerie.h"

#include <cmath>
#include <set>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/shell/new_id.h"
#include "module/shell/write_transaction.h"
#include "module/util/catalogue_name.h"

namespace lamiere::module {

namespace {
// Every occurrence is replaced, left to right; the next search starts just past the inserted text,
// so text brought in by with is never matched again, e.g. "x-x" with x replaced by "yx" becomes
// "yx-yx" and the loop ends.
std::string replace_all(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The first script argument read as an index, 0 when the call passes none.
int index_of(const Args& a) { return a.empty() ? 0 : a.at(0).toInt(); }
}  // namespace

FrmCreaSerie::FrmCreaSerie(ModuleContextPtr context) : m_ctx(std::move(context)) {
    // Each member registered here is reached by name through Dispatch; Dialoghi is write-only and
    // wraps the passed object in late-bound dialogs.
    defineProperty("Dialoghi", nullptr, [this](const Args&, const Variant& v) { setDialogs(LateBoundDialogs(v.toObject())); });
    defineMethod("inizilizzaX", [this](Args& a) {
        // The third argument, Rinomina, is optional and false when absent.
        return Variant(inizilizzaX(a.at(0).toInt(), a.at(1).toInt(), a.size() > 2 && a.at(2).toBool()));
    });
    defineProperty(
        "NPiast", [this](const Args& a) { return Variant(NPiast(index_of(a))); },
        [this](const Args& a, const Variant& v) { setNPiast(index_of(a), v.toDouble()); });
    defineProperty(
        "Descr", [this](const Args&) { return Variant(descr_); },
        [this](const Args&, const Variant& v) { setDescr(v.toString()); });
    // Read-only here: the rename flag changes only through inizilizzaX.
    defineProperty("Rinomina", [this](const Args&) { return Variant(rename_); });
    // The script sees only how many models were written, 0 after a failure, not their identifiers.
    defineMethod("XPButton209_Click", [this](Args&) { return Variant(static_cast<std::int32_t>(XPButton209_Click().size())); });
    defineMethod("CopiaSerie", [this](Args& a) {
        return Variant(static_cast<std::int32_t>(CopiaSerie(a.at(0).toInt(), a.at(1).toString()).size()));
    });
    defineMethod("CopiaModello", [this](Args& a) { return Variant(CopiaModello(a.at(0).toInt(), a.at(1).toString())); });
    defineProperty("CopiaEsistente", [this](const Args&) { return Variant(existingCopy()); });
    defineMethod("CopiaScambiatoreInCustomer",
                 [this](Args& a) { return Variant(CopiaScambiatoreInCustomer(!a.empty() && a.at(0).toBool())); });
}

FrmCreaSerie::~FrmCreaSerie() = default;

std::string FrmCreaSerie::NomeModello(const std::string& pattern, std::int32_t plates) {
    // Every occurrence of the plate-number token becomes the count in decimal.
    return replace_all(pattern, kPlateNumber, std::to_string(plates));
}

std::string FrmCreaSerie::NomeSerie(const std::string& pattern) {
    // The token is removed only with a "/" or "-" just before it, the "/" form first; a bare token
    // stays in the series name.
    return replace_all(replace_all(pattern, std::string("/") + kPlateNumber, ""), std::string("-") + kPlateNumber, "");
}

std::vector<std::int32_t> FrmCreaSerie::NumeriPiastre(double start, double last, double step) {
    std::vector<std::int32_t> plates;
    // start is the count the series already has (inizilizzaX puts the loaded model's plate count
    // there), so the first new count is one step beyond it; each bound is rounded to the nearest
    // whole plate, e.g. start 10, last 30, step 5 gives 15, 20, 25, 30.
    const auto first = static_cast<std::int32_t>(std::lround(start + step));
    const auto end = static_cast<std::int32_t>(std::lround(last));
    const auto by = static_cast<std::int32_t>(std::lround(step));
    // A step below one plate would never reach the last count.
    if (by < 1 || first >= end) return plates;
    for (std::int32_t n = first; n <= end; n += by) plates.push_back(n);
    return plates;
}

bool FrmCreaSerie::inizilizzaX(std::int32_t Database, std::int32_t IdModello, bool Rinomina) {
    ErrorTrap trap(*m_ctx, "FrmCreaSerie.inizilizzaX");
    try {
        AT;
        auto conn = m_ctx->connection(archive_from_number(Database));
        auto rs = conn->open(
            "SELECT Tbl_Lamiere.IdSerie, Tbl_Serie.IdCostruttore FROM Tbl_Lamiere INNER JOIN Tbl_Serie ON "
            "Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie WHERE Tbl_Lamiere.IDEvPlate = ?",
            {IdModello}, CursorType::Static);
        // The inner join also drops a model whose series row is gone; nothing of this object
        // changes then.
        if (rs->eof()) return false;
        const std::int32_t serie = rs->field(0).toInt(), costr = rs->field(1).toInt();
        rs->close();
        AT;
        // model_ is replaced before the check below, so a failed load leaves the new object in
        // place with the former database and rename flag.
        model_ = std::make_shared<CScambiatoreLamiere>(m_ctx);
        model_->LoadScambiatoreLamiere(Database, costr, serie, IdModello);
        // Comparing the loaded identifier with the requested one tells whether
        // LoadScambiatoreLamiere found the model.
        if (model_->IdScambiatore() != IdModello) return false;
        database_ = Database;
        rename_ = Rinomina;
        // Last count and step start at 0, which NumeriPiastre turns into an empty list until the
        // caller sets them.
        nPiast_ = {static_cast<double>(model_->PlateNumber()), 0, 0};
        // The default pattern is the geometry's name, "-" and the token, so NomeSerie turns it
        // back into the bare geometry name.
        descr_ = model_->GeometriaLamiera()->Description() + "-" + kPlateNumber;
        return true;
    } catch (...) {
        trap.report();
    }
    return false;
}

std::vector<std::int32_t> FrmCreaSerie::XPButton209_Click() {
    ErrorTrap trap(*m_ctx, "FrmCreaSerie.XPButton209_Click");
    std::vector<std::int32_t> written;
    try {
        AT;
        if (!model_) throw std::runtime_error("No model was loaded");
        refuse_writes_during_macro(*m_ctx, "FrmCreaSerie");
        auto conn = m_ctx->connection(archive_from_number(database_));
        AT;
        // Both ways run as one unit; the lambda's answer tells run_as_unit whether anything was
        // written.
        run_as_unit(*conn, [&] {
            written = rename_ ? renameSeries(*conn) : createSeries(*conn);
            return !written.empty();
        });
    } catch (...) {
        // Any failure, including one inside the unit, gives the caller an empty list.
        written.clear();
        trap.report();
    }
    return written;
}

// Every new model is the starting model's row with a name, a plate count and an identity of its
// own. A model of that name already in the series (from an earlier run) is updated instead.
std::vector<std::int32_t> FrmCreaSerie::createSeries(IConnection& conn) {
    std::vector<std::int32_t> ids;
    const auto plates = NumeriPiastre(nPiast_[0], nPiast_[1], nPiast_[2]);
    if (plates.empty()) return ids;
    auto util = m_ctx->utilities();
    // The starting row is read once; its columns are the template of every new row.
    auto source = conn.open("SELECT * FROM Tbl_Lamiere WHERE IDEvPlate = ?", {model_->IdScambiatore()}, CursorType::Static);
    if (source->eof()) throw std::runtime_error("The model the series starts from is no longer in the archive");
    std::set<std::int32_t> made;
    for (const std::int32_t n : plates) {
        const std::string name = NomeModello(descr_, n);
        check_catalogue_name(name, "model");
        auto found = conn.open("SELECT IDEvPlate FROM Tbl_Lamiere WHERE Description = ? AND IdSerie = ? AND IdTipo = ?",
                               {name, model_->IdSerie(), model_->IdTipo()}, CursorType::Static);
        const std::int32_t existing = found->eof() ? -1 : found->field(0).toInt();
        found->close();
        // A model of the same name is updated only when it is neither the starting model nor a row
        // inserted in this run; a pattern without the token gives one name for every count, so
        // each count then inserts a row of its own.
        if (existing >= 0 && existing != model_->IdScambiatore() && !made.count(existing)) {
            conn.execute("UPDATE Tbl_Lamiere SET PlateNumber = ? WHERE IDEvPlate = ?", {n, existing});
            ids.push_back(existing);
            continue;
        }
        ColumnValues row;
        for (int i = 0; i < source->fieldCount(); ++i) {
            const std::string column = source->fieldName(i);
            const std::string upper = to_upper(column);
            // Column names are compared in upper case; these four are set per model below, and
            // every other column is copied as it stands.
            if (upper == "IDEVPLATE" || upper == "DESCRIPTION" || upper == "PLATENUMBER" || upper == "PLATEUID") continue;
            row.emplace_back(column, source->field(i));
        }
        row.emplace_back("Description", Variant(name));
        row.emplace_back("PlateNumber", Variant(n));
        // Each new model gets a fresh GUID rather than the starting model's.
        row.emplace_back("PlateUID", Variant(util->CreateGUID()));
        const std::int32_t id = insert_with_new_id(conn, "Tbl_Lamiere", "IDEvPlate", row);
        made.insert(id);
        ids.push_back(id);
    }
    return ids;
}

// The series takes the pattern's base name and each of its models the pattern with its own plate
// count. The factor sets are keyed by the model's name, so they follow the new names.
std::vector<std::int32_t> FrmCreaSerie::renameSeries(IConnection& conn) {
    std::vector<std::int32_t> ids;
    const std::string series = NomeSerie(descr_);
    check_catalogue_name(series, "series");
    conn.execute("UPDATE Tbl_Serie SET Serie = ? WHERE IdSerie = ?", {series, model_->IdSerie()});
    auto models = conn.open("SELECT IDEvPlate, Description, PlateNumber FROM Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = ?",
                            {model_->IdSerie(), model_->IdTipo()}, CursorType::Static);
    struct Renamed { std::int32_t id; std::string from, to; };
    // All rows are read and the cursor closed before any update, so the updates never run while
    // the cursor over the same rows is open.
    std::vector<Renamed> renames;
    for (; !models->eof(); models->moveNext())
        renames.push_back({models->field(0).toInt(), models->field(1).toString(),
                           NomeModello(descr_, models->field(2).toInt())});
    models->close();
    for (const auto& r : renames) {
        check_catalogue_name(r.to, "model");
        conn.execute("UPDATE Tbl_Lamiere SET Description = ? WHERE IDEvPlate = ?", {r.to, r.id});
        // Factor sets are moved only when the name changes, and only those of this typology, since
        // they are keyed by model name.
        if (r.from != r.to)
            conn.execute("UPDATE Tbl_FattoriScambiatori SET Scambiatore = ? WHERE Scambiatore = ? AND IdTipo = ?",
                         {r.to, r.from, model_->IdTipo()});
        ids.push_back(r.id);
    }
    // The series is renamed even when it has no model of this typology left.
    if (ids.empty()) ids.push_back(model_->IdScambiatore());
    return ids;
}

std::int32_t FrmCreaSerie::existingCopy() const {
    // A customer copy is found by the loaded model's GUID stored in its OriginalGUID column; -1
    // when there is none.
    auto rs = m_ctx->customer()->open("SELECT IDEvPlate FROM Tbl_Lamiere WHERE OriginalGUID = ?", {model_->GUID()},
                                      CursorType::Static);
    return rs->eof() ? -1 : rs->field(0).toInt();
}

bool FrmCreaSerie::CopiaScambiatoreInCustomer(bool Silenzioso) {
    ErrorTrap trap(*m_ctx, "FrmCreaSerie.CopiaScambiatoreInCustomer");
    bool Riuscito = false;
    try {
        AT;
        if (!model_) throw std::runtime_error("No model was loaded");
        const std::int32_t dest = existingCopy();
        // Silent mode skips both the question and the failure message, so the caller decides from
        // the return value alone.
        if (!Silenzioso) {
            const std::string question =
                dest >= 0 ? "Esiste già una copia di questo scambiatore nell'archivio customer.\nSi vuole aggiornarla ?"
                          : "Si vuole copiare lo scambiatore selezionato nell'archivio customer ?";
            // Without an askYesNo dialog the answer counts as No and nothing is copied.
            if (!dialogs_.askYesNo || !dialogs_.askYesNo("Lamiere", question)) return false;
        }
        AT;
        // dest is the identifier of the copy already in the customer archive, or -1 when
        // existingCopy found none.
        Riuscito = model_->CopyCustomer(dest);
        if (!Riuscito && !Silenzioso && dialogs_.message) dialogs_.message("Impossibile copiare lo scambiatore!");
    } catch (...) {
        trap.report();
    }
    return Riuscito;
}

}  // namespace lamiere::module
