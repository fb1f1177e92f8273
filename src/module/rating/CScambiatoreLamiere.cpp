#include "module/rating/CScambiatoreLamiere.h"

#include "hostapi/rating_vector.h"

#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/shell/error_trap.h"
#include "module/shell/macro_guard.h"
#include "module/util/catalogue_name.h"
#include "module/shell/write_transaction.h"
#include "module/shell/new_id.h"
#include "module/shell/query_helper.h"

namespace lamiere::module {

std::size_t pair_index(std::int32_t i) {
    if (i != 1 && i != 2) throw std::out_of_range("Subscript out of range");
    return static_cast<std::size_t>(i - 1);
}

namespace {
// Runs an accessor under the class's error trap; on an error the fallback is returned.
template <class T, class F>
T trapped(ModuleContext& context, const char* proc, T fallback, F&& f) {
    ErrorTrap trap(context, std::string("CScambiatoreLamiere.") + proc);
    try {
        AT;
        return f();
    } catch (...) {
        trap.report();
    }
    return fallback;
}

template <class F>
void trapped_void(ModuleContext& context, const char* proc, F&& f) {
    ErrorTrap trap(context, std::string("CScambiatoreLamiere.") + proc);
    try {
        AT;
        f();
    } catch (...) {
        trap.report();
    }
}

MeasurePtr make_measure(const ModuleContext& context, const char* quantity, double value = 0.0, const char* unit = "") {
    if (!context.measure) throw std::runtime_error("The measure service is not available: the module has not started");
    auto m = context.measure->create(quantity);
    if (!m) throw std::runtime_error(std::string("Unknown quantity ") + quantity);
    if (*unit) {
        m->setUnit(unit);
        m->setValue(value, unit);
    }
    return m;
}
}  // namespace

CScambiatoreLamiere::CScambiatoreLamiere(ModuleContextPtr context)
    : m_ctx(std::move(context)), m_Geometria(std::make_shared<CGeometriaLamiera>(m_ctx)) {
    for (auto& m : m_TempIngresso) m = make_measure(*m_ctx, "Temperature");
    for (auto& m : m_TempUscita) m = make_measure(*m_ctx, "Temperature");
    m_TempEvaporazione = make_measure(*m_ctx, "Temperature");
    m_TempCondensazione = make_measure(*m_ctx, "Temperature");
    for (auto& m : m_PortataFluido) m = make_measure(*m_ctx, "Rate");
    m_GradiSottoraffreddamento = make_measure(*m_ctx, "Temperature difference");
    m_GradiSurriscaldamento = make_measure(*m_ctx, "Temperature difference");
    m_CondTermicaLamiera = make_measure(*m_ctx, "Thermal conductivity", 13.0, "W/(m K)");
    m_PotenzaRichiesta = make_measure(*m_ctx, "Capacity");
    m_PotenzaScambiataCalcolata = make_measure(*m_ctx, "Capacity");
    for (auto& m : m_PerditeCarico) m = make_measure(*m_ctx, "Pressure 1");
    for (auto& m : m_PerditeCaricoBocchelli) m = make_measure(*m_ctx, "Pressure 1");
    for (auto& m : m_FattoreSporcamento) m = make_measure(*m_ctx, "Fouling", 0.0, "(m² K)/W");
    for (auto& m : m_PressioneFluido) m = make_measure(*m_ctx, "Pressure", 0.0, "kPa");
    for (auto& m : m_FattoreSporcamento) m->setValue(0.0, "");
    m_SuperficieScambio = make_measure(*m_ctx, "Surface");
    m_CoeffGlobaleScambio = make_measure(*m_ctx, "Heat transfer coefficient");
    for (auto& m : m_CoeffScambioParziale) m = make_measure(*m_ctx, "Heat transfer coefficient");
    m_DTML = make_measure(*m_ctx, "Temperature difference");
    m_PortataMinima = make_measure(*m_ctx, "Rate");
    m_PortataMassima = make_measure(*m_ctx, "Rate");
    m_ChiaveFattori[0] = -1;
    m_ControEquicorrente = 1;
    for (std::int32_t t : {3, 4, 1}) CreateMapping(t);
    defineDispatch();
}

CScambiatoreLamiere::~CScambiatoreLamiere() = default;

// --- indexed accessors ------------------------------------------------------------------------

#define LAMIERE_PAIR_ACCESSORS(Name, Type)                                                               \
    Type CScambiatoreLamiere::Name(std::int32_t i) const {                                              \
        return trapped(*m_ctx, #Name, Type{}, [&] { return m_##Name[pair_index(i)]; });                        \
    }                                                                                                    \
    void CScambiatoreLamiere::set##Name(std::int32_t i, Type v) {                                       \
        trapped_void(*m_ctx, #Name, [&] { m_##Name[pair_index(i)] = v; });                                     \
    }

LAMIERE_PAIR_ACCESSORS(NumberOfPassages, std::int32_t)
LAMIERE_PAIR_ACCESSORS(HeatTransferCoefPT, double)
LAMIERE_PAIR_ACCESSORS(HeatTransferCoefST, double)
LAMIERE_PAIR_ACCESSORS(FrictionCoefPT, double)
LAMIERE_PAIR_ACCESSORS(FrictionCoefST, double)
LAMIERE_PAIR_ACCESSORS(HeatTransferCoefPL, double)
LAMIERE_PAIR_ACCESSORS(HeatTransferCoefSL, double)
LAMIERE_PAIR_ACCESSORS(FrictionCoefPL, double)
LAMIERE_PAIR_ACCESSORS(FrictionCoefSL, double)
LAMIERE_PAIR_ACCESSORS(HeatLoadGlobal, double)
LAMIERE_PAIR_ACCESSORS(GiaTarato, bool)
LAMIERE_PAIR_ACCESSORS(UsaPol, std::int32_t)
#undef LAMIERE_PAIR_ACCESSORS

#define LAMIERE_MEASURE_PAIR(Name)                                                                       \
    MeasurePtr CScambiatoreLamiere::Name(std::int32_t vCircuito) const {                                \
        return trapped(*m_ctx, #Name, MeasurePtr{}, [&] { return m_##Name[pair_index(vCircuito)]; });          \
    }
#define LAMIERE_MEASURE_PAIR_SET(Name)                                                                   \
    void CScambiatoreLamiere::set##Name(std::int32_t vCircuito, MeasurePtr m) {                        \
        trapped_void(*m_ctx, #Name, [&] {                                                                      \
            if (!m) throw std::invalid_argument("Object required");                                    \
            m_##Name[pair_index(vCircuito)] = std::move(m);                                            \
        });                                                                                              \
    }
LAMIERE_MEASURE_PAIR(TempIngresso)
LAMIERE_MEASURE_PAIR_SET(TempIngresso)
LAMIERE_MEASURE_PAIR(TempUscita)
LAMIERE_MEASURE_PAIR_SET(TempUscita)
LAMIERE_MEASURE_PAIR(PortataFluido)
LAMIERE_MEASURE_PAIR_SET(PortataFluido)
LAMIERE_MEASURE_PAIR(PressioneFluido)
LAMIERE_MEASURE_PAIR(FattoreSporcamento)
LAMIERE_MEASURE_PAIR(CoeffScambioParziale)
LAMIERE_MEASURE_PAIR(PerditeCarico)
LAMIERE_MEASURE_PAIR(PerditeCaricoBocchelli)
#undef LAMIERE_MEASURE_PAIR
#undef LAMIERE_MEASURE_PAIR_SET

// --- archive ----------------------------------------------------------------------------------

void CScambiatoreLamiere::selectArchive(std::int32_t Database) {
    m_Conn.reset();  // a missing CUSTOMER archive must not leave STANDARD chosen
    m_Conn = m_ctx->connection(archive_from_number(Database));
    m_IdDatabase = Database;
}

IConnection& CScambiatoreLamiere::archive() {
    if (!m_Conn) selectArchive(m_IdDatabase);
    return *m_Conn;
}

std::unique_ptr<IRecordset> CScambiatoreLamiere::modelRow(std::int32_t idCostruttore, std::int32_t IdSerie,
                                                          std::int32_t IdScambiatore) {
    auto q = OpenStoredQuery(m_Conn, "QLoadScambiatoreLamiere");
    q->setParameter("[ICos]", idCostruttore);
    q->setParameter("[ISer]", IdSerie);
    q->setParameter("[IScamb]", IdScambiatore);
    return q->execute();
}

void CScambiatoreLamiere::LoadScambiatoreLamiere(std::int32_t Database, std::int32_t idCostruttore,
                                                 std::int32_t IdSerie, std::int32_t IdScambiatore) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.LoadScambiatoreLamiere");
    try {
        AT;
        selectArchive(Database);
        AT;
        auto rs = modelRow(idCostruttore, IdSerie, IdScambiatore);
        if (!rs->eof()) {
            AT;
            m_idCostruttore = idCostruttore;
            m_IdSerie = IdSerie;
            m_IdScambiatore = IdScambiatore;
            readModelRow(*rs);
            AT;
            m_Geometria->LoadGeometriaLamiera(archive(), rs->field("IdGeometriaLamiera"), m_IdTipo);
        }
        rs->close();
        AT;
        auto row = archive().open("SELECT * FROM [Tbl_Lamiere] WHERE [IdEvPlate] = ?", {IdScambiatore}, CursorType::Static);
        if (!row->eof()) readModelLimits(*row);
    } catch (...) {
        trap.report();
    }
}

