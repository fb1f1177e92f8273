// The exchanger's XML documents: the short one (a reference to the archive model by GUID) and the
// full one (the complete state, with the geometry's full document inside).
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/persistence/xml_support.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

namespace {
template <class F>
void ignoring(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

std::string trim_upper(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return to_upper(s.substr(b, e - b + 1));
}

template <class T, class W>
void save_pair(pugi::xml_node root, const char* tag, const std::array<T, 2>& a, W write) {
    ignoring([&] {
        SaveArray(root, tag, 1, 2, [&](std::int32_t i, pugi::xml_node p, const char* t) { write(p, t, a[static_cast<std::size_t>(i - 1)]); });
    });
}

// Arrays of the exchanger are fixed 1..2: an index outside is an error.
template <class R>
void load_pair(pugi::xml_node root, const char* tag, R read) {
    LoadArray(
        root, tag,
        [&](std::int32_t lb, std::int32_t ub) {
            if (lb < 1 || ub > 2) throw std::out_of_range("Subscript out of range");
        },
        [&](std::int32_t i, pugi::xml_node e) { read(static_cast<std::size_t>(i - 1), e); });
}

void load_doubles(pugi::xml_node root, const char* tag, std::array<double, 2>& a) {
    load_pair(root, tag, [&](std::size_t k, pugi::xml_node e) {
        if (e) a[k] = ParseXmlValue(e.text().get()).toDouble();
    });
}
void load_longs(pugi::xml_node root, const char* tag, std::array<std::int32_t, 2>& a) {
    load_pair(root, tag, [&](std::size_t k, pugi::xml_node e) {
        if (!e) return;
        std::int32_t v = a[k];
        pugi::xml_node holder = e.parent();
        ReadLong(holder, e.name(), v);
        a[k] = v;
    });
}
void load_measures(pugi::xml_node root, const char* tag, std::array<MeasurePtr, 2>& a) {
    load_pair(root, tag, [&](std::size_t k, pugi::xml_node e) { MeasureXMLLoad(e, *a[k]); });
}
// Measures written as plain numbers in their own unit.
void load_measure_values(pugi::xml_node root, const char* tag, std::array<MeasurePtr, 2>& a) {
    load_pair(root, tag, [&](std::size_t k, pugi::xml_node e) {
        if (!e) return;
        a[k]->setValue(ParseXmlValue(e.text().get()).toDouble(), "");
    });
}

void write_double(pugi::xml_node p, const char* t, double v) { AppendTextChild(p, t, v); }
void write_long(pugi::xml_node p, const char* t, std::int32_t v) { AppendTextChild(p, t, v); }
void write_bool(pugi::xml_node p, const char* t, bool v) { AppendBoolChild(p, t, v); }
void write_measure(pugi::xml_node p, const char* t, const MeasurePtr& m) { MeasureXMLSave(p, t, *m); }
void write_measure_value(pugi::xml_node p, const char* t, const MeasurePtr& m) { AppendTextChild(p, t, m->value("")); }
}  // namespace

pugi::xml_node CScambiatoreLamiere::XMLSave(pugi::xml_node parent, const std::string& ObjectNAme) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.XMLSave");
    pugi::xml_node root;
    if (!parent) return root;
    try {
        AT;
        root = parent.append_child(ObjectNAme.c_str());
        AppendTextChild(root, "m_GUID", m_GUID);
    } catch (...) {
        trap.report();
    }
    return root;
}

bool CScambiatoreLamiere::XMLLoad(pugi::xml_node MYNode) {
    if (!MYNode) return false;
    // Errors are ignored throughout: the result tells whether the model was found.
    ignoring([&] { ReadText(MYNode, "m_GUID", m_GUID); });
    if (m_GUID.empty()) {
        ignoring([&] {
            // Documents written before models had GUIDs: find the row by id and description.
            std::int32_t db = m_IdDatabase, id = m_IdScambiatore;
            std::string description = m_Description;
            ReadLong(MYNode, "m_IdDatabase", db);
            ReadLong(MYNode, "m_IdScambiatore", id);
            ReadText(MYNode, "m_Description", description);
            m_IdDatabase = db;
            m_IdScambiatore = id;
            m_Description = description;
            auto conn = db == 0 ? m_ctx->connStandard : m_ctx->connCustomer;
            if (!conn) return;
            auto rs = conn->open("SELECT * FROM [Tbl_Lamiere] WHERE [IdEvPlate] = ?", {id}, CursorType::Static);
            if (!rs->eof() && trim_upper(rs->field("Description").toString()) == trim_upper(description))
                m_GUID = rs->field("PlateUID").toString();
            rs->close();
        });
    }
    if (m_GUID.empty()) return false;
    return LoadScambiatoreLamiereBYUID(m_GUID);
}

