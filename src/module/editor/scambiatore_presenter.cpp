/*
 * Drives the plate exchanger editor window without any widget of its own. It keeps the typology,
 * manufacturer, series, model and geometry lists with their selected positions, together with the
 * model's field texts, the captions and the menu state, and it asks the view to redraw through
 * changed(). Selection cascades downward: an archive reloads typologies and manufacturers, a
 * manufacturer reloads its series, a series reloads geometries and models, and a model loads the
 * exchanger record, fills the fields and makes the calibration page follow. Form_Load must run
 * first, because it creates the calibration and geometry pages. Saving parses the field texts back
 * into a record.
 */
#include "module/editor/scambiatore_presenter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "module/archive/CGlobale.h"
#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/rating/model_record.h"
#include "module/shell/languages.h"
#include "module/util/number_text.h"

namespace lamiere::module {

namespace {
// This is the fluid id of water, which the test point opens on in Form_Load.
constexpr std::int32_t kWater = 1;
// Upper-cases byte by byte. Geometry names are compared through it so that letter case does not
// count.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces, tabs and line breaks at both ends; a text made only of these gives an empty
// string. Example: "  A1 \r\n" gives "A1".
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A null list gives a list without entries.
EditorList list_of(const DatoListPtr& list) {
    EditorList l;
    if (list)
        for (const auto& e : list->entries()) l.items.push_back({e.id, e.description});
    return l;
}

/// Duty kind of the geometries of a typology key.
std::string typology_code(std::int32_t key) {
    // Keys outside 1 to 4 give an empty code. With an empty code, CaricaGeometrieGlobali does not
    // fall back on the whole archive.
    switch (key) {
        case 1: return "FLUI";
        case 2: return "VAPO";
        case 3: return "COND";
        case 4: return "EVAP";
        default: return "";
    }
}

// Only the first %1 is replaced. Example: "not saved: %1" with "no plates" gives "not saved: no
// plates".
std::string replaced(std::string text, const std::string& value) {
    if (auto p = text.find("%1"); p != std::string::npos) text.replace(p, 2, value);
    return text;
}

// Texts of the window beyond its captions, with the words they stand for when a language lacks them.
constexpr int kNeedGeometryName = 176, kUnknownGeometry = 186, kNotSaved = 188;
}  // namespace

// Returns the selected entry's id, or `none` when the index lies outside the list, as -1 does with
// nothing selected.
std::int32_t EditorList::currentId(std::int32_t none) const {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)].id : none;
}

std::string EditorList::currentName() const {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)].name
                                                                : std::string();
}

const std::vector<int>& ScambiatorePresenter::fixedEntries() {
    // Every number field but the counts, which take whole numbers only: those of the model page
    // and the factor page's (the calibration page's factor set).
    static const std::vector<int> entries = {kFlowMin,
                                             kFlowMax,
                                             kHeaderAreaReduction,
                                             CTaratura::kHtPrimaryTurb,
                                             CTaratura::kHtSecondaryTurb,
                                             CTaratura::kFrPrimaryTurb,
                                             CTaratura::kFrSecondaryTurb,
                                             CTaratura::kHtPrimaryLam,
                                             CTaratura::kHtSecondaryLam,
                                             CTaratura::kFrPrimaryLam,
                                             CTaratura::kFrSecondaryLam,
                                             CTaratura::kGlobalFactor,
                                             CTaratura::kLmtdCorrection};
    return entries;
}

// These fields are cleared by PulisciDettagliScambiatore and filled by ImpostaScambiatore. The
// first three are counts, which SalvaModello rounds to whole numbers.
const std::vector<int>& ScambiatorePresenter::fieldEntries() {
    static const std::vector<int> entries = {kPlates,  kPassesPrimary, kPassesSecondary,
                                             kFlowMin, kFlowMax,       kHeaderAreaReduction};
    return entries;
}

