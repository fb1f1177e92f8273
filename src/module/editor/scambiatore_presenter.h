#pragma once
// What the archive editor window frmScambiatore shows and does, without a widget: the catalogue
// cascade archive -> typology -> manufacturer -> series -> models and geometries -> model record,
// the menu and its enabling rules, the model page and its save. The window is a thin view that
// draws this state and forwards the user's actions; tests drive it directly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host.h"
#include "hostapi/number_fixer.h"
#include "module/editor/editor_dialogs.h"
#include "module/shell/module_context.h"


namespace lamiere::module {

class CGlobale;
class CScambiatoreLamiere;
class CGeometriaLamiera;
class CTaratura;
class CEditorGeometria;
class FrmCreaSerie;

class IPrintWindow;

/// What the editor needs from its surroundings, handed in by whoever opens it.
struct EditorServices {
    /// Text of a language string number in the host's current language.
    std::function<std::string(int)> text;
    /// A modal message with an OK button.
    std::function<void(const std::string&)> message;
    /// A Yes/No question with a title; true for Yes.
    std::function<bool(const std::string& title, const std::string& question)> askYesNo;
    /// Mode of the CUSTOMER archive's connection info: 1 a file of this user, 2 a shared server.
    int customerMode = 1;
    /// Makes the host's number-field fixer; nothing when the host has none.
    std::function<NumberFieldFixerPtr()> createFixer;
    /// An OK/Cancel question; true for OK. Left empty, the Yes/No question stands in.
    std::function<bool(const std::string& text)> askOkCancel;
    /// The name dialog InsertNuovo: the trimmed name typed, "" when cancelled.
    std::function<std::string(const std::string& title)> insertNuovo;
    /// A line of text asked with a prompt and a title ("" when cancelled).
    std::function<std::string(const std::string& prompt, const std::string& title)> inputBox;
    std::function<std::string()> clipboardText;
    std::function<void(const std::string& text)> setClipboardText;
    /// Lets the window draw itself during a long search.
    std::function<void()> yield;
    /// Makes the print window of the Stampa button; left empty, the window library's.
    std::function<std::unique_ptr<IPrintWindow>()> printWindow;
    /// Shows the create-series dialog over the prepared operation, modally; it runs the
    /// operation itself when the user confirms.
    std::function<void(FrmCreaSerie& dialog)> showSeriesDialog;
    /// A file to open, chosen in a folder with a filter; a name that does not exist yet may be
    /// typed. "" when cancelled.
    std::function<std::string(const std::string& title, const std::string& filter, const std::string& folder)> chooseFile;
};

/// One entry of a list or combo: what it shows and the id it carries.
struct EditorItem {
    std::int32_t id = 0;
    std::string name;
};

/// A list with its current entry (-1: none).
struct LAMIERE_EDITOR_API EditorList {
    std::vector<EditorItem> items;
    int index = -1;
    /// Id of the current entry, or `none`.
    std::int32_t currentId(std::int32_t none = -1) const;
    std::string currentName() const;
    void clear() {
        items.clear();
        index = -1;
    }
};

class LAMIERE_EDITOR_API ScambiatorePresenter {
public:
    /// Archive keys of the archive selector.
    static constexpr int kStandard = 0, kCustomer = 1;
    /// Number fields of the model page (DatiOutput entries).
    static constexpr int kPlates = 0, kPassesPrimary = 1, kPassesSecondary = 2, kFlowMax = 42, kFlowMin = 43,
                         kHeaderAreaReduction = 44;
    /// Every DatiOutput entry the window shows, model page first.
    static const std::vector<int>& fieldEntries();

    /// The editor works on the archives of `context`; services left empty take the module's own
    /// (its language texts, its message service) or do nothing.
    ScambiatorePresenter(ModuleContextPtr context, EditorServices services);
    ~ScambiatorePresenter();
    ScambiatorePresenter(const ScambiatorePresenter&) = delete;
    ScambiatorePresenter& operator=(const ScambiatorePresenter&) = delete;