pugi::xml_node CScambiatoreLamiere::XMLFullSave(pugi::xml_node parent, const std::string& ObjectNAme) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.XMLFullSave");
    pugi::xml_node root;
    if (!parent) return root;
    try {
        AT;
        root = parent.append_child(ObjectNAme.c_str());
        AppendTextChild(root, "m_IdScambiatore", m_IdScambiatore);
        AppendTextChild(root, "m_IdCostruttore", m_idCostruttore);
        AppendTextChild(root, "Costruttore", Costruttore);
        AppendTextChild(root, "m_IdSerie", m_IdSerie);
        AppendTextChild(root, "Serie", Serie);
        AppendTextChild(root, "m_IdDatabase", m_IdDatabase);
        AppendTextChild(root, "FileScript", FileScript);
        AppendTextChild(root, "UsaScript", UsaScript);
        AppendTextChild(root, "m_IdTipo", m_IdTipo);
        AppendTextChild(root, "m_MetodoUkc", m_MetodoUk);
        AT;
        m_Geometria->XMLFullSave(root, "m_GeometriaLamiera");
        AppendTextChild(root, "m_PlateNumber", m_PlateNumber);
        AT;
        // From the first array on, a failing statement does not stop the rest of the document.
        save_pair(root, "m_NumberOfPassages", m_NumberOfPassages, write_long);
        save_pair(root, "m_HeatTransferCoefPT", m_HeatTransferCoefPT, write_double);
        save_pair(root, "m_HeatTransferCoefST", m_HeatTransferCoefST, write_double);
        save_pair(root, "m_FrictionCoefPT", m_FrictionCoefPT, write_double);
        save_pair(root, "m_FrictionCoefST", m_FrictionCoefST, write_double);
        save_pair(root, "m_HeatTransferCoefPL", m_HeatTransferCoefPL, write_double);
        save_pair(root, "m_HeatTransferCoefSL", m_HeatTransferCoefSL, write_double);
        save_pair(root, "m_FrictionCoefPL", m_FrictionCoefPL, write_double);
        save_pair(root, "m_FrictionCoefSL", m_FrictionCoefSL, write_double);
        save_pair(root, "m_HeatLoadGlobal", m_HeatLoadGlobal, write_double);
        save_pair(root, "m_GiaTarato", m_GiaTarato, write_bool);
        ignoring([&] { AppendTextChild(root, "m_FattoreScambiatore", m_FattoreScambiatore); });
        ignoring([&] { AppendTextChild(root, "m_RiduzioneAreaCollettori", m_RiduzioneAreaCollettori); });
        ignoring([&] { AppendTextChild(root, "m_FattorePDScambiatore", m_FattorePDScambiatore); });
        ignoring([&] { AppendTextChild(root, "m_FattorecorrettivoDTML", m_FattorecorrettivoDTML); });
        save_pair(root, "m_UsaPol", m_UsaPol, write_long);
        ignoring([&] { AppendTextChild(root, "m_ControEquiCorrente", m_ControEquicorrente); });
        save_pair(root, "m_TempIngresso", m_TempIngresso, write_measure_value);
        save_pair(root, "m_TempUscita", m_TempUscita, write_measure_value);
        save_pair(root, "m_PressioneFluido", m_PressioneFluido, write_measure_value);
        ignoring([&] { MeasureXMLSave(root, "m_TempEvaporazione", *m_TempEvaporazione); });
        ignoring([&] { MeasureXMLSave(root, "m_TempCondensazione", *m_TempCondensazione); });
        ignoring([&] { MeasureXMLSave(root, "m_GradiSottoraffreddamento", *m_GradiSottoraffreddamento); });
        ignoring([&] { MeasureXMLSave(root, "m_GradiSurriscaldamento", *m_GradiSurriscaldamento); });
        save_pair(root, "m_FattoreSporcamento", m_FattoreSporcamento, write_measure);
        ignoring([&] { MeasureXMLSave(root, "m_CondTermicaLamiera", *m_CondTermicaLamiera); });
        ignoring([&] { MeasureXMLSave(root, "m_SuperficieScambio", *m_SuperficieScambio); });
        ignoring([&] { MeasureXMLSave(root, "m_CoeffGlobaleScambio", *m_CoeffGlobaleScambio); });
        save_pair(root, "m_CoeffScambioParziale", m_CoeffScambioParziale, write_measure);
        save_pair(root, "m_PerditeCarico", m_PerditeCarico, write_measure);
        save_pair(root, "m_PerditeCaricoBocchelli", m_PerditeCaricoBocchelli, write_measure);
        ignoring([&] { AppendTextChild(root, "m_NrReynolds", m_NrReynolds); });
        ignoring([&] { MeasureXMLSave(root, "m_DTML", *m_DTML); });
        ignoring([&] { AppendTextChild(root, "fLastDb", m_ChiaveFattori[0]); });
        ignoring([&] { AppendTextChild(root, "fLastCostr", m_ChiaveFattori[1]); });
        ignoring([&] { AppendTextChild(root, "fLastSerie", m_ChiaveFattori[2]); });
        ignoring([&] { AppendTextChild(root, "fLastScamb", m_ChiaveFattori[3]); });
        ignoring([&] { AppendTextChild(root, "fLastLamiere", m_UltimoPlateNumber); });
        ignoring([&] { AppendTextChild(root, "m_Description", m_Description); });
        save_pair(root, "m_PortataFluido", m_PortataFluido, write_measure);
        ignoring([&] { MeasureXMLSave(root, "m_PotenzaScambiataCalcolata", *m_PotenzaScambiataCalcolata); });
        ignoring([&] { MeasureXMLSave(root, "m_PotenzaRichiesta", *m_PotenzaRichiesta); });
        ignoring([&] { AppendTextChild(root, "mGUID", m_GUID); });
        ignoring([&] { AppendTextChild(root, "fLastFreon", m_ChiaveFattori[4]); });
        ignoring([&] { MeasureXMLSave(root, "m_PortataMinima", *m_PortataMinima); });
        ignoring([&] { MeasureXMLSave(root, "m_PortataMassima", *m_PortataMassima); });
    } catch (...) {
        trap.report();
    }
    return root;
}