ScambiatorePresenter::ScambiatorePresenter(ModuleContextPtr context, EditorServices services)
    : ctx_(std::move(context)),
      services_(std::move(services)),
      catalogue_(std::make_shared<CGlobale>(ctx_)),
      exchanger_(std::make_shared<CScambiatoreLamiere>(ctx_)),
      geometry_(std::make_shared<CGeometriaLamiera>(ctx_)) {
    // Missing services get defaults: texts come from the context's language table, messages are
    // shown by the context, and yes/no questions always answer yes. Later code therefore calls
    // these three without checking them.
    if (!services_.text) services_.text = [ctx = ctx_](int n) { return LangText(*ctx, n); };
    if (!services_.message) services_.message = [ctx = ctx_](const std::string& text) { ctx->show(text); };
    if (!services_.askYesNo) services_.askYesNo = [](const std::string&, const std::string&) { return true; };
    // Every menu entry starts enabled. SALVA and COPYCUSTOM are switched as the selections change.
    for (const char* key : {"HOME", "SALVA", "RINOM", "SERIE", "TARATURA", "DATI", "COPYCUSTOM", "COPYSERIE", "COPYMODEL"})
        menuEnabled_[key] = true;
}

ScambiatorePresenter::~ScambiatorePresenter() = default;

void ScambiatorePresenter::changed() {
    if (onChanged_) onChanged_();
}

// The fallback is used when the language has no text for the number.
std::string ScambiatorePresenter::textOr(int number, const std::string& fallback) const {
    std::string t = services_.text(number);
    return t.empty() ? fallback : t;
}

void ScambiatorePresenter::say(const std::string& text) { services_.message(text); }

// Returns empty when readCaptions has not run, or for a number that neither the language nor the
// English table has.
std::string ScambiatorePresenter::caption(int number) const {
    auto it = captions_.find(number);
    return it == captions_.end() ? std::string() : it->second;
}

void ScambiatorePresenter::readCaptions() {
    // An archive without language texts (a server archive without its "Languages" table) still
    // gets a window that says what its fields are.
    static const std::map<int, std::string> english = {
        {102, "Archive"}, {104, "Typology"}, {106, "Manufacturer"}, {108, "Series"}, {110, "Models"},
        {112, "Exchanger name"}, {114, "Geometry"}, {116, "Number of plates"}, {118, "Passes, primary side"},
        {120, "Passes, secondary side"}, {122, "Minimum flow (m³/h)"}, {124, "Maximum flow (m³/h)"},
        {126, "Macro file"}, {128, "Macro use"}, {130, "Counter-current"}, {132, "Co-current"},
        {134, "Use polynomial"}, {136, "Already calibrated"}, {138, "Global factor"},
        {140, "LMTD correction factor"}, {142, "Header area reduction %"},
        {144, "Heat-transfer factor, primary side"}, {146, "Heat-transfer factor, secondary side"},
        {148, "Friction factor, primary side"}, {150, "Friction factor, secondary side"},
        {152, "Fouling factor ((m² K)/W)"}, {154, "No macro"}, {156, "Run the macro after each rating"},
        {158, "Model disabled for rating"}, {160, "Plate heat exchanger archive"}, {200, "New series"},
        {202, "Save"}, {204, "Rename series"}, {206, "Series"}, {208, "Copy series to"}, {210, "Copy model to"},
        {212, "Test"}, {214, "Data"}, {216, "Copy to CUSTOMER"}, {218, "Model"}, {220, "Factors"},
        {222, "Geometry"}, {224, "TEST SCAMBIATORE"}, {228, "Plate geometry"}, {230, "Plate surface"},
        {232, "Plate length"}, {234, "Plate width"}, {236, "Channel gap"}, {238, "Plate thickness"},
        {240, "Chevron angle"}, {242, "Exchanger test: the test point and its results"}, {244, "Saved."}};
    // The even numbers from 102 to 446 are read, one per caption. A number missing from both the
    // language and the English table maps to an empty string, so every number in the range gets an
    // entry.
    for (int n = 102; n <= 446; n += 2) {
        std::string t = services_.text(n);
        if (t.empty())
            if (auto it = english.find(n); it != english.end()) t = it->second;
        captions_[n] = t;
    }
}

bool ScambiatorePresenter::followHostLanguage() {
    // The texts themselves tell whether the host switched language.
    const auto before = captions_;
    readCaptions();
    // Comparing the whole map catches a change in any text. When the language is unchanged, the
    // call costs one reread and no redraw.
    if (captions_ == before) return false;
    changed();
    return true;
}

