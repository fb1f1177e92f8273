// The host's language component: language files, the "Languages" table on both engines, and the
// texts shipped for the archive editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "host/db/connections.h"
#include "host/lang/language_component.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using ::testing::HasSubstr;

const std::string kShippedLanguages = std::string(LAMIERE_TEST_DATA) + "/../../data/lang";

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(LanguageFile, ReadsNumberedTextsWithCommentsEscapesBomAndCrLf) {
    auto [name, texts] = host::parse_language_file(
        "x.lng", "\xEF\xBB\xBF# comment\r\nlanguage = Italian\r\n\r\n102 = Archivio \r\n106=  a\\nb\\t\\\\c\\s\r\n"
                 "104 = first\n104 = replaced = still text\n");
    EXPECT_EQ(name, "Italian");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[102], "Archivio");
    EXPECT_EQ(texts[106], "a\nb\t\\c ");
    EXPECT_EQ(texts[104], "replaced = still text");
}

TEST(LanguageFile, MalformedFilesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"102 = early\n", "x.lng:1: 'language = name' must come first"},
        {"language = English\n\nabc = x\n", "x.lng:3: 'abc' is not a string number"},
        {"language = English\n102 Archive\n", "x.lng:2: expected 'number = text'"},
        {"language = English\nlanguage = Italian\n", "x.lng:2: a file holds one language"},
        {"language = English\n102 = a\\q\n", "x.lng:2: unknown escape"},
        {"# nothing\n", "x.lng: the file names no language"},
    };
    for (const auto& c : cases) {
        try {
            host::parse_language_file("x.lng", c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected)) << c.text;
        }
    }
}

TEST(LanguageFiles, PrefixIgnoresCaseAndSameLanguagesMerge) {
    TempDir dir;
    write(dir.str() + "/xLang_a.lng", "language = English\n1 = one\n2 = two\n");
    write(dir.str() + "/XLANG_b.lng", "language = Deutsch\n1 = eins\n");
    write(dir.str() + "/xlang_c.lng", "language = ENGLISH\n2 = TWO\n3 = three\n");
    write(dir.str() + "/other.lng", "language = French\n1 = un\n");
    write(dir.str() + "/xLang_notes.txt", "not a language file");
    host::LanguageComponent lang;
    lang.LoadFiles(dir.str(), "xLang");
    ASSERT_EQ(lang.NumLanguages(), 2);
    EXPECT_EQ(lang.LanguageName(0), "Deutsch");  // XLANG_b sorts before xLang_a
    EXPECT_EQ(lang.LanguageName(1), "English");
    lang.SetBaseLanguage(1);
    lang.SetLanguage(0);
    EXPECT_EQ(lang.Text(1), "eins");
    EXPECT_EQ(lang.Text(2), "TWO");    // missing in Deutsch: the base language's, the later file's
    EXPECT_EQ(lang.Text(3), "three");
    EXPECT_EQ(lang.Text(9), "");
    lang.SetLanguage(7);               // no such language: the base language's texts
    EXPECT_EQ(lang.Text(1), "one");

    lang.LoadFiles(dir.str() + "/absent", "xLang");  // a load replaces what was there
    EXPECT_EQ(lang.NumLanguages(), 0);
    EXPECT_EQ(lang.Text(1), "");
}

TEST(LanguageFiles, ShippedTextsCoverEveryNumberTheEditorUsesInEnglishAndItalian) {
    host::LanguageComponent lang;
    lang.LoadFiles(kShippedLanguages, "xLang");
    ASSERT_EQ(lang.NumLanguages(), 2);
    for (int i = 0; i < 2; ++i) {
        lang.SetLanguage(i);
        lang.SetBaseLanguage(-1);  // no stand-in: every text must be the language's own
        for (int n = 102; n <= 174; n += 2) EXPECT_NE(lang.Text(n), "") << lang.LanguageName(i) << " " << n;
    }
    lang.SetLanguage(0);
    lang.SetBaseLanguage(-1);
    std::string english = lang.Text(160);
    lang.SetLanguage(1);
    EXPECT_NE(lang.Text(160), english);
}

class LanguageTable : public ::testing::TestWithParam<EngineKind> {};

TEST_P(LanguageTable, LoadsTheTableOfAnArchiveAndNothingWithoutIt) {
    if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) return;
    TempDir dir;
    ArchivePair archives(GetParam(), dir);
    archives.createCurrent();
    auto settings = archives.standardSettings();
    auto info = std::make_shared<host::ConnectionInfo>(settings);
    if (settings.mode == 1) info->Property("DatabasePath", dir.str() + "/Standard_Lamiere.mdb");
    else info->Property("Database", "Standard_Lamiere");
    ASSERT_TRUE(info->InitConnection()) << info->lastError();

    host::LanguageComponent lang;
    lang.LoadDB("Languages", "Standard_Lamiere", info);
    EXPECT_EQ(lang.NumLanguages(), 0);

    auto conn = archives.openStandard();
    conn->execute("CREATE TABLE Languages (Language VARCHAR(64), StringId INTEGER, StringText VARCHAR(1000))");
    struct Row {
        const char* language;
        int id;
        Variant text;
    } rows[] = {{"Italian", 102, "Archivio"}, {"English", 102, "Archive"}, {"English", 104, "l'esempio \"quoted\""},
                {"Italian", 106, Variant::null()}};
    for (const auto& r : rows)
        conn->execute("INSERT INTO Languages (Language, StringId, StringText) VALUES (?, ?, ?)",
                      {Variant(r.language), Variant(r.id), r.text});
    lang.LoadDB("Languages", "Standard_Lamiere", info);
    ASSERT_EQ(lang.NumLanguages(), 2);
    EXPECT_EQ(lang.LanguageName(0), "English");
    EXPECT_EQ(lang.LanguageName(1), "Italian");
    lang.SetBaseLanguage(0);
    lang.SetLanguage(1);
    EXPECT_EQ(lang.Text(102), "Archivio");
    EXPECT_EQ(lang.Text(104), "l'esempio \"quoted\"");
    EXPECT_EQ(lang.Text(106), "");

    EXPECT_THROW(lang.LoadDB("Languages; DROP TABLE Tbl_Lamiere", "Standard_Lamiere", info), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Engines, LanguageTable, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& i) { return engine_name(i.param); });

}  // namespace
}  // namespace lamiere::test