void CScambiatoreLamiere::readModelRow(const IRecordset& rs) {
    ModelRecord m;
    m.database = m_IdDatabase, m.maker = m_idCostruttore, m.series = m_IdSerie, m.model = m_IdScambiatore;
    m.typology = rs.field("IdTipo").toInt();
    m.makerName = rs.field("Costruttore").toString();
    m.seriesName = rs.field("Serie").toString();
    m.name = rs.field("Description").toString();
    m.plates = rs.field("PlateNumber").toInt();
    m.passes[0] = rs.field("NumberOfPassagesP").toInt();
    m.passes[1] = rs.field("NumberOfPassagesS").toInt();
    const auto& fs = rs.field("FileScript");
    m.fileScript = fs.isNull() ? std::string() : fs.toString();
    m.usaScript = rs.field("UsaScript").isNull() ? 0 : rs.field("UsaScript").toInt();
    m.ukMethod = rs.field("MetodoUk").isNull() ? 0 : rs.field("MetodoUk").toInt();
    m.uid = m_GUID;
    m.flowMin_m3h = m_PortataMinima->value("m³/h");
    m.flowMax_m3h = m_PortataMassima->value("m³/h");
    applyModel(m);
}

void CScambiatoreLamiere::readModelLimits(const IRecordset& row) {
    m_GUID = row.field("PlateUID").isNull() ? std::string() : row.field("PlateUID").toString();
    m_PortataMinima->setValue(row.field("PortMin").isNull() ? 0.0 : row.field("PortMin").toDouble(), "m³/h");
    m_PortataMassima->setValue(row.field("PortMax").isNull() ? 0.0 : row.field("PortMax").toDouble(), "m³/h");
}