bool CScambiatoreLamiere::XMLFullLoad(pugi::xml_node MYNode) {
    ErrorTrap trap(*m_ctx, "CScambiatoreLamiere.XMLFullLoad");
    if (!MYNode) return false;
    try {
        auto& n = MYNode;
        AT;
        // What makes it an exchanger; the other fields keep their values when missing.
        RequireChildren(n, "exchanger", {"m_IdTipo", "m_GeometriaLamiera"});
        ReadText(n, "mGUID", m_GUID);
        ReadLong(n, "m_IdScambiatore", m_IdScambiatore);
        ReadLong(n, "m_IdCostruttore", m_idCostruttore);
        ReadText(n, "Costruttore", Costruttore);
        ReadLong(n, "m_IdSerie", m_IdSerie);
        ReadText(n, "Serie", Serie);
        ReadLong(n, "m_IdDatabase", m_IdDatabase);
        ReadText(n, "FileScript", FileScript);
        ReadLong(n, "UsaScript", UsaScript);
        ReadLong(n, "m_IdTipo", m_IdTipo);
        ReadLong(n, "m_MetodoUkc", m_MetodoUk);
        AT;
        if (auto g = n.child("m_GeometriaLamiera"))
            if (!m_Geometria->XMLFullLoad(g)) return false;
        AT;
        ReadLong(n, "m_PlateNumber", m_PlateNumber);
        load_longs(n, "m_NumberOfPassages", m_NumberOfPassages);
        load_doubles(n, "m_HeatTransferCoefPT", m_HeatTransferCoefPT);
        load_doubles(n, "m_HeatTransferCoefST", m_HeatTransferCoefST);
        load_doubles(n, "m_FrictionCoefPT", m_FrictionCoefPT);
        load_doubles(n, "m_FrictionCoefST", m_FrictionCoefST);
        load_doubles(n, "m_HeatTransferCoefPL", m_HeatTransferCoefPL);
        load_doubles(n, "m_HeatTransferCoefSL", m_HeatTransferCoefSL);
        load_doubles(n, "m_FrictionCoefPL", m_FrictionCoefPL);
        load_doubles(n, "m_FrictionCoefSL", m_FrictionCoefSL);
        load_doubles(n, "m_HeatLoadGlobal", m_HeatLoadGlobal);
        AT;
        load_pair(n, "m_GiaTarato", [&](std::size_t k, pugi::xml_node e) {
            if (e) m_GiaTarato[k] = ParseXmlValue(e.text().get()).toBool();
        });
        ReadDouble(n, "m_FattoreScambiatore", m_FattoreScambiatore);
        ReadDouble(n, "m_RiduzioneAreaCollettori", m_RiduzioneAreaCollettori);
        ReadDouble(n, "m_FattorePDScambiatore", m_FattorePDScambiatore);
        ReadDouble(n, "m_FattorecorrettivoDTML", m_FattorecorrettivoDTML);
        load_longs(n, "m_UsaPol", m_UsaPol);
        ReadLong(n, "m_ControEquiCorrente", m_ControEquicorrente);
        AT;
        loadFullDutyAndResults(n);
        AT;
        if (!(m_PlateNumber >= 1 && m_PlateNumber <= 2000))
            throw std::invalid_argument("The document's plate count " + std::to_string(m_PlateNumber) +
                                        " is outside 1 to 2000");
        for (std::int32_t p : m_NumberOfPassages)
            if (!(p >= 1 && p <= 500))
                throw std::invalid_argument("The document's pass count " + std::to_string(p) + " is outside 1 to 500");
        return true;
    } catch (...) {
        trap.report();
    }
    return false;
}