std::vector<std::string> ScambiatorePresenter::macroUseEntries() const {
    // These are the three macro use choices at positions 0, 1 and 2, the range that
    // ImpostaScambiatore clamps UsaScript to.
    return {caption(154), caption(156), caption(158)};
}

// --- window life --------------------------------------------------------------------------------

void ScambiatorePresenter::Form_Load() {
    // A host without the fixer still gets a window; its fields are simply not normalised.
    fixer_ = services_.createFixer ? services_.createFixer() : nullptr;
    readCaptions();
    // The pages are made once per presenter, so a later Form_Load keeps them and only reloads the
    // archives.
    if (!taratura_) {
        geometria_ = std::make_shared<CEditorGeometria>(ctx_);
        taratura_ = std::make_shared<CTaratura>(ctx_);
        // The calibration page is given the geometry page, and both get their dialogs before the
        // fluids are loaded.
        taratura_->setGeometryPage(geometria_);
        taratura_->setDialogs(dialogs());
        geometria_->setDialogs(dialogs());
        taratura_->CaricaFluidi();
        // The test point opens on water and the factor page on the refrigerant the catalogue is
        // rated with most.
        for (const auto& f : taratura_->fluids()) {
            // If the fluid list lacks water or the refrigerant, that side keeps the selection the
            // page gave it.
            if (f.id == kWater) taratura_->selectFluidById(0, kWater);
            if (f.id == refrigerantId_) taratura_->selectFluidById(1, refrigerantId_);
        }
    }
    // STANDARD is always loaded first, and CUSTOMER then replaces it unless stayOnStandard_ is
    // set.
    SmartUI3_Click(kStandard);
    if (!stayOnStandard_) SmartUI3_Click(kCustomer);
    // Nothing to save until the model list finds models again.
    menuEnabled_["SALVA"] = !models_.items.empty();
    changed();
}

void ScambiatorePresenter::Form_Unload() {
    if (fixer_) fixer_->Clean();
}

// --- selection cascade --------------------------------------------------------------------------

void ScambiatorePresenter::SmartUI3_Click(int archiveKey) {
    // Key 0 is STANDARD and any other key is CUSTOMER. The lists below the typology are emptied so
    // that no selection from the other archive survives the reload.
    catalogue_->SetArchivio(archiveKey);
    archive_ = archiveKey == 0 ? kStandard : kCustomer;
    // A delivered model is copied into the CUSTOMER archive, never the other way.
    menuEnabled_["COPYCUSTOM"] = archive_ == kStandard;
    manufacturers_.clear();
    series_.clear();
    models_.clear();
    CaricaTipologie();
    CaricaCostruttori();
    CaricaGeometrie();
    changed();
}

void ScambiatorePresenter::CaricaTipologie() {
    typologies_ = list_of(catalogue_->ListaTipologie());
    // Selecting the first typology also sets the duty code and the copy submenus.
    if (!typologies_.items.empty()) selectTypology(0);
    CaricaSerie();
}

void ScambiatorePresenter::selectTypology(int index) {
    typologies_.index = index;
    // With no typology selected the key is 0, so the duty code is empty.
    const std::int32_t key = typologies_.currentId(0);
    typologyCode_ = typology_code(key);
    // The copy submenus offer every other typology.
    copyEntries_.clear();
    // Example: with typologies 1, 2 and 3 and typology 2 selected, the entries are COPYSERIE1,
    // COPYMODEL1, COPYSERIE3 and COPYMODEL3, each under its parent key.
    for (const auto& t : typologies_.items) {
        if (t.id == key) continue;
        copyEntries_.push_back({"COPYSERIE" + std::to_string(t.id), t.name, "COPYSERIE"});
        copyEntries_.push_back({"COPYMODEL" + std::to_string(t.id), t.name, "COPYMODEL"});
    }
}

void ScambiatorePresenter::TipologieScamb_Click(int index) {
    if (index < 0 || index >= static_cast<int>(typologies_.items.size())) return;
    selectTypology(index);
    CaricaSerie();
    changed();
}