    /// Someone to tell when the state changed and the view must draw it again.
    void setOnChanged(std::function<void()> f) { onChanged_ = std::move(f); }
    EditorServices& services() { return services_; }
    const ModuleContextPtr& context() const { return ctx_; }

    // --- window life ------------------------------------------------------------------------
    /// Opened for a given model (the module's edit entry): the load stays on the STANDARD archive.
    void setStayOnStandard(bool v) { stayOnStandard_ = v; }
    bool stayOnStandard() const { return stayOnStandard_; }
    /// Captions, macro-use entries, archive STANDARD then (unless told to stay) CUSTOMER.
    void Form_Load();
    /// Lets go of the number fields.
    void Form_Unload();
    /// The host's number-field fixer, when it could be made; the view hands it the number fields.
    const NumberFieldFixerPtr& fixer() const { return fixer_; }
    /// DatiOutput entries whose number entry the fixer looks after.
    static const std::vector<int>& fixedEntries();
    /// Reads the captions again; true when the host language changed them since they were read.
    bool followHostLanguage();

    // --- selection cascade ------------------------------------------------------------------
    void SmartUI3_Click(int archiveKey);
    void TipologieScamb_Click(int index);
    void Costruttori_Click(int index);
    void SerieScamb_Click(int index);
    void ModelliList_Click(int index);
    /// The model selector of the calibration: the same as picking in the model list.
    void Modelli_Click(int index) { ModelliList_Click(index); }
    /// Loads a model and selects its archive, typology, manufacturer and series around it.
    void caricaLamiera(std::int32_t IdSerie, std::int32_t IdModello, std::int32_t idTipologia, std::int32_t Archivio);

    // --- model page -------------------------------------------------------------------------
    /// Typing in the geometry box.
    void GeomList_Change(const std::string& text);
    /// Picking a geometry of the list.
    void GeomList_Click(int index);
    /// A number field was edited: its text is kept, corrected where the field has limits.
    void DatiOutput_Change(int entry, const std::string& text);
    void Descr_Change(const std::string& text) { descr_ = text; }
    void OroText1_8_Change(const std::string& text) { macroFile_ = text; }
    void ComboPlus5_Click(int index) { macroUse_ = index; }
    void C1Tab1_Switch(int page) { page_ = page; }
    void PulisciDettagliScambiatore();
    /// Saves the model record; false (with a message, or after the user said No) when nothing was written.
    bool SalvaModello();

    // --- catalogue buttons (XPButton201) -------------------------------------------------------
    /// 0 add a manufacturer, 1 a series, 2 a model; 3 delete the manufacturer, 4 the series, 5 the
    /// models of the kept range (or the selected one); 6 a new geometry.
    void XPButton201_Click(int index);

    // --- the model's macro -------------------------------------------------------------------
    /// Chooses the macro file, or creates it with its skeleton lines after asking; its name
    /// becomes the record's macro file.
    void XPButton208_Click();
    /// Opens the macro in the host's script editor with the exchanger as "PShell.".
    void XPButton209_Click();

    // --- the calibration and geometry pages of this window ----------------------------------
    /// Made by Form_Load; they follow the model the browser shows.
    CTaratura& taratura();
    CEditorGeometria& geometria();
    bool hasPages() const { return taratura_ != nullptr; }
    /// The dialogs the pages and the series operations use: this window's services.
    EditorDialogs dialogs() const;

    // --- menu -------------------------------------------------------------------------------
    /// Menu items by key, in the order of the menu bar (submenu entries as "COPYSERIE3"...).
    struct MenuItem {
        std::string key;
        std::string caption;
        std::string parent;  ///< key of the submenu it belongs to, "" on the bar
    };
    std::vector<MenuItem> menuItems() const;
    bool menuEnabled(const std::string& key) const;
    void menu_Click(const std::string& key);