void CScambiatoreLamiere::applyModel(const ModelRecord& m) {
    m_IdDatabase = m.database;
    m_idCostruttore = m.maker;
    m_IdSerie = m.series;
    m_IdScambiatore = m.model;
    m_IdTipo = m.typology;
    Costruttore = m.makerName;
    Serie = m.seriesName;
    m_Description = m.name;
    m_PlateNumber = m.plates;
    m_NumberOfPassages = {m.passes[0], m.passes[1]};
    FileScript = m.fileScript;
    UsaScript = m.usaScript;
    m_MetodoUk = m.ukMethod;
    m_GUID = m.uid;
    m_PortataMinima->setValue(m.flowMin_m3h, "m³/h");
    m_PortataMassima->setValue(m.flowMax_m3h, "m³/h");
    m_UltimoPlateNumber = -1;
}

bool CScambiatoreLamiere::LoadScambiatoreLamiereBYUID(const std::string& UID) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.LoadScambiatoreLamiereBYUID");
    bool result = false;
    try {
        for (std::int32_t pass = 0; pass < 2; ++pass) {
            AT;
            auto conn = pass == 0 ? m_ctx->connStandard : m_ctx->connCustomer;
            if (!conn) continue;  // a CUSTOMER archive that did not open holds no model
            auto rs = conn->open("SELECT * FROM [Tbl_Lamiere] WHERE [PlateUID] = ?", {UID}, CursorType::Static);
            if (rs->eof()) continue;
            AT;
            std::int32_t model = rs->field("IDEvPlate").toInt();
            std::int32_t series = rs->field("IdSerie").toInt();
            rs->close();
            AT;
            auto s = conn->open("SELECT * FROM [Tbl_Serie] where [IdSerie] = ?", {series}, CursorType::Static);
            std::int32_t maker = s->eof() ? 0 : s->field("IdCostruttore").toInt();
            s->close();
            AT;
            LoadScambiatoreLamiere(pass, maker, series, model);
            return true;
        }
    } catch (...) {
        trap.report();
    }
    return result;
}


