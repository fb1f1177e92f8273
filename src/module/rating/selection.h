#pragma once
// Selection: the models of the catalogue that do a duty. The catalogue is read in a few queries
// (models, their geometries once each, the factor sets of the refrigerant), every model is rated
// for the duty through the rating core, side by side on all processors, and the models that reach
// the power within the pressure-drop limits are ranked by exchange surface. Nothing is written.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

/// What a selection asks of the models. Temperatures °C, flows m³/h, differences K, power W,
/// pressure drops kPa; a limit of 0 is no limit; an id of 0 is any.
struct SelectionCriteria {
    std::int32_t typology = 4;
    std::int32_t archives = 2;  ///< 0 STANDARD, 1 CUSTOMER, 2 both
    std::int32_t maker = 0, series = 0;
    std::int32_t fluid[2] = {1, 103};
    double tIn[2] = {12, 20}, tOut[2] = {7, 0}, flow[2] = {0, 0};
    double tCond = 45, tEvap = 2, superheat = 5, subcool = 3, fouling = 0;
    double power_W = 0, margin_pct = 0, maxDp_kPa[2] = {0, 0};
    std::int32_t limit = 10;
};

/// One model rated for the duty.
struct SelectionResult {
    ModelRecord model;
    std::int32_t code = 0;
    double power_W = 0, excess_pct = 0, surface_m2 = 0, U_W_m2K = 0, dp_kPa[2] = {0, 0};
    std::vector<std::string> warnings;  ///< the warnings' codes
    std::string rejection;              ///< why it does not do the duty; empty when it does
    bool exact = false;                 ///< rated with the equations of state, as a single rating is
};

class CSelezione final : public Dispatch {
public:
    explicit CSelezione(ModuleContextPtr context);
    std::string ObjectType() const { return "LAMIERE.CSelezione"; }
    std::string dispatchTypeName() const override { return "CSelezione"; }

    SelectionCriteria& criteria() { return m_Criteri; }
    /// Rates every model the criteria name; returns how many do the duty.
    std::int32_t Seleziona();

    const std::vector<SelectionResult>& selected() const { return m_Selezionati; }
    const std::vector<SelectionResult>& rejected() const { return m_Scartati; }
    /// Rejected models counted by reason, in the reasons' order.
    std::map<std::string, std::int32_t> rejectionCounts() const;
    double readingSeconds() const { return m_TempoLettura; }
    double ratingSeconds() const { return m_TempoValutazione; }

private:
    void defineMembers();
    void defineResultMembers();
    struct Catalogue;
    /// Reads the models of one archive that the criteria name, with their geometries and factors.
    void readArchive(std::int32_t database, Catalogue& catalogue);
    struct Rater;
    Rater makeRater(bool fast) const;
    void rate(Rater& rater, const Catalogue& catalogue, std::size_t i, SelectionResult& result) const;
    /// Screens every model side by side with the fluids' fast tables; models with a macro are
    /// rated on this thread (the scripting system serves one at a time), exactly.
    std::vector<SelectionResult> screen(const Catalogue& catalogue);
    /// Rates exactly the models whose screening lies within the fast tables' error of a limit,
    /// then those that are listed, until every listed model's figures are a single rating's.
    void refine(const Catalogue& catalogue, std::vector<SelectionResult>& results);
    void rateOne(CScambiatoreLamiere& ex, const FluidoPtr& primary, const FluidoPtr& secondary,
                 SelectionResult& result) const;
    /// Sorts into selected (ranked) and rejected.
    void rank(std::vector<SelectionResult>& results);
    void setDuty(CScambiatoreLamiere& ex) const;
    void judge(SelectionResult& r) const;
    void reportProgress(std::size_t done, std::size_t total);

    ModuleContextPtr m_ctx;
    SelectionCriteria m_Criteri;
    ObjectPtr m_Avanzamento;  ///< the host's progress receiver (method "Avanzamento"), optional
    std::vector<SelectionResult> m_Selezionati, m_Scartati;
    std::int32_t m_Valutati = 0;
    double m_TempoLettura = 0, m_TempoValutazione = 0;
};

}  // namespace lamiere::module
