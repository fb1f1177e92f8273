#pragma once
// What the module knows once it has started: the host and its services, the two archives, the
// language texts and the scripting system. Start-up builds one context; the class factory hands
// it to every object it creates, and each object keeps it for its whole life. Nothing of it lives
// at namespace scope. One thread uses a context, except for ratings run side by side by a
// selection: they only count and show their failures, which is locked.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host.h"
#include "hostapi/language.h"

namespace lamiere::module {

/// The module's texts in the user's language: one language component for the module's own texts
/// (from the module directory or the STANDARD archive) and one for the CUSTOMER side (from the
/// data directory or the CUSTOMER archive), with the maps from the host's language numbers onto
/// the components' language indexes.
struct LanguageTexts {
    LanguageComponentPtr standard;
    LanguageComponentPtr custom;
    /// Component language index for each host language number (0 ... host count - 1).
    std::vector<int> map;
    std::vector<int> customMap;
    bool loaded = false;          ///< `standard` has been loaded
    bool selected = false;        ///< the text lookup has selected a language by name
    int englishIndex = 0;         ///< index of "ENGLISH" in `standard` (one past the last when absent)
    int customEnglishIndex = 0;   ///< the same in `custom`
    int hostCount = 0;            ///< host "NumLanguages" when `map` was built
    int customHostCount = 0;      ///< the same for `customMap`
    /// The language the text lookup selects by name: the host's language last set through
    /// CoreSetLanguage ("" until the host sets one).
    std::string requestedLanguage;
};

/// Which archive a call works on.
enum class Archive { Standard = 0, Customer = 1 };

/// The archive a host's number names: 0 is STANDARD, any other value CUSTOMER.
constexpr Archive archive_from_number(long number) { return number == 0 ? Archive::Standard : Archive::Customer; }

struct ModuleContext {
    HostContextPtr host;
    std::string dataPath;
    HostCorePtr core;
    MeasureServicePtr measure;
    ConnectionInfoPtr cnInfoStandard;
    ConnectionInfoPtr cnInfoCustomer;
    ConnectionPtr connStandard;
    ConnectionPtr connCustomer;
    /// The archive the catalogue calls of a host work on when they name none: the one its last
    /// SetArchivio / selectArchive chose. Calls inside the module always name their archive.
    ConnectionPtr current;
    /// Why the CUSTOMER archive cannot be used, or written (empty when it can): a start-up that
    /// finds it missing, damaged, busy or read-only goes on with the STANDARD archive alone.
    std::string customerProblem;
    ObjectPtr scripting;
    std::string modulePath;
    std::string langPrefix = "xLang";
    bool editMode = false;
    LanguageTexts languages;
    /// Depth of the model macros a rating is running (the archives are read-only meanwhile).
    int macroDepth = 0;
    /// How many failures the module has reported (every message of its error trap). Ratings
    /// side by side (a selection) may report at the same moment.
    std::atomic<std::size_t> reportedFailures{0};

    /// The connection of an archive; raises std::runtime_error with the reason when it is not open.
    ConnectionPtr connection(Archive archive) const;
    /// The CUSTOMER connection; raises std::runtime_error with the reason when there is none.
    ConnectionPtr customer() const { return connection(Archive::Customer); }
    /// The archive chosen for a host's catalogue calls; raises when none is open.
    IConnection& currentArchive() const;
    /// The host's core utilities (GUIDs, users, table checks); raises when the host has none.
    std::shared_ptr<ICoreUtilities> utilities() const;
    /// Shows a message through the host's message service (standard error when there is no host).
    void show(const std::string& text) const noexcept;

private:
    mutable std::mutex showing_;
};

using ModuleContextPtr = std::shared_ptr<ModuleContext>;

/// The archive password of file archives; a setting whose default is the delivered value.
std::string archive_password();

/// Directory separator used when paths are joined.
constexpr char kPathSeparator = '/';

}  // namespace lamiere::module
