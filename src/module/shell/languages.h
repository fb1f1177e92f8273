#pragma once
// The module's texts in the user's language (the texts a context keeps): loading from language
// files or from an archive's "Languages" table, the maps onto the host's languages, the text
// lookup and the host's language switch.
#include <string>

#include "module/shell/module_context.h"

namespace lamiere::module {

/// Loads the texts of one archive: 0 = STANDARD, any other value = CUSTOMER. File archives (or no
/// connection info) read language files, server archives their "Languages" table.
void ConfigureLanguage(ModuleContext& context, int archive, const ConnectionInfoPtr& cnInfo);

/// Standard texts from the files of the module path named after the language prefix.
void InitLanguage(ModuleContext& context);
/// Standard texts from a table of an archive.
void InitLanguageDB(ModuleContext& context, const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo);
/// Builds the map of the standard texts from the host's languages.
void CreateIds(ModuleContext& context, const HostCorePtr& core);
/// Customer texts from the files of `directory` named "xlang...".
void InitLanguageCustom(ModuleContext& context, const std::string& directory);
void InitLanguageCustomDB(ModuleContext& context, const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo);
void CreateIdsCustom(ModuleContext& context, const HostCorePtr& core);

/// Host language number -> standard texts' language index; numbers outside the map pass unchanged.
int MapHostLanguage(const LanguageTexts& texts, int hostLanguage);
/// The same for the CUSTOMER texts.
int MapHostLanguageCustom(const LanguageTexts& texts, int hostLanguage);

/// Text of a string number in the current language (English when the language lacks it, "" when
/// no language has it).
std::string LangText(ModuleContext& context, int number);

/// Switches the texts to a host language (CoreSetLanguage).
void SetHostLanguage(ModuleContext& context, int hostLanguage);

/// Releases the components and clears the state (ShutDown).
void ReleaseLanguages(ModuleContext& context);

}  // namespace lamiere::module
