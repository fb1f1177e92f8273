#pragma once
// The module entry object: start-up, validation and shut-down, and the host's commands.
#include <cstdint>
#include <memory>
#include <string>

#include "hostapi/host.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CGlobale;
class ScambiatorePresenter;
class IEditorWindow;

/// Connection-string texts of the two archive kinds.
std::string FileConnectionString(const std::string& directory, const std::string& databaseName,
                                 const std::string& password);
std::string ServerConnectionString(const std::string& server, int connectionMethod, int authenticationMethod,
                                   const std::string& user, const std::string& password,
                                   const std::string& databaseName);

class CInit final : public IModuleInterface200 {
public:
    CInit();
    ~CInit() override;

    bool InitializeEx(const HostContextPtr& context) override;
    bool Validate() override;
    void ShutDown() override;
    std::string ObjectType() const { return "LAMIERE.CInit"; }
    /// What the module knows once started; every object the factory creates shares it.
    const ModuleContextPtr& context() const { return m_ctx; }

    /// Opens an archive from a parameter set with the connection-info keys; nothing on failure.
    ConnectionPtr InitConnection(const ConnectionInfoPtr& Params, const std::string& DatabaseName,
                                 const std::string& DefaultPath);

    /// Catalogue commands: switch to archive `Archivio` (0 STANDARD, else CUSTOMER; it stays
    /// switched) and add there. Results as CGlobale's AddCostr, addSerie and addModel.
    std::int32_t AggiungiCostruttore(const std::string& newName, std::int32_t Archivio);
    std::int32_t AggiungiSerie(const std::string& newName, std::int32_t Archivio, std::int32_t IdCostr,
                               std::int32_t Tipologia);
    std::int32_t AggiungiModello(const std::string& newName, std::int32_t Archivio, std::int32_t IdSerie,
                                 std::int32_t Tipologia);

    /// Opens the archive editor window on the catalogue (modeless). `pbProperties` may give its
    /// "Top", "Left", "Width" and "Height"; 0 or missing centres it at its own size. It may name a
    /// model to show first ("IdModel", "Archivio", "IdSerie", "idTipologia"). Always empty.
    Variant DoAction(const std::string& commandName, const ObjectPtr& pbProperties);
    /// Opens the archive editor on a model of archive `Archivio` and returns when the user closes
    /// it; the window stays on that selection (no menu, no archive selector). Always empty.
    Variant Edit(std::int32_t Archivio, std::int32_t IdCostr, std::int32_t IdSerie, std::int32_t IdModel,
                 std::int32_t idTipologia);
    /// UnloadMode 0: asks whether the module may close; `Cancel` becomes -1 while one of its windows
    /// is open. Any other mode closes the windows.
    void GUI_Unload(std::int16_t& Cancel, std::int16_t UnloadMode);
    /// The catalogue tree document of a typology (0: every typology).
    std::string AlberoDiVisualizzazione(std::int32_t idTipologia = 0);
    /// The editor window, when one was made (tests look at it).
    IEditorWindow* editorWindow() const { return m_Window.get(); }

    // Start-up checks of the archives (identifiers, tables and columns, factor flags).
    bool CheckGuid();
    bool CheckTables();
    void ControllaTabellaParametri();
    void ControllaTabellaParametriSurriscaldamento();

private:
    /// Opens both archives and checks that they answer; false when the STANDARD one cannot serve
    /// (the module is shut down then). A CUSTOMER archive that cannot serve is left closed, or
    /// read-only, with the reason kept in the context.
    bool openArchives(const std::string& dataPath);
    /// The scripting system and the texts of both archives.
    void loadScriptingAndTexts(const std::string& binaryPath);

    ModuleContextPtr m_ctx = std::make_shared<ModuleContext>();
    /// The catalogue object of the commands, made on first use.
    CGlobale& globale();
    std::shared_ptr<CGlobale> m_Globale;
    /// The archive editor: one window for the module's life, made the first time it opens.
    IEditorWindow& editor(bool stayOnStandard);
    std::unique_ptr<ScambiatorePresenter> m_Presenter;
    std::unique_ptr<IEditorWindow> m_Window;

    void prepareConnectionInfo(const ConnectionInfoPtr& info, const std::string& fileName,
                               const std::string& databaseName, const std::string& dataPath);
    bool probeFactorFlagsNeedConversion();
    bool convertFactorFlags(ICoreUtilities& util);
};

/// What keeps an archive from serving: the kind, and one sentence naming the archive and its
/// location; an empty sentence when it answers (a missing table is not this).
struct ArchiveProblem {
    DatabaseProblem kind = DatabaseProblem::Other;
    std::string sentence;
};
ArchiveProblem archive_problem(IConnection& conn, const IConnectionInfo& info, const char* name);

}  // namespace lamiere::module
