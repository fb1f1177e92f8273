// The calibration page: fluids, selection, the factor fields and their storing, and the archive
// confirmation asked before any of them is written.
#include "module/editor/CTaratura.h"

#include <stdexcept>

#include "module/archive/CGlobale.h"
#include "module/editor/CEditorGeometria.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
// The exchanger property behind each factor field, per factor set.
struct FactorField {
    // The factor-field entry, plus the exchanger's getter and setter for it. Both take the factor
    // set: 1 or 2, which is tipoCoef_ + 1.
    int entry;
    double (CScambiatoreLamiere::*get)(std::int32_t) const;
    void (CScambiatoreLamiere::*set)(std::int32_t, double);
};
// In the order the fields are written into the exchanger.
const FactorField kFactorFields[] = {
    {CTaratura::kFrPrimaryTurb, &CScambiatoreLamiere::FrictionCoefPT, &CScambiatoreLamiere::setFrictionCoefPT},
    {CTaratura::kFrSecondaryTurb, &CScambiatoreLamiere::FrictionCoefST, &CScambiatoreLamiere::setFrictionCoefST},
    {CTaratura::kHtPrimaryTurb, &CScambiatoreLamiere::HeatTransferCoefPT, &CScambiatoreLamiere::setHeatTransferCoefPT},
    {CTaratura::kHtSecondaryTurb, &CScambiatoreLamiere::HeatTransferCoefST, &CScambiatoreLamiere::setHeatTransferCoefST},
    {CTaratura::kFrPrimaryLam, &CScambiatoreLamiere::FrictionCoefPL, &CScambiatoreLamiere::setFrictionCoefPL},
    {CTaratura::kFrSecondaryLam, &CScambiatoreLamiere::FrictionCoefSL, &CScambiatoreLamiere::setFrictionCoefSL},
    {CTaratura::kHtPrimaryLam, &CScambiatoreLamiere::HeatTransferCoefPL, &CScambiatoreLamiere::setHeatTransferCoefPL},
    {CTaratura::kHtSecondaryLam, &CScambiatoreLamiere::HeatTransferCoefSL, &CScambiatoreLamiere::setHeatTransferCoefSL},
    {CTaratura::kGlobalFactor, &CScambiatoreLamiere::HeatLoadGlobal, &CScambiatoreLamiere::setHeatLoadGlobal},
};
}  // namespace

CTaratura::CTaratura(ModuleContextPtr context)
    : m_ctx(std::move(context)), exchanger_(std::make_shared<CScambiatoreLamiere>(m_ctx)) {}

CTaratura::~CTaratura() = default;

void CTaratura::say(const std::string& text) const {
    if (dialogs_.message) dialogs_.message(text);
    else m_ctx->show(text);
}

// An empty field counts as 0. Text that is not a number throws, so a save aborts before the
// exchanger changes.
double CTaratura::number(const std::string& text) const {
    if (text.empty()) return 0.0;
    if (!IsNumericText(text)) throw std::invalid_argument("Type mismatch: '" + text + "' is not a number");
    return TextToDouble(text, true);
}

std::string CTaratura::factorText(double v) const { return DoubleToText(v); }

std::shared_ptr<IFluidModule> CTaratura::fluidModule() const {
    // Throws when the context has no core, or when the THERMOLIB module is missing or is not an
    // IFluidModule.
    auto module = m_ctx->core ? std::dynamic_pointer_cast<IFluidModule>(m_ctx->core->Module("THERMOLIB")) : nullptr;
    if (!module) throw std::runtime_error("The fluid-property module THERMOLIB is not available");
    return module;
}

// --- fluids ------------------------------------------------------------------------------------

void CTaratura::CaricaFluidi() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.CaricaFluidi");
    try {
        AT;
        auto module = fluidModule();
        // positions_ holds 1-based positions in fluids_, where 0 means none. With 5 fluids it
        // becomes {5, 1, 1}; with an empty list it becomes {0, 0, 0}.
        fluids_ = module->OroListaFluidi();
        const int count = static_cast<int>(fluids_.size());
        // The secondary fluid starts on the last fluid, both refrigerant entries on the first.
        positions_ = {count, count > 0 ? 1 : 0, count > 0 ? 1 : 0};
        AT;
        // Fluid id 1 is used when the list is empty.
        fluid1_ = module->CreateFluid(count > 0 ? fluids_.front().id : 1);
        fluid2_ = module->CreateFluid(count > 0 ? fluids_.front().id : 1);
    } catch (...) {
        trap.report();
    }
}

// at() throws for an entry outside 0..2.
int CTaratura::fluidPosition(int entry) const { return positions_.at(static_cast<std::size_t>(entry)); }

