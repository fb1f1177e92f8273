// The module's language texts: loading at start-up from files or from the archives' "Languages"
// tables, the maps onto the host's languages, CoreSetLanguage and the text lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "module/shell/core_interface.h"
#include "module/shell/languages.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The language files shipped with the module, found relative to the test data directory.
const std::string kShippedLanguages = std::string(LAMIERE_TEST_DATA) + "/../../data/lang";
const char* const kLanguagesTable = "CREATE TABLE Languages (Language VARCHAR(64), StringId INTEGER, StringText VARCHAR(1000))";

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode writes the text's bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

void insert_texts(const ConnectionPtr& conn, const std::string& language, const std::map<int, std::string>& texts) {
    for (const auto& [id, text] : texts)
        conn->execute("INSERT INTO Languages (Language, StringId, StringText) VALUES (?, ?, ?)",
                      {Variant(language), Variant(id), Variant(text)});
}

void set_language(StartedModule& m, int hostLanguage) {
    Args a{Variant(hostLanguage)};
    m.context->factory()->call("CoreSetLanguage", a);  // by name, as the host calls it
}

class Languages : public ::testing::TestWithParam<EngineKind> {
protected:
    // The host's languages (reference host): 0 English, 1 Italian, 2 German, 3 French, 4 Spanish.
    void prepare(ArchivePair& archives) {
        archives.createCurrent();
        if (archives.engine() == EngineKind::SQLite) {
            auto moduleDir = fs::path(archives.dataPath()) / "bin/Lamiere";
            fs::create_directories(moduleDir);
            for (const auto& f : fs::directory_iterator(kShippedLanguages))
                fs::copy_file(f.path(), moduleDir / f.path().filename());
            write(fs::path(archives.dataPath()) / "Lamiere/xlang_it.lng", "language = Italian\n1 = cliente\n");
            write(fs::path(archives.dataPath()) / "Lamiere/xlang_fr.lng", "language = French\n1 = client\n");
        } else {
            auto standard = archives.openStandard();
            standard->execute(kLanguagesTable);
            insert_texts(standard, "English", {{102, "Archive"}, {104, "Typology"}, {160, "Plate heat exchanger archive"}});
            insert_texts(standard, "Italian", {{102, "Archivio"}, {160, "Archivio scambiatori a piastre"}});
            auto customer = archives.openCustomer();
            customer->execute(kLanguagesTable);
            insert_texts(customer, "French", {{1, "client"}});
            insert_texts(customer, "Italian", {{1, "cliente"}});
        }
    }
};

TEST_P(Languages, StartUpLoadsBothArchivesAndTheHostSwitchesLanguage) {
    // Here a missing PostgreSQL server ends the test early, and it counts as passed.
    if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) return;
    TempDir dir;
    ArchivePair archives(GetParam(), dir);
    prepare(archives);
    StartedModule m(archives);
    ASSERT_TRUE(m.start()) << ::testing::PrintToString(m.box.messages);
    EXPECT_TRUE(m.box.messages.empty()) << m.box.messages[0];

    auto& texts = m.ctx()->languages;
    ASSERT_NE(texts.standard, nullptr);
    ASSERT_EQ(texts.standard->NumLanguages(), 2);  // English, Italian
    EXPECT_EQ(texts.englishIndex, 0);
    // Indexed by host language: host Italian (1) maps to Italian 1, and every other host language
    // to English 0.
    EXPECT_THAT(texts.map, ElementsAre(0, 1, 0, 0, 0));
    // Customer languages: French and Italian (files in name order, table rows by name); no
    // English there, so unmatched host languages map one past the last index.
    ASSERT_NE(texts.custom, nullptr);
    // Customer languages are French 0 and Italian 1; with no English, the English index is 2, the
    // count.
    EXPECT_EQ(texts.customEnglishIndex, 2);
    // Traced: host 0 English gives 2, 1 Italian gives 1, 2 German gives 2, 3 French gives 0, 4
    // Spanish gives 2.
    EXPECT_THAT(texts.customMap, ElementsAre(2, 1, 2, 0, 2));

    EXPECT_EQ(module::LangText(*m.ctx(), 160), "Plate heat exchanger archive");  // English to start with
    set_language(m, 1);
    EXPECT_EQ(module::LangText(*m.ctx(), 160), "Archivio scambiatori a piastre");
    // The shipped Italian file has text 104, but the server table gives Italian no row 104, so
    // English is used.
    EXPECT_EQ(module::LangText(*m.ctx(), 104), GetParam() == EngineKind::SQLite ? "Tipologia" : "Typology");  // English stands in
    EXPECT_EQ(texts.custom->Text(1), "cliente");
    set_language(m, 2);  // German: no module texts, English
    EXPECT_EQ(module::LangText(*m.ctx(), 102), "Archive");
    set_language(m, 3);  // French: the customer side has it
    EXPECT_EQ(texts.custom->Text(1), "client");
    // 42 is beyond the map, so it reaches the component unchanged; no language has that index, so
    // English texts answer.
    set_language(m, 42);  // outside the map: passed on unchanged, so English stands in
    EXPECT_EQ(texts.standard->CurrentLanguage(), 42);
    EXPECT_EQ(module::LangText(*m.ctx(), 102), "Archive");

    // The text lookup follows the host's last choice across a reload.
    set_language(m, 1);
    // Reloading the standard texts keeps the host's last choice, Italian.
    module::ConfigureLanguage(*m.ctx(), 0, m.ctx()->cnInfoStandard);
    EXPECT_EQ(module::LangText(*m.ctx(), 102), "Archivio");

    // started is cleared because the shut-down was done here; afterwards the texts and the map are
    // released.
    m.init->ShutDown();
    m.started = false;
    EXPECT_EQ(texts.standard, nullptr);
    EXPECT_TRUE(texts.map.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Languages, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& i) { return engine_name(i.param); });

