#pragma once
// The reference host's language component ("DUDERED.CLanguages"): numbered texts per language,
// from language files (docs/languages.md) or from a "Languages" table of an archive.
#include <map>
#include <string>
#include <vector>

#include "hostapi/language.h"

namespace lamiere::host {

class LanguageComponent final : public ILanguageComponent {
public:
    LanguageComponent();

    void LoadFiles(const std::string& directory, const std::string& prefix) override;
    int NumLanguages() const override { return static_cast<int>(languages_.size()); }
    std::string LanguageName(int i) const override;
    void SetLanguage(int index) override { current_ = index; }
    int CurrentLanguage() const override { return current_; }
    std::string Text(int number, int flag = -1) const override;
    void SetBaseLanguage(int index) override { base_ = index; }
    int BaseLanguage() const override { return base_; }
    void LoadDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& info) override;

    /// Adds the texts of one language file to those loaded (used by LoadFiles).
    void loadFile(const std::string& path);

private:
    struct Language {
        std::string name;
        std::map<int, std::string> texts;
    };
    Language& language(const std::string& name);
    void clear();
    const std::string* find(int languageIndex, int number) const;

    std::vector<Language> languages_;
    int current_ = -1;
    int base_ = -1;
};

/// Parses one language file's text; `name` is shown in errors ("file:line: ...").
/// Returns the language name and its numbered texts.
std::pair<std::string, std::map<int, std::string>> parse_language_file(const std::string& name,
                                                                       const std::string& text);

}  // namespace lamiere::host