void ScambiatorePresenter::CaricaCostruttori() {
    manufacturers_ = list_of(catalogue_->ListaCostruttori());
    // With no manufacturers the details are cleared; otherwise the first manufacturer is selected
    // and its series are listed.
    if (manufacturers_.items.empty()) {
        PulisciDettagliScambiatore();
    } else {
        manufacturers_.index = 0;
        CaricaSerie();
    }
}

void ScambiatorePresenter::Costruttori_Click(int index) {
    if (index < 0 || index >= static_cast<int>(manufacturers_.items.size())) return;
    manufacturers_.index = index;
    CaricaSerie();
    changed();
}

void ScambiatorePresenter::CaricaSerie() {
    series_.clear();
    models_.clear();
    // Saving stays off until CaricaModelli finds models.
    menuEnabled_["SALVA"] = false;
    // Without a manufacturer there are no series to list.
    const std::int32_t maker = manufacturers_.currentId();
    if (maker >= 0 && typologies_.index >= 0)
        series_ = list_of(catalogue_->ListaSerie(std::to_string(maker), typologies_.currentId(0)));
    if (series_.items.empty()) {
        PulisciDettagliScambiatore();
        return;
    }
    // The first series is selected and opened, which cascades on to its geometries and models.
    series_.index = 0;
    SerieScamb_Click(0);
}

void ScambiatorePresenter::SerieScamb_Click(int index) {
    if (index < 0 || index >= static_cast<int>(series_.items.size())) return;
    series_.index = index;
    // The series' geometries are loaded before CaricaGeometrie selects the current geometry among
    // them, and before the models, which load the first model.
    CaricaGeometrieGlobali(series_.currentId());
    CaricaGeometrie();
    CaricaModelli();
    changed();
}

void ScambiatorePresenter::CaricaModelli() {
    menuEnabled_["SALVA"] = false;
    models_.clear();
    if (series_.index >= 0)
        models_ = list_of(catalogue_->ListaModelliScambiatori(series_.currentId(), typologies_.currentId(0)));
    if (models_.items.empty()) {
        PulisciDettagliScambiatore();
        return;
    }
    menuEnabled_["SALVA"] = true;
    // Loading the first model sets firstPosition_ through ModelliList_Click, and the next line
    // undoes that.
    ModelliList_Click(0);
    // A range is what the user clicks in this list, not the model it opened on.
    firstPosition_ = lastPosition_ = -1;
}

void ScambiatorePresenter::CaricaGeometrieGlobali(std::int32_t IdSerie) {
    // The series' geometries of the typology's duty kind; a series that has none yet (a new one)
    // may use any geometry of that kind in the archive.
    geometries_ = list_of(catalogue_->ListaGoemetrie(IdSerie, typologyCode_));
    if (geometries_.items.empty() && !typologyCode_.empty())
        geometries_ = list_of(catalogue_->ListaGoemetrie(-1, typologyCode_));
}

void ScambiatorePresenter::CaricaGeometrie() {
    if (series_.index < 0) {
        geometries_.clear();
        geometryText_.clear();
        return;
    }
    // The geometries are reloaded only when the list is empty. The current geometry's id then
    // selects its entry, or none when the id is absent.
    if (geometries_.items.empty()) CaricaGeometrieGlobali(series_.currentId());
    selectGeometryById(geometry_->IdGeometriaLamiera());
}

void ScambiatorePresenter::selectGeometryById(std::int32_t id) {
    // When several entries match, the last one is selected. With no match the index stays -1, and
    // currentName then gives an empty geometry text.
    auto find = [id](EditorList& l) {
        l.index = -1;
        for (std::size_t i = 0; i < l.items.size(); ++i)
            if (l.items[i].id == id) l.index = static_cast<int>(i);
    };
    find(geometries_);
    geometryText_ = geometries_.currentName();
    // Choosing a listed geometry ends any new geometry name the user had typed.
    newGeometryName_ = newGeometry_ = false;
}

