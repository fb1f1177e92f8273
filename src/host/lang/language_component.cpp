#include "host/lang/language_component.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lamiere::host {

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string unescape(const std::string& s, const std::string& where) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) throw std::runtime_error(where + ": a line ends with a lone '\\'");
        switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case '\\': out += '\\'; break;
            default: throw std::runtime_error(where + ": unknown escape '\\" + std::string(1, s[i]) + "'");
        }
    }
    return out;
}

bool is_number(const std::string& s) {
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool valid_identifier(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

std::pair<std::string, std::map<int, std::string>> parse_language_file(const std::string& name,
                                                                       const std::string& text) {
    std::pair<std::string, std::map<int, std::string>> result;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string where = name + ":" + std::to_string(lineNumber);
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) throw std::runtime_error(where + ": expected 'number = text'");
        std::string key = trim(t.substr(0, eq));
        std::string value = unescape(trim(t.substr(eq + 1)), where);
        if (iequals(key, "language")) {
            if (!result.first.empty()) throw std::runtime_error(where + ": a file holds one language");
            if (value.empty()) throw std::runtime_error(where + ": the language needs a name");
            result.first = value;
        } else if (is_number(key)) {
            if (result.first.empty()) throw std::runtime_error(where + ": 'language = name' must come first");
            result.second[std::stoi(key)] = value;
        } else {
            throw std::runtime_error(where + ": '" + key + "' is not a string number");
        }
    }
    if (result.first.empty()) throw std::runtime_error(name + ": the file names no language");
    return result;
}

LanguageComponent::LanguageComponent() {
    defineMethod("LoadFiles", [this](Args& a) {
        LoadFiles(a.at(0).toString(), a.at(1).toString());
        return Variant();
    });
    defineProperty("NumLanguages", [this](const Args&) { return Variant(NumLanguages()); });
    defineProperty("LanguageName", [this](const Args& a) { return Variant(LanguageName(a.at(0).toInt())); });
    defineProperty("CurrentLanguage", [this](const Args&) { return Variant(current_); },
                   [this](const Args&, const Variant& v) { SetLanguage(v.toInt()); });
    defineProperty("BaseLanguage", [this](const Args&) { return Variant(base_); },
                   [this](const Args&, const Variant& v) { SetBaseLanguage(v.toInt()); });
    defineMethod("Text", [this](Args& a) { return Variant(Text(a.at(0).toInt(), a.size() > 1 ? a[1].toInt() : -1)); });
    defineMethod("LoadDB", [this](Args& a) {
        auto info = std::dynamic_pointer_cast<IConnectionInfo>(a.at(2).toObject());
        LoadDB(a.at(0).toString(), a.at(1).toString(), info);
        return Variant();
    });
}

std::string LanguageComponent::LanguageName(int i) const {
    if (i < 0 || i >= NumLanguages()) throw std::out_of_range("no language " + std::to_string(i));
    return languages_[static_cast<std::size_t>(i)].name;
}

void LanguageComponent::clear() {
    languages_.clear();
    current_ = base_ = -1;
}

LanguageComponent::Language& LanguageComponent::language(const std::string& name) {
    for (auto& l : languages_)
        if (iequals(l.name, name)) return l;
    languages_.push_back({name, {}});
    return languages_.back();
}

void LanguageComponent::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the language file " + path);
    std::ostringstream s;
    s << in.rdbuf();
    auto [name, texts] = parse_language_file(path, s.str());
    auto& l = language(name);
    for (auto& [number, text] : texts) l.texts[number] = std::move(text);
}

void LanguageComponent::LoadFiles(const std::string& directory, const std::string& prefix) {
    clear();
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        auto name = entry.path().filename().string();
        if (name.size() < prefix.size() || !iequals(name.substr(0, prefix.size()), prefix)) continue;
        if (!iequals(entry.path().extension().string(), ".lng")) continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) loadFile(f.string());
}

void LanguageComponent::LoadDB(const std::string& table, const std::string&, const ConnectionInfoPtr& info) {
    clear();
    if (!valid_identifier(table)) throw std::invalid_argument("'" + table + "' is not a table name");
    if (!info) throw std::invalid_argument("no archive to read the languages from");
    auto conn = info->Conn();
    if (!conn) throw std::runtime_error("the archive is not connected");
    if (!conn->hasTable(table)) return;
    auto rs = conn->open("SELECT Language, StringId, StringText FROM " + table + " ORDER BY Language, StringId", {},
                         CursorType::ForwardOnly);
    for (; !rs->eof(); rs->moveNext()) {
        const Variant& name = rs->field("Language");
        const Variant& id = rs->field("StringId");
        if (name.isNull() || id.isNull()) continue;
        const Variant& text = rs->field("StringText");
        language(name.toString()).texts[id.toInt()] = text.isNull() ? std::string() : text.toString();
    }
}

const std::string* LanguageComponent::find(int languageIndex, int number) const {
    if (languageIndex < 0 || languageIndex >= NumLanguages()) return nullptr;
    const auto& texts = languages_[static_cast<std::size_t>(languageIndex)].texts;
    auto it = texts.find(number);
    return it == texts.end() ? nullptr : &it->second;
}

std::string LanguageComponent::Text(int number, int) const {
    if (auto t = find(current_, number)) return *t;
    if (auto t = find(base_, number)) return *t;
    return {};
}

}  // namespace lamiere::host
