/*
 * Prints an exchanger's rating through a report engine that is created by name. frmPrint creates
 * the engine and parses the template, finds the page, and hands the page's Lua scripts the
 * exchanger, its two fluids and a CStampa helper. It then renders the page into the print window
 * and shows that window modally. CStampa gives the scripts an error slot and CurvaPotenza, which
 * rates the exchanger over a range of primary flows, returns the points as a CurvaPotenzaPunti and
 * puts the duty back through DutySnapshot. Stampa runs Init before caricaPagina, and caricaPagina
 * sets up the scripts before StartRender.
 */
#include "module/editor/frm_print.h"

#include <stdexcept>
#include <vector>

#include "hostapi/fluids.h"
#include "module/editor/CTaratura.h"
#include "module/editor/editor_window.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {

constexpr const char* kEngineProgId = "PageComposer.QtXmlParse";

/// The points of a power curve, by member name.
class CurvaPotenzaPunti final : public Dispatch {
public:
    CurvaPotenzaPunti(std::vector<double> flows_m3h, std::vector<double> powers_kW)
        : flows_(std::move(flows_m3h)), powers_(std::move(powers_kW)) {
        defineProperty("Count", [this](const Args&) { return Variant(static_cast<std::int32_t>(flows_.size())); });
        defineProperty("Portata", [this](const Args& a) { return Variant(flows_.at(index(a))); });
        defineProperty("Potenza", [this](const Args& a) { return Variant(powers_.at(index(a))); });
    }
    std::string dispatchTypeName() const override { return "CurvaPotenza"; }

private:
    // Indices are 1-based: Portata(1) is the first point. An index of 0 or less raises here, and
    // one past Count raises through vector::at.
    static std::size_t index(const Args& a) {
        const std::int32_t i = a.at(0).toInt();
        if (i < 1) throw std::out_of_range("Subscript out of range");
        return static_cast<std::size_t>(i - 1);
    }
    std::vector<double> flows_, powers_;
};

/// Every measure of an exchanger's duty and results, copied so that they can be put back.
class DutySnapshot {
public:
    // The measures of both sides (1 and 2) and the shared ones are cloned; a measure the exchanger
    // returns as null is skipped.
    explicit DutySnapshot(const CScambiatoreLamiere& ex) {
        for (std::int32_t c : {1, 2})
            for (const MeasurePtr& m : {ex.TempIngresso(c), ex.TempUscita(c), ex.PortataFluido(c), ex.PressioneFluido(c),
                                        ex.FattoreSporcamento(c), ex.CoeffScambioParziale(c), ex.PerditeCarico(c),
                                        ex.PerditeCaricoBocchelli(c)})
                keep(m);
        for (const MeasurePtr& m : {ex.TempEvaporazione(), ex.TempCondensazione(), ex.GradiSottoraffreddamento(),
                                    ex.GradiSurriscaldamento(), ex.PotenzaRichiesta(), ex.SuperficieScambio(),
                                    ex.CoeffGlobaleScambio(), ex.PotenzaScambiataCalcolata(), ex.DTML()})
            keep(m);
    }
    void restore() const {
        // The values are copied back into the same live objects, so anyone holding those measures
        // sees the restored figures.
        for (const auto& [live, copy] : saved_) live->copyFrom(*copy);
    }

private:
    void keep(const MeasurePtr& m) {
        if (m) saved_.emplace_back(m, m->clone());
    }
    std::vector<std::pair<MeasurePtr, MeasurePtr>> saved_;
};

}  // namespace

// ---- CStampa ----------------------------------------------------------------------------------

CStampa::CStampa() {
    defineMethod("GetLastError", [this](Args&) { return Variant(GetLastError()); });
    defineMethod("SetLastError", [this](Args& a) {
        // A call with no argument clears the last error.
        SetLastError(a.empty() ? std::string() : a[0].toString());
        return Variant();
    });
    defineMethod("CurvaPotenza", [this](Args& a) {
        // With no count or range given, it rates 7 points from 0.5 to 1.5 times the rated flow.
        return Variant(CurvaPotenza(a.at(0).toObject(), a.at(1).toObject(), a.at(2).toObject(),
                                    a.size() > 3 ? a[3].toInt() : 7, a.size() > 4 ? a[4].toDouble() : 0.5,
                                    a.size() > 5 ? a[5].toDouble() : 1.5));
    });
}

void CStampa::SetLastError(const std::string& text) {
    // "#NONE" leaves the previous error in place.
    if (text != "#NONE") lastError_ = text;
}