void ScambiatorePresenter::ModelliList_Click(int index) {
    if (index < 0 || index >= static_cast<int>(models_.items.size())) return;
    models_.index = index;
    // Positions kept for copying factors over a range of models.
    sourcePosition_ = index;
    // The first and second clicks after a reset fix the two ends of the range. Later clicks change
    // only the selection and the source position, until a list reload sets both ends back to -1.
    if (firstPosition_ == -1) firstPosition_ = index;
    else if (lastPosition_ == -1) lastPosition_ = index;
    page_ = 0;
    loadModel(models_.currentId());
    changed();
}

void ScambiatorePresenter::loadModel(std::int32_t IdModello) {
    auto& ex = *exchanger_;
    ex.LoadScambiatoreLamiere(archive_, manufacturers_.currentId(0), series_.currentId(0), IdModello);
    const std::int32_t typology = ex.IdTipo();
    // Typologies 3 and 4, the COND and EVAP duties of typology_code, also load the factors for
    // refrigerantId_.
    if (typology == 3 || typology == 4)
        ex.LoadFattoriScambiatoreLamiere(archive_, manufacturers_.currentId(0), series_.currentId(0), IdModello,
                                         refrigerantId_);
    geometry_ = ex.GeometriaLamiera()->Clone();
    ImpostaScambiatore();
    // followModel runs last, after the fields are filled, so the calibration page follows the
    // model just loaded.
    followModel();
}

void ScambiatorePresenter::caricaLamiera(std::int32_t IdSerie, std::int32_t IdModello, std::int32_t idTipologia,
                                         std::int32_t Archivio) {
    // Opens a model by its ids from outside the lists. The archive is switched when it differs
    // from the current one, or when no typologies are loaded.
    if ((Archivio == 0 ? kStandard : kCustomer) != archive_ || typologies_.items.empty()) SmartUI3_Click(Archivio);
    // The typology, then the manufacturer that owns the series, then the series and the model.
    for (std::size_t i = 0; i < typologies_.items.size(); ++i)
        if (typologies_.items[i].id == idTipologia && typologies_.index != static_cast<int>(i)) {
            selectTypology(static_cast<int>(i));
            CaricaSerie();
        }
    // The manufacturer is found by listing each manufacturer's series of the typology and taking
    // the first that contains IdSerie. If none contains it, the selection stays as it was.
    for (std::size_t m = 0; m < manufacturers_.items.size(); ++m) {
        auto list = catalogue_->ListaSerie(std::to_string(manufacturers_.items[m].id), idTipologia);
        bool owns = false;
        for (const auto& e : list->entries()) owns = owns || e.id == IdSerie;
        if (!owns) continue;
        if (manufacturers_.index != static_cast<int>(m)) {
            manufacturers_.index = static_cast<int>(m);
            CaricaSerie();
        }
        for (std::size_t s = 0; s < series_.items.size(); ++s)
            if (series_.items[s].id == IdSerie && series_.index != static_cast<int>(s)) SerieScamb_Click(static_cast<int>(s));
        break;
    }
    // A model found in the list is clicked unless it is already selected. The range is then reset,
    // so this selection does not count as a range click.
    for (std::size_t i = 0; i < models_.items.size(); ++i)
        if (models_.items[i].id == IdModello) {
            if (models_.index != static_cast<int>(i)) ModelliList_Click(static_cast<int>(i));
            firstPosition_ = lastPosition_ = -1;
            changed();
            return;
        }
    // Not in the lists (a model of another typology than its series shows, say): loaded alone.
    loadModel(IdModello);
    changed();
}

// Field texts hold numbers as DoubleToText writes them, and SalvaModello reads them back with
// TextToDouble.
void ScambiatorePresenter::setField(int entry, double value) { fields_[entry] = DoubleToText(value); }

void ScambiatorePresenter::ImpostaScambiatore() {
    auto& ex = *exchanger_;
    setField(kPlates, ex.PlateNumber());
    setField(kPassesPrimary, ex.NumberOfPassages(1));
    setField(kPassesSecondary, ex.NumberOfPassages(2));
    setField(kFlowMin, ex.PortataMinima()->value("m³/h"));
    setField(kFlowMax, ex.PortataMassima()->value("m³/h"));
    // The factor set itself is the calibration page's; the header area reduction belongs to the record.
    setField(kHeaderAreaReduction, ex.RiduzioneAreaCollettori());
    descr_ = ex.Description();
    macroFile_ = ex.FileScript;
    // A stored macro use outside 0 to 2 shows as the nearest choice; for example, 5 becomes 2.
    macroUse_ = std::clamp(ex.UsaScript, 0, 2);
    selectGeometryById(ex.GeometriaLamiera()->IdGeometriaLamiera());
}

