// Start-up checks of both archives: every model and geometry row gets an identifier, missing
// tables and columns are added, and factor flags stored as Booleans by older versions become the
// integer selectors the rating reads.
#include <optional>
#include <tuple>
#include "module/entry/cinit.h"
#include "module/shell/error_trap.h"
#include "module/shell/write_transaction.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

namespace {
// Field-type codes passed unchanged to the table builder and to CheckAndCreateColumn.
constexpr int kInteger = 3, kDouble = 5, kText = 202;

// Null when the core cannot make the object or it lacks ICoreUtilities; CheckGuid and CheckTables
// then return false.
std::shared_ptr<ICoreUtilities> utilities(const ModuleContext& context) {
    return std::dynamic_pointer_cast<ICoreUtilities>(context.core->CreateObject("DudEred.CoreUtilities"));
}

// One column for build_table. Size 0 and an empty defaultValue are passed through to the builder
// as they are.
struct ColumnSpec {
    const char* name;
    int type;
    bool key;
    int size;
    Variant defaultValue;
};

// Sets the table name and connection info, adds each column in list order, then calls CreateTable.
// When the builder object cannot be made it returns silently, so the caller sees no error.
void build_table(const ModuleContext& context, const ConnectionInfoPtr& info, const std::string& table, const std::vector<ColumnSpec>& columns) {
    auto builder = std::dynamic_pointer_cast<ITableBuilder>(context.core->CreateObject("DUDERED.CDBTABLE"));
    if (!builder) return;
    builder->TableName(table);
    builder->DbConnInfo(info);
    for (const auto& c : columns) {
        auto& f = builder->AddField(c.name);
        f.FieldType = c.type;
        f.IsKey = c.key;
        f.Size = c.size;
        f.DefaultValue = c.defaultValue;
    }
    builder->CreateTable();
}

// Compares exact strings, so only these upper-case spellings of the declared type count as
// Boolean.
bool is_boolean_type(const std::string& declared) {
    return declared == "BOOLEAN" || declared == "BOOL" || declared == "BIT" || declared == "YESNO";
}
}  // namespace

namespace {
// The CUSTOMER archive is changed only when it is connected and openArchives recorded no problem.
// A read-only archive keeps a connection but has a problem, so it is skipped.
bool customer_writable(const ModuleContext& context) { return context.connCustomer && context.customerProblem.empty(); }
}  // namespace

// Each check call comes before && result, so a failed table never short-circuits the next one.
// result turns true only once the utilities exist: a missing object, or an exception before the
// first check, returns false, while a later exception returns whatever result held.
bool CInit::CheckGuid() {
    ErrorTrap trap(*m_ctx, "CInit.CheckGuid");
    bool result = false;
    try {
        AT;
        auto util = utilities(*m_ctx);
        if (!util) return false;
        result = true;
        AT;
        result = util->CheckAndFixTable(m_ctx->cnInfoStandard, "Tbl_GeometrieLamiera", "PlateGeometryUID") && result;
        AT;
        result = util->CheckAndFixTable(m_ctx->cnInfoStandard, "Tbl_Lamiere", "PlateUID") && result;
        AT;
        if (customer_writable(*m_ctx)) {
            result = util->CheckAndFixTable(m_ctx->cnInfoCustomer, "Tbl_GeometrieLamiera", "PlateGeometryUID") && result;
            AT;
            result = util->CheckAndFixTable(m_ctx->cnInfoCustomer, "Tbl_Lamiere", "PlateUID") && result;
        }
    } catch (...) {
        trap.report();
    }
    return result;
}