ObjectPtr CStampa::CurvaPotenza(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2, std::int32_t count,
                                double from, double to) {
    auto ex = std::dynamic_pointer_cast<CScambiatoreLamiere>(P);
    auto primary = std::dynamic_pointer_cast<IFluido>(F1);
    auto secondary = std::dynamic_pointer_cast<IFluido>(F2);
    if (!ex) throw DispatchError("CurvaPotenza needs the exchanger");
    if (!primary || !secondary) throw DispatchError("CurvaPotenza needs the two fluids of the rating");
    if (count < 2 || count > 50) throw DispatchError("CurvaPotenza rates 2 to 50 points");
    if (!(from > 0) || !(to > from)) throw DispatchError("CurvaPotenza needs 0 < from < to");
    // The snapshot is taken before any rating, so each point starts from the duty as the caller
    // set it.
    const DutySnapshot before(*ex);
    const double rated_m3h = ex->PortataFluido(1)->value("m³/h");
    std::vector<double> flows, powers;
    // When the rated flow is not positive, the loop makes no point and the curve is empty.
    for (std::int32_t i = 0; i < count && rated_m3h > 0; ++i) {
        // Example: a rated flow of 10 m³/h with count 7, from 0.5 and to 1.5 gives 5, 6.67, 8.33,
        // 10, 11.67, 13.33 and 15 m³/h.
        const double flow = rated_m3h * (from + (to - from) * i / (count - 1));
        // The duty is restored before each point, so the results of one rating never feed the
        // next.
        before.restore();
        ex->TempUscita(1)->setValue(0.0, "°C");
        ex->PortataFluido(1)->setValue(flow, "m³/h");
        primary->setElaborated(false);
        secondary->setElaborated(false);
        // A rating with a nonzero result adds to neither list, so flows and powers stay paired and
        // Count can be less than count.
        if (ex->rateQuietly(primary, secondary) != 0) continue;
        flows.push_back(flow);
        powers.push_back(ex->PotenzaScambiataCalcolata()->value("kW"));
    }
    // The rated duty once more, for the outcome and the fluids' states; then its figures as they were.
    before.restore();
    primary->setElaborated(false);
    secondary->setElaborated(false);
    ex->rateQuietly(primary, secondary);
    before.restore();
    return std::make_shared<CurvaPotenzaPunti>(std::move(flows), std::move(powers));
}

// ---- the window library -----------------------------------------------------------------------

std::unique_ptr<IPrintWindow> open_print_window() {
    // The same library as the editor's window.
    auto create = reinterpret_cast<PrintWindowFactory>(editor_library_entry(kPrintWindowEntry, "The print window"));
    std::unique_ptr<IPrintWindow> window(create());
    if (!window) throw std::runtime_error("The print window could not be made");
    return window;
}

// ---- frmPrint ---------------------------------------------------------------------------------

frmPrint::frmPrint(ModuleContextPtr context) : m_ctx(std::move(context)), windowFactory_(open_print_window) {
    defineMethod("Stampa", [this](Args& a) { return Variant(Stampa(a.at(0).toObject(), a.at(1).toObject(), a.at(2).toObject())); });
    defineMethod("Init", [this](Args&) { return Variant(Init()); });
    defineMethod("caricaPagina", [this](Args& a) {
        return Variant(caricaPagina(a.at(0).toString(), a.at(1).toString(), a.size() > 2 ? a[2] : Variant()));
    });
    defineMethod("Qtx_InizializeScripts", [this](Args& a) {
        Qtx_InizializeScripts(a.at(0).toObject());
        return Variant();
    });
    defineProperty("FileModello", [this](const Args&) { return Variant(FileModello()); },
                   [this](const Args&, const Variant& v) { fileModello_ = v.toString(); });
    defineProperty("P", [this](const Args&) { return Variant(P_); }, [this](const Args&, const Variant& v) { P_ = v.toObject(); });
    defineProperty("F1", [this](const Args&) { return Variant(F1_); }, [this](const Args&, const Variant& v) { F1_ = v.toObject(); });
    defineProperty("F2", [this](const Args&) { return Variant(F2_); }, [this](const Args&, const Variant& v) { F2_ = v.toObject(); });
    defineProperty("LastError", [this](const Args&) { return Variant(stampa_ ? stampa_->GetLastError() : std::string()); });
    defineProperty("Engine", [this](const Args&) { return Variant(engine_); });
}

frmPrint::~frmPrint() = default;

std::string frmPrint::templateFolder() const { return m_ctx->dataPath + "/Lamiere/Stampe"; }

// An empty fileModello_ falls back to Lamiere.qtx in the template folder, so setting "" through
// the property returns to that default.
std::string frmPrint::FileModello() const { return fileModello_.empty() ? templateFolder() + "/Lamiere.qtx" : fileModello_; }

void frmPrint::setObjects(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2) {
    P_ = P;
    F1_ = F1;
    F2_ = F2;
}

