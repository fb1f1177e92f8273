#pragma once
// One brazed plate heat exchanger model: identity in the archive, construction, duty, calibration
// factors and the results of its last rating.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/fluids.h"
#include "module/util/exported.h"
#include "hostapi/host.h"
#include "module/shell/module_context.h"
#include "hostapi/mapping.h"
#include "module/rating/rating_core.h"
#include "module/rating/rating_outcome.h"

namespace pugi {
class xml_node;
}

namespace lamiere::module {

class CGeometriaLamiera;

/// A model's row as the catalogue holds it (models, their series and manufacturers).
struct ModelRecord {
    std::int32_t database = 0, maker = 0, series = 0, model = 0, typology = 0, geometry = 0;
    std::string makerName, seriesName, name, fileScript, uid;
    std::int32_t plates = 0, passes[2] = {0, 0}, usaScript = 0, ukMethod = 0;
    double flowMin_m3h = 0, flowMax_m3h = 0;
};

/// A model's calibration factors for one refrigerant: plain and second set of each.
struct FactorSet {
    std::array<double, 2> heatLoad{1, 1}, htPT{1, 1}, htST{1, 1}, frPT{1, 1}, frST{1, 1}, htPL{1, 1}, htSL{1, 1},
        frPL{1, 1}, frSL{1, 1};
    double dtml = 1;
    std::array<std::int32_t, 2> usaPol{0, 0};
    std::array<bool, 2> calibrated{false, false};
    double collectorReduction = 0, fFactor = 0;
};

/// The columns of Tbl_FattoriScambiatori a factor set is made of, in the order factor_set_from
/// takes their values.
extern const std::array<const char*, 25> kFactorColumns;
/// A factor set from the values of kFactorColumns (NULL reads 0, and false for the flags).
FactorSet factor_set_from(const std::array<const Variant*, 25>& values);
/// The factor set of a row of Tbl_FattoriScambiatori.
FactorSet read_factor_set(const IRecordset& row);

class LAMIERE_MODULE_EXPORT CScambiatoreLamiere : public Dispatch {
public:
    explicit CScambiatoreLamiere(ModuleContextPtr context);
    ~CScambiatoreLamiere() override;

    // Public fields of the record.
    std::string Costruttore;
    std::string Serie;
    std::string FileScript;
    std::int32_t UsaScript = 0;

    std::string ObjectType() const { return "LAMIERE.CScambiatoreLamiere"; }
    std::string dispatchTypeName() const override { return "CScambiatoreLamiere"; }

    // Identity.
    std::int32_t IdScambiatore() const { return m_IdScambiatore; }
    void setIdScambiatore(std::int32_t v) { m_IdScambiatore = v; }
    std::int32_t idCostruttore() const { return m_idCostruttore; }
    std::int32_t IdSerie() const { return m_IdSerie; }
    std::int32_t IdDatabase() const { return m_IdDatabase; }
    std::int32_t IdTipo() const { return m_IdTipo; }
    void setIdTipo(std::int32_t v) { m_IdTipo = v; }
    std::string Description() const { return m_Description; }
    void setDescription(const std::string& v) { m_Description = v; }
    std::string GUID() const { return m_GUID; }
    std::int32_t MetodoUk() const { return m_MetodoUk; }
    void setMetodoUk(std::int32_t v) { m_MetodoUk = v; }

    // Construction.
    std::shared_ptr<CGeometriaLamiera> GeometriaLamiera() const { return m_Geometria; }
    std::int32_t PlateNumber() const { return m_PlateNumber; }
    void setPlateNumber(std::int32_t v) { m_PlateNumber = v; }
    std::int32_t NumberOfPassages(std::int32_t vCircuito) const;
    void setNumberOfPassages(std::int32_t vCircuito, std::int32_t v);

