// The window's catalogue operations: adding and deleting manufacturers, series and models, the
// create-series dialog, the copies to another typology and into the CUSTOMER archive, and the
// calibration and geometry pages that follow the model the browser shows.
#include <algorithm>

#include "module/archive/CGlobale.h"
#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/editor/FrmCreaSerie.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {
// Returns the position of the entry with this id, or -1 when no entry has it. The click handlers
// that receive -1 ignore it, because they reject positions outside the list.
int position_of(const EditorList& l, std::int32_t id) {
    for (std::size_t i = 0; i < l.items.size(); ++i)
        if (l.items[i].id == id) return static_cast<int>(i);
    return -1;
}
// Matches by exact name, where letter case counts. It finds entries again after the lists were
// reloaded.
int position_of(const EditorList& l, const std::string& name) {
    for (std::size_t i = 0; i < l.items.size(); ++i)
        if (l.items[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

EditorDialogs ScambiatorePresenter::dialogs() const {
    // Each dialog asks the window's services when it is used: a window may hand in new ones later.
    const EditorServices& sv = services_;
    EditorDialogs d;
    // Each missing service gives way quietly: a message is dropped, a question counts as no, and
    // an input box or clipboard read gives an empty string.
    d.message = [&sv](const std::string& text) {
        if (sv.message) sv.message(text);
    };
    d.askYesNo = [&sv](const std::string& title, const std::string& text) { return sv.askYesNo && sv.askYesNo(title, text); };
    // Without an ok/cancel service, the question is asked as a yes/no under the title Lamiere.
    d.askOkCancel = [&sv](const std::string& text) {
        return sv.askOkCancel ? sv.askOkCancel(text) : sv.askYesNo && sv.askYesNo("Lamiere", text);
    };
    d.inputBox = [&sv](const std::string& prompt, const std::string& title) {
        return sv.inputBox ? sv.inputBox(prompt, title) : std::string();
    };
    d.clipboardText = [&sv] { return sv.clipboardText ? sv.clipboardText() : std::string(); };
    d.setClipboardText = [&sv](const std::string& text) {
        if (sv.setClipboardText) sv.setClipboardText(text);
    };
    d.yield = [&sv] {
        if (sv.yield) sv.yield();
    };
    d.openFile = [&sv](const std::string& title, const std::string& filter) {
        // The file chooser is given an empty start folder.
        return sv.chooseFile ? sv.chooseFile(title, filter, std::string()) : std::string();
    };
    return d;
}

CTaratura& ScambiatorePresenter::taratura() {
    // Both pages exist only once Form_Load has created them. Asking for either before that throws.
    if (!taratura_) throw std::logic_error("The window is not loaded");
    return *taratura_;
}

CEditorGeometria& ScambiatorePresenter::geometria() {
    if (!geometria_) throw std::logic_error("The window is not loaded");
    return *geometria_;
}

void ScambiatorePresenter::followModel() {
    // Nothing is followed before Form_Load, or while no model is loaded (id below 0).
    if (!taratura_ || exchanger_->IdScambiatore() < 0) return;
    auto& page = *taratura_;
    // Both pages get dialogs built from the services as they are now.
    page.setDialogs(dialogs());
    geometria_->setDialogs(dialogs());
    // Stepping through the models keeps the test point typed: the typology's defaults come only
    // with another archive or typology, the list only with another series.
    const std::int32_t typology = exchanger_->IdTipo(), maker = manufacturers_.currentId(0), serie = series_.currentId(0);
    if (page.archive() != archive_ || page.typologyKey() != typology) {
        page.SmartUI3_Click(archive_);
        page.TipologieScamb_Click(typology);
    }
    // Gives the position of a model id in the page's own model list, or -1 when it is absent.
    auto position = [&page](std::int32_t id) {
        for (std::size_t i = 0; i < page.models().size(); ++i)
            if (page.models()[i].first == id) return static_cast<int>(i);
        return -1;
    };
    // The page reselects the series when the manufacturer or series differs, or when the model is
    // missing from its list, as with a model just added.
    if (page.manufacturerId() != maker || page.seriesId() != serie || position(exchanger_->IdScambiatore()) < 0)
        page.selectSeries(maker, serie);
    if (const int p = position(exchanger_->IdScambiatore()); p >= 0) page.ModelliList_Click(p);
}

// --- adding and deleting ----------------------------------------------------------------------

void ScambiatorePresenter::XPButton201_Click(int index) {
    // Any exception from the branches is reported under this handler's name, and changed() still
    // runs afterwards.
    ErrorTrap trap(*ctx_, "frmScambiatore.XPButton201_Click");
    try {
        AT;
        // Buttons 0 to 2 add a manufacturer, series or model, and 3 to 5 delete one. Button 6 has
        // the geometry page create a geometry for the current series; when that reports success,
        // the series' geometries are reloaded.
        if (index >= 0 && index <= 2) addEntry(index);
        else if (index >= 3 && index <= 5) deleteEntry(index);
        else if (index == 6 && geometria_) {
            geometria_->setDialogs(dialogs());
            geometria_->setSeries(series_.currentId());
            if (geometria_->XPButton201_Click()) {
                CaricaGeometrieGlobali(series_.currentId());
                CaricaGeometrie();
            }
        }
    } catch (...) {
        trap.report();
    }
    changed();
}

void ScambiatorePresenter::addEntry(int index) {
    // Nothing can be added without a name prompt, and an empty answer stops the add as well.
    if (!services_.insertNuovo) return;
    static const char* const titles[] = {"New manufacturer", "New series", "New model"};
    // Text numbers step by two: 442, 444 and 446 are the prompts for manufacturer, series and
    // model.
    const std::string name = services_.insertNuovo(textOr(442 + 2 * index, titles[index]));
    if (name.empty()) return;
    bool asked = false;
    // A true answer means the archive is not to be changed, so nothing is added.
    if (ConfermaModificaArchivio(asked)) return;
    const std::int32_t typology = typologies_.currentId(0);
    if (index == 0) {
        const std::int32_t id = catalogue_->AddCostr(name);
        CaricaCostruttori();
        // The reloaded list is searched for the new id. If the id is absent, position_of gives -1
        // and the click does nothing.
        Costruttori_Click(position_of(manufacturers_, id));
    } else if (index == 1) {
        if (manufacturers_.index < 0) return;
        const std::int32_t id = catalogue_->addSerie(name, manufacturers_.currentId(), typology);
        // Clicking the manufacturer again reloads its series, so the new series is listed before
        // it is selected by id.
        Costruttori_Click(manufacturers_.index);
        SerieScamb_Click(position_of(series_, id));
    } else {
        if (series_.index < 0) return;
        const std::int32_t id = catalogue_->addModel(name, series_.currentId(), typology);
        // The new model takes the manufacturer and the typology of its series.
        SerieScamb_Click(series_.index);
        menuEnabled_["SALVA"] = true;
        ModelliList_Click(position_of(models_, id));
    }
}

void ScambiatorePresenter::deleteEntry(int index) {
    const std::int32_t typology = typologies_.currentId(0);
    // The models between the first and the last one clicked in this list; one click, the model clicked.
    const int n = static_cast<int>(models_.items.size());
    // Example: clicks on positions 5 and then 2 give first 5 and last 2, which are swapped to
    // 2..5, so four models are deleted. Positions outside the current list fall back to the
    // selected model.
    int first = firstPosition_ >= 0 && firstPosition_ < n ? firstPosition_ : models_.index;
    int last = lastPosition_ >= 0 && lastPosition_ < n ? lastPosition_ : first;
    if (first > last) std::swap(first, last);
    std::string question;
    if (index == 3) {
        if (manufacturers_.index < 0) return;
        question = "Eliminare " + manufacturers_.currentName() + " ?";
    } else if (index == 4) {
        if (series_.index < 0) return;
        question = "Eliminare " + series_.currentName() + " ?";
    } else {
        if (models_.index < 0 || first < 0) return;
        question = "Modello di partenza : " + models_.items[static_cast<std::size_t>(first)].name +
                   "\r\nModello di arrivo : " + models_.items[static_cast<std::size_t>(last)].name;
    }
    // askYesNo is always set here, because the constructor supplies a default that answers yes.
    if (!services_.askYesNo("Lamiere", question)) return;
    bool asked = false;
    if (ConfermaModificaArchivio(asked)) return;
    if (index == 3) {
        catalogue_->DelCostruttore(manufacturers_.currentId(), typology);
        CaricaCostruttori();
    } else if (index == 4) {
        catalogue_->DelSerie(series_.currentId(), typology);
        Costruttori_Click(manufacturers_.index);
    } else {
        std::vector<std::int32_t> ids;
        for (int p = first; p <= last; ++p) ids.push_back(models_.items[static_cast<std::size_t>(p)].id);
        for (std::int32_t id : ids) catalogue_->DelModello(id);
        // Clicking the series again reloads its models, and that reload also resets the range
        // positions to -1.
        SerieScamb_Click(series_.index);
    }
}

// --- series and copies --------------------------------------------------------------------------

void ScambiatorePresenter::creaSerie(bool rename) {
    // The command needs a loaded model, since the dialog starts from its id.
    if (exchanger_->IdScambiatore() < 0) return;
    // What the dialog copies into every new model is the record as saved.
    if (!SalvaModello()) return;
    FrmCreaSerie dialog(ctx_);
    dialog.setDialogs(dialogs());
    if (!dialog.inizilizzaX(archive_, exchanger_->IdScambiatore(), rename)) return;
    if (!services_.showSeriesDialog) return;
    // The series id is kept because reloading the manufacturer's series selects the first one. The
    // series is then found again by this id.
    const std::int32_t serie = series_.currentId();
    services_.showSeriesDialog(dialog);
    // The series may carry new models or a new name.
    Costruttori_Click(manufacturers_.index);
    if (int s = position_of(series_, serie); s >= 0) SerieScamb_Click(s);
}

void ScambiatorePresenter::copyToTypology(const std::string& key) {
    // Example: COPYSERIE12 gives a series copy to typology 12. The command stops if 12 is not in
    // the typology list or no model is loaded.
    const bool series = key.rfind("COPYSERIE", 0) == 0;
    // "COPYSERIE" and "COPYMODEL" are followed by the destination's typology key.
    const std::int32_t dest = std::stoi(key.substr(9));
    const int t = position_of(typologies_, dest);
    if (t < 0 || exchanger_->IdScambiatore() < 0) return;
    FrmCreaSerie dialog(ctx_);
    dialog.setDialogs(dialogs());
    if (!dialog.inizilizzaX(archive_, exchanger_->IdScambiatore(), false)) return;
    const std::string name = typologies_.items[static_cast<std::size_t>(t)].name;
    // A series copy counts as done when CopiaSerie returns a non-empty text; a model copy counts
    // when CopiaModello returns more than 0.
    const bool copied = series ? !dialog.CopiaSerie(dest, name).empty() : dialog.CopiaModello(dest, name) > 0;
    if (copied) say("Copia completata con successo!");
}

void ScambiatorePresenter::showCopyInCustomer() {
    FrmCreaSerie dialog(ctx_);
    dialog.setDialogs(dialogs());
    if (!dialog.inizilizzaX(archive_, exchanger_->IdScambiatore(), false)) return;
    // The names and the typology key are read before the copy, because switching to CUSTOMER
    // clears and reloads every list.
    const std::string maker = manufacturers_.currentName(), serie = series_.currentName(), model = models_.currentName();
    const std::int32_t typologyKey = typologies_.currentId(0);
    if (!dialog.CopiaScambiatoreInCustomer(false)) return;
    // The copy is shown where it now lives: the same names in the CUSTOMER archive.
    SmartUI3_Click(kCustomer);
    // Each step looks for the saved key or name in the CUSTOMER lists and is skipped when it is
    // absent. The list then stays where the previous reload left it.
    if (int t = position_of(typologies_, typologyKey); t >= 0) TipologieScamb_Click(t);
    if (int m = position_of(manufacturers_, maker); m >= 0) Costruttori_Click(m);
    if (int s = position_of(series_, serie); s >= 0) SerieScamb_Click(s);
    if (int m = position_of(models_, model); m >= 0) ModelliList_Click(m);
}

}  // namespace lamiere::module