void CScambiatoreLamiere::LoadFattoriScambiatoreLamiere(std::int32_t Database, std::int32_t idCostruttore,
                                                        std::int32_t IdSerie, std::int32_t IdScambiatore,
                                                        std::int32_t Idfreon) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.LoadFattoriScambiatoreLamiere");
    try {
        AT;
        std::array<std::int32_t, 5> key{m_IdDatabase, idCostruttore, IdSerie, IdScambiatore, Idfreon};
        if (key == m_ChiaveFattori) return;
        m_ChiaveFattori = {Database, idCostruttore, IdSerie, IdScambiatore, Idfreon};
        selectArchive(Database);
        AT;
        auto model = modelRow(idCostruttore, IdSerie, IdScambiatore);
        if (!model->eof()) {
            AT;
            auto rs = archive().open("SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=? AND IFreon=?);",
                                   {model->field("Description"), model->field("IdTipo"), Idfreon}, CursorType::Static);
            AT;
            applyFactors(rs->eof() ? FactorSet{} : read_factor_set(*rs));
        }
        AT;
        m_Geometria->LoadFattoriGeometriaLamiera(archive(), m_Geometria->Description(), m_IdTipo, Idfreon);
        AT;
        m_Geometria->LoadParametriGeometriaLamiera(archive(), m_Geometria->Description(), m_IdTipo, Idfreon);
        m_UltimoPlateNumber = -1;
    } catch (...) {
        trap.report();
    }
}

const std::array<const char*, 25> kFactorColumns = {
    "HeatLoadGlobal",     "HeatLoadGlobalHP",     "HeatTransferCoefPT", "HeatTransferCoefPTHp", "HeatTransferCoefST",
    "HeatTransferCoefSTHp", "FrictionCoefPT",     "FrictionCoefPTHp",   "FrictionCoefST",       "FrictionCoefSTHp",
    "HeatTransferCoefPL", "HeatTransferCoefPLHp", "HeatTransferCoefSL", "HeatTransferCoefSLHp", "FrictionCoefPL",
    "FrictionCoefPLHp",   "FrictionCoefSL",       "FrictionCoefSLHp",   "FatCorDtml",           "UsaPol",
    "UsaPolHp",           "GiaTarato",            "GiaTaratoHp",        "RiduzioneAreaCollettori",
    "FFactor"};

FactorSet factor_set_from(const std::array<const Variant*, 25>& v) {
    auto num = [&](std::size_t i) { return v[i]->isNull() ? 0.0 : v[i]->toDouble(); };
    auto flag = [&](std::size_t i) { return !v[i]->isNull() && v[i]->toBool(); };
    FactorSet f;
    std::array<double, 2>* pairs[] = {&f.heatLoad, &f.htPT, &f.htST, &f.frPT, &f.frST, &f.htPL, &f.htSL, &f.frPL, &f.frSL};
    for (std::size_t k = 0; k < 9; ++k) *pairs[k] = {num(2 * k), num(2 * k + 1)};
    f.dtml = num(18);
    f.usaPol = {static_cast<std::int32_t>(num(19)), static_cast<std::int32_t>(num(20))};
    f.calibrated = {flag(21), flag(22)};
    f.collectorReduction = num(23);
    f.fFactor = num(24);
    return f;
}

FactorSet read_factor_set(const IRecordset& r) {
    std::array<const Variant*, 25> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = &r.field(kFactorColumns[i]);
    return factor_set_from(values);
}

void CScambiatoreLamiere::applyFactors(const FactorSet& f) {
    m_HeatLoadGlobal = f.heatLoad;
    m_HeatTransferCoefPT = f.htPT;
    m_HeatTransferCoefST = f.htST;
    m_FrictionCoefPT = f.frPT;
    m_FrictionCoefST = f.frST;
    m_HeatTransferCoefPL = f.htPL;
    m_HeatTransferCoefSL = f.htSL;
    m_FrictionCoefPL = f.frPL;
    m_FrictionCoefSL = f.frSL;
    m_FattorecorrettivoDTML = f.dtml;
    m_UsaPol = f.usaPol;
    m_GiaTarato = f.calibrated;
    m_RiduzioneAreaCollettori = f.collectorReduction;
    m_FFactor = f.fFactor;
}