// The routines on their own, with a host core whose languages the test chooses.
struct LanguageRoutines : ::testing::Test {
    host::RecordingMessageBox box;
    std::shared_ptr<host::HostCore> core = std::make_shared<host::HostCore>(box);
    TempDir dir;
    module::ModuleContextPtr context = std::make_shared<module::ModuleContext>();
    module::LanguageTexts& texts = context->languages;
    LanguageRoutines() {
        host::register_standard_components(*core);
        context->core = core;
        context->modulePath = dir.str() + "/module/";
        context->langPrefix = "xLang";
        context->dataPath = dir.str();
    }
};

// Files sort as de (0), then it (1); "italian" matches the host's Italian despite its case, while
// "Deutsch" matches no host language and there is no English file, so English falls one past the
// last index, 2, and host languages English, Italian and Japanese map to 2, 1 and 2.
TEST_F(LanguageRoutines, WithoutEnglishTheMapsHoldOnePastTheLastIndex) {
    write(dir.path() / "module/xLang_de.lng", "language = Deutsch\n1 = eins\n");
    write(dir.path() / "module/xLang_it.lng", "language = italian\n1 = uno\n");
    core->setLanguages({"English", "Italian", "Japanese"});
    module::ConfigureLanguage(*context, 0, nullptr);
    EXPECT_EQ(texts.englishIndex, 2);
    EXPECT_EQ(texts.standard->BaseLanguage(), 2);
    EXPECT_THAT(texts.map, ElementsAre(2, 1, 2));
    struct Case {
        int host;
        int mapped;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {-1, -1}, {100, 100}};
    for (const auto& c : cases) EXPECT_EQ(module::MapHostLanguage(texts, c.host), c.mapped) << c.host;
}

// A host that lists no languages leaves the map from the earlier configuration as it was, so host
// 1 still maps to 0.
TEST_F(LanguageRoutines, AHostWithoutLanguagesLeavesTheMapAlone) {
    write(dir.path() / "module/xLang_en.lng", "language = English\n1 = one\n");
    core->setLanguages({"English", "Italian"});
    module::ConfigureLanguage(*context, 0, nullptr);
    core->setLanguages({});
    module::CreateIds(*context, core);
    EXPECT_THAT(texts.map, ElementsAre(0, 0));
    EXPECT_EQ(module::MapHostLanguage(texts, 1), 0);
}

// No configuration beforehand: asking for a text loads the files on demand and marks them loaded.
TEST_F(LanguageRoutines, TheFirstTextRequestLoadsTheFiles) {
    write(dir.path() / "module/xLang_en.lng", "language = English\n7 = seven\n");
    EXPECT_EQ(texts.standard, nullptr);
    EXPECT_EQ(module::LangText(*context, 7), "seven");
    EXPECT_TRUE(texts.loaded);
}

TEST_F(LanguageRoutines, CustomerLoadErrorsShowTheQuasarLocation) {
    write(dir.path() / "Lamiere/xlang_bad.lng", "language = English\nnot a line\n");
    module::ConfigureLanguage(*context, 1, nullptr);
    ASSERT_EQ(box.messages.size(), 1u);
    EXPECT_THAT(box.messages[0], HasSubstr("xlang_bad.lng:2"));
    EXPECT_THAT(box.messages[0], HasSubstr("\r\nin QUASAR.CustomLanguage.InitLanguageCustom at line "));
}

// With the language component withheld, neither load creates texts, lookups return "", and
// changing language shows nothing.
TEST_F(LanguageRoutines, AHostWithoutALanguageComponentLeavesTextsEmpty) {
    core->withhold(kLanguageComponentProgId);
    module::ConfigureLanguage(*context, 0, nullptr);
    module::ConfigureLanguage(*context, 1, nullptr);
    EXPECT_EQ(module::LangText(*context, 102), "");
    module::CoreInterface factory(context);
    factory.CoreSetLanguage(1);
    EXPECT_TRUE(box.messages.empty());
}

}  // namespace
}  // namespace lamiere::test