void CInit::ControllaTabellaParametri() {
    ErrorTrap trap(*m_ctx, "CInit.ControllaTabellaParametri");
    try {
        AT;
        // Expects a CUSTOMER connection. An existing table is left untouched; CheckTables adds its
        // later columns D0 to E1 afterwards.
        if (m_ctx->cnInfoCustomer->Conn()->hasTable("Tbl_TabellaParametri")) return;
        AT;
        build_table(*m_ctx, m_ctx->cnInfoCustomer, "Tbl_TabellaParametri",
                    {{"IdTableParametri", kInteger, true, 0, {}},
                     {"Descrizione", kText, false, 0, {}},
                     {"Ifreon", kInteger, false, 0, 0},
                     {"Nlamiere", kDouble, false, 0, 0.0},
                     {"X1", kDouble, false, 0, 0.0},
                     {"Y1", kDouble, false, 0, 0.0},
                     {"R", kDouble, false, 0, 0.0},
                     {"C0", kDouble, false, 0, 1.0},
                     {"C1", kDouble, false, 0, 0.0},
                     {"C2", kDouble, false, 0, 0.0},
                     {"D0", kDouble, false, 0, 1.0},
                     {"D1", kDouble, false, 0, 0.0},
                     {"E0", kDouble, false, 0, 1.0},
                     {"E1", kDouble, false, 0, 0.0},
                     {"TipoLamiera", kText, false, 10, {}}});
    } catch (...) {
        trap.report();
    }
}

void CInit::ControllaTabellaParametriSurriscaldamento() {
    ErrorTrap trap(*m_ctx, "CInit.ControllaTabellaParametriSurriscaldamento");
    try {
        AT;
        // Same rule as the parameter table: built whole when missing, never altered when present.
        if (m_ctx->cnInfoCustomer->Conn()->hasTable("Tbl_TabellaSurriscaldamento")) return;
        AT;
        build_table(*m_ctx, m_ctx->cnInfoCustomer, "Tbl_TabellaSurriscaldamento",
                    {{"IdTableSurr", kInteger, true, 0, {}},
                     {"Descrizione", kText, false, 0, {}},
                     {"Ifreon", kInteger, false, 0, 0},
                     {"TipoLamiera", kText, false, 10, {}},
                     {"Diffmin", kDouble, false, 0, 1.0},
                     {"Diffmax", kDouble, false, 0, 0.0},
                     {"D0", kDouble, false, 0, 1.0},
                     {"D1", kDouble, false, 0, 0.0}});
    } catch (...) {
        trap.report();
    }
}

// Writes 10 into the first row's flags and reads them back: an archive whose flags are still
// Booleans cannot hold it. The first row keeps its own values afterwards. Rows are taken in key
// order: a server returns an unordered table in whatever order it likes, and the values must go
// back into the row they came from.
bool CInit::probeFactorFlagsNeedConversion() {
    // mark ends true when the write throws, when either flag does not read back as 10, when the
    // table has no row after the write, on any other exception in the probe, or when either column
    // is declared Boolean.
    bool mark = false;
    auto& c = *m_ctx->cnInfoCustomer->Conn();
    bool hadRow = false;
    Variant keptPol, keptPolHp;
    // The probe writes and reads back inside a transaction that is always rolled back: a start
    // leaves the archive as it found it.
    std::optional<WriteTransaction> probe;
    try {
        // If the transaction cannot start, probe stays empty and the probe runs without one.
        probe.emplace(c);
    } catch (const std::exception&) {
    }
    try {
        const char* firstRowFirst = "SELECT * FROM [Tbl_FattoriScambiatori] ORDER BY IdFattoriScambiatore";
        auto rs = c.open(firstRowFirst);
        try {
            if (!rs->eof()) {
                hadRow = true;
                keptPol = rs->field("UsaPol");
                keptPolHp = rs->field("UsaPolHp");
            } else {
                // An empty table gets a new row with key 1 to probe on.
                rs->addNew();
                rs->setField("IdFattoriScambiatore", 1);
            }
            rs->setField("UsaPol", 10);
            rs->setField("UsaPolHp", 10);
            rs->update();
        } catch (const std::exception&) {
            // A rejected value shows the column cannot hold 10, which marks conversion.
            rs->cancelUpdate();
            mark = true;
        }
        rs->close();
        auto again = c.open(firstRowFirst);
        if (again->eof() || again->field("UsaPol").toDouble() != 10 || again->field("UsaPolHp").toDouble() != 10)
            mark = true;
        // Original values go back only into a row that existed before; a row added for the probe
        // is left to the rollback.
        if (hadRow && !again->eof()) {
            again->setField("UsaPol", keptPol);
            again->setField("UsaPolHp", keptPolHp);
            again->update();
        }
    } catch (const std::exception&) {
        mark = true;
    }
    if (probe) probe->rollback();
    // A file archive takes any value into a Boolean column, so the declared type decides there.
    try {
        if (is_boolean_type(c.columnType("Tbl_FattoriScambiatori", "UsaPol")) ||
            is_boolean_type(c.columnType("Tbl_FattoriScambiatori", "UsaPolHp")))
            mark = true;
    } catch (const std::exception&) {
    }
    return mark;
}

