// Choosing the reader by the file's name and content, the helpers both readers share, and the
// comma-separated reader.
#include "host/sheets/workbook.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace lamiere::host {

namespace detail {

// Letters form a column counted in base 26 with no zero digit, and digits form the row: "B12"
// gives column 2, row 12, and "AB3" gives column 1*26+2 = 28. The limits (16384 columns, 1048576
// rows) are checked while the numbers build up, so a long input cannot overflow them.
bool parse_cell_ref(const std::string& ref, int& row, int& column) {
    std::size_t i = 0;
    long c = 0, r = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        if (c > 16384) return false;
    }
    // At least one letter and at least one digit are needed: "B" and "12" fail, and so does
    // "$B$12", since '$' is neither.
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return false;
        r = r * 10 + (ref[i] - '0');
        if (r > 1048576) return false;
    }
    // Row 0, as in "A0", is rejected.
    if (r < 1) return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

std::string cell_ref(int row, int column) {
    std::string letters;
    // The inverse of parse_cell_ref: one is subtracted before each letter because there is no zero
    // letter. For 28, (27 % 26) gives 'B' and 27 / 26 = 1 gives 'A', so the result is "AB". A
    // column of 0 or less gives no letters.
    for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

std::string number_text(double v) {
    char buf[64];
    // to_chars with no format gives the shortest text that reads back exactly, so 0.1 gives "0.1"
    // and 3.0 gives "3".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool parse_number(const std::string& text, double& v) {
    // Surrounding whitespace is trimmed and one leading '+' is skipped, because from_chars accepts
    // '-' but not '+'.
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b < e && text[b] == '+') ++b;
    if (b == e) return false;
    auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
    // The whole trimmed text must be consumed, so "12abc" fails; text that is empty, all
    // whitespace, or only "+" also fails.
    return ec == std::errc() && end == text.data() + e;
}

void check_cell_position(int row, int column) {
    // Uses the same limits as parse_cell_ref.
    if (row < 1 || row > 1048576 || column < 1 || column > 16384)
        throw WorkbookError("There is no cell at row " + std::to_string(row) + ", column " + std::to_string(column));
}

namespace {

/// One sheet of text, split on the separator; quoted fields may hold separators, quotes and lines.
class CsvWorkbook final : public Workbook {
public:
    explicit CsvWorkbook(const std::string& path) : Workbook(path) {
        // The whole file is read and parsed here, so a missing file or an unclosed quote makes
        // construction raise WorkbookError.
        std::ifstream in(path, std::ios::binary);
        if (!in) throw WorkbookError("The workbook " + path + " cannot be opened");
        std::ostringstream all;
        all << in.rdbuf();
        parse(all.str());
    }
    int sheetCount() const override { return 1; }
    std::string sheetName(int sheet) const override {
        check_sheet(sheet);
        // The sheet is named after the file, without its folder or extension: "/tmp/points.csv"
        // gives "points".
        auto name = path().substr(path().find_last_of('/') + 1);
        return name.substr(0, name.find_last_of('.'));
    }
    Variant cell(int sheet, int row, int column) const override {
        check_sheet(sheet);
        check_cell_position(row, column);
        // Reading past the stored rows or fields gives empty and grows nothing.
        if (static_cast<std::size_t>(row) > rows_.size()) return {};
        const auto& r = rows_[static_cast<std::size_t>(row - 1)];
        if (static_cast<std::size_t>(column) > r.size()) return {};
        const std::string& text = r[static_cast<std::size_t>(column - 1)];
        double v;
        // An empty field is empty, and any text that parse_number accepts becomes a double, so a
        // field "007" reads as 7, even when it was quoted in the file.
        if (text.empty()) return {};
        if (parse_number(text, v)) return Variant(v);
        return Variant(text);
    }
    void setCell(int sheet, int row, int column, const Variant& value) override {
        check_sheet(sheet);
        check_cell_position(row, column);
        // The row list and then the row are grown just far enough to reach the cell, padded with
        // empty fields; other rows keep their own lengths.
        if (static_cast<std::size_t>(row) > rows_.size()) rows_.resize(static_cast<std::size_t>(row));
        auto& r = rows_[static_cast<std::size_t>(row - 1)];
        if (static_cast<std::size_t>(column) > r.size()) r.resize(static_cast<std::size_t>(column));
        // Booleans are excluded from the number branch and go through toString; empty and null
        // values become an empty field.
        std::string text = value.isEmpty() || value.isNull() ? std::string()
                           : value.isNumber() && !value.isBool() ? number_text(value.toDouble())
                                                                  : value.toString();
        r[static_cast<std::size_t>(column - 1)] = std::move(text);
        modified_ = true;
    }
    bool modified() const override { return modified_; }
    void save() override {
        // Nothing is written when nothing changed.
        if (!modified_) return;
        std::string out;
        for (const auto& r : rows_) {
            for (std::size_t c = 0; c < r.size(); ++c) {
                // The separator and line end found while parsing are used again, so a ';' file
                // stays a ';' file.
                if (c) out += sep_;
                out += quoted(r[c]);
            }
            out += eol_;
        }
        // The text goes into path + ".saving" first and is renamed over the workbook only after it
        // has been fully written and flushed.
        const std::string tmp = path() + ".saving";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!(f << out) || !f.flush()) throw WorkbookError("The workbook " + path() + " cannot be written");
        }
        if (std::rename(tmp.c_str(), path().c_str()) != 0) throw WorkbookError("The workbook " + path() + " cannot be replaced");
        // modified_ is cleared only after the rename succeeds, so a failed save can be tried
        // again.
        modified_ = false;
    }

