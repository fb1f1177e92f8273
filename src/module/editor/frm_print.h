#pragma once
// The print window frmPrint without its widgets: it hands the test rating of the archive editor
// (the exchanger P, the secondary fluid F1, the refrigerant F2) to the report engine
// "PageComposer.QtXmlParse", which runs the template's page script and renders the page into the
// window's preview VSP (or into any destination a caller names: a PDF file for the command line).
// The page scripts reach a CStampa object as "BRUNDO" to report an error text. The scripts are
// Lua, the language of the host's scripting system.
#include <functional>
#include <memory>
#include <string>

#include "hostapi/host.h"
#include "module/shell/module_context.h"
#include "module/util/exported.h"

namespace lamiere::module {

class ScambiatorePresenter;

/// What the page scripts use to report an error, and the power curve of the printed exchanger.
class LAMIERE_MODULE_EXPORT CStampa : public Dispatch {
public:
    CStampa();
    std::string GetLastError() const { return lastError_; }
    /// Keeps `text` as the last error, unless it is "#NONE".
    void SetLastError(const std::string& text);
    /// Rates the exchanger `P` (with F1 and F2) at `count` flows of circuit 1 spread from `from`
    /// to `to` times its rated flow, with the outlet of circuit 1 computed. An object with
    /// "Count", "Portata"(i) [m³/h] and "Potenza"(i) [kW] (i from 1; the points that could be
    /// rated). P's duty and results are left as they were.
    ObjectPtr CurvaPotenza(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2, std::int32_t count,
                           double from, double to);
    std::string dispatchTypeName() const override { return "CStampa"; }

private:
    std::string lastError_;
};

/// The print window's view: a modal dialog around the preview.
class IPrintWindow {
public:
    virtual ~IPrintWindow() = default;
    /// The preview control, as the destination the report engine renders into.
    virtual ObjectPtr VSP() = 0;
    /// Shows the window and returns when the user has closed it.
    virtual void showModal() = 0;
};
/// The window library's entry for the print window.
using PrintWindowFactory = IPrintWindow* (*)();
inline constexpr const char* kPrintWindowEntry = "lamiere_editor_create_print_window";
/// Loads the window library (once) and makes a print window; raises std::runtime_error when it cannot.
std::unique_ptr<IPrintWindow> open_print_window();

class LAMIERE_MODULE_EXPORT frmPrint : public Dispatch {
public:
    explicit frmPrint(ModuleContextPtr context);
    ~frmPrint() override;
    std::string dispatchTypeName() const override { return "frmPrint"; }

    /// Keeps the three objects, prepares the engine, renders "Lamiere"/"Pagina1" into the
    /// preview and shows the window modally (empty when nothing could be rendered). True when
    /// the page was rendered; what failed was reported.
    bool Stampa(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2);
    /// Creates the engine and reads the template. False when it failed (reported); an engine
    /// that could not read its template is kept, with no page.
    bool Init();
    /// Renders the first page named `Pagina` of the module `Modulo` into `Destinazione` (the
    /// preview, a file name, or nothing). False when there is no such page (nothing rendered)
    /// or the rendering failed (reported).
    bool caricaPagina(const std::string& Modulo, const std::string& Pagina, const Variant& Destinazione);
    /// Gives a page's script context its language and its objects.
    void Qtx_InizializeScripts(const ObjectPtr& ScriptCt);

    /// The template: the data path followed by "/Lamiere/Stampe/Lamiere.qtx" unless set.
    std::string FileModello() const;
    void setFileModello(const std::string& path) { fileModello_ = path; }
    void setObjects(const ObjectPtr& P, const ObjectPtr& F1, const ObjectPtr& F2);
    /// The CStampa of the last page prepared ("BRUNDO").
    const std::shared_ptr<CStampa>& stampa() const { return stampa_; }
    const ObjectPtr& engine() const { return engine_; }
    /// What makes the window (the window library by default; tests give their own).
    void setWindowFactory(std::function<std::unique_ptr<IPrintWindow>()> f) { windowFactory_ = std::move(f); }

private:
    std::string templateFolder() const;
    ModuleContextPtr m_ctx;
    ObjectPtr engine_;
    ObjectPtr P_, F1_, F2_;
    std::shared_ptr<CStampa> stampa_;
    std::string fileModello_;
    std::unique_ptr<IPrintWindow> window_;
    std::function<std::unique_ptr<IPrintWindow>()> windowFactory_;
};

/// The "Stampa" button of the archive editor's test panel: prints the test rating of the
/// calibration page (its exchanger and its two fluids) in the print window, modally.
LAMIERE_MODULE_EXPORT bool XPButton205_Click(ScambiatorePresenter& presenter);

}  // namespace lamiere::module
