#pragma once
// The calibration page of the archive editor without its widgets: the fluids that key a model's
// factor sets, the factor fields of the chosen set, storing them, the single-point test rating,
// the search of the global factor that makes the rating meet a measured power, and the copy of
// one model's factors over a range of models. The window draws this state and forwards clicks;
// the command line drives it by member name; tests drive it directly.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/fluids.h"
#include "module/editor/editor_dialogs.h"
#include "module/editor/workbook_batch.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CScambiatoreLamiere;
class CGeometriaLamiera;
class CEditorGeometria;

class LAMIERE_EDITOR_API CTaratura : public Dispatch {
public:
    /// Factor fields (DatiOutput entries).
    static constexpr int kHtPrimaryTurb = 9, kHtSecondaryTurb = 10, kFrPrimaryTurb = 11, kFrSecondaryTurb = 12,
                         kHtPrimaryLam = 13, kHtSecondaryLam = 14, kFrPrimaryLam = 15, kFrSecondaryLam = 16,
                         kGlobalFactor = 17, kLmtdCorrection = 28, kHeaderAreaReduction = 44;
    /// Test-point fields (fpTaratura entries).
    static constexpr int kTCond = 0, kTEvap = 1, kSuperheat = 2, kSubcool = 3, kTIn = 4, kTOut = 5, kFlow_lh = 6,
                         kMeasured_kW = 7, kFound = 8, kLowerBound = 9, kUpperBound = 10, kFouling = 11;
    /// What the global-factor search answers when the user declined to modify the archive.
    static constexpr std::int16_t kAnnullata = -1;

    explicit CTaratura(ModuleContextPtr context);
    ~CTaratura() override;
    std::string ObjectType() const { return "LAMIERE.CTaratura"; }
    std::string dispatchTypeName() const override { return "CTaratura"; }
    void setDialogs(EditorDialogs dialogs) { dialogs_ = std::move(dialogs); }
    /// The geometry page of the same window: the third fluid selector keys its tables, and it
    /// shows the geometry of the loaded model.
    void setGeometryPage(std::shared_ptr<CEditorGeometria> page) { geometryPage_ = std::move(page); }

    // --- fluids: entry 0 the secondary fluid, 1 the refrigerant of the factor set, 2 the
    // refrigerant of the geometry's tables; positions count from 1 (0: none) ----------------
    void CaricaFluidi();
    const std::vector<IFluidModule::FluidEntry>& fluids() const { return fluids_; }
    int fluidPosition(int entry) const;
    /// Selects a position; for entries 1 and 2 the selection loads what that fluid keys.
    void setFluidPosition(int entry, int position);
    /// Identifier of the fluid selected in an entry; raises when none is selected.
    std::int32_t fluidId(int entry) const;
    /// Selects the position of a fluid identifier; raises when the list lacks it.
    void selectFluidById(int entry, std::int32_t id);
    void cmbTaratura_SelChange(int index);

    // --- selection, as the catalogue part of the window makes it ---------------------------
    void SmartUI3_Click(int archiveKey);
    /// The typology key (1 FLUI, 2 VAPO, 3 COND, 4 EVAP): its code, the test defaults, VSF1 cleared.
    void TipologieScamb_Click(int typologyKey);
    /// The manufacturer and series chosen: the series' models become the model list.
    void selectSeries(std::int32_t idCostruttore, std::int32_t IdSerie);
    /// A click on a model of the list (position from 0): loads it and keeps the copy positions.
    void ModelliList_Click(int position);
    /// Archive, typology, manufacturer, series and model at once, then the factor set of the
    /// selected refrigerant. False when the archive has no such model.
    bool CaricaModello(int archiveKey, std::int32_t idCostruttore, std::int32_t IdSerie, std::int32_t IdModello);

    // --- factor fields -----------------------------------------------------------------------
    void TipoCoef_Click(int option);
    /// Empties the model name and fields, selects the counter-current set, puts "00.00" in the
    /// factor fields and clears the test results.
    void PulisciDettagliScambiatore();
    int TipoCoef() const { return tipoCoef_; }
    std::string DatiOutput(int entry) const;
    void setDatiOutput(int entry, const std::string& text) { fields_[entry] = text; }
    std::string fpTaratura(int entry) const;
    void setFpTaratura(int entry, const std::string& text);
    bool Tarato() const { return tarato_; }
    void setTarato(bool v) { tarato_ = v; }
    /// "Usa polinomiale": 0, 1 or 2.
    int UsaPolinomiale() const { return usaPol_; }
    void setUsaPolinomiale(int v);
    void XPCheckBox201_Click() { usaPol_ = (usaPol_ + 1) % 3; }
    const std::string& Descr() const { return descr_; }
    void setDescr(const std::string& v) { descr_ = v; }
    /// Result rows 0..8 of the test rating (value column).
    std::string VSF1(int row) const;

    // --- storing and the archive confirmation ------------------------------------------------
    /// Stores the shown factors for the model and refrigerant; false when nothing was written.
    bool XPButton2010_Click();
    bool SalvaFattoriScambiatore(std::int32_t IdTipo, const std::string& Descrizione, std::int32_t IdFluido,
                                 bool NonAggiornare);
    /// True when the archive is NOT to be modified. Asks once: a GiaChiesto already true answers False.
    bool ConfermaModificaArchivio(bool& GiaChiesto);
    /// Kind 1 the STANDARD question, 2 no question, 3 the shared CUSTOMER question; True for No.
    bool ChiediConferma(std::int16_t Tipo);
    /// 2 for a CUSTOMER archive of this user (Mode 1), 3 for a shared server archive (Mode 2).
    std::int16_t TipoArchivioCustomer(const ConnectionInfoPtr& CnInfo) const;