    // --- what the view shows ----------------------------------------------------------------
    int archive() const { return archive_; }
    const std::string& typologyCode() const { return typologyCode_; }
    const EditorList& typologies() const { return typologies_; }
    const EditorList& manufacturers() const { return manufacturers_; }
    const EditorList& series() const { return series_; }
    const EditorList& models() const { return models_; }
    const EditorList& geometries() const { return geometries_; }
    const std::string& geometryText() const { return geometryText_; }
    bool geometryNameTyped() const { return newGeometryName_; }
    bool geometryIsNew() const { return newGeometry_; }
    std::string fieldText(int entry) const;
    const std::string& descr() const { return descr_; }
    const std::string& macroFile() const { return macroFile_; }
    int macroUse() const { return macroUse_; }
    std::vector<std::string> macroUseEntries() const;
    int page() const { return page_; }
    bool formTaraturaVisible() const { return formTaratura_; }
    /// Caption of a language string number as last read.
    std::string caption(int number) const;
    std::string windowCaption() const { return caption(160); }
    /// Ids of the last selected model in the list (-1 when none) and the kept positions.
    std::int32_t modelId() const { return models_.currentId(); }
    int firstPosition() const { return firstPosition_; }
    int lastPosition() const { return lastPosition_; }
    int sourcePosition() const { return sourcePosition_; }

    CScambiatoreLamiere& exchanger() { return *exchanger_; }
    CGeometriaLamiera& geometry() { return *geometry_; }

private:
    void changed();
    void readCaptions();
    void CaricaTipologie();
    void CaricaCostruttori();
    void CaricaSerie();
    void CaricaModelli();
    void CaricaGeometrie();
    void CaricaGeometrieGlobali(std::int32_t IdSerie);
    void ImpostaScambiatore();
    void loadModel(std::int32_t IdModello);
    void selectTypology(int index);
    /// True when the user does not want the active archive modified.
    bool ConfermaModificaArchivio(bool& GiaChiesto);
    bool ChiediConferma(int kind);
    /// The loaded model's place in the CUSTOMER archive after it was copied there.
    void showCopyInCustomer();
    /// New series of models from the loaded one ("HOME"), or its series renamed ("RINOM").
    void creaSerie(bool rename);
    void copyToTypology(const std::string& key);
    void addEntry(int index);
    void deleteEntry(int index);
    /// Puts the pages on the model the browser has just loaded.
    void followModel();
    std::string textOr(int number, const std::string& fallback) const;
    void say(const std::string& text);
    void setField(int entry, double value);
    void selectGeometryById(std::int32_t id);

    ModuleContextPtr ctx_;
    EditorServices services_;
    std::function<void()> onChanged_;
    std::shared_ptr<CGlobale> catalogue_;
    std::shared_ptr<CScambiatoreLamiere> exchanger_;
    std::shared_ptr<CGeometriaLamiera> geometry_;
    std::shared_ptr<CTaratura> taratura_;
    std::shared_ptr<CEditorGeometria> geometria_;

    bool stayOnStandard_ = false;
    int archive_ = kStandard;
    std::string typologyCode_;
    EditorList typologies_, manufacturers_, series_, models_, geometries_;
    std::string geometryText_;
    bool newGeometryName_ = false, newGeometry_ = false;
    std::map<int, std::string> fields_;
    std::string descr_, macroFile_;
    int macroUse_ = 0;
    int page_ = 0;
    bool formTaratura_ = false;
    std::map<std::string, bool> menuEnabled_;
    std::vector<MenuItem> copyEntries_;
    std::map<int, std::string> captions_;
    NumberFieldFixerPtr fixer_;
    int firstPosition_ = -1, lastPosition_ = -1, sourcePosition_ = -1;
    /// Refrigerant whose factors the factor page shows (the secondary fluid of condensers and evaporators).
    std::int32_t refrigerantId_ = 103;
};

}  // namespace lamiere::module
