// The calibration page's test rating, the search of the global factor and the copy of factors
// over a range of models.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "module/editor/CTaratura.h"
#include "module/editor/cerca_zero.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
/// Raised inside the search when a test rating fails: the search cannot go on.
struct RatingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (LocaleDecimalSeparator() != '.')
        for (char& c : s)
            if (c == '.') c = LocaleDecimalSeparator();
    return s;
}
}  // namespace

// Copies the page's text fields into the exchanger's measures. Each text is parsed by number() and
// set together with its unit.
void CTaratura::setTestInputs() {
    auto& ex = *exchanger_;
    struct Input {
        MeasurePtr measure;
        int field;
        const char* unit;
    };
    // Each measure is paired with its field index and unit, so one loop sets all seven.
    const Input inputs[] = {
        {ex.TempIngresso(1), kTIn, "°C"},          {ex.TempUscita(1), kTOut, "°C"},
        {ex.PortataFluido(1), kFlow_lh, "l/h"},    {ex.TempEvaporazione(), kTEvap, "°C"},
        {ex.TempCondensazione(), kTCond, "°C"},    {ex.GradiSurriscaldamento(), kSuperheat, "°C"},
        {ex.GradiSottoraffreddamento(), kSubcool, "°C"},
    };
    for (const auto& in : inputs) in.measure->setValue(number(fp_[static_cast<std::size_t>(in.field)]), in.unit);
    const double fouling = number(fp_[kFouling]);
    // The single fouling field is applied to both circuits, 1 and 2.
    for (int circuit : {1, 2}) ex.FattoreSporcamento(circuit)->setValue(fouling, "(m² K)/W");
    // The test point is rated with the flow arrangement of the factor set shown.
    ex.setControEquicorrente(tipoCoef_ + 1);
}

// Reads nine results in fixed units into vsf1_.
void CTaratura::readResults() {
    auto& ex = *exchanger_;
    // The density of the first fluid turns the volumetric flow into a flow per second. For
    // example, 1.8 m³/h at density 1000 gives 1.8 × 1000 / 3600 = 0.5.
    const double density = fluid1_->Densita();
    const double values[9] = {
        ex.PotenzaScambiataCalcolata()->value("kW"),
        ex.PortataFluido(1)->value("m³/h") * density / 3600.0,
        ex.PerditeCarico(1)->value("kPa"),
        ex.PerditeCarico(2)->value("kPa"),
        ex.DTML()->value("°C"),
        ex.SuperficieScambio()->value("m²"),
        ex.CoeffGlobaleScambio()->value("W/(m² K)"),
        ex.CoeffScambioParziale(1)->value("W/(m² K)"),
        ex.CoeffScambioParziale(2)->value("W/(m² K)"),
    };
    // The power keeps every digit: the search compares it with the measured one.
    vsf1_[0] = DoubleToText(values[0]);
    // Every entry after the power is shown with two decimals.
    for (std::size_t i = 1; i < 9; ++i) vsf1_[i] = two_decimals(values[i]);
}

// Rates the test point once and returns the exchanger's code. The code stays 2 when an exception
// comes before CalcolaScambiatore returns. It keeps the exchanger's code when readResults throws
// afterwards.
std::int32_t CTaratura::XPButton203_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton203_Click");
    std::int32_t code = 2;
    try {
        AT;
        // Missing fluids throw here. The catch below reports it, and the method returns 2.
        if (!fluid1_ || !fluid2_) throw std::runtime_error("Object variable not set: the fluids have not been loaded");
        fluid1_->setTipoFluido(2);
        // Fluid 1 takes the id at index 0 and fluid 2 the id at index 1. Both are initialized
        // before the inputs are set.
        fluid1_->setIdFluido(fluidId(0));
        fluid1_->InizializzaFluido();
        AT;
        fluid2_->setTipoFluido(7);
        fluid2_->setIdFluido(fluidId(1));
        fluid2_->InizializzaFluido();
        fluid2_->setUseFastProp(true);
        AT;
        setTestInputs();
        fluid1_->setElaborated(false);
        fluid2_->setElaborated(false);
        AT;
        // readResults runs whatever the code is. Callers must check for 0 before trusting vsf1_.
        code = exchanger_->CalcolaScambiatore(fluid1_, fluid2_);
        AT;
        readResults();
    } catch (...) {
        trap.report();
    }
    return code;
}

std::string CTaratura::failureReason() const { return exchanger_->Esito().reason().text; }

// The function whose zero the search looks for. It stores X as the global factor, rates the test
// point, and returns measured minus computed power. For example, 10.0 measured and 9.4 computed
// gives 0.6. A failed store or a non-zero code throws RatingFailed, which ends the search.
float CTaratura::FCTP(float X) {
    fields_[kGlobalFactor] = DoubleToText(static_cast<double>(X));
    if (!storeConfirmed()) throw RatingFailed("The factors could not be stored");
    // Yields before and after the rating let the host repaint and see a Cancel between
    // evaluations.
    if (dialogs_.yield) dialogs_.yield();
    const std::int32_t code = XPButton203_Click();
    if (dialogs_.yield) dialogs_.yield();
    if (code != 0) {
        const std::string reason = exchanger_->Esito().reason().text;
        throw RatingFailed("The test point could not be rated with the global factor " + DoubleToText(X) +
                           (reason.empty() ? std::string() : ": " + reason));
    }
    // Both powers are narrowed to float before subtracting, so the search works in float
    // precision.
    return static_cast<float>(number(fp_[kMeasured_kW])) - static_cast<float>(number(vsf1_[0]));
}