    // Calibration factors, factor set 1 (counter-current) or 2 (co-current).
    double HeatTransferCoefPT(std::int32_t i) const;
    void setHeatTransferCoefPT(std::int32_t i, double v);
    double HeatTransferCoefST(std::int32_t i) const;
    void setHeatTransferCoefST(std::int32_t i, double v);
    double FrictionCoefPT(std::int32_t i) const;
    void setFrictionCoefPT(std::int32_t i, double v);
    double FrictionCoefST(std::int32_t i) const;
    void setFrictionCoefST(std::int32_t i, double v);
    double HeatTransferCoefPL(std::int32_t i) const;
    void setHeatTransferCoefPL(std::int32_t i, double v);
    double HeatTransferCoefSL(std::int32_t i) const;
    void setHeatTransferCoefSL(std::int32_t i, double v);
    double FrictionCoefPL(std::int32_t i) const;
    void setFrictionCoefPL(std::int32_t i, double v);
    double FrictionCoefSL(std::int32_t i) const;
    void setFrictionCoefSL(std::int32_t i, double v);
    double HeatLoadGlobal(std::int32_t i) const;
    void setHeatLoadGlobal(std::int32_t i, double v);
    bool GiaTarato(std::int32_t i) const;
    void setGiaTarato(std::int32_t i, bool v);
    std::int32_t UsaPol(std::int32_t i) const;
    void setUsaPol(std::int32_t i, std::int32_t v);

    double FattoreScambiatore() const { return m_FattoreScambiatore; }
    void setFattoreScambiatore(double v) { m_FattoreScambiatore = v; }
    double FattorePDScambiatore() const { return m_FattorePDScambiatore; }
    void setFattorePDScambiatore(double v) { m_FattorePDScambiatore = v; }
    double FattorecorrettivoDTML() const { return m_FattorecorrettivoDTML; }
    void setFattorecorrettivoDTML(double v) { m_FattorecorrettivoDTML = v; }
    std::int32_t ControEquicorrente() const { return m_ControEquicorrente; }
    void setControEquicorrente(std::int32_t v) { m_ControEquicorrente = v; }
    std::int32_t InNCircFrigoriferi() const { return m_InNCircFrigoriferi; }
    void setInNCircFrigoriferi(std::int32_t v) { m_InNCircFrigoriferi = static_cast<std::int16_t>(v); }
    double FFactor() const { return m_FFactor; }
    void setFFactor(double v) { m_FFactor = v; }
    double FattoreLamiere() const { return m_FattoreLamiere; }
    void setFattoreLamiere(double v) { m_FattoreLamiere = v; }
    double RiduzioneAreaCollettori() const { return m_RiduzioneAreaCollettori; }
    void setRiduzioneAreaCollettori(double v) { m_RiduzioneAreaCollettori = v; }

    // Duty measures (Set replaces the owned measure).
    MeasurePtr TempIngresso(std::int32_t vCircuito) const;
    void setTempIngresso(std::int32_t vCircuito, MeasurePtr m);
    MeasurePtr TempUscita(std::int32_t vCircuito) const;
    void setTempUscita(std::int32_t vCircuito, MeasurePtr m);
    MeasurePtr PressioneFluido(std::int32_t vCircuito) const;
    MeasurePtr PortataFluido(std::int32_t vCircuito) const;
    void setPortataFluido(std::int32_t vCircuito, MeasurePtr m);
    MeasurePtr TempEvaporazione() const { return m_TempEvaporazione; }
    void setTempEvaporazione(MeasurePtr m) { m_TempEvaporazione = std::move(m); }
    MeasurePtr TempCondensazione() const { return m_TempCondensazione; }
    void setTempCondensazione(MeasurePtr m) { m_TempCondensazione = std::move(m); }
    MeasurePtr GradiSottoraffreddamento() const { return m_GradiSottoraffreddamento; }
    void setGradiSottoraffreddamento(MeasurePtr m) { m_GradiSottoraffreddamento = std::move(m); }
    MeasurePtr GradiSurriscaldamento() const { return m_GradiSurriscaldamento; }
    void setGradiSurriscaldamento(MeasurePtr m) { m_GradiSurriscaldamento = std::move(m); }
    MeasurePtr FattoreSporcamento(std::int32_t vCircuito) const;
    MeasurePtr CondTermicaLamiera() const { return m_CondTermicaLamiera; }
    MeasurePtr PotenzaRichiesta() const { return m_PotenzaRichiesta; }
    /// What the last rating said beside its numbers: warnings, and the reason when it failed.
    const RatingOutcome& Esito() const { return m_Esito; }
    /// Two-phase zone of the last rating: area-weighted film coefficient [W/(m² K)] and heat flux [W/m²].
    double CoeffScambioBifase() const { return m_CoeffScambioBifase; }
    double FlussoTermicoBifase() const { return m_FlussoTermicoBifase; }
    MeasurePtr PortataMinima() const { return m_PortataMinima; }
    MeasurePtr PortataMassima() const { return m_PortataMassima; }