void CTaratura::setFluidPosition(int entry, int position) {
    // Position 0 (none) up to the list's size is accepted.
    if (position < 0 || position > static_cast<int>(fluids_.size())) throw std::out_of_range("Invalid property value");
    positions_.at(static_cast<std::size_t>(entry)) = position;
    // Entries 1 and 2 reload their tables at once; entry 0 is only stored.
    if (entry > 0) cmbTaratura_SelChange(entry);
}

std::int32_t CTaratura::fluidId(int entry) const {
    // A position of 0, or one beyond the list, throws; otherwise position p is fluids_[p - 1].
    const int p = fluidPosition(entry);
    if (p < 1 || p > static_cast<int>(fluids_.size()))
        throw std::out_of_range("No fluid is selected in entry " + std::to_string(entry));
    return fluids_[static_cast<std::size_t>(p - 1)].id;
}

void CTaratura::selectFluidById(int entry, std::int32_t id) {
    for (std::size_t i = 0; i < fluids_.size(); ++i)
        if (fluids_[i].id == id) return setFluidPosition(entry, static_cast<int>(i) + 1);
    throw std::out_of_range("The fluid list has no fluid " + std::to_string(id));
}

void CTaratura::cmbTaratura_SelChange(int index) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.cmbTaratura_SelChange");
    try {
        // Entry 1 loads the model's factors for its refrigerant, takes a copy of the geometry and
        // refills the factor fields. It then copies position 1 into entry 2 and recurses, so the
        // geometry tables load for the same refrigerant.
        if (index == 1) {
            // Nothing loads until a manufacturer, series and model are chosen; SmartUI3_Click
            // resets all three to -1.
            if (idCostruttore_ < 0 || idSerie_ < 0 || idModello_ < 0) return;
            AT;
            exchanger_->LoadFattoriScambiatoreLamiere(archive_, idCostruttore_, idSerie_, idModello_, fluidId(1));
            AT;
            geometry_ = exchanger_->GeometriaLamiera()->Clone();
            ImpostaScambiatore();
            TipoCoef_Click(tipoCoef_);
            positions_[2] = positions_[1];
            cmbTaratura_SelChange(2);
        } else if (index == 2) {
            // Entry 2 needs a typology and a selected fluid.
            if (typologyKey_ == 0 || positions_[2] == 0) return;
            AT;
            auto g = exchanger_->GeometriaLamiera();
            // The factors are keyed by the page's typology key and the parameters by the
            // exchanger's IdTipo, each with the name and refrigerant of entry 2.
            g->LoadFattoriGeometriaLamiera(g->Description(), typologyKey_, fluidId(2));
            g->LoadParametriGeometriaLamiera(g->Description(), exchanger_->IdTipo(), fluidId(2));
            AT;
            g->CalcolaDaDataBase(exchanger_->PlateNumber(), 100.0);
            showGeometryTables();
        }
    } catch (...) {
        trap.report();
    }
}

void CTaratura::showGeometryTables() {
    // With no geometry page linked, the tables are loaded but not shown.
    if (!geometryPage_) return;
    auto& page = *geometryPage_;
    page.setRefrigerant(fluidId(2));
    // The polynomial is shown when the counter-current set uses it.
    page.setUsaPolinomiale(tipoCoef_ == 0 ? exchanger_->UsaPol(1) : 0);
    // The page reloads its archive and geometry list only when its archive or typology differs
    // from this page's, or when its list is empty.
    if (page.archiveKey() != archive_ || page.typologyCode() != typologyCode_ || page.geometries().empty()) {
        page.SmartUI3_Click(archive_);
        page.TipologieScamb_Click(typologyKey_);
    }
    page.setSeries(idSerie_);
    // The exchanger's geometry is shown. A geometry missing from the page's list leaves the page
    // cleared.
    page.selectGeometryById(exchanger_->GeometriaLamiera()->IdGeometriaLamiera());
}

// --- selection ----------------------------------------------------------------------------------

void CTaratura::SmartUI3_Click(int archiveKey) {
    // A new archive drops the model list and the selection, so cmbTaratura_SelChange(1) does
    // nothing until a model is picked again.
    CGlobale catalogue(m_ctx);
    catalogue.SetArchivio(archiveKey);
    archive_ = archiveKey == 0 ? 0 : 1;
    models_.clear();
    idCostruttore_ = idSerie_ = idModello_ = -1;
}

