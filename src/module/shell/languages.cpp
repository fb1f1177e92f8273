#include "module/shell/languages.h"

#include "module/shell/error_trap.h"
#include "module/shell/module_state.h"

namespace lamiere::module {

LanguageComponentPtr g_Lang;
LanguageComponentPtr g_LangCustom;
std::vector<int> g_LangMap;
std::vector<int> g_LangCustomMap;
LanguageState g_LangState;

namespace {

const char* const kCustomPrefix = "xlang";

/// A new language component from the host, or nothing when the host has none.
LanguageComponentPtr create_component() {
    if (!g_Core) return nullptr;
    return std::dynamic_pointer_cast<ILanguageComponent>(g_Core->CreateObject(kLanguageComponentProgId));
}

/// After a load: the selected flag is cleared and English becomes the base language. Without an
/// "ENGLISH" language the index ends one past the last language.
int after_load(ILanguageComponent& lang) {
    g_LangState.selected = false;
    int i = 0;
    for (; i < lang.NumLanguages(); ++i)
        if (to_upper(lang.LanguageName(i)) == "ENGLISH") break;
    lang.SetBaseLanguage(i);
    return i;
}

void loaded_standard() {
    g_LangState.loaded = true;
    g_LangState.englishIndex = 0;
    g_LangState.englishIndex = after_load(*g_Lang);
}

void loaded_custom() {
    g_LangState.customEnglishIndex = 0;
    g_LangState.customEnglishIndex = after_load(*g_LangCustom);
}

/// Fills a map with the English index, then points every host language at the component
/// language of the same name. A host without languages leaves the map as it was.
void build_map(const HostCorePtr& core, const LanguageComponentPtr& lang, int english, std::vector<int>& map,
               int& hostCount) {
    if (!core || !core->hasMember("NumLanguages")) return;
    int count = core->get("NumLanguages").toInt();
    if (count < 1) return;
    hostCount = count;
    map.assign(static_cast<std::size_t>(count), english);
    if (!lang) return;
    std::vector<std::string> hostNames;
    for (int j = 0; j < count; ++j) hostNames.push_back(to_upper(core->get("LanguageName", {j}).toString()));
    for (int i = 0; i < lang->NumLanguages(); ++i) {
        auto name = to_upper(lang->LanguageName(i));
        for (int j = 0; j < count; ++j)
            if (hostNames[static_cast<std::size_t>(j)] == name) map[static_cast<std::size_t>(j)] = i;
    }
}

int map_language(const std::vector<int>& map, int hostCount, int n) {
    if (n >= 0 && n < hostCount && n < static_cast<int>(map.size())) return map[static_cast<std::size_t>(n)];
    return n;
}

std::string join_directory(const std::string& dir, const std::string& name) {
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) return dir + name + kPathSeparator;
    return dir + kPathSeparator + name + kPathSeparator;
}

}  // namespace

void ConfigureLanguage(int archive, const ConnectionInfoPtr& cnInfo) {
    int mode = cnInfo ? cnInfo->Mode() : 1;
    if (archive == 0) {
        if (mode == 1) InitLanguage();
        else if (mode == 2) InitLanguageDB("Languages", "Standard_Lamiere", cnInfo);
        CreateIds(g_Core);
    } else {
        if (mode == 1) InitLanguageCustom(join_directory(g_DataPath, "Lamiere"));
        else if (mode == 2) InitLanguageCustomDB("Languages", "Custom_Lamiere", cnInfo);
        CreateIdsCustom(g_Core);
    }
}

void InitLanguage() {
    if (!g_Lang) g_Lang = create_component();
    if (!g_Lang) return;
    g_Lang->LoadFiles(g_ModulePath, g_LangPrefix);
    loaded_standard();
}

void InitLanguageDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo) {
    if (!g_Lang) g_Lang = create_component();
    if (!g_Lang) return;
    g_Lang->LoadDB(table, database, cnInfo);
    loaded_standard();
}

void CreateIds(const HostCorePtr& core) {
    build_map(core, g_Lang, g_LangState.englishIndex, g_LangMap, g_LangState.hostCount);
}

void InitLanguageCustom(const std::string& directory) {
    ErrorTrap trap("CustomLanguage.InitLanguageCustom", "QUASAR");
    try {
        AT;
        if (!g_LangCustom) g_LangCustom = create_component();
        if (!g_LangCustom) return;
        AT;
        g_LangCustom->LoadFiles(directory, kCustomPrefix);
        AT;
        loaded_custom();
    } catch (...) {
        trap.report();
    }
}

void InitLanguageCustomDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& cnInfo) {
    ErrorTrap trap("CustomLanguage.InitLanguageCustomDB", "QUASAR");
    try {
        AT;
        if (!g_LangCustom) g_LangCustom = create_component();
        if (!g_LangCustom) return;
        AT;
        g_LangCustom->LoadDB(table, database, cnInfo);
        AT;
        loaded_custom();
    } catch (...) {
        trap.report();
    }
}

void CreateIdsCustom(const HostCorePtr& core) {
    ErrorTrap trap("CustomLanguage.CreateIdsCustom", "QUASAR");
    try {
        AT;
        build_map(core, g_LangCustom, g_LangState.customEnglishIndex, g_LangCustomMap, g_LangState.customHostCount);
    } catch (...) {
        trap.report();
    }
}

int MapHostLanguage(int hostLanguage) { return map_language(g_LangMap, g_LangState.hostCount, hostLanguage); }

int MapHostLanguageCustom(int hostLanguage) {
    return map_language(g_LangCustomMap, g_LangState.customHostCount, hostLanguage);
}

std::string LangText(int number) {
    if (!g_LangState.loaded) InitLanguage();
    if (!g_Lang) return {};
    if (!g_LangState.selected) {
        auto wanted = to_upper(g_LangState.requestedLanguage);
        for (int i = 0; i < g_Lang->NumLanguages(); ++i) {
            if (to_upper(g_Lang->LanguageName(i)) == wanted) {
                g_Lang->SetLanguage(i);
                break;
            }
        }
        g_LangState.selected = true;
    }
    return g_Lang->Text(number, -1);
}

void SetHostLanguage(int hostLanguage) {
    if (!g_Lang) g_Lang = create_component();
    if (!g_Lang) return;
    g_Lang->SetLanguage(MapHostLanguage(hostLanguage));
    if (g_LangCustom) g_LangCustom->SetLanguage(MapHostLanguageCustom(hostLanguage));
    // The text lookup re-selects by name after a reload: it follows the host's choice.
    g_LangState.requestedLanguage.clear();
    if (g_Core && g_Core->hasMember("LanguageName") && hostLanguage >= 0 && hostLanguage < g_LangState.hostCount)
        g_LangState.requestedLanguage = g_Core->get("LanguageName", {hostLanguage}).toString();
}

void ReleaseLanguages() {
    g_Lang.reset();
    g_LangCustom.reset();
    g_LangMap.clear();
    g_LangCustomMap.clear();
    g_LangState = LanguageState{};
}

}  // namespace lamiere::module