// Converts through temporary columns: adds UsaPol2 and UsaPolHP2, fills them, drops the old
// columns, re-adds them as integers, copies back, then drops the temporaries. A set flag becomes 2
// when IdTipo is 3 and 1 otherwise, including a null IdTipo. A cleared or null flag leaves the
// default 0.
bool CInit::convertFactorFlags(ICoreUtilities& util) {
    auto& c = *m_ctx->cnInfoCustomer->Conn();
    bool ok = util.CheckAndCreateColumn(m_ctx->cnInfoCustomer, "Tbl_FattoriScambiatori", "UsaPol2", kInteger, 0, 0);
    ok = util.CheckAndCreateColumn(m_ctx->cnInfoCustomer, "Tbl_FattoriScambiatori", "UsaPolHP2", kInteger, 0, 0) && ok;
    // Nothing is dropped unless both temporary columns exist.
    if (!ok) return false;
    {
        auto rs = c.open("SELECT * FROM [Tbl_FattoriScambiatori]");
        for (; !rs->eof(); rs->moveNext()) {
            int selector = rs->field("IdTipo").isNull() ? 0 : (rs->field("IdTipo").toInt() == 3 ? 2 : 1);
            auto flag = [&](const char* name) {
                auto v = rs->field(name);
                return !v.isNull() && v.toBool();
            };
            if (flag("UsaPol")) rs->setField("UsaPol2", selector == 2 ? 2 : 1);
            if (flag("UsaPolHP")) rs->setField("UsaPolHP2", selector == 2 ? 2 : 1);
            rs->update();
        }
    }
    // These schema changes run outside any transaction. An exception from here propagates to
    // CheckTables, which reports it.
    c.execute("ALTER TABLE [Tbl_FattoriScambiatori] DROP COLUMN [UsaPol]");
    c.execute("ALTER TABLE [Tbl_FattoriScambiatori] DROP COLUMN [UsaPolHP]");
    ok = util.CheckAndCreateColumn(m_ctx->cnInfoCustomer, "Tbl_FattoriScambiatori", "UsaPol", kInteger, 0, 0);
    ok = util.CheckAndCreateColumn(m_ctx->cnInfoCustomer, "Tbl_FattoriScambiatori", "UsaPolHP", kInteger, 0, 0) && ok;
    {
        auto rs = c.open("SELECT * FROM [Tbl_FattoriScambiatori]");
        for (; !rs->eof(); rs->moveNext()) {
            rs->setField("UsaPol", rs->field("UsaPol2"));
            rs->setField("UsaPolHP", rs->field("UsaPolHP2"));
            rs->update();
        }
    }
    c.execute("ALTER TABLE [Tbl_FattoriScambiatori] DROP COLUMN [UsaPol2]");
    c.execute("ALTER TABLE [Tbl_FattoriScambiatori] DROP COLUMN [UsaPolHP2]");
    // Reports only whether the final integer columns exist; the copy loops and drops signal
    // failure by throwing.
    return ok;
}