void CScambiatoreLamiere::takeModel(const ModelRecord& record, const FactorSet& factors,
                                   const CGeometriaLamiera& geometry, std::int32_t Idfreon, const ConnectionPtr& archive) {
    applyModel(record);
    applyFactors(factors);
    m_Conn = archive;
    m_Geometria->copyWholeFrom(geometry);
    m_ChiaveFattori = {m_IdDatabase, m_idCostruttore, m_IdSerie, m_IdScambiatore, Idfreon};
}

void CScambiatoreLamiere::Save() {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.Save");
    try {
        refuse_writes_during_macro(*m_ctx, "Save");
        check_catalogue_name(m_Description, "model");
        AT;
        auto rs = archive().open("SELECT * FROM Tbl_Lamiere WHERE IDEvPlate=?;", {m_IdScambiatore});
        if (rs->eof()) return;
        AT;
        rs->setField("Description", m_Description);
        rs->setField("IdGeometriaLamiera", m_Geometria->IdGeometriaLamiera());
        rs->setField("PlateNumber", m_PlateNumber);
        rs->setField("NumberOfPassagesP", m_NumberOfPassages[0]);
        rs->setField("NumberOfPassagesS", m_NumberOfPassages[1]);
        rs->setField("FileScript", FileScript);
        rs->setField("UsaScript", UsaScript);
        rs->setField("PortMin", m_PortataMinima->value("m³/h"));
        rs->setField("PortMax", m_PortataMassima->value("m³/h"));
        AT;
        rs->update();
    } catch (...) {
        trap.report();
    }
}

void CScambiatoreLamiere::SaveFattoriScambiatoreLamiere(std::int32_t IdTipoScambiatore,
                                                        const std::string& NomeScambiatore, std::int32_t Idfreon) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.SaveFattoriScambiatoreLamiere");
    try {
        refuse_writes_during_macro(*m_ctx, "SaveFattoriScambiatoreLamiere");
        AT;
        selectArchive(m_IdDatabase);
        AT;
        IConnection& conn = archive();
        // One unit: the factor row, added when the model has none for the refrigerant, and its values.
        run_as_unit(conn, [&] {
            const Args key{NomeScambiatore, IdTipoScambiatore, Idfreon};
            const char* const select =
                "SELECT * From Tbl_FattoriScambiatori WHERE (Scambiatore=? AND IdTipo=? AND IFreon=?);";
            auto rs = conn.open(select, key);
            if (rs->eof()) {
                AT;
                rs->close();
                insert_with_new_id(conn, "Tbl_FattoriScambiatori", "IdFattoriScambiatore",
                                   {{"Ifreon", Variant(Idfreon)}, {"Scambiatore", Variant(NomeScambiatore)},
                                    {"IdTipo", Variant(IdTipoScambiatore)}});
                rs = conn.open(select, key);
            }
            AT;
            const std::pair<const char*, const std::array<double, 2>*> pairs[] = {
                {"HeatLoadGlobal", &m_HeatLoadGlobal},         {"HeatTransferCoefPT", &m_HeatTransferCoefPT},
                {"HeatTransferCoefST", &m_HeatTransferCoefST}, {"FrictionCoefPT", &m_FrictionCoefPT},
                {"FrictionCoefST", &m_FrictionCoefST},         {"HeatTransferCoefPL", &m_HeatTransferCoefPL},
                {"HeatTransferCoefSL", &m_HeatTransferCoefSL}, {"FrictionCoefPL", &m_FrictionCoefPL},
                {"FrictionCoefSL", &m_FrictionCoefSL}};
            for (const auto& [name, values] : pairs) {
                std::string second = std::string(name) + (std::string(name) == "HeatLoadGlobal" ? "HP" : "Hp");
                rs->setField(name, (*values)[0]);
                rs->setField(second, (*values)[1]);
            }
            rs->setField("FatCorDtml", m_FattorecorrettivoDTML);
            rs->setField("UsaPol", m_UsaPol[0]);
            rs->setField("UsaPolHp", m_UsaPol[1]);
            rs->setField("GiaTarato", m_GiaTarato[0]);
            rs->setField("GiaTaratoHp", m_GiaTarato[1]);
            rs->setField("RiduzioneAreaCollettori", m_RiduzioneAreaCollettori);
            rs->setField("FFactor", m_FFactor);
            AT;
            rs->update();
            return true;
        });
        // The cached factors of this model no longer match the archive.
        m_ChiaveFattori[0] = -1;
    } catch (...) {
        trap.report();
    }
}