void CTaratura::TipologieScamb_Click(int typologyKey) {
    typologyKey_ = typologyKey;
    static const char* const codes[] = {"", "FLUI", "VAPO", "COND", "EVAP"};
    typologyCode_ = typologyKey >= 1 && typologyKey <= 4 ? codes[typologyKey] : "";
    // Only condensers and evaporators get default fp_ values: kTIn/kTOut 30/35 for COND and 12/7
    // for EVAP, with kSuperheat and kSubcool at 0. Other typologies keep their fields.
    const bool cond = typologyCode_ == "COND", evap = typologyCode_ == "EVAP";
    if (cond || evap) {
        fp_[kTIn] = cond ? "30" : "12";
        fp_[kTOut] = cond ? "35" : "7";
        fp_[kSuperheat] = "0";
        fp_[kSubcool] = "0";
    }
    vsf1_.fill("0.00");
}

void CTaratura::selectSeries(std::int32_t idCostruttore, std::int32_t IdSerie) {
    idCostruttore_ = idCostruttore;
    idSerie_ = IdSerie;
    idModello_ = -1;
    models_.clear();
    CGlobale catalogue(m_ctx);
    catalogue.SetArchivio(archive_);
    // Lists the series' models of the current typology from the current archive.
    if (auto list = catalogue.ListaModelliScambiatori(IdSerie, typologyKey_))
        for (const auto& e : list->entries()) models_.emplace_back(e.id, e.description);
}

void CTaratura::ModelliList_Click(int position) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.ModelliList_Click");
    try {
        AT;
        // A position outside the list throws, and the catch reports it.
        if (position < 0 || position >= static_cast<int>(models_.size())) throw std::out_of_range("Invalid list position");
        source_ = position;
        // first_ and last_ keep the first two positions clicked; later clicks change only source_.
        if (first_ == -1) first_ = position;
        else if (last_ == -1) last_ = position;
        idModello_ = models_[static_cast<std::size_t>(position)].first;
        AT;
        exchanger_->LoadScambiatoreLamiere(archive_, idCostruttore_, idSerie_, idModello_);
        ImpostaScambiatore();
        // The factors reload only when a refrigerant is selected in entry 1.
        if (positions_[1] > 0) cmbTaratura_SelChange(1);
    } catch (...) {
        trap.report();
    }
}

bool CTaratura::CaricaModello(int archiveKey, std::int32_t idCostruttore, std::int32_t IdSerie, std::int32_t IdModello) {
    SmartUI3_Click(archiveKey);
    // A separate exchanger is loaded first, to learn the model's typology before the typology is
    // set. An id that differs from the one asked for, or typology 0, means the archive lacks the
    // model.
    CScambiatoreLamiere probe(m_ctx);
    probe.LoadScambiatoreLamiere(archive_, idCostruttore, IdSerie, IdModello);
    if (probe.IdScambiatore() != IdModello || probe.IdTipo() == 0) return false;
    TipologieScamb_Click(probe.IdTipo());
    selectSeries(idCostruttore, IdSerie);
    // True only when the model is in the series' list and the page's exchanger now holds it.
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (models_[i].first == IdModello) {
            ModelliList_Click(static_cast<int>(i));
            return exchanger_->IdScambiatore() == IdModello;
        }
    return false;
}

void CTaratura::ImpostaScambiatore() {
    descr_ = exchanger_->Description();
    // Plate count, then the number of passages of circuits 1 and 2.
    fields_[0] = std::to_string(exchanger_->PlateNumber());
    fields_[1] = std::to_string(exchanger_->NumberOfPassages(1));
    fields_[2] = std::to_string(exchanger_->NumberOfPassages(2));
}

// --- factor fields ------------------------------------------------------------------------------

void CTaratura::PulisciDettagliScambiatore() {
    descr_.clear();
    for (int entry : {0, 1, 2}) fields_[entry].clear();
    tipoCoef_ = 0;
    // The factor fields are filled with "00.00".
    for (int entry : {kLmtdCorrection, kGlobalFactor, kHtPrimaryTurb, kHtSecondaryTurb, kFrPrimaryTurb, kFrSecondaryTurb,
                      kHtPrimaryLam, kHtSecondaryLam, kFrPrimaryLam, kFrSecondaryLam, kHeaderAreaReduction})
        fields_[entry] = "00.00";
    vsf1_.fill("");
}