void ScambiatorePresenter::PulisciDettagliScambiatore() {
    for (int entry : fieldEntries()) fields_[entry].clear();
    descr_.clear();
    macroFile_.clear();
    macroUse_ = 0;
    geometryText_.clear();
    geometries_.index = -1;
    newGeometryName_ = newGeometry_ = false;
}

std::string ScambiatorePresenter::fieldText(int entry) const {
    auto it = fields_.find(entry);
    return it == fields_.end() ? std::string() : it->second;
}

// --- model page -------------------------------------------------------------------------------

void ScambiatorePresenter::GeomList_Change(const std::string& text) {
    geometryText_ = text;
    if (text.empty()) {
        // An emptied box falls back on the first geometry of the list.
        geometries_.index = geometries_.items.empty() ? -1 : 0;
        newGeometry_ = false;
        changed();
        return;
    }
    // A typed name that matches a listed geometry in any letter case selects it; for example,
    // "pl20" selects "PL20".
    const std::string wanted = upper(text);
    for (std::size_t i = 0; i < geometries_.items.size(); ++i)
        if (upper(geometries_.items[i].name) == wanted) {
            geometries_.index = static_cast<int>(i);
            newGeometry_ = false;
            changed();
            return;
        }
    // Any other text is a new geometry: nothing is selected, and the text becomes the description
    // of the page's geometry object.
    geometries_.index = -1;
    newGeometryName_ = newGeometry_ = true;
    geometry_->setDescription(text);
    changed();
}

void ScambiatorePresenter::GeomList_Click(int index) {
    if (index < 0 || index >= static_cast<int>(geometries_.items.size())) return;
    geometries_.index = index;
    geometryText_ = geometries_.currentName();
    newGeometry_ = false;
    changed();
}

void ScambiatorePresenter::DatiOutput_Change(int entry, const std::string& text) {
    std::string kept = text;
    // Example: "150" is kept as 99 and "-3" as 0. Text that is not a number is stored as typed.
    if (entry == kHeaderAreaReduction && IsNumericText(text)) {
        // A header area reduction is a percentage of what the ports take away: 0 to 99.
        const double v = TextToDouble(text);
        if (v < 0) kept = DoubleToText(0);
        else if (v > 99) kept = DoubleToText(99);
    }
    fields_[entry] = kept;
    // A redraw is asked for only when the text was changed, so the field being typed in is
    // otherwise left alone.
    if (kept != text) changed();
}

bool ScambiatorePresenter::ConfermaModificaArchivio(bool& GiaChiesto) {
    // The question is asked at most once per flag. A caller that has already asked gets false,
    // meaning go ahead, without being asked again.
    if (GiaChiesto) return false;
    GiaChiesto = true;
    // STANDARD asks question kind 1. CUSTOMER asks kind 3 when the host's customerMode is 2, and
    // kind 2 otherwise. Any other archive asks nothing.
    if (archive_ == kStandard) return ChiediConferma(1);
    if (archive_ == kCustomer) return ChiediConferma(services_.customerMode == 2 ? 3 : 2);
    return false;
}

bool ScambiatorePresenter::ChiediConferma(int kind) {
    // The window's question is the one its calibration and geometry pages ask.
    return module::ChiediConferma(dialogs(), static_cast<std::int16_t>(kind), ctx_.get());
}