// The duty, the results and the key of the factors the document was rated with.
void CScambiatoreLamiere::loadFullDutyAndResults(pugi::xml_node n) {
    load_measure_values(n, "m_TempIngresso", m_TempIngresso);
    load_measure_values(n, "m_TempUscita", m_TempUscita);
    load_measure_values(n, "m_PressioneFluido", m_PressioneFluido);
    MeasureXMLLoad(n.child("m_TempEvaporazione"), *m_TempEvaporazione);
    MeasureXMLLoad(n.child("m_TempCondensazione"), *m_TempCondensazione);
    MeasureXMLLoad(n.child("m_GradiSottoraffreddamento"), *m_GradiSottoraffreddamento);
    MeasureXMLLoad(n.child("m_GradiSurriscaldamento"), *m_GradiSurriscaldamento);
    load_measures(n, "m_FattoreSporcamento", m_FattoreSporcamento);
    MeasureXMLLoad(n.child("m_CondTermicaLamiera"), *m_CondTermicaLamiera);
    MeasureXMLLoad(n.child("m_SuperficieScambio"), *m_SuperficieScambio);
    MeasureXMLLoad(n.child("m_CoeffGlobaleScambio"), *m_CoeffGlobaleScambio);
    load_measures(n, "m_CoeffScambioParziale", m_CoeffScambioParziale);
    load_measures(n, "m_PerditeCarico", m_PerditeCarico);
    load_measures(n, "m_PerditeCaricoBocchelli", m_PerditeCaricoBocchelli);
    ReadDouble(n, "m_NrReynolds", m_NrReynolds);
    MeasureXMLLoad(n.child("m_DTML"), *m_DTML);
    // The whole key of the factors and the plate count of the evaluated tables are restored, so
    // that a rating of the loaded document for the same refrigerant uses the document's factors
    // and tables instead of reloading them from the archive.
    ReadLong(n, "fLastDb", m_ChiaveFattori[0]);
    ReadLong(n, "fLastCostr", m_ChiaveFattori[1]);
    ReadLong(n, "fLastSerie", m_ChiaveFattori[2]);
    ReadLong(n, "fLastScamb", m_ChiaveFattori[3]);
    ReadLong(n, "fLastLamiere", m_UltimoPlateNumber);
    ReadText(n, "m_Description", m_Description);
    load_measures(n, "m_PortataFluido", m_PortataFluido);
    MeasureXMLLoad(n.child("m_PotenzaScambiataCalcolata"), *m_PotenzaScambiataCalcolata);
    MeasureXMLLoad(n.child("m_PotenzaRichiesta"), *m_PotenzaRichiesta);
    ReadLong(n, "fLastFreon", m_ChiaveFattori[4]);
    MeasureXMLLoad(n.child("m_PortataMinima"), *m_PortataMinima);
    MeasureXMLLoad(n.child("m_PortataMassima"), *m_PortataMassima);
}

}  // namespace lamiere::module
