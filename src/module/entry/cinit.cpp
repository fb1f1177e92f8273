/*
 * Starts, checks, drives and stops the plate-exchanger module for its host. InitializeEx stores
 * the host, data path, core and measure in the shared module context. It then opens the STANDARD
 * and CUSTOMER archives through openArchives and runs CheckGuid and CheckTables. Next it loads
 * scripting and texts, and finally hands the host a CoreInterface built on that same context. The
 * constructor registers each command the host can call by name, and each command runs inside an
 * ErrorTrap that reports any exception and falls back to a neutral result. DoAction and Edit share
 * one presenter and one window, both created on first use.
 */
#include "module/entry/cinit.h"

#include <tuple>

#include "module/shell/write_transaction.h"

#include "module/archive/CGlobale.h"
#include "module/editor/editor_window.h"
#include "module/editor/scambiatore_presenter.h"
#include "module/rating/CScambiatoreLamiere.h"

#include "module/shell/core_interface.h"
#include "module/shell/error_trap.h"
#include "module/shell/languages.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

namespace {
// Shown, and start-up abandoned with false, when either the identifier check or the layout check
// fails.
const char* const kUpdateFailed = "Database updates are required, but the program was not able to perform any update";

// Joins with exactly one separator: a dir already ending in kPathSeparator is used as is, any
// other dir gets one added. An empty dir therefore yields the separator followed by the name.
std::string join_path(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == kPathSeparator) return dir + name;
    return dir + kPathSeparator + name;
}
}  // namespace

// Built by plain concatenation: directory and name are glued with no separator added, so the
// directory has to end in one already, and ".mdb" is appended to the name.
std::string FileConnectionString(const std::string& directory, const std::string& databaseName,
                                 const std::string& password) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + directory + databaseName +
           ".mdb;Jet OLEDB:Database Password=" + password;
}

// connectionMethod 2 adds a network-library clause. authenticationMethod 2 uses integrated
// security and leaves user and password out; any other value writes them into the string as given.
std::string ServerConnectionString(const std::string& server, int connectionMethod, int authenticationMethod,
                                   const std::string& user, const std::string& password,
                                   const std::string& databaseName) {
    std::string s = "Provider=sqloledb;Data Source=" + server + ";";
    if (connectionMethod == 2) s += "Network Library=DBMSSOCN;";
    if (authenticationMethod == 2) s += "Integrated Security=SSPI;";
    else s += "User Id=" + user + ";Password=" + password + ";";
    return s + ";Initial Catalog=" + databaseName + ";";
}