bool ScambiatorePresenter::SalvaModello() {
    // The name checks come before any confirmation: first a blank geometry name, then a name not
    // in the list, and each gives a message.
    if (trimmed(geometryText_).empty()) {
        say(textOr(kNeedGeometryName, "Give the geometry a name."));
        return false;
    }
    // The box names a geometry of the list, in any letter case; a name of its own is not one yet.
    std::int32_t geometryId = -1;
    for (const auto& g : geometries_.items)
        if (upper(g.name) == upper(trimmed(geometryText_))) geometryId = g.id;
    if (geometryId < 0) {
        say(replaced(textOr(kUnknownGeometry, "No geometry of this archive is named \"%1\"."), geometryText_));
        return false;
    }
    // A missing model selection or an unloaded record gives no message; the save just returns
    // false.
    if (models_.index < 0 || exchanger_->IdScambiatore() < 0) return false;
    bool asked = false;
    if (ConfermaModificaArchivio(asked)) return false;

    ModelFields r;
    // Counts are rounded to the nearest whole number; for example, "12.6" plates is saved as 13.
    auto whole = [this](int entry) {
        return static_cast<std::int32_t>(std::lround(TextToDouble(fieldText(entry))));
    };
    r.Description = descr_;
    r.PlateNumber = whole(kPlates);
    r.PassaggiPrimario = whole(kPassesPrimary);
    r.PassaggiSecondario = whole(kPassesSecondary);
    r.PortataMinima_m3h = TextToDouble(fieldText(kFlowMin));
    r.PortataMassima_m3h = TextToDouble(fieldText(kFlowMax));
    r.FileScript = macroFile_;
    r.UsaScript = macroUse_;
    r.IdGeometriaLamiera = geometryId;
    // SalvaRecordModello returns an empty text on success and the reason otherwise, and the
    // message quotes that reason.
    const std::string why = SalvaRecordModello(ctx_, *exchanger_, r);
    if (!why.empty()) {
        say(replaced(textOr(kNotSaved, "The model was not saved: %1"), why));
        return false;
    }
    // The list shows the name just saved; the page what the archive now holds.
    models_.items[static_cast<std::size_t>(models_.index)].name = exchanger_->Description();
    geometry_ = exchanger_->GeometriaLamiera()->Clone();
    ImpostaScambiatore();
    changed();
    return true;
}

// --- menu -----------------------------------------------------------------------------------------

std::vector<ScambiatorePresenter::MenuItem> ScambiatorePresenter::menuItems() const {
    std::vector<MenuItem> items = {
        {"HOME", textOr(200, "New series"), ""},        {"SALVA", textOr(202, "Save"), ""},
        {"RINOM", textOr(204, "Rename series"), ""},    {"SERIE", textOr(206, "Series"), ""},
        {"COPYSERIE", textOr(208, "Copy series to"), "SERIE"}, {"COPYMODEL", textOr(210, "Copy model to"), "SERIE"},
        {"TARATURA", textOr(212, "Test"), ""},          {"DATI", textOr(214, "Data"), ""},
        {"COPYCUSTOM", textOr(216, "Copy to CUSTOMER"), ""},
    };
    // The per-typology copy entries follow the fixed ones, and each one names its parent key.
    items.insert(items.end(), copyEntries_.begin(), copyEntries_.end());
    return items;
}

bool ScambiatorePresenter::menuEnabled(const std::string& key) const {
    for (const char* parent : {"COPYSERIE", "COPYMODEL"})
        if (key.rfind(parent, 0) == 0 && key.size() > std::string(parent).size()) return menuEnabled(parent);
    auto it = menuEnabled_.find(key);
    return it == menuEnabled_.end() || it->second;
}

void ScambiatorePresenter::menu_Click(const std::string& key) {
    if (!menuEnabled(key)) return;
    if (key == "SALVA") {
        SalvaModello();
    } else if (key == "TARATURA") {
        formTaratura_ = true;
        changed();
    } else if (key == "DATI") {
        formTaratura_ = false;
        changed();
    } else if (key == "COPYCUSTOM") {
        // Copying to CUSTOMER needs the STANDARD archive and a loaded model.
        if (archive_ != kStandard || exchanger_->IdScambiatore() < 0) return;
        showCopyInCustomer();
        changed();
    } else if (key == "HOME" || key == "RINOM") {
        creaSerie(key == "RINOM");
        changed();
    } else if ((key.rfind("COPYSERIE", 0) == 0 || key.rfind("COPYMODEL", 0) == 0) && key.size() > 9) {
        copyToTypology(key);
        changed();
    } else if (key == "SERIE") {
        // A submenu: nothing of its own.
    }
}

}  // namespace lamiere::module
