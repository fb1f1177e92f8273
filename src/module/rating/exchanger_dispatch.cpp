// The exchanger's properties by name, as property lists, scripts and report pages reach them.
#include <stdexcept>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/rating/model_record.h"

namespace lamiere::module {

namespace {
// Reads the circuit index from the first argument; an empty argument list throws DispatchError,
// and any extra arguments are ignored. The index is only converted with toInt, so its range is
// left to the getter or setter that receives it.
std::int32_t index_of(const Args& a) {
    if (a.empty()) throw DispatchError("Argument not optional");
    return a[0].toInt();
}
// A variant that holds no object, or an object that is not an IMeasure, makes the cast yield null
// and throws, so a measure setter never receives a null measure.
MeasurePtr measure_of(const Variant& v) {
    auto m = std::dynamic_pointer_cast<IMeasure>(v.toObject());
    if (!m) throw DispatchError("Object required: a measure");
    return m;
}
}  // namespace

// Registers every name the exchanger answers to, one group at a time: record values, duty and
// result measures, operations, the last rating's outcome, and persistence.
void CScambiatoreLamiere::defineDispatch() {
    defineRecordMembers();
    defineMeasureMembers();
    defineOperations();
    defineOutcomeMembers();
    definePersistenceMembers();
}

// The record's own values: names, ids, counts and factors.
void CScambiatoreLamiere::defineRecordMembers() {
    using S = CScambiatoreLamiere;
    // Binds a name to a string member through a pointer-to-member, so each text property needs one
    // line; the value passes through toString on write and takes no index.
    auto text = [this](const char* name, std::string S::*field) {
        defineProperty(name, [this, field](const Args&) { return Variant(this->*field); },
                       [this, field](const Args&, const Variant& v) { this->*field = v.toString(); });
    };
    text("Costruttore", &S::Costruttore);
    text("Serie", &S::Serie);
    text("FileScript", &S::FileScript);
    // Stored as an integer, so whatever the host passes goes through toInt.
    defineProperty("UsaScript", [this](const Args&) { return Variant(UsaScript); },
                   [this](const Args&, const Variant& v) { UsaScript = v.toInt(); });

    // A null setter pointer registers no setter. The lambda is wrapped in Setter so that both
    // branches of the conditional share a type with nullptr.
    auto intProp = [this](const char* name, std::int32_t (S::*get)() const, void (S::*set)(std::int32_t)) {
        defineProperty(name, [this, get](const Args&) { return Variant((this->*get)()); },
                       set ? Setter([this, set](const Args&, const Variant& v) { (this->*set)(v.toInt()); }) : nullptr);
    };
    intProp("IdScambiatore", &S::IdScambiatore, &S::setIdScambiatore);
    // These three get no setter, so a host can read them but not write them.
    intProp("idCostruttore", &S::idCostruttore, nullptr);
    intProp("IdSerie", &S::IdSerie, nullptr);
    intProp("IdDatabase", &S::IdDatabase, nullptr);
    intProp("IdTipo", &S::IdTipo, &S::setIdTipo);
    intProp("PlateNumber", &S::PlateNumber, &S::setPlateNumber);
    intProp("ControEquicorrente", &S::ControEquicorrente, &S::setControEquicorrente);
    intProp("InNCircFrigoriferi", &S::InNCircFrigoriferi, &S::setInNCircFrigoriferi);

    auto dblProp = [this](const char* name, double (S::*get)() const, void (S::*set)(double)) {
        defineProperty(name, [this, get](const Args&) { return Variant((this->*get)()); },
                       set ? Setter([this, set](const Args&, const Variant& v) { (this->*set)(v.toDouble()); }) : nullptr);
    };
    dblProp("FattoreScambiatore", &S::FattoreScambiatore, &S::setFattoreScambiatore);
    dblProp("FattorePDScambiatore", &S::FattorePDScambiatore, &S::setFattorePDScambiatore);
    dblProp("FattorecorrettivoDTML", &S::FattorecorrettivoDTML, &S::setFattorecorrettivoDTML);
    dblProp("FFactor", &S::FFactor, &S::setFFactor);
    dblProp("FattoreLamiere", &S::FattoreLamiere, &S::setFattoreLamiere);
    dblProp("RiduzioneAreaCollettori", &S::RiduzioneAreaCollettori, &S::setRiduzioneAreaCollettori);
    // Like the ids above, the Reynolds number is registered with no setter.
    dblProp("NrReynolds", &S::NrReynolds, nullptr);
    defineProperty("Description", [this](const Args&) { return Variant(Description()); },
                   [this](const Args&, const Variant& v) { setDescription(v.toString()); });
    // Registered with a getter only, so these three cannot be written by name.
    defineProperty("GUID", [this](const Args&) { return Variant(GUID()); });
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    defineProperty("GeometriaLamiera", [this](const Args&) { return Variant(m_Geometria); });

    // Binds an indexed double through index_of, so a getter or setter called without a circuit
    // index throws before the member is reached. For example, HeatTransferCoefPT(2) reads the
    // value for circuit 2.
    auto pairD = [this](const char* name, double (S::*get)(std::int32_t) const, void (S::*set)(std::int32_t, double)) {
        defineProperty(name, [this, get](const Args& a) { return Variant((this->*get)(index_of(a))); },
                       [this, set](const Args& a, const Variant& v) { (this->*set)(index_of(a), v.toDouble()); });
    };
    pairD("HeatTransferCoefPT", &S::HeatTransferCoefPT, &S::setHeatTransferCoefPT);
    pairD("HeatTransferCoefST", &S::HeatTransferCoefST, &S::setHeatTransferCoefST);
    pairD("FrictionCoefPT", &S::FrictionCoefPT, &S::setFrictionCoefPT);
    pairD("FrictionCoefST", &S::FrictionCoefST, &S::setFrictionCoefST);
    pairD("HeatTransferCoefPL", &S::HeatTransferCoefPL, &S::setHeatTransferCoefPL);
    pairD("HeatTransferCoefSL", &S::HeatTransferCoefSL, &S::setHeatTransferCoefSL);
    pairD("FrictionCoefPL", &S::FrictionCoefPL, &S::setFrictionCoefPL);
    pairD("FrictionCoefSL", &S::FrictionCoefSL, &S::setFrictionCoefSL);
    pairD("HeatLoadGlobal", &S::HeatLoadGlobal, &S::setHeatLoadGlobal);
    // Indexed like pairD, but passes and converts an int here and a bool for GiaTarato.
    defineProperty("NumberOfPassages", [this](const Args& a) { return Variant(NumberOfPassages(index_of(a))); },
                   [this](const Args& a, const Variant& v) { setNumberOfPassages(index_of(a), v.toInt()); });
    defineProperty("UsaPol", [this](const Args& a) { return Variant(UsaPol(index_of(a))); },
                   [this](const Args& a, const Variant& v) { setUsaPol(index_of(a), v.toInt()); });
    defineProperty("GiaTarato", [this](const Args& a) { return Variant(GiaTarato(index_of(a))); },
                   [this](const Args& a, const Variant& v) { setGiaTarato(index_of(a), v.toBool()); });
}

// The duty and the results: measures, by circuit (1 or 2) or single.
void CScambiatoreLamiere::defineMeasureMembers() {
    using S = CScambiatoreLamiere;
    // Indexed measure properties: the setter checks the variant with measure_of before calling the
    // member, so a non-measure value throws and changes nothing.
    auto pairM = [this](const char* name, MeasurePtr (S::*get)(std::int32_t) const,
                        void (S::*set)(std::int32_t, MeasurePtr)) {
        defineProperty(name, [this, get](const Args& a) { return Variant((this->*get)(index_of(a))); },
                       set ? Setter([this, set](const Args& a, const Variant& v) { (this->*set)(index_of(a), measure_of(v)); })
                           : nullptr);
    };
    pairM("TempIngresso", &S::TempIngresso, &S::setTempIngresso);
    pairM("TempUscita", &S::TempUscita, &S::setTempUscita);
    pairM("PortataFluido", &S::PortataFluido, &S::setPortataFluido);
    // From here down to the end of the group, the measures get no setter.
    pairM("PressioneFluido", &S::PressioneFluido, nullptr);
    pairM("FattoreSporcamento", &S::FattoreSporcamento, nullptr);
    pairM("CoeffScambioParziale", &S::CoeffScambioParziale, nullptr);
    pairM("PerditeCarico", &S::PerditeCarico, nullptr);
    pairM("PerditeCaricoBocchelli", &S::PerditeCaricoBocchelli, nullptr);

    // Unindexed counterpart of pairM; any arguments the host passes are ignored.
    auto oneM = [this](const char* name, MeasurePtr (S::*get)() const, void (S::*set)(MeasurePtr)) {
        defineProperty(name, [this, get](const Args&) { return Variant((this->*get)()); },
                       set ? Setter([this, set](const Args&, const Variant& v) { (this->*set)(measure_of(v)); }) : nullptr);
    };
    oneM("TempEvaporazione", &S::TempEvaporazione, &S::setTempEvaporazione);
    oneM("TempCondensazione", &S::TempCondensazione, &S::setTempCondensazione);
    oneM("GradiSottoraffreddamento", &S::GradiSottoraffreddamento, &S::setGradiSottoraffreddamento);
    oneM("GradiSurriscaldamento", &S::GradiSurriscaldamento, &S::setGradiSurriscaldamento);
    // The rest of this group is read-only.
    oneM("CondTermicaLamiera", &S::CondTermicaLamiera, nullptr);
    oneM("PotenzaRichiesta", &S::PotenzaRichiesta, nullptr);
    oneM("PortataMinima", &S::PortataMinima, nullptr);
    oneM("PortataMassima", &S::PortataMassima, nullptr);
    oneM("SuperficieScambio", &S::SuperficieScambio, nullptr);
    oneM("CoeffGlobaleScambio", &S::CoeffGlobaleScambio, nullptr);
    oneM("PotenzaScambiataCalcolata", &S::PotenzaScambiataCalcolata, nullptr);
    oneM("DTML", &S::DTML, nullptr);
}

// Operations by name, for hosts that drive the exchanger without its declaration.
void CScambiatoreLamiere::defineOperations() {
    // Arguments are read with at(), so too few of them throws std::out_of_range rather than
    // DispatchError. Operations with no result return an empty Variant.
    defineMethod("LoadScambiatoreLamiere", [this](Args& a) {
        LoadScambiatoreLamiere(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
        return Variant();
    });
    defineMethod("LoadScambiatoreLamiereBYUID",
                 [this](Args& a) { return Variant(LoadScambiatoreLamiereBYUID(a.at(0).toString())); });
    defineMethod("LoadFattoriScambiatoreLamiere", [this](Args& a) {
        LoadFattoriScambiatoreLamiere(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt(), a.at(4).toInt());
        return Variant();
    });
    defineMethod("Save", [this](Args&) {
        Save();
        return Variant();
    });
    // The editor's save of the model record: (Description, PlateNumber, passes primary, passes
    // secondary, IdGeometriaLamiera, minimum and maximum flow in m³/h, FileScript, UsaScript);
    // "" when the row was written, else why not.
    defineMethod("SalvaRecordModello", [this](Args& a) {
        // The fields are filled from fixed positions in the order described above; each value is
        // converted on read, so a wrong kind of value surfaces as a conversion result, not as a
        // missing argument.
        ModelFields r;
        r.Description = a.at(0).toString();
        r.PlateNumber = a.at(1).toInt();
        r.PassaggiPrimario = a.at(2).toInt();
        r.PassaggiSecondario = a.at(3).toInt();
        r.IdGeometriaLamiera = a.at(4).toInt();
        r.PortataMinima_m3h = a.at(5).toDouble();
        r.PortataMassima_m3h = a.at(6).toDouble();
        r.FileScript = a.at(7).toString();
        r.UsaScript = a.at(8).toInt();
        // Hands the context, this exchanger and the collected fields to SalvaRecordModello, and
        // returns its text unchanged.
        return Variant(SalvaRecordModello(m_ctx, *this, r));
    });
    defineMethod("SaveFattoriScambiatoreLamiere", [this](Args& a) {
        SaveFattoriScambiatoreLamiere(a.at(0).toInt(), a.at(1).toString(), a.at(2).toInt());
        return Variant();
    });
    // The single argument is optional and defaults to 0.
    defineMethod("Albero", [this](Args& a) { return Variant(Albero(a.empty() ? 0 : a[0].toInt())); });
    // The first argument is required; the second defaults to 0 when it is absent.
    defineMethod("AlberoCrea", [this](Args& a) { return Variant(AlberoCrea(a.at(0).toInt(), a.size() > 1 ? a[1].toInt() : 0)); });
    defineMethod("CreateMapping", [this](Args& a) { return Variant(CreateMapping(a.at(0).toInt())); });
    // Shared by both rating entry points. The two fluids at positions 0 and 1 are required, but an
    // object that is not an IFluido passes on as null. The compressor at 2 and its count at 3 are
    // optional: called with (p, s), the rating gets a null compressor and n = 0.
    auto rate = [this](Args& a, bool old) {
        auto fluid = [&](std::size_t i) { return std::dynamic_pointer_cast<IFluido>(a.at(i).toObject()); };
        CompressorePtr comp = a.size() > 2 ? std::dynamic_pointer_cast<ICompressore>(a[2].toObject()) : nullptr;
        std::int32_t n = a.size() > 3 ? a[3].toInt() : 0;
        return Variant(old ? CalcolaScambiatore_old(fluid(0), fluid(1), comp, n) : CalcolaScambiatore(fluid(0), fluid(1), comp, n));
    };
    // Captures rate by value; rate itself holds this, so both methods rate the same exchanger.
    defineMethod("CalcolaScambiatore", [rate](Args& a) { return rate(a, false); });
    defineMethod("CalcolaScambiatore_old", [rate](Args& a) { return rate(a, true); });
    // The trial temperature arrives as a double and is narrowed to float, and the residual is
    // widened back. Because CalcolaScostamento turns a failed trial into 0, a host cannot tell a
    // failed trial from an exact balance through this method.
    defineMethod("CalcolaScostamento", [this](Args& a) {
        auto fluid = [&](std::size_t i) { return std::dynamic_pointer_cast<IFluido>(a.at(i).toObject()); };
        return Variant(static_cast<double>(CalcolaScostamento(static_cast<float>(a.at(0).toDouble()), fluid(1), fluid(2),
                                                              std::dynamic_pointer_cast<ICompressore>(a.at(3).toObject()),
                                                              a.at(4).toInt())));
    });
}

// The outcome of the last rating: warnings by position (1-based) and the reason of a failure.
void CScambiatoreLamiere::defineOutcomeMembers() {
    defineProperty("ScriptSkipped", [this](const Args&) { return Variant(m_ScriptSkipped); });
    // The outcome of the last rating: warnings by position (1-based) and the reason of a failure.
    auto warning = [this](const Args& a) -> const RatingNote& {
        const auto& w = m_Esito.warnings();
        const std::int32_t i = a.empty() ? 0 : a[0].toInt();
        if (i < 1 || i > static_cast<std::int32_t>(w.size())) throw std::out_of_range("Subscript out of range");
        return w[static_cast<std::size_t>(i - 1)];
    };
    // The count of warnings bounds the indices that CodiceAvviso and TestoAvviso accept.
    defineProperty("NumeroAvvisi", [this](const Args&) { return Variant(static_cast<std::int32_t>(m_Esito.warnings().size())); });
    defineProperty("CodiceAvviso", [warning](const Args& a) { return Variant(warning(a).code); });
    defineProperty("TestoAvviso", [warning](const Args& a) { return Variant(warning(a).text); });
    // The code and text of m_Esito's failure reason, read as the last rating left them.
    defineProperty("CodiceMotivo", [this](const Args&) { return Variant(m_Esito.reason().code); });
    defineProperty("MotivoFallimento", [this](const Args&) { return Variant(m_Esito.reason().text); });
    defineProperty("UscitaMacro", [this](const Args&) { return Variant(m_UscitaMacro); });
    defineProperty("CoeffScambioBifase", [this](const Args&) { return Variant(m_CoeffScambioBifase); });
    defineProperty("FlussoTermicoBifase", [this](const Args&) { return Variant(m_FlussoTermicoBifase); });
}

}  // namespace lamiere::module