    // --- test rating and the global-factor search -------------------------------------------
    /// Rates the test point; the rating's code (0 success, 2 failure), results in VSF1.
    std::int32_t XPButton203_Click();
    /// Why the last test rating failed ("" when it did not, or said nothing).
    std::string failureReason() const;
    /// Measured minus computed power [kW] with X as the global factor (stored first).
    float FCTP(float X);
    /// Searches the global factor between the bounds; the search's status, kAnnullata when the
    /// user declined. The factor found is shown in fpTaratura 8 ("0" when the search failed),
    /// put on the clipboard and stored; a failed search stores the factor held before it.
    /// GiaChiesto true: the archive was confirmed already (a batch asks once), no question.
    std::int16_t XPButton2017_Click(bool GiaChiesto = false);
    /// Step tolerance of the search (0.01 in the window); the power tolerance is 100 times it [kW].
    float Tolleranza() const { return tolerance_; }
    void setTolleranza(float v) { tolerance_ = v; }
    float FattoreTrovato() const { return found_; }

    // --- copy of factors over a range of models ---------------------------------------------
    void XPButton2018_Click();
    /// Copies the loaded model's factors to the models first..last; false when refused or empty.
    bool XPButton202_Click();
    const std::vector<std::pair<std::int32_t, std::string>>& models() const { return models_; }
    int firstPosition() const { return first_; }
    int lastPosition() const { return last_; }
    int sourcePosition() const { return source_; }

    // --- batches over a workbook of test points (layouts in workbook_batch.h) -----------------
    /// Per-row models: the global factor of each row's model. An empty path asks for the file.
    WorkbookBatchResult XPButton2019_Click(const std::string& path = {});
    /// One model for the sheet: the global factor for each row's test point.
    WorkbookBatchResult XPButton2020_Click(const std::string& path = {});
    /// The loaded model rated at each row's test point; nothing is stored.
    WorkbookBatchResult XPButton2021_Click(const std::string& path = {});
    /// Called after each row of a batch with the rows done and the rows of the sheet.
    void setWorkbookProgress(std::function<void(int done, int total)> progress) { workbookProgress_ = std::move(progress); }
    /// Stops the running batch before its next row (the window's Cancel).
    void AnnullaFoglio() { workbook_.cancel(); }
    const WorkbookBatchResult& EsitoFoglio() const { return workbookResult_; }

    int archive() const { return archive_; }
    int typologyKey() const { return typologyKey_; }
    std::int32_t manufacturerId() const { return idCostruttore_; }
    std::int32_t seriesId() const { return idSerie_; }
    const std::string& typologyCode() const { return typologyCode_; }
    std::shared_ptr<CScambiatoreLamiere> exchanger() const { return exchanger_; }
    /// The fluids of the test rating: 1 the secondary fluid, 2 the refrigerant (none before
    /// CaricaFluidi).
    const FluidoPtr& fluid1() const { return fluid1_; }
    const FluidoPtr& fluid2() const { return fluid2_; }
    std::shared_ptr<CGeometriaLamiera> geometry() const { return geometry_; }

private:
    void defineMembers() override;
    void defineFieldMembers();
    void defineWorkbookMembers();
    WorkbookBatchResult runWorkbook(WorkbookLayout layout, std::string path, const char* where);
    void say(const std::string& text) const;
    void ImpostaScambiatore();
    double number(const std::string& text) const;
    std::string factorText(double v) const;
    /// Stores the fields with the confirmation already answered (the search asks once).
    bool storeConfirmed();
    void setTestInputs();
    void readResults();
    std::shared_ptr<IFluidModule> fluidModule() const;
    /// The geometry page on the loaded model's geometry, its tables keyed by the third selector.
    void showGeometryTables();
    /// The global factor stored for the model, set and refrigerant (1 when no row).
    std::string storedGlobalFactor();

    ModuleContextPtr m_ctx;
    EditorDialogs dialogs_;
    std::shared_ptr<CScambiatoreLamiere> exchanger_;
    std::shared_ptr<CGeometriaLamiera> geometry_;
    std::shared_ptr<CEditorGeometria> geometryPage_;
    FluidoPtr fluid1_, fluid2_;
    std::vector<IFluidModule::FluidEntry> fluids_;
    std::array<int, 3> positions_{0, 0, 0};
    int archive_ = 0;
    int typologyKey_ = 0;
    std::string typologyCode_;
    std::int32_t idCostruttore_ = -1, idSerie_ = -1, idModello_ = -1;
    std::vector<std::pair<std::int32_t, std::string>> models_;
    int first_ = -1, last_ = -1, source_ = -1;
    std::map<int, std::string> fields_;
    std::array<std::string, 12> fp_{};
    std::array<std::string, 9> vsf1_{};
    std::string descr_;
    bool tarato_ = false;
    int usaPol_ = 0;
    int tipoCoef_ = 0;
    float tolerance_ = 0.01f;
    float found_ = 0.0f;
    WorkbookBatch workbook_;
    WorkbookBatchResult workbookResult_;
    std::function<void(int, int)> workbookProgress_;
};

}  // namespace lamiere::module