std::string CTaratura::storedGlobalFactor() {
    // What the archive holds now, not what the field shows: the field may have been edited.
    auto stored = std::make_shared<CScambiatoreLamiere>(m_ctx);
    stored->LoadScambiatoreLamiere(archive_, idCostruttore_, idSerie_, idModello_);
    stored->LoadFattoriScambiatoreLamiere(archive_, idCostruttore_, idSerie_, idModello_, fluidId(1));
    return DoubleToText(stored->HeatLoadGlobal(tipoCoef_ + 1));
}

// Searches for the global factor between the bounds fields. Stato starts at 1 and becomes 0 only
// when CercaZero succeeds and the final store is confirmed.
std::int16_t CTaratura::XPButton2017_Click(bool GiaChiesto) {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton2017_Click");
    std::int16_t Stato = 1;
    std::string before;
    try {
        AT;
        float A = static_cast<float>(number(fp_[kLowerBound])), B = static_cast<float>(number(fp_[kUpperBound]));
        float Tol = tolerance_, X = 0.0f;
        std::int16_t MaxIt = 100;
        // One question for the whole search, and No leaves the archive untouched.
        bool asked = GiaChiesto;
        // An empty description, or a true answer from ConfermaModificaArchivio, returns kAnnullata
        // before anything is stored.
        if (descr_.empty() || ConfermaModificaArchivio(asked)) return kAnnullata;
        AT;
        // The stored factor is read before the search, because each evaluation of FCTP overwrites
        // the archive. If this read throws, before stays empty and nothing is put back.
        before = storedGlobalFactor();
        try {
            // Runs at most MaxIt (100) evaluations within tolerance Tol. CercaZero sets X and
            // Stato.
            CercaZero(X, [this](float x) { return FCTP(x); }, A, B, Tol, MaxIt, Stato);
        } catch (const RatingFailed& e) {
            // A failed rating is reported and counts as status 1. Other exceptions reach the outer
            // catch.
            trap.report(e.what());
            Stato = 1;
        }
        AT;
        // On failure the found factor is 0 and its field reads "0".
        found_ = Stato == 0 ? X : 0.0f;
        fp_[kFound] = Stato == 0 ? DoubleToText(static_cast<double>(X)) : "0";
        if (dialogs_.setClipboardText) dialogs_.setClipboardText(fp_[kFound]);
        // The factor stored is the factor shown; a failed search puts back the one it found.
        fields_[kGlobalFactor] = Stato == 0 ? fp_[kFound] : before;
        // The LMTD correction field is reset to "1" after every search that gets this far, found
        // or not.
        fields_[kLmtdCorrection] = "1";
        AT;
        // A refused final store turns even a found factor into status 1.
        if (!storeConfirmed()) Stato = 1;
    } catch (...) {
        trap.report();
        // After an unexpected error, the factor read before the search is stored back. The result
        // of that store is not checked.
        if (!before.empty()) {
            fields_[kGlobalFactor] = before;
            storeConfirmed();
        }
    }
    return Stato;
}

// --- copy over a range ------------------------------------------------------------------------

void CTaratura::XPButton2018_Click() {
    // Both ends are reset to -1, so XPButton202_Click refuses the copy until both are chosen
    // again.
    first_ = -1;
    last_ = -1;
    say("Seleziona lo scambiatore di partenza e quello di arrivo e poi vai allo scambiatore di cui vuoi copiare i dati ");
}

bool CTaratura::XPButton202_Click() {
    ErrorTrap trap(*m_ctx, "frmScambiatore.XPButton202_Click");
    try {
        AT;
        const int n = static_cast<int>(models_.size());
        // Gives "" for a position outside the list, so unselected models show as blank in the
        // question.
        auto name = [&](int p) { return p >= 0 && p < n ? models_[static_cast<std::size_t>(p)].second : std::string(); };
        const std::string text = "Modello di partenza : \t" + name(first_) + "\r\n" + "Modello di arrivo : \t" +
                                 name(last_) + "\r\n" + "Modello da cui copiare  : \t" + name(source_) + "\r\n\r\n" +
                                 "Sei sicuro di voler effettuare la copia ? ";
        // Without an askOkCancel callback, or on Cancel, nothing is copied.
        if (!dialogs_.askOkCancel || !dialogs_.askOkCancel(text)) return false;
        AT;
        // Requires all three selections to be set, and both ends of the range to lie in the list.
        if (first_ < 0 || last_ < 0 || source_ < 0 || std::max(first_, last_) >= n)
            throw std::out_of_range("Select the first and the last model of the range, then the model to copy from");
        // The copy writes the archive like any store: the same question, once for the range.
        bool asked = false;
        if (ConfermaModificaArchivio(asked)) return false;
        bool all = true;
        // The range is inclusive and runs from the smaller end, so the order of selection does not
        // matter. First 5 and last 2 copy positions 2 to 5, four models. Each save runs even after
        // a failure, because the call comes before && all.
        for (int p = std::min(first_, last_); p <= std::max(first_, last_); ++p)
            all = SalvaFattoriScambiatore(typologyKey_, name(p), fluidId(1), true) && all;
        // Re-runs the current coefficient type after the copy.
        TipoCoef_Click(tipoCoef_);
        return all;
    } catch (...) {
        trap.report();
    }
    return false;
}

}  // namespace lamiere::module