// Each host-callable name is bound to a lambda that unpacks the argument list by position.
// DoAction and AlberoDiVisualizzazione tolerate missing arguments, using an empty name, a null
// property set or typology 0.
CInit::CInit() {
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    defineMethod("Validate", [this](Args&) { return Variant(Validate()); });
    defineMethod("ShutDown", [this](Args&) {
        ShutDown();
        return Variant();
    });
    defineMethod("AggiungiCostruttore",
                 [this](Args& a) { return Variant(AggiungiCostruttore(a.at(0).toString(), a.at(1).toInt())); });
    defineMethod("AggiungiSerie", [this](Args& a) {
        return Variant(AggiungiSerie(a.at(0).toString(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()));
    });
    defineMethod("AggiungiModello", [this](Args& a) {
        return Variant(AggiungiModello(a.at(0).toString(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()));
    });
    defineMethod("DoAction", [this](Args& a) {
        return DoAction(a.size() > 0 ? a[0].toString() : std::string(), a.size() > 1 ? a[1].toObject() : nullptr);
    });
    defineMethod("Edit", [this](Args& a) {
        return Edit(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt(), a.at(4).toInt());
    });
    // Cancel comes by reference: its new value goes back in the first argument.
    defineMethod("GUI_Unload", [this](Args& a) {
        // Cancel is narrowed to 16 bits for GUI_Unload and widened back to 32 bits, so the host
        // reads -1 when the window must keep the module open.
        std::int16_t cancel = static_cast<std::int16_t>(a.at(0).toInt());
        GUI_Unload(cancel, static_cast<std::int16_t>(a.at(1).toInt()));
        a[0] = Variant(static_cast<std::int32_t>(cancel));
        return Variant();
    });
    defineMethod("AlberoDiVisualizzazione",
                 [this](Args& a) { return Variant(AlberoDiVisualizzazione(a.empty() ? 0 : a[0].toInt())); });
}

CInit::~CInit() {
    // The window goes before the presenter it draws.
    m_Window.reset();
    m_Presenter.reset();
}

// Mode 1 is a file archive: its path is dataPath joined with fileName, and it gets the archive
// password. Mode 2 only receives the catalogue name. Any other mode is left exactly as the host
// set it.
void CInit::prepareConnectionInfo(const ConnectionInfoPtr& info, const std::string& fileName,
                                  const std::string& databaseName, const std::string& dataPath) {
    switch (info->Mode()) {
        case 1:
            info->Property("DatabasePath", join_path(dataPath, fileName));
            info->Property("DatabasePassword", archive_password());
            break;
        case 2: info->Property("Database", databaseName); break;
        default: break;
    }
}

namespace {
// Gives the first non-empty of "DatabasePath" and "Database", so messages name the file or the
// catalogue; "?" when neither key holds text.
std::string archive_location(const IConnectionInfo& info) {
    for (const char* key : {"DatabasePath", "Database"})
        if (info.Exists(key) && !info.Item(key).toString().empty()) return info.Item(key).toString();
    return "?";
}
}  // namespace

// Runs two probes in order: a read of Tbl_Tipologie, then an update that matches no row inside a
// rolled-back transaction. The first DatabaseError is turned into a sentence beginning "The <name>
// archive (<location>)". An empty result means both probes passed, or the error was of kind Other.
ArchiveProblem archive_problem(IConnection& conn, const IConnectionInfo& info, const char* name) {
    const std::string where = std::string("The ") + name + " archive (" + archive_location(info) + ")";
    auto described = [&](const DatabaseError& e) -> ArchiveProblem {
        switch (e.problem()) {
            case DatabaseProblem::NotADatabase: return {e.problem(), where + " is not a database, or it is damaged."};
            case DatabaseProblem::Busy:
                return {e.problem(), where + " is busy: another program holds it. Close it there and start again."};
            case DatabaseProblem::ReadOnly:
                return {e.problem(), where + " cannot be written: the file or its folder is read-only."};
            case DatabaseProblem::Unreachable:
                // The driver's own message is kept but cut to its first 300 characters.
                return {e.problem(), where + " cannot be reached: " + std::string(e.what()).substr(0, 300)};
            case DatabaseProblem::Other: break;
        }
        return {};  // a missing table is for the layout checks to say
    };
    try {
        conn.open("SELECT COUNT(*) FROM Tbl_Tipologie", {}, CursorType::ForwardOnly);
    } catch (const DatabaseError& e) {
        return described(e);
    }
    // A write that changes nothing tells a read-only or locked archive.
    try {
        WriteTransaction probe(conn);
        // WHERE 1 = 0 matches no row, so the statement changes nothing even before the rollback;
        // only an archive that refuses writes throws here.
        conn.execute("UPDATE Tbl_Tipologie SET IdTipologia = IdTipologia WHERE 1 = 0");
        probe.rollback();
    } catch (const DatabaseError& e) {
        return described(e);
    }
    return {};
}

// The context is filled first because openArchives, the checks and loadScriptingAndTexts all read
// the host and core from m_ctx. A failed archive open has already shut the module down; a failed
// check only shows kUpdateFailed. result becomes true before InitializeModule, so an exception
// there is reported yet true is still returned.
bool CInit::InitializeEx(const HostContextPtr& context) {
    ErrorTrap trap(*m_ctx, "CInit.IModuleInterface200_InitializeEx");
    bool result = false;
    try {
        AT;
        m_ctx->host = context;
        m_ctx->dataPath = context->DataPath();
        AT;
        m_ctx->core = context->Core();
        AT;
        m_ctx->measure = m_ctx->core->getSM()->OroMeasure();
        AT;
        if (!openArchives(m_ctx->dataPath)) return false;
        AT;
        // CheckGuid runs before CheckTables; both rely on customerProblem, which openArchives has
        // just set.
        if (!CheckGuid()) {
            m_ctx->show(kUpdateFailed);
            return false;
        }
        AT;
        if (!CheckTables()) {
            m_ctx->show(kUpdateFailed);
            return false;
        }
        AT;
        loadScriptingAndTexts(context->BinaryPath());
        result = true;
        AT;
        context->InitializeModule(std::make_shared<CoreInterface>(m_ctx));
        return true;
    } catch (...) {
        trap.report();
    }
    return result;
}

// Both connection infos are prepared before either connection is made, and STANDARD is connected
// first. If it cannot even connect, the module shuts down without a message from here.
// customerProblem is cleared so that the reason from an earlier start does not linger.
bool CInit::openArchives(const std::string& dataPath) {
    auto& c = *m_ctx;
    c.cnInfoStandard = c.host->CnInfoStandard();
    c.cnInfoCustomer = c.host->CnInfoCustomer();
    prepareConnectionInfo(c.cnInfoStandard, "Standard_Lamiere.mdb", "Standard_Lamiere", dataPath);
    prepareConnectionInfo(c.cnInfoCustomer, "Custom_Lamiere.mdb", "Custom_Lamiere", dataPath);
    c.customerProblem.clear();
    if (!c.cnInfoStandard->InitConnection()) {
        ShutDown();
        return false;
    }
    const bool customerOpen = c.cnInfoCustomer->InitConnection();
    c.connStandard = c.cnInfoStandard->Conn();
    // A CUSTOMER archive that fails to connect leaves connCustomer null. current always starts on
    // STANDARD.
    c.connCustomer = customerOpen ? c.cnInfoCustomer->Conn() : nullptr;
    c.current = c.connStandard;
    // An archive that cannot answer at all is named with its own reason, before the checks of its
    // layout would call it merely out of date. Without the STANDARD archive nothing can be rated;
    // without the CUSTOMER archive the delivered catalogue still can.
    if (const ArchiveProblem standard = archive_problem(*c.connStandard, *c.cnInfoStandard, "STANDARD");
        !standard.sentence.empty()) {
        c.show(standard.sentence);
        ShutDown();
        return false;
    }
    // An unopened CUSTOMER archive gets the Unreachable kind and its own sentence, so the branch
    // below handles it like any other problem.
    const ArchiveProblem customer =
        customerOpen ? archive_problem(*c.connCustomer, *c.cnInfoCustomer, "CUSTOMER")
                     : ArchiveProblem{DatabaseProblem::Unreachable,
                                      "The CUSTOMER archive (" + archive_location(*c.cnInfoCustomer) + ") cannot be opened."};
    if (!customer.sentence.empty()) {
        c.customerProblem = customer.sentence;
        // A read-only CUSTOMER archive is still read; anything else is left closed.
        const bool readable = customer.kind == DatabaseProblem::ReadOnly;
        // Only ReadOnly keeps the connection. customerProblem stays set in both cases, which makes
        // customer_writable false and keeps the start-up checks off the CUSTOMER archive. For
        // example, a busy archive ends its message with "the CUSTOMER archive is not."
        if (!readable) c.connCustomer.reset();
        c.show(customer.sentence + " The STANDARD archive is open; " +
               (readable ? "the CUSTOMER archive is read but not written." : "the CUSTOMER archive is not."));
    }
    return true;
}

// Needs the core stored by InitializeEx. The module path is binaryPath joined with "Lamiere", plus
// a trailing separator. Language set 0 comes from STANDARD; set 1 is loaded only when a CUSTOMER
// connection survived openArchives, and a read-only one counts.
void CInit::loadScriptingAndTexts(const std::string& binaryPath) {
    auto& c = *m_ctx;
    c.scripting = c.core->CreateObject("DUDERED.CScriptingSys");
    c.modulePath = join_path(binaryPath, "Lamiere") + kPathSeparator;
    c.langPrefix = "xLang";
    ConfigureLanguage(c, 0, c.cnInfoStandard);
    if (c.connCustomer) ConfigureLanguage(c, 1, c.cnInfoCustomer);
}

// True only when the core exists and reports a module named THERMOLIB. Because result starts true,
// an exception is reported and true is still returned.
bool CInit::Validate() {
    ErrorTrap trap(*m_ctx, "CInit.IModuleInterface200_Validate");
    bool result = true;
    try {
        AT;
        if (!m_ctx->core || !m_ctx->core->Module("THERMOLIB")) result = false;
    } catch (...) {
        trap.report();
    }
    return result;
}

// Works after a partial start: every member is checked or reset whether it was ever set, so
// openArchives can call this before scripting and languages exist. Extensions are removed before
// the scripting object is dropped, and open connections are closed before their pointers are
// reset. An exception stops the sequence there and leaves the later members held.
void CInit::ShutDown() {
    ErrorTrap trap(*m_ctx, "CInit.IModuleInterface200_ShutDown");
    try {
        AT;
        if (m_ctx->scripting) {
            if (m_ctx->scripting->hasMember("RemoveExtensions")) m_ctx->scripting->call("RemoveExtensions");
            m_ctx->scripting.reset();
        }
        AT;
        ReleaseLanguages(*m_ctx);
        AT;
        m_ctx->measure.reset();
        m_ctx->core.reset();
        m_ctx->current.reset();
        AT;
        if (m_ctx->connStandard) {
            if (m_ctx->connStandard->isOpen()) m_ctx->connStandard->close();
            m_ctx->connStandard.reset();
        }
        AT;
        if (m_ctx->connCustomer) {
            if (m_ctx->connCustomer->isOpen()) m_ctx->connCustomer->close();
            m_ctx->connCustomer.reset();
        }
        m_ctx->cnInfoStandard.reset();
        m_ctx->cnInfoCustomer.reset();
        m_ctx->customerProblem.clear();
        m_ctx->host.reset();
    } catch (...) {
        trap.report();
    }
}

// Needs m_ctx->core. Without Params, opens file DatabaseName in DefaultPath. With Params, Mode 1
// opens a file in DatabasePath, or in DefaultPath when that is empty; Mode 2 builds a server
// string. A missing Mode or any other mode gives null, and so does any reported exception.
ConnectionPtr CInit::InitConnection(const ConnectionInfoPtr& Params, const std::string& DatabaseName,
                                    const std::string& DefaultPath) {
    ErrorTrap trap(*m_ctx, "CInit.InitConnection");
    ConnectionPtr result;
    try {
        AT;
        auto opener = std::dynamic_pointer_cast<IConnectionOpener>(m_ctx->core->CreateObject("ADODB.Connection"));
        if (!opener) throw std::runtime_error("ActiveX component can't create object");
        if (!Params) {
            AT;
            result = opener->Open(FileConnectionString(DefaultPath, DatabaseName, archive_password()), "", "", -1);
            return result;
        }
        if (!Params->Exists("Mode")) return nullptr;
        int mode = Params->Item("Mode").toInt();
        if (mode == 1) {
            std::string dir = Params->Item("DatabasePath").toString();
            if (dir.empty()) dir = DefaultPath;
            AT;
            result = opener->Open(FileConnectionString(dir, DatabaseName, archive_password()), "", "", -1);
        } else if (mode == 2) {
            AT;
            auto cs = ServerConnectionString(Params->Item("Server").toString(),
                                             static_cast<int>(Params->Item("ConnectionMethod").toDouble()),
                                             static_cast<int>(Params->Item("AuthenticationMethod").toDouble()),
                                             Params->Item("Username").toString(), Params->Item("Password").toString(),
                                             DatabaseName);
            result = opener->Open(cs, "", "", -1);
        }
    } catch (...) {
        trap.report();
    }
    return result;
}

// Created on the first call and kept afterwards. The catalogue commands and Edit share it, so an
// archive chosen through SetArchivio stays chosen for later calls.
CGlobale& CInit::globale() {
    if (!m_Globale) m_Globale = std::make_shared<CGlobale>(m_ctx);
    return *m_Globale;
}

// Returns AddCostr's value, or 0 when it or SetArchivio throws; AggiungiSerie and AggiungiModello
// follow the same pattern.
std::int32_t CInit::AggiungiCostruttore(const std::string& newName, std::int32_t Archivio) {
    ErrorTrap trap(*m_ctx, "CInit.AggiungiCostruttore");
    std::int32_t result = 0;
    try {
        AT;
        globale().SetArchivio(Archivio);
        AT;
        result = globale().AddCostr(newName);
    } catch (...) {
        trap.report();
    }
    return result;
}

std::int32_t CInit::AggiungiSerie(const std::string& newName, std::int32_t Archivio, std::int32_t IdCostr,
                                  std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CInit.AggiungiSerie");
    std::int32_t result = 0;
    try {
        AT;
        globale().SetArchivio(Archivio);
        AT;
        result = globale().addSerie(newName, IdCostr, Tipologia);
    } catch (...) {
        trap.report();
    }
    return result;
}

std::int32_t CInit::AggiungiModello(const std::string& newName, std::int32_t Archivio, std::int32_t IdSerie,
                                    std::int32_t Tipologia) {
    ErrorTrap trap(*m_ctx, "CInit.AggiungiModello");
    std::int32_t result = 0;
    try {
        AT;
        globale().SetArchivio(Archivio);
        AT;
        result = globale().addModel(newName, IdSerie, Tipologia);
    } catch (...) {
        trap.report();
    }
    return result;
}

// The presenter is made once, capturing the CUSTOMER mode and a fixer factory at that moment;
// later calls only change stayOnStandard. The window is also made once and reused by DoAction and
// Edit. Without a core, createFixer stays empty.
IEditorWindow& CInit::editor(bool stayOnStandard) {
    if (!m_Presenter) {
        EditorServices services;
        if (auto info = m_ctx->cnInfoCustomer) services.customerMode = info->Mode();
        if (auto core = m_ctx->core)
            services.createFixer = [core] {
                return std::dynamic_pointer_cast<INumberFieldFixer>(core->CreateObject(kNumberFixerProgId));
            };
        // Texts and messages: the module's own.
        m_Presenter = std::make_unique<ScambiatorePresenter>(m_ctx, std::move(services));
    }
    m_Presenter->setStayOnStandard(stayOnStandard);
    if (!m_Window) m_Window = open_editor_window(*m_Presenter);
    return *m_Window;
}

// Never throws out of read: a failing key leaves 0. editMode and stayOnStandard are both false
// here. The model is loaded only when IdModel is positive, and only after load() has filled the
// window. The call returns as soon as the window is shown modeless.
Variant CInit::DoAction(const std::string&, const ObjectPtr& pbProperties) {
    ErrorTrap trap(*m_ctx, "CInit.DoAction");
    try {
        AT;
        int top = 0, width = 0, height = 0, left = 0, model = 0, archive = 0, series = 0, typology = 0;
        if (pbProperties) {
            // A property set without one of the keys leaves it 0.
            auto read = [&](const char* key, int& target) {
                try {
                    target = pbProperties->get("Item", {Variant(key)}).toInt();
                } catch (...) {
                    target = 0;
                }
            };
            read("Top", top);
            read("Width", width);
            read("Height", height);
            read("Left", left);
            // A host may name a model to start from ("IdModel", with its "Archivio", "IdSerie"
            // and "idTipologia"); the window still browses the whole catalogue.
            read("IdModel", model);
            read("Archivio", archive);
            read("IdSerie", series);
            read("idTipologia", typology);
        }
        AT;
        m_ctx->editMode = false;
        IEditorWindow& window = editor(false);
        AT;
        window.load();
        AT;
        if (model > 0) m_Presenter->caricaLamiera(series, model, typology, archive);
        AT;
        window.showModeless(left, top, width, height);
    } catch (...) {
        trap.report();
    }
    return Variant();
}

// Chooses the archive on the shared catalogue and sets editMode with stayOnStandard true. It then
// loads the named model and blocks in showModal. Once the window exists, its menu is made visible
// again after showModal returns or after any reported exception.
Variant CInit::Edit(std::int32_t Archivio, std::int32_t, std::int32_t IdSerie, std::int32_t IdModel,
                    std::int32_t idTipologia) {
    ErrorTrap trap(*m_ctx, "CInit.Edit");
    IEditorWindow* window = nullptr;
    try {
        AT;
        globale().SetArchivio(Archivio);
        AT;
        m_ctx->editMode = true;
        window = &editor(true);
        AT;
        // The window stays on the selection it was opened for.
        window->setMenuVisible(false);
        AT;
        window->load();
        AT;
        m_Presenter->caricaLamiera(IdSerie, IdModel, idTipologia, Archivio);
        AT;
        window->showModal();
    } catch (...) {
        trap.report();
    }
    if (window) window->setMenuVisible(true);
    return Variant();
}

// Mode 0 only asks: Cancel is set to -1 while the window exists and is open, and is otherwise left
// as the host passed it. Any other mode closes the window but keeps the object, so editor() can
// reuse it.
void CInit::GUI_Unload(std::int16_t& Cancel, std::int16_t UnloadMode) {
    ErrorTrap trap(*m_ctx, "CInit.GUI_Unload");
    try {
        AT;
        if (UnloadMode == 0) {
            if (m_Window && m_Window->isOpen()) Cancel = -1;
            return;
        }
        AT;
        if (m_Window) m_Window->close();
    } catch (...) {
        trap.report();
    }
}

// A fresh exchanger is built on the shared context for each call; an exception yields an empty
// string.
std::string CInit::AlberoDiVisualizzazione(std::int32_t idTipologia) {
    ErrorTrap trap(*m_ctx, "CInit.AlberoDiVisualizzazione");
    std::string result;
    try {
        AT;
        CScambiatoreLamiere exchanger(m_ctx);
        result = exchanger.Albero(idTipologia);
    } catch (...) {
        trap.report();
    }
    return result;
}

}  // namespace lamiere::module