void CTaratura::TipoCoef_Click(int option) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.TipoCoef_Click");
    try {
        AT;
        // Only 0 and 1 are accepted: option 0 shows set 1 and option 1 shows set 2.
        if (option != 0 && option != 1) throw std::out_of_range("Invalid property value");
        tipoCoef_ = option;
        const std::int32_t set = option + 1;
        auto& ex = *exchanger_;
        for (const auto& f : kFactorFields) fields_[f.entry] = factorText((ex.*f.get)(set));
        fields_[kLmtdCorrection] = factorText(ex.FattorecorrettivoDTML());
        // The fouling factor is read from circuit 1 in (m² K)/W. The save writes the same value
        // into both circuits.
        fp_[kFouling] = factorText(ex.FattoreSporcamento(1)->value("(m² K)/W"));
        tarato_ = ex.GiaTarato(set);
        usaPol_ = ex.UsaPol(set);
        fields_[kHeaderAreaReduction] = factorText(ex.RiduzioneAreaCollettori());
    } catch (...) {
        trap.report();
    }
}

std::string CTaratura::DatiOutput(int entry) const {
    auto it = fields_.find(entry);
    return it == fields_.end() ? std::string() : it->second;
}

std::string CTaratura::fpTaratura(int entry) const { return fp_.at(static_cast<std::size_t>(entry)); }

void CTaratura::setFpTaratura(int entry, const std::string& text) { fp_.at(static_cast<std::size_t>(entry)) = text; }

void CTaratura::setUsaPolinomiale(int v) {
    if (v < 0 || v > 2) throw std::out_of_range("Invalid property value");
    usaPol_ = v;
}

std::string CTaratura::VSF1(int row) const { return vsf1_.at(static_cast<std::size_t>(row)); }

// --- storing ------------------------------------------------------------------------------------

bool CTaratura::XPButton2010_Click() {
    // With no exchanger loaded (empty description) nothing is stored. A true from the confirmation
    // means the write must not go ahead.
    if (descr_.empty()) return false;
    bool asked = false;
    if (ConfermaModificaArchivio(asked)) return false;
    return storeConfirmed();
}

bool CTaratura::storeConfirmed() {
    // Checked again, since storeConfirmed can be called without XPButton2010_Click.
    if (descr_.empty()) return false;
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2010_Click");
    try {
        AT;
        // fluidId(1) throws when no refrigerant is selected; the catch reports it and returns
        // false.
        return SalvaFattoriScambiatore(typologyKey_, descr_, fluidId(1), false);
    } catch (...) {
        trap.report();
    }
    return false;
}

bool CTaratura::SalvaFattoriScambiatore(std::int32_t IdTipo, const std::string& Descrizione, std::int32_t IdFluido,
                                        bool NonAggiornare) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.SalvaFattoriScambiatore");
    try {
        auto& ex = *exchanger_;
        // With NonAggiornare set, the exchanger's current values are saved as they are, without
        // reading the fields.
        if (!NonAggiornare) {
            AT;
            const std::int32_t set = tipoCoef_ + 1;
            // Every field is read before anything is written: a field that is not a number
            // leaves the exchanger as it was.
            std::map<int, double> v;
            // All the values are parsed before any setter runs.
            for (const auto& f : kFactorFields) v[f.entry] = number(DatiOutput(f.entry));
            v[kLmtdCorrection] = number(DatiOutput(kLmtdCorrection));
            v[kHeaderAreaReduction] = number(DatiOutput(kHeaderAreaReduction));
            const double fouling = number(fp_[kFouling]);
            AT;
            // The values go in for the factor set shown: tipoCoef_ 0 writes set 1.
            for (const auto& f : kFactorFields) (ex.*f.set)(set, v[f.entry]);
            ex.setFattorecorrettivoDTML(v[kLmtdCorrection]);
            ex.setUsaPol(set, usaPol_);
            ex.setGiaTarato(set, tarato_);
            ex.setRiduzioneAreaCollettori(v[kHeaderAreaReduction]);
            for (int circuit : {1, 2}) ex.FattoreSporcamento(circuit)->setValue(fouling, "(m² K)/W");
        }
        AT;
        // Failures in the save are counted by the context rather than returned, so success means
        // the count did not change during the call.
        const std::size_t failures = m_ctx->reportedFailures;
        ex.SaveFattoriScambiatoreLamiere(IdTipo, Descrizione, IdFluido);
        return m_ctx->reportedFailures == failures;
    } catch (...) {
        trap.report();
    }
    return false;
}

bool CTaratura::ConfermaModificaArchivio(bool& GiaChiesto) {
    // The confirmation is asked for the archive currently selected on this page.
    return module::ConfermaModificaArchivio(*m_ctx, dialogs_, archive_, GiaChiesto);
}

bool CTaratura::ChiediConferma(std::int16_t Tipo) { return module::ChiediConferma(dialogs_, Tipo, m_ctx.get()); }

std::int16_t CTaratura::TipoArchivioCustomer(const ConnectionInfoPtr& CnInfo) const {
    return module::TipoArchivioCustomer(CnInfo);
}

}  // namespace lamiere::module