    // Results.
    MeasurePtr SuperficieScambio() const { return m_SuperficieScambio; }
    MeasurePtr CoeffGlobaleScambio() const { return m_CoeffGlobaleScambio; }
    MeasurePtr CoeffScambioParziale(std::int32_t vCircuito) const;
    MeasurePtr PotenzaScambiataCalcolata() const { return m_PotenzaScambiataCalcolata; }
    MeasurePtr PerditeCarico(std::int32_t vCircuito) const;
    MeasurePtr PerditeCaricoBocchelli(std::int32_t vCircuito) const;
    MeasurePtr DTML() const { return m_DTML; }
    double NrReynolds() const { return m_NrReynolds; }

    // Archive.
    bool LoadScambiatoreLamiereBYUID(const std::string& UID);
    void LoadScambiatoreLamiere(std::int32_t Database, std::int32_t idCostruttore, std::int32_t IdSerie,
                                std::int32_t IdScambiatore);
    void LoadFattoriScambiatoreLamiere(std::int32_t Database, std::int32_t idCostruttore, std::int32_t IdSerie,
                                       std::int32_t IdScambiatore, std::int32_t Idfreon);
    void Save();
    void SaveFattoriScambiatoreLamiere(std::int32_t IdTipoScambiatore, const std::string& NomeScambiatore,
                                       std::int32_t Idfreon);
    std::string Albero(std::int32_t idTipologia = 0);
    std::string AlberoCrea(std::int32_t Archivio, std::int32_t idTipologia = 0);

    // Rating.
    std::int32_t CalcolaScambiatore(const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFluidoSecondario,
                                    const CompressorePtr& vCompressore = nullptr, std::int32_t nCompressori = 0);
    std::int32_t CalcolaScambiatore_old(const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFluidoSecondario,
                                        const CompressorePtr& vCompressore = nullptr, std::int32_t nCompressori = 0);
    /// Residual [W] of the compressor balance at a trial saturation temperature [°C].
    float CalcolaScostamento(float tmpTCE, const FluidoPtr& vFluidoPrimario, const FluidoPtr& vFludioSecondario,
                             const CompressorePtr& vCompressore, std::int32_t nCompressori);
    /// Builds the input and output mapping of a typology (0..5).
    std::int32_t CreateMapping(std::int32_t iMode);
    std::shared_ptr<MeasureMapping> InputMapping(std::int32_t iMode) const;
    std::shared_ptr<MeasureMapping> OutputMapping(std::int32_t iMode) const;

    // XML documents. A save appends the element named ObjectNAme to `parent` and returns it (a
    // null parent writes nothing and returns a null node); a load reads the fields from the
    // children of MYNode and returns True when it loaded. The short document is the GUID only;
    // its load reloads the model from the archive.
    pugi::xml_node XMLSave(pugi::xml_node parent, const std::string& ObjectNAme);
    pugi::xml_node XMLFullSave(pugi::xml_node parent, const std::string& ObjectNAme);
    bool XMLLoad(pugi::xml_node MYNode);
    bool XMLFullLoad(pugi::xml_node MYNode);

    // Cloning: identity, geometry dimensions, construction and the duty measures.
    void CopyFrom(const CScambiatoreLamiere& Origin);
    std::shared_ptr<CScambiatoreLamiere> Clone() const;

    /// The property definition document of the exchanger (see ModInit.GetInterfaceDefinition).
    std::string GetInterfaceDefinition(std::int32_t VisLevel, bool Recursive = true, bool OnlyMeaning = true);