private:
    static void check_sheet(int sheet) {
        if (sheet != 0) throw WorkbookError("A text workbook has one sheet only");
    }
    std::string quoted(const std::string& t) const {
        // A field is quoted only when it holds the separator, a quote, CR or LF; inner quotes are
        // doubled, so a"b is written as "a""b".
        if (t.find_first_of(std::string(1, sep_) + "\"\r\n") == std::string::npos) return t;
        std::string q = "\"";
        for (char ch : t) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    }
    void parse(const std::string& s) {
        // A single CRLF anywhere in the file makes every saved line end with CRLF.
        if (s.find("\r\n") != std::string::npos) eol_ = "\r\n";
        const auto firstLine = s.substr(0, s.find('\n'));
        // ';' is chosen only when the first line has a ';' and no ','.
        if (firstLine.find(',') == std::string::npos && firstLine.find(';') != std::string::npos) sep_ = ';';
        std::vector<std::string> row;
        std::string field;
        // `any` tracks whether the current line has any character, so a final newline does not add
        // an empty row, while a last line with no newline is still kept.
        bool quoted = false, any = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char ch = s[i];
            any = true;
            if (quoted) {
                // Inside quotes, "" stands for one quote, and separators and line breaks become
                // part of the field.
                if (ch == '"' && i + 1 < s.size() && s[i + 1] == '"') field += '"', ++i;
                else if (ch == '"') quoted = false;
                else field += ch;
            } else if (ch == '"') {
                // A quote in the middle of a field also starts quoting: ab"c,d"e reads as the
                // single field abc,de.
                quoted = true;
            } else if (ch == sep_) {
                row.push_back(std::move(field));
                field.clear();
            } else if (ch == '\n' || ch == '\r') {
                // CR LF counts as one break, and a lone CR also ends a row.
                if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
                row.push_back(std::move(field));
                field.clear();
                rows_.push_back(std::move(row));
                row.clear();
                any = false;
            } else {
                field += ch;
            }
        }
        // A file that ends inside quotes raises instead of keeping the partial field.
        if (quoted) throw WorkbookError("The workbook " + path() + " ends inside a quoted field");
        if (any) {
            row.push_back(std::move(field));
            rows_.push_back(std::move(row));
        }
    }

    std::vector<std::vector<std::string>> rows_;
    char sep_ = ',';
    std::string eol_ = "\n";
    bool modified_ = false;
};

}  // namespace

std::unique_ptr<Workbook> open_csv(const std::string& path) { return std::make_unique<CsvWorkbook>(path); }

}  // namespace detail

std::unique_ptr<Workbook> open_workbook(const std::string& path) {
    // The extension runs from the last '.' and includes it; after lowering, "book.XLSX" gives
    // ".xlsx", and a path with no '.' gives an empty one.
    std::string ext = path.substr(std::min(path.size(), path.find_last_of('.') == std::string::npos ? path.size()
                                                                                                     : path.find_last_of('.')));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorkbookError("The workbook " + path + " cannot be opened: no such file or no permission");
    // Zero-filled, so a file shorter than four bytes never matches the check below.
    unsigned char magic[4] = {0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(magic), 4);
    const bool oldBinary = magic[0] == 0xD0 && magic[1] == 0xCF && magic[2] == 0x11 && magic[3] == 0xE0;
    // Refused by extension or by content; everything else that is not .csv or .txt goes to the
    // xlsx reader, which raises for a file that is not a zip package.
    if (ext == ".xls" || oldBinary)
        throw WorkbookError("The workbook " + path +
                            " is in the old binary .xls format, which cannot be read here: save it as an .xlsx "
                            "workbook (or as .csv) and open that");
    if (ext == ".csv" || ext == ".txt") return detail::open_csv(path);
    return detail::open_xlsx(path);
}

}  // namespace lamiere::host
