#include "module/shell/languages.h"

#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {

const char* const kCustomPrefix = "xlang";

/// A new language component from the host, or nothing when the host has none.
LanguageComponentPtr create_component(const ModuleContext& context) {
    if (!context.core) return nullptr;
    return std::dynamic_pointer_cast<ILanguageComponent>(context.core->CreateObject(kLanguageComponentProgId));
}

/// After a load: the selected flag is cleared and English becomes the base language. Without an
/// "ENGLISH" language the index ends one past the last language.
int after_load(LanguageTexts& texts, ILanguageComponent& lang) {
    texts.selected = false;
    int i = 0;
    for (; i < lang.NumLanguages(); ++i)
        if (to_upper(lang.LanguageName(i)) == "ENGLISH") break;
    lang.SetBaseLanguage(i);
    return i;
}

void loaded_standard(LanguageTexts& t) {
    t.loaded = true;
    t.englishIndex = 0;
    t.englishIndex = after_load(t, *t.standard);
}

void loaded_custom(LanguageTexts& t) {
    t.customEnglishIndex = 0;
    t.customEnglishIndex = after_load(t, *t.custom);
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

void ConfigureLanguage(ModuleContext& context, int archive, const ConnectionInfoPtr& cnInfo) {
    int mode = cnInfo ? cnInfo->Mode() : 1;
    if (archive == 0) {
        if (mode == 1) InitLanguage(context);
        else if (mode == 2) InitLanguageDB(context, "Languages", "Standard_Lamiere", cnInfo);
        CreateIds(context, context.core);
    } else {
        if (mode == 1) InitLanguageCustom(context, join_directory(context.dataPath, "Lamiere"));
        else if (mode == 2) InitLanguageCustomDB(context, "Languages", "Custom_Lamiere", cnInfo);
        CreateIdsCustom(context, context.core);
    }
}

void InitLanguage(ModuleContext& context) {
    auto& t = context.languages;
    if (!t.standard) t.standard = create_component(context);
    if (!t.standard) return;
    t.standard->LoadFiles(context.modulePath, context.langPrefix);
    loaded_standard(t);
}

void InitLanguageDB(ModuleContext& context, const std::string& table, const std::string& database,
                    const ConnectionInfoPtr& cnInfo) {
    auto& t = context.languages;
    if (!t.standard) t.standard = create_component(context);
    if (!t.standard) return;
    t.standard->LoadDB(table, database, cnInfo);
    loaded_standard(t);
}

void CreateIds(ModuleContext& context, const HostCorePtr& core) {
    auto& t = context.languages;
    build_map(core, t.standard, t.englishIndex, t.map, t.hostCount);
}

namespace {
/// Loads the CUSTOMER texts with `load`, reporting a failure as the CUSTOMER texts' routines do.
template <class Load>
void load_custom(ModuleContext& context, const char* where, Load load) {
    ErrorTrap trap(context, where, "QUASAR");
    try {
        AT;
        auto& t = context.languages;
        if (!t.custom) t.custom = create_component(context);
        if (!t.custom) return;
        AT;
        load(*t.custom);
        AT;
        loaded_custom(t);
    } catch (...) {
        trap.report();
    }
}
}  // namespace

void InitLanguageCustom(ModuleContext& context, const std::string& directory) {
    load_custom(context, "CustomLanguage.InitLanguageCustom",
                [&](ILanguageComponent& c) { c.LoadFiles(directory, kCustomPrefix); });
}

void InitLanguageCustomDB(ModuleContext& context, const std::string& table, const std::string& database,
                          const ConnectionInfoPtr& cnInfo) {
    load_custom(context, "CustomLanguage.InitLanguageCustomDB",
                [&](ILanguageComponent& c) { c.LoadDB(table, database, cnInfo); });
}

void CreateIdsCustom(ModuleContext& context, const HostCorePtr& core) {
    ErrorTrap trap(context, "CustomLanguage.CreateIdsCustom", "QUASAR");
    try {
        AT;
        auto& t = context.languages;
        build_map(core, t.custom, t.customEnglishIndex, t.customMap, t.customHostCount);
    } catch (...) {
        trap.report();
    }
}

int MapHostLanguage(const LanguageTexts& t, int hostLanguage) { return map_language(t.map, t.hostCount, hostLanguage); }

int MapHostLanguageCustom(const LanguageTexts& t, int hostLanguage) {
    return map_language(t.customMap, t.customHostCount, hostLanguage);
}

std::string LangText(ModuleContext& context, int number) {
    auto& t = context.languages;
    if (!t.loaded) InitLanguage(context);
    if (!t.standard) return {};
    if (!t.selected) {
        auto wanted = to_upper(t.requestedLanguage);
        for (int i = 0; i < t.standard->NumLanguages(); ++i) {
            if (to_upper(t.standard->LanguageName(i)) == wanted) {
                t.standard->SetLanguage(i);
                break;
            }
        }
        t.selected = true;
    }
    return t.standard->Text(number, -1);
}

void SetHostLanguage(ModuleContext& context, int hostLanguage) {
    auto& t = context.languages;
    if (!t.standard) t.standard = create_component(context);
    if (!t.standard) return;
    t.standard->SetLanguage(MapHostLanguage(t, hostLanguage));
    if (t.custom) t.custom->SetLanguage(MapHostLanguageCustom(t, hostLanguage));
    // The text lookup re-selects by name after a reload: it follows the host's choice.
    t.requestedLanguage.clear();
    const auto& core = context.core;
    if (core && core->hasMember("LanguageName") && hostLanguage >= 0 && hostLanguage < t.hostCount)
        t.requestedLanguage = core->get("LanguageName", {hostLanguage}).toString();
}

void ReleaseLanguages(ModuleContext& context) { context.languages = LanguageTexts{}; }

}  // namespace lamiere::module