    /// Copies the loaded STANDARD model and everything it depends on into the CUSTOMER archive,
    /// reusing rows already there. True only when the copy ran to its end.
    bool CopyCustomer(std::int32_t DestId = -1);

    /// Plate count the geometry's database coefficients were last evaluated for (-1 after a load).
    std::int32_t UltimoPlateNumber() const { return m_UltimoPlateNumber; }
    /// True when the last rating's model script did not run because no scripting system exists.
    bool ScriptSkipped() const { return m_ScriptSkipped; }

    // Loading many models at once (selection): the same readings as the loaders, from rows a
    // caller read in bulk, without a query of their own.
    /// Takes a model read in bulk: its record, its factor set and a copy of its geometry, loaded
    /// for the refrigerant `Idfreon`; the factors count as loaded for that refrigerant.
    void takeModel(const ModelRecord& record, const FactorSet& factors, const CGeometriaLamiera& geometry,
                   std::int32_t Idfreon, const ConnectionPtr& archive);
    /// Rates the duty as CalcolaScambiatore does, without showing what stops it: that is only the
    /// reason in the outcome (code 2).
    std::int32_t rateQuietly(const FluidoPtr& primary, const FluidoPtr& secondary);

private:
    friend struct BalanceAccess;  // tests drive the search directly
    void defineDispatch();
    void loadFullDutyAndResults(pugi::xml_node n);
    void defineRecordMembers();
    void defineMeasureMembers();
    void defineOperations();
    void defineOutcomeMembers();
    /// The document, cloning and definition members by name (persistence/persistence_dispatch.cpp).
    void definePersistenceMembers();
    float CondensanteCompressore(float t, const FluidoPtr& p, const FluidoPtr& s, const CompressorePtr& c, std::int32_t n);
    float EvaporanteCompressore(float t, const FluidoPtr& p, const FluidoPtr& s, const CompressorePtr& c, std::int32_t n);
    float balanceResidual(const char* proc, bool condenser, float t, const FluidoPtr& p, const FluidoPtr& s,
                          const CompressorePtr& c, std::int32_t n);
    /// The residual of one trial of the balance, or nothing when the trial could not be rated.
    std::optional<float> trialResidual(float t, const FluidoPtr& p, const FluidoPtr& s, const CompressorePtr& c,
                                       std::int32_t n);
    /// The model row of the stored query "QLoadScambiatoreLamiere" on the current archive.
    std::unique_ptr<IRecordset> modelRow(std::int32_t idCostruttore, std::int32_t IdSerie, std::int32_t IdScambiatore);
    void CalcolaEquilibrioEvaporatoreCompressore(float& T, float T1, float T2, float tolerance, std::int16_t maxSteps,
                                                 std::int16_t& outcome, const FluidoPtr& p, const FluidoPtr& s,
                                                 const CompressorePtr& c, std::int32_t n);
    bool runModelScript();
    Typology typology() const { return static_cast<Typology>(m_IdTipo); }
    /// One rating of the duty: the factor set, the checks of the model, the packing, the call and
    /// the unpacking. Raises what it cannot rate for a reason of its own.
    std::int32_t rateDuty(const FluidoPtr& primary, const FluidoPtr& secondary, const CompressorePtr& compressor,
                          std::int32_t compressors);
    /// False, with the reason in the outcome, when the model or its plate geometry is incomplete.
    bool modelComplete();
    /// The measures of the duty the fluids read and write.
    DutyMeasures dutyMeasures() const;
    /// The duty's temperatures, flows and fouling into the rating vector.
    void packDuty(std::vector<double>& in);
    /// The plate pack, the factors of the flow arrangement and the correlation source.
    void packPlate(std::vector<double>& in, double refrigerantDewPoint_C);
    /// The compressor balance, then the rating at the balance. False when there is none.
    bool balanceThenCall(RatingCore& core, std::vector<double>& in, std::vector<double>& out,
                         const FluidoPtr& primary, const FluidoPtr& secondary, const CompressorePtr& compressor,
                         std::int32_t compressors);
    void packCorrelationSource(std::vector<double>& in, std::size_t ce);
    /// The model record of the loaders' queries (QLoadScambiatoreLamiere, then Tbl_Lamiere).
    void readModelRow(const IRecordset& rs);
    void readModelLimits(const IRecordset& row);
    void applyModel(const ModelRecord& m);
    void applyFactors(const FactorSet& f);
    std::int32_t unpackResults(const std::vector<double>& in, const std::vector<double>& out, bool singlePhase,
                               bool secondaryOutletComputed);
    /// Makes archive 0 (STANDARD) or any other (CUSTOMER) the one this exchanger reads and writes.
    void selectArchive(std::int32_t Database);
    /// The archive this exchanger was loaded from (STANDARD before any load); raises when it is
    /// not open.
    IConnection& archive();

