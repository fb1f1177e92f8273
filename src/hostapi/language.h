#pragma once
// The host's language component as the module sees it: numbered texts per language, loaded from
// language files or from a "Languages" table of an archive. Created through the core's
// "CreateObject" with the ProgID below.
#include <string>

#include "hostapi/host.h"

namespace lamiere {

inline constexpr const char* kLanguageComponentProgId = "DUDERED.CLanguages";

class ILanguageComponent : public Dispatch {
public:
    /// Replaces the texts with those of the language files in `directory` whose names start with
    /// `prefix` (ignoring case). A missing directory loads no language.
    virtual void LoadFiles(const std::string& directory, const std::string& prefix) = 0;
    virtual int NumLanguages() const = 0;
    /// Name of language i, i from 0.
    virtual std::string LanguageName(int i) const = 0;
    /// Makes language `index` current; an index outside the languages leaves no current language.
    virtual void SetLanguage(int index) = 0;
    virtual int CurrentLanguage() const = 0;
    /// Text of a string number in the current language, else in the base language, else "".
    /// `flag` is kept for the calling convention (the module passes -1).
    virtual std::string Text(int number, int flag = -1) const = 0;
    /// The language whose texts stand in for texts missing in the current one.
    virtual void SetBaseLanguage(int index) = 0;
    virtual int BaseLanguage() const = 0;
    /// Replaces the texts with the rows of `table` of the archive behind `info` (already
    /// connected). An archive without that table loads no language.
    virtual void LoadDB(const std::string& table, const std::string& database, const ConnectionInfoPtr& info) = 0;
    std::string dispatchTypeName() const override { return "CLanguages"; }
};
using LanguageComponentPtr = std::shared_ptr<ILanguageComponent>;

}  // namespace lamiere