// Takes one of two paths. With CUSTOMER closed or read-only, only STANDARD gets its Tbl_Lamiere
// and factor-table columns. Otherwise the CUSTOMER parameter tables are created if missing, the
// flag conversion runs when the probe asks for it, and both archives get the same columns. Every
// column call precedes && result, so one failure still lets the later additions run but fails the
// whole check.
bool CInit::CheckTables() {
    ErrorTrap trap(*m_ctx, "CInit.CheckTables");
    bool result = false;
    try {
        AT;
        auto util = utilities(*m_ctx);
        if (!util) return false;
        AT;
        auto column = [&](const ConnectionInfoPtr& info, const char* table, const char* name, int type, int size,
                          const Variant& def) { return util->CheckAndCreateColumn(info, table, name, type, size, def); };
        if (!customer_writable(*m_ctx)) {
            // The CUSTOMER archive is closed or read-only: only the STANDARD archive's layout is
            // brought up to date.
            const auto& st = m_ctx->cnInfoStandard;
            // The current date string is taken once and becomes the LastModified default for every
            // row that gets the column.
            std::string now = util->Date2DateDBSTR();
            result = true;
            for (auto [table, name, type, size, def] :
                 {std::tuple{"Tbl_Lamiere", "OriginalGUID", kText, 36, Variant()},
                  std::tuple{"Tbl_Lamiere", "LastModified", kText, 16, Variant(now)},
                  std::tuple{"Tbl_Lamiere", "OriginalLastModified", kText, 16, Variant()},
                  std::tuple{"Tbl_Lamiere", "PortMin", kDouble, 0, Variant(0.0)},
                  std::tuple{"Tbl_Lamiere", "PortMax", kDouble, 0, Variant(0.0)},
                  std::tuple{"Tbl_FattoriScambiatori", "RiduzioneAreaCollettori", kDouble, 0, Variant(0.0)}})
                result = column(st, table, name, type, size, def) && result;
            return result;
        }
        ControllaTabellaParametri();
        ControllaTabellaParametriSurriscaldamento();
        const auto& cu = m_ctx->cnInfoCustomer;
        const auto& st = m_ctx->cnInfoStandard;
        AT;
        // These additions do not decide whether the archive is usable.
        column(cu, "Tbl_TabellaParametri", "D0", kDouble, 0, 1.0);
        column(cu, "Tbl_TabellaParametri", "D1", kDouble, 0, 0.0);
        column(cu, "Tbl_TabellaParametri", "E0", kDouble, 0, 1.0);
        column(cu, "Tbl_TabellaParametri", "E1", kDouble, 0, 0.0);
        column(cu, "Tbl_FattoriScambiatori", "FFactor", kDouble, 0, 0.0);
        AT;
        // A failed conversion makes the result false, but the column additions below still run.
        bool convert = probeFactorFlagsNeedConversion();
        result = true;
        if (convert) {
            AT;
            result = convertFactorFlags(*util) && result;
        }
        AT;
        // These geometry columns are added to the CUSTOMER archive only.
        for (const char* name : {"CH_Turbolento", "CH_Laminare", "Y_Turbolento", "Y_Laminare", "ReynoldsMinimo"})
            result = column(cu, "Tbl_GeometrieLamiera", name, kDouble, 0, 0.0) && result;
        AT;
        std::string now = util->Date2DateDBSTR();
        for (const auto& info : {st, cu}) {
            result = column(info, "Tbl_Lamiere", "OriginalGUID", kText, 36, {}) && result;
            result = column(info, "Tbl_Lamiere", "LastModified", kText, 16, now) && result;
            result = column(info, "Tbl_Lamiere", "OriginalLastModified", kText, 16, {}) && result;
        }
        AT;
        // MetodoUk is added to CUSTOMER only; STANDARD's Tbl_Costruttori is not touched.
        result = column(cu, "Tbl_Costruttori", "MetodoUk", kInteger, 0, 0) && result;
        AT;
        for (const auto& info : {st, cu}) {
            result = column(info, "Tbl_Lamiere", "PortMin", kDouble, 0, 0.0) && result;
            result = column(info, "Tbl_Lamiere", "PortMax", kDouble, 0, 0.0) && result;
        }
        AT;
        for (const auto& info : {st, cu})
            result = column(info, "Tbl_FattoriScambiatori", "RiduzioneAreaCollettori", kDouble, 0, 0.0) && result;
    } catch (...) {
        trap.report();
    }
    return result;
}

}  // namespace lamiere::module