bool frmPrint::Stampa(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2) {
    ErrorTrap trap(*m_ctx, "frmPrint.Stampa");
    try {
        AT;
        setObjects(P, F1, F2);
        // The window is made once for each frmPrint and reused by later calls.
        if (!window_) window_ = windowFactory_();
        AT;
        // Init and caricaPagina report their own failures; the window then shows what was
        // rendered, which may be nothing.
        Init();
        AT;
        // The page renders into the window's VSP object, and rendered is the result StartRender
        // returned.
        const bool rendered = caricaPagina("Lamiere", "Pagina1", Variant(window_->VSP()));
        AT;
        window_->showModal();
        return rendered;
    } catch (...) {
        trap.report();
    }
    return false;
}

bool frmPrint::Init() {
    ErrorTrap trap(*m_ctx, "frmPrint.Init");
    try {
        AT;
        engine_ = m_ctx->core ? m_ctx->core->CreateObject(kEngineProgId) : nullptr;
        if (!engine_) throw std::runtime_error("ActiveX component can't create object: " + std::string(kEngineProgId));
        AT;
        // shared_from_this needs this frmPrint to be owned by a shared_ptr, as XPButton205_Click
        // makes it. The engine gets the prefix "Qtx_" and this object for its events.
        Args events{Variant("Qtx_"), Variant(shared_from_this())};
        engine_->call("SetEventClass", events);
        AT;
        Args file{Variant(FileModello())};
        engine_->call("parse", file);
        AT;
        engine_->set("GlobalPath", Variant(templateFolder()));
        engine_->set("ShowLog", Variant(false));
        engine_->set("CustomizeVarField", Variant(true));
        engine_->set("bLeavePageOpen", Variant(false));
        return true;
    } catch (...) {
        trap.report();
    }
    // An engine whose template could not be read stays: it has no page to render.
    return false;
}

bool frmPrint::caricaPagina(const std::string& Modulo, const std::string& Pagina, const Variant& Destinazione) {
    ErrorTrap trap(*m_ctx, "frmPrint.caricaPagina");
    try {
        AT;
        if (!engine_) throw std::runtime_error("Object variable not set: the report engine has not been prepared (Init)");
        // Modules is read with the module's name as its index; an unknown module gives no object,
        // and the page is not rendered.
        const ObjectPtr module = engine_->get("Modules", {Variant(Modulo)}).toObject();
        if (!module) return false;
        AT;
        const ObjectPtr nodes = module->get("childNodes").toObject();
        const std::int32_t count = nodes ? nodes->get("length").toInt() : 0;
        // Nodes are indexed from 0 to length - 1. The first node whose Name equals Pagina is
        // rendered and the rest are never looked at; when no node matches, the result is false.
        for (std::int32_t i = 0; i < count; ++i) {
            AT;
            const ObjectPtr node = nodes->get("item", {Variant(i)}).toObject();
            if (!node || node->get("Name").toString() != Pagina) continue;
            AT;
            Qtx_InizializeScripts(node->get("ScriptCt").toObject());
            AT;
            Args destination{Destinazione};
            return node->call("StartRender", destination).toBool();
        }
    } catch (...) {
        trap.report();
    }
    return false;
}

void frmPrint::Qtx_InizializeScripts(const ObjectPtr& ScriptCt) {
    // This raises to the caller, whose trap in caricaPagina reports it.
    if (!ScriptCt) throw std::runtime_error("Object variable not set: the page has no script context");
    // The report engine's scripts are Lua.
    ScriptCt->set("Language", Variant("Lua"));
    // The language is set on both sides of Reset, so the context is Lua whatever state Reset
    // leaves.
    ScriptCt->call("Reset");
    ScriptCt->set("Language", Variant("Lua"));
    // A new CStampa is made each time a page is set up, so LastError holds only errors from the
    // latest page's scripts.
    stampa_ = std::make_shared<CStampa>();
    const std::pair<const char*, ObjectPtr> objects[] = {{"P", P_}, {"F1", F1_}, {"F2", F2_}};
    Args brundo{Variant("BRUNDO"), Variant(stampa_), Variant(true)};
    ScriptCt->call("addObject", brundo);
    for (const auto& [name, object] : objects) {
        // An object that was never set is still added, as null, so the scripts always find the
        // name.
        Args a{Variant(name), object ? Variant(object) : Variant(nullptr), Variant(false)};
        ScriptCt->call("addObject", a);
    }
}

bool XPButton205_Click(ScambiatorePresenter& presenter) {
    ErrorTrap trap(*presenter.context(), "frmScambiatore.XPButton205_Click");
    try {
        AT;
        CTaratura& test = presenter.taratura();
        AT;
        auto print = std::make_shared<frmPrint>(presenter.context());
        // A print-window factory from the presenter's services replaces the window library's own.
        if (presenter.services().printWindow) print->setWindowFactory(presenter.services().printWindow);
        return print->Stampa(test.exchanger(), test.fluid1(), test.fluid2());
    } catch (...) {
        trap.report();
    }
    return false;
}

}  // namespace lamiere::module
