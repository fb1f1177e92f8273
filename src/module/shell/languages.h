#pragma once
// The module's texts in the user's language: two instances of the host's language component, one
// for the module's own texts (`g_Lang`, from the module directory or the STANDARD archive) and one
// for the CUSTOMER side (`g_LangCustom`, from the data directory or the CUSTOMER archive), and the
// maps from the host's language numbers onto the components' language indexes.
#include <string>
#include <vector>

#include "hostapi/language.h"

namespace lamiere::module {

extern LanguageComponentPtr g_Lang;
extern LanguageComponentPtr g_LangCustom;
/// Component language index for each host language number (0 ... host count - 1).
extern std::vector<int> g_LangMap;
extern std::vector<int> g_LangCustomMap;

/// What the language routines keep besides the components and the maps.
struct LanguageState {
    bool loaded = false;          ///< g_Lang has been loaded
    bool selected = false;        ///< the text lookup has selected a language by name
    int englishIndex = 0;         ///< index of "ENGLISH" in g_Lang (one past the last when absent)
    int customEnglishIndex = 0;   ///< the same in g_LangCustom
    int hostCount = 0;            ///< host "NumLanguages" when g_LangMap was built
    int customHostCount = 0;      ///< the same for g_LangCustomMap
    /// The language the text lookup selects by name: the host's language last set through
    /// CoreSetLanguage ("" until the host sets one).
    std::string requestedLanguage;
};
extern LanguageState g_LangState;

/// Loads the texts of one archive: 0 = STANDARD, any other value = CUSTOMER. File archives (or no
/// connection info) read language files, server archives their "Languages" table.
void ConfigureLanguage(int archive, const ConnectionInfoPtr& cnInfo);

/// Standard texts from the files of g_ModulePath named g_LangPrefix...
void InitLanguage();
/// Standard texts from a table of an archive.
void InitLanguageDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo);
/// Builds g_LangMap from the host's languages.
void CreateIds(const HostCorePtr& core);
/// Customer texts from the files of `directory` named "xlang...".
void InitLanguageCustom(const std::string& directory);
void InitLanguageCustomDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo);
void CreateIdsCustom(const HostCorePtr& core);

/// Host language number -> g_Lang language index; numbers outside the map pass unchanged.
int MapHostLanguage(int hostLanguage);
/// The same through g_LangCustomMap.
int MapHostLanguageCustom(int hostLanguage);

/// Text of a string number in the current language (English when the language lacks it, "" when
/// no language has it).
std::string LangText(int number);

/// Switches the texts to a host language (CoreSetLanguage).
void SetHostLanguage(int hostLanguage);

/// Releases the components and clears the state (ShutDown).
void ReleaseLanguages();

}  // namespace lamiere::module