    std::int32_t m_IdScambiatore = -1;
    std::int32_t m_idCostruttore = -1;
    std::int32_t m_IdSerie = -1;
    ModuleContextPtr m_ctx;
    /// The archive of m_IdDatabase, chosen by the last load.
    ConnectionPtr m_Conn;
    std::int32_t m_IdDatabase = 0;
    std::int32_t m_IdTipo = 0;
    std::string m_Description;
    std::int32_t m_MetodoUk = 0;
    std::shared_ptr<CGeometriaLamiera> m_Geometria;
    std::int32_t m_PlateNumber = 0;
    std::array<std::int32_t, 2> m_NumberOfPassages{0, 0};
    std::array<double, 2> m_HeatTransferCoefPT{1.0, 1.0}, m_HeatTransferCoefST{1.0, 1.0}, m_FrictionCoefPT{1.0, 1.0},
        m_FrictionCoefST{1.0, 1.0}, m_HeatTransferCoefPL{1.0, 1.0}, m_HeatTransferCoefSL{1.0, 1.0},
        m_FrictionCoefPL{1.0, 1.0}, m_FrictionCoefSL{1.0, 1.0}, m_HeatLoadGlobal{1.0, 1.0};
    std::array<bool, 2> m_GiaTarato{false, false};
    std::array<std::int32_t, 2> m_UsaPol{0, 0};
    double m_FattoreScambiatore = 1.0;
    double m_FattorePDScambiatore = 1.0;
    double m_FattorecorrettivoDTML = 0.0;
    std::int32_t m_ControEquicorrente = 1;
    std::int16_t m_InNCircFrigoriferi = 1;
    double m_FFactor = 0.0;
    double m_FattoreLamiere = 1.0;
    double m_RiduzioneAreaCollettori = 0.0;
    double m_NrReynolds = 0.0;
    std::string m_GUID;

    std::array<MeasurePtr, 2> m_TempIngresso, m_TempUscita, m_PortataFluido, m_PerditeCarico, m_PerditeCaricoBocchelli,
        m_FattoreSporcamento, m_PressioneFluido, m_CoeffScambioParziale;
    MeasurePtr m_TempEvaporazione, m_TempCondensazione, m_GradiSottoraffreddamento, m_GradiSurriscaldamento,
        m_CondTermicaLamiera, m_PotenzaRichiesta, m_PotenzaScambiataCalcolata, m_SuperficieScambio,
        m_CoeffGlobaleScambio, m_DTML, m_PortataMinima, m_PortataMassima;

    std::array<std::int32_t, 5> m_ChiaveFattori{-1, 0, 0, 0, 0};
    std::int32_t m_UltimoPlateNumber = 0;
    std::array<std::shared_ptr<MeasureMapping>, 6> m_InputMapping, m_OutputMapping;
    bool m_ScriptSkipped = false;
    RatingOutcome m_Esito;
    bool m_InBalanceTrial = false;  ///< set while the compressor balance rates its trials
    std::string m_TrialFailure;     ///< why the last trial of the balance could not be rated
    std::string m_UscitaMacro;      ///< what the model's macro printed in the last rating
    double m_CoeffScambioBifase = 0.0;
    double m_FlussoTermicoBifase = 0.0;
};

/// The index of a circuit or factor set (1 or 2) as an array position; anything else raises
/// std::out_of_range ("Subscript out of range").
std::size_t pair_index(std::int32_t i);

}  // namespace lamiere::module