std::string CScambiatoreLamiere::AlberoCrea(std::int32_t, std::int32_t) { return ""; }

std::string CScambiatoreLamiere::Albero(std::int32_t idTipologia) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.Albero");
    std::string result;
    try {
        AT;
        result = "<LAMIERE Nome=\"LAMIERE\" Id=\"LAMIERE" + std::to_string(idTipologia) + "\">" + AlberoCrea(0, idTipologia) +
                 AlberoCrea(1, idTipologia) + "</LAMIERE>";
    } catch (...) {
        trap.report();
    }
    return result;
}

// --- mappings ---------------------------------------------------------------------------------

std::int32_t CScambiatoreLamiere::CreateMapping(std::int32_t iMode) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.CreateMapping");
    try {
        AT;
        if (iMode < 0 || iMode > 5) throw std::out_of_range("Subscript out of range");
        auto in = std::make_shared<MeasureMapping>();
        auto out = std::make_shared<MeasureMapping>();
        auto& g = *m_Geometria;
        in->Add(m_TempIngresso[0], "°C", 4);
        in->Add(m_TempUscita[0], "°C", 6);
        in->Add(m_PortataFluido[0], "m³/h", 8);
        if (iMode == 1) {
            in->Add(m_TempIngresso[1], "°C", 5);
            in->Add(m_TempUscita[1], "°C", 7);
            in->Add(m_PortataFluido[1], "m³/h", 9);
        }
        if (iMode == 3 || iMode == 4) {
            in->Add(m_TempEvaporazione, "°C", 12);
            in->Add(m_TempCondensazione, "°C", 13);
            in->Add(m_GradiSottoraffreddamento, "°C", 14);
            in->Add(m_GradiSurriscaldamento, "°C", 15);
        }
        in->Add(g.PlateThickness(), "m", 62);
        in->Add(g.PlateSurface(), "m²", 25);
        in->Add(g.PlateLenght(), "mm", 26);
        in->Add(g.PlateWidth(), "mm", 27);
        in->Add(g.PlateChannel(), "mm", 28);
        in->Add(m_CondTermicaLamiera, "W/(m K)", 63);
        in->Add(g.InletConnection(1), "mm", 65);
        // The outputs in the units of the rating-vector table.
        const std::pair<MeasurePtr, int> outputs[] = {
            {m_PotenzaScambiataCalcolata, rv::out::kPower_W},
            {m_DTML, rv::out::kMeanDt_K},
            {m_PortataFluido[0], rv::out::kPrimaryFlow_m3h},
            {m_PerditeCarico[0], rv::out::kPrimaryDp_10kPa},
            {m_PerditeCarico[1], rv::out::kSecondaryDp_10kPa},
            {m_PerditeCaricoBocchelli[0], rv::out::kPrimaryPortDp_Pa},
            {m_SuperficieScambio, rv::out::kArea_m2},
            {m_CoeffGlobaleScambio, rv::out::kU_W_m2K},
            {m_CoeffScambioParziale[0], rv::out::kPrimaryH_W_m2K},
            {m_CoeffScambioParziale[1], rv::out::kSecondaryH_W_m2K},
        };
        for (const auto& [measure, index] : outputs) {
            const rv::Slot* slot = rv::mapped_output(index);
            out->Add(measure, std::string(slot->unit), index, slot->scale);
        }
        m_InputMapping[static_cast<std::size_t>(iMode)] = in;
        m_OutputMapping[static_cast<std::size_t>(iMode)] = out;
    } catch (...) {
        trap.report();
    }
    return 0;
}

std::shared_ptr<MeasureMapping> CScambiatoreLamiere::InputMapping(std::int32_t iMode) const {
    return iMode >= 0 && iMode <= 5 ? m_InputMapping[static_cast<std::size_t>(iMode)] : nullptr;
}

std::shared_ptr<MeasureMapping> CScambiatoreLamiere::OutputMapping(std::int32_t iMode) const {
    return iMode >= 0 && iMode <= 5 ? m_OutputMapping[static_cast<std::size_t>(iMode)] : nullptr;
}

}  // namespace lamiere::module
