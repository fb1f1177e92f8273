// Office Open XML workbooks: the package is a zip; the workbook part lists the sheets, its
// relationships give each sheet's part, the shared-strings part holds the texts cells refer to.
// A written cell is edited in its sheet's XML tree (parsed keeping every whitespace node, written
// back raw), and saving replaces only the parts that changed: libzip copies every other entry as
// it stands.
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <pugixml.hpp>

#include "host/sheets/workbook.h"

namespace lamiere::host::detail {

namespace {

// Keeps the declaration, whitespace-only text, comments, processing instructions and doctype in
// the tree, so a sheet written back still holds them.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata |
                            pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
// Raw output adds no indentation, and no declaration is added, so a part gets back the declaration
// node it was parsed with, and none if it had none.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;
/// A part larger than this is refused rather than inflated: a sheet of test points is far smaller.
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t{256} << 20;

/// The name of an element without its namespace prefix: producers may write "x:row".
const char* local_name(pugi::xml_node n) {
    // "x:row" gives "row"; an unprefixed name is returned as it is.
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child_local(pugi::xml_node parent, const char* name) {
    // Returns the first matching element child, or a null node; a null node has no children, so
    // callers can iterate its children without checking.
    for (auto c : parent.children())
        if (c.type() == pugi::node_element && std::strcmp(local_name(c), name) == 0) return c;
    return {};
}

/// An element name with the prefix its parent uses.
std::string same_prefix(pugi::xml_node parent, const char* name) {
    // Copies the parent's own prefix: parent "x:sheetData" with "row" gives "x:row", and an
    // unprefixed parent gives "row".
    const char* pname = parent.name();
    const char* colon = std::strchr(pname, ':');
    return colon ? std::string(pname, colon + 1) + name : std::string(name);
}

/// Text of an inline or shared string item: its <t>, or the <t> of each rich-text run.
std::string item_text(pugi::xml_node si) {
    std::string text;
    // Direct <t> texts and the <t> of each <r> run are joined in document order; other children
    // are skipped.
    for (auto c : si.children()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(local_name(c), "t") == 0) text += c.text().get();
        else if (std::strcmp(local_name(c), "r") == 0)
            if (auto t = child_local(c, "t")) text += t.text().get();
    }
    return text;
}

/// A part name relative to the folder of the part that refers to it ("/xl/x" is absolute).
std::string resolve_target(const std::string& sourcePart, const std::string& target) {
    // A target starting with '/' is taken from the package root; otherwise it is relative to the
    // source's folder. With source "xl/worksheets/sheet1.xml" and target "../media/x", the folders
    // xl and worksheets lose worksheets to "..", giving "xl/media/x".
    std::string base = target.rfind('/', 0) == 0 ? std::string() : sourcePart.substr(0, sourcePart.find_last_of('/') + 1);
    std::vector<std::string> parts;
    std::string whole = base + (target.rfind('/', 0) == 0 ? target.substr(1) : target), seg;
    for (std::size_t i = 0; i <= whole.size(); ++i) {
        if (i == whole.size() || whole[i] == '/') {
            if (seg == "..") {
                // A ".." above the root is dropped, and "." and empty segments are skipped; the
                // result has no leading '/', matching the names of zip entries.
                if (!parts.empty()) parts.pop_back();
            } else if (!seg.empty() && seg != ".") {
                parts.push_back(seg);
            }
            seg.clear();
        } else {
            seg += whole[i];
        }
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

/// The relationships part of a part: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
std::string rels_of(const std::string& part) {
    const auto slash = part.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    // An empty part gives "_rels/.rels", which is how load reads the package's own relationships.
    return folder + "_rels/" + name + ".rels";
}

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Each Sheet sits behind a unique_ptr, so its address stays fixed; data points into doc, and
// sheetId matches the i attributes of calculation chain entries.
struct Sheet {
    std::string name, part;
    std::string sheetId;
    pugi::xml_document doc;
    pugi::xml_node data;  // <sheetData>
    bool dirty = false;
    bool explicitRefs = false;  // every row and cell carries its r attribute
};

class XlsxWorkbook final : public Workbook {
public:
    explicit XlsxWorkbook(const std::string& path) : Workbook(path) {
        int err = 0;
        // Opened read-only: everything needed is parsed into memory, and the archive is discarded
        // after load, on success and on failure.
        zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!za) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const std::string why = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            throw WorkbookError("The workbook " + path +
                                (err == ZIP_ER_NOZIP ? " is not an .xlsx workbook (not a zip package)"
                                                     : " is not a readable .xlsx workbook: " + why));
        }
        try {
            load(za);
        } catch (...) {
            zip_discard(za);
            throw;
        }
        zip_discard(za);
    }

    // Only worksheets are counted, so index 0 is the first worksheet in workbook order, with chart
    // and dialog sheets skipped.
    int sheetCount() const override { return static_cast<int>(sheets_.size()); }
    std::string sheetName(int sheet) const override { return at(sheet).name; }

    Variant cell(int sheet, int row, int column) const override {
        check_cell_position(row, column);
        pugi::xml_node c = find_cell(at(sheet), row, column);
        // A missing row or cell reads as empty.
        return c ? value_of(c) : Variant();
    }

    void setCell(int sheet, int row, int column, const Variant& value) override {
        check_cell_position(row, column);
        Sheet& s = at(sheet);
        // Runs before any insertion, because ensure_row and ensure_cell find rows and cells only
        // by their r attributes.
        make_refs_explicit(s);
        pugi::xml_node c = ensure_cell(ensure_row(s, row), row, column);
        write_value(s, c, value);
        s.dirty = true;
        grow_dimension(s, row, column);
    }

    bool modified() const override {
        // A changed calculation chain alone also counts as a modification.
        return std::any_of(sheets_.begin(), sheets_.end(), [](const auto& s) { return s->dirty; }) || calcChainDirty_;
    }

    void save() override;

private:
    const Sheet& at(int sheet) const {
        if (sheet < 0 || sheet >= sheetCount())
            throw WorkbookError("The workbook " + path() + " has no sheet " + std::to_string(sheet + 1));
        return *sheets_[static_cast<std::size_t>(sheet)];
    }
    // Delegates to the const overload so the range check lives in one place.
    Sheet& at(int sheet) { return const_cast<Sheet&>(static_cast<const XlsxWorkbook*>(this)->at(sheet)); }

    std::string read_entry(zip_t* za, const std::string& name, bool required) const;
    void parse(pugi::xml_document& doc, const std::string& text, const std::string& part) const;
    std::map<std::string, std::pair<std::string, std::string>> relationships(zip_t* za, const std::string& part) const;
    void load(zip_t* za);
    void load_shared_strings(zip_t* za, const std::string& part);
    void load_sheet(zip_t* za, Sheet& s);
    void load_calc_chain(zip_t* za, const std::string& part);

    static int row_number(pugi::xml_node row, int previous) {
        const int r = row.attribute("r").as_int(0);
        // A row without r, or with r of 0 or less, follows the row before it: r=3, none, r=7 gives
        // 3, 4, 7.
        return r > 0 ? r : previous + 1;
    }
    static int cell_column(pugi::xml_node c, int previous) {
        int r = 0, col = 0;
        // A cell whose r does not parse follows the column before it, the same way rows do.
        return parse_cell_ref(c.attribute("r").value(), r, col) ? col : previous + 1;
    }
    pugi::xml_node find_row(const Sheet& s, int row) const;
    pugi::xml_node find_cell(const Sheet& s, int row, int column) const;
    Variant value_of(pugi::xml_node c) const;
    void make_refs_explicit(Sheet& s);
    pugi::xml_node ensure_row(Sheet& s, int row);
    static pugi::xml_node ensure_cell(pugi::xml_node row, int rowNumber, int column);
    void write_value(Sheet& s, pugi::xml_node c, const Variant& value);
    void grow_dimension(Sheet& s, int row, int column);
    void drop_from_calc_chain(const Sheet& s, const std::string& ref);

    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::string> shared_;
    std::string calcChainPart_;
    pugi::xml_document calcChain_;
    bool calcChainDirty_ = false;
};

std::string XlsxWorkbook::read_entry(zip_t* za, const std::string& name, bool required) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // A missing optional part returns "", so for callers a missing part and an empty part look the
    // same.
    if (zip_stat(za, name.c_str(), 0, &st) != 0) {
        if (required) throw WorkbookError("The workbook " + path() + " lacks its part " + name);
        return {};
    }
    // The size is checked before any memory is reserved: a part whose size is unknown or over 256
    // MiB is refused.
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes)
        throw WorkbookError("The part " + name + " of the workbook " + path() + " is too large to read");
    zip_file_t* f = zip_fopen(za, name.c_str(), 0);
    if (!f) throw WorkbookError("The part " + name + " of the workbook " + path() + " cannot be read");
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t n = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
    zip_fclose(f);
    // A read that is short or failed counts as damage.
    if (n < 0 || static_cast<std::size_t>(n) != data.size())
        throw WorkbookError("The part " + name + " of the workbook " + path() + " is damaged");
    return data;
}

void XlsxWorkbook::parse(pugi::xml_document& doc, const std::string& text, const std::string& part) const {
    // encoding_auto lets pugixml take the encoding from the part's byte order mark or declaration;
    // the error quotes pugixml's description and the byte offset.
    auto r = doc.load_buffer(text.data(), text.size(), kParse, pugi::encoding_auto);
    if (!r)
        throw WorkbookError("The part " + part + " of the workbook " + path() + " is not well-formed XML (" +
                            r.description() + " at offset " + std::to_string(r.offset) + ")");
}

/// Id → (type, part) of the relationships of a part.
std::map<std::string, std::pair<std::string, std::string>> XlsxWorkbook::relationships(zip_t* za,
                                                                                      const std::string& part) const {
    std::map<std::string, std::pair<std::string, std::string>> out;
    const std::string relsPart = rels_of(part);
    const std::string text = read_entry(za, relsPart, false);
    // A part with no relationships part gets an empty map.
    if (text.empty()) return out;
    pugi::xml_document doc;
    parse(doc, text, relsPart);
    for (auto rel : doc.document_element().children()) {
        if (std::strcmp(local_name(rel), "Relationship") != 0) continue;
        // External targets are not parts of the package, so they are skipped.
        if (std::strcmp(rel.attribute("TargetMode").value(), "External") == 0) continue;
        // Each Id maps to its Type and its resolved part name; a repeated Id keeps the last one.
        out[rel.attribute("Id").value()] = {rel.attribute("Type").value(), resolve_target(part, rel.attribute("Target").value())};
    }
    return out;
}

void XlsxWorkbook::load(zip_t* za) {
    std::string workbookPart;
    // "" reads the package relationships; when several are of the officeDocument type, the last in
    // Id order wins, and with none the usual workbook part name is tried.
    for (const auto& [id, rel] : relationships(za, ""))
        if (ends_with(rel.first, "/officeDocument")) workbookPart = rel.second;
    if (workbookPart.empty()) {
        if (zip_name_locate(za, "xl/workbook.xml", 0) < 0)
            throw WorkbookError("The workbook " + path() + " is a zip package but not a spreadsheet: it has no workbook part");
        workbookPart = "xl/workbook.xml";
    }
    pugi::xml_document wb;
    parse(wb, read_entry(za, workbookPart, true), workbookPart);
    const auto rels = relationships(za, workbookPart);
    for (const auto& [id, rel] : rels) {
        // Shared strings and the calculation chain are found by their type and loaded before any
        // sheet.
        if (ends_with(rel.first, "/sharedStrings")) load_shared_strings(za, rel.second);
        if (ends_with(rel.first, "/calcChain")) load_calc_chain(za, rel.second);
    }
    for (auto sheet : child_local(wb.document_element(), "sheets").children()) {
        if (std::strcmp(local_name(sheet), "sheet") != 0) continue;
        std::string rid;
        // The relationship id attribute is found by its name ending in ":id", or plain "id",
        // whatever prefix the producer bound.
        for (auto a : sheet.attributes())
            if (ends_with(a.name(), ":id") || std::strcmp(a.name(), "id") == 0) rid = a.value();
        auto rel = rels.find(rid);
        if (rel == rels.end())
            throw WorkbookError("The sheet '" + std::string(sheet.attribute("name").value()) + "' of the workbook " + path() +
                                " has no part");
        auto s = std::make_unique<Sheet>();
        s->name = sheet.attribute("name").value();
        s->sheetId = sheet.attribute("sheetId").value();
        s->part = rel->second.second;
        // Chart sheets and dialog sheets have no cells; they are kept but not offered.
        if (!ends_with(rel->second.first, "/worksheet")) continue;
        load_sheet(za, *s);
        sheets_.push_back(std::move(s));
    }
    // A workbook holding only chart or dialog sheets is refused.
    if (sheets_.empty()) throw WorkbookError("The workbook " + path() + " has no worksheet");
}

void XlsxWorkbook::load_shared_strings(zip_t* za, const std::string& part) {
    pugi::xml_document doc;
    parse(doc, read_entry(za, part, true), part);
    for (auto si : doc.document_element().children())
        if (si.type() == pugi::node_element && std::strcmp(local_name(si), "si") == 0) shared_.push_back(item_text(si));
}

void XlsxWorkbook::load_calc_chain(zip_t* za, const std::string& part) {
    calcChainPart_ = part;
    // The chain is kept parsed so drop_from_calc_chain can edit it; it is written back only after
    // an entry is removed.
    parse(calcChain_, read_entry(za, part, true), part);
}

void XlsxWorkbook::load_sheet(zip_t* za, Sheet& s) {
    parse(s.doc, read_entry(za, s.part, true), s.part);
    s.data = child_local(s.doc.document_element(), "sheetData");
    if (!s.data) throw WorkbookError("The sheet '" + s.name + "' of the workbook " + path() + " has no cell data");
    // Starts true and is cleared as soon as a row, or any element inside a row, lacks r;
    // make_refs_explicit then runs on the first write.
    s.explicitRefs = true;
    for (auto row : s.data.children()) {
        if (row.type() != pugi::node_element) continue;
        if (!row.attribute("r")) s.explicitRefs = false;
        for (auto c : row.children())
            if (c.type() == pugi::node_element && !c.attribute("r")) s.explicitRefs = false;
    }
}

pugi::xml_node XlsxWorkbook::find_row(const Sheet& s, int row) const {
    int n = 0;
    for (auto r : s.data.children()) {
        if (r.type() != pugi::node_element || std::strcmp(local_name(r), "row") != 0) continue;
        // Rows are numbered in document order with implied numbers filled in, and the first row
        // whose number matches is returned.
        n = row_number(r, n);
        if (n == row) return r;
    }
    return {};
}

pugi::xml_node XlsxWorkbook::find_cell(const Sheet& s, int row, int column) const {
    // When the row is missing, r is null and has no children, so the loop ends and a null node is
    // returned.
    pugi::xml_node r = find_row(s, row);
    int col = 0;
    for (auto c : r.children()) {
        if (c.type() != pugi::node_element || std::strcmp(local_name(c), "c") != 0) continue;
        col = cell_column(c, col);
        if (col == column) return c;
    }
    return {};
}

Variant XlsxWorkbook::value_of(pugi::xml_node c) const {
    const std::string t = c.attribute("t").value();
    pugi::xml_node v = child_local(c, "v");
    // An inline string is read from <is>, whatever <v> holds.
    if (t == "inlineStr") {
        pugi::xml_node is = child_local(c, "is");
        return is ? Variant(item_text(is)) : Variant();
    }
    if (!v) return {};
    const std::string text = v.text().get();
    if (t == "s") {
        double index = -1;
        // The index is parsed as a number: "2" gives shared_[2]. Text that is not a number, or an
        // index out of range, raises rather than reading as empty.
        if (!parse_number(text, index) || index < 0 || index >= static_cast<double>(shared_.size()))
            throw WorkbookError("A cell of the workbook " + path() + " refers to the missing shared string " + text);
        return Variant(shared_[static_cast<std::size_t>(index)]);
    }
    // A Boolean is true only for "1" or "true".
    if (t == "b") return Variant(text == "1" || text == "true");
    // Formula text, errors and dates are returned as their raw text.
    if (t == "str" || t == "e" || t == "d") return Variant(text);
    if (text.empty()) return {};
    double number = 0;
    // With no t, or any other t, a value that parses becomes a double; otherwise the text is
    // returned as it is.
    return parse_number(text, number) ? Variant(number) : Variant(text);
}

// Inserting before a row or cell that lacks its r would change that one's implied position, so
// the first write into a sheet writes every implied position out.
void XlsxWorkbook::make_refs_explicit(Sheet& s) {
    if (s.explicitRefs) return;
    int n = 0;
    for (auto r : s.data.children()) {
        if (r.type() != pugi::node_element || std::strcmp(local_name(r), "row") != 0) continue;
        n = row_number(r, n);
        // The implied numbers are written out: a row with no r after r=3 gets r="4", and its cells
        // get references such as "B4" from cell_ref.
        if (!r.attribute("r")) r.append_attribute("r") = n;
        int col = 0;
        for (auto c : r.children()) {
            if (c.type() != pugi::node_element || std::strcmp(local_name(c), "c") != 0) continue;
            col = cell_column(c, col);
            if (!c.attribute("r")) c.append_attribute("r") = cell_ref(n, col).c_str();
        }
    }
    s.explicitRefs = true;
    // The sheet is marked dirty even when only references were added, so the next save writes
    // them.
    s.dirty = true;
}

// A new row goes before the first row numbered above it; rows already out of order stay as they are.
pugi::xml_node XlsxWorkbook::ensure_row(Sheet& s, int row) {
    // After make_refs_explicit every row has r. With rows 2 and 5, writing row 4 inserts a new row
    // before row 5, and writing row 9 appends one.
    pugi::xml_node before;
    for (auto r : s.data.children()) {
        if (r.type() != pugi::node_element || std::strcmp(local_name(r), "row") != 0) continue;
        const int n = r.attribute("r").as_int();
        if (n == row) return r;
        if (n > row && !before) before = r;
    }
    const std::string name = same_prefix(s.data, "row");
    pugi::xml_node r = before ? s.data.insert_child_before(name.c_str(), before) : s.data.append_child(name.c_str());
    // The new row carries only r, with no spans or style.
    r.append_attribute("r") = row;
    return r;
}

pugi::xml_node XlsxWorkbook::ensure_cell(pugi::xml_node row, int rowNumber, int column) {
    pugi::xml_node before;
    for (auto c : row.children()) {
        if (c.type() != pugi::node_element) continue;
        // The first element that is not a cell also becomes the insertion point, unless a
        // later-numbered cell was found first.
        if (std::strcmp(local_name(c), "c") != 0) {
            if (!before) before = c;  // <extLst> closes a row
            continue;
        }
        int r = 0, col = 0;
        // After make_refs_explicit each cell has r; a cell whose r fails to parse keeps column 0.
        parse_cell_ref(c.attribute("r").value(), r, col);
        if (col == column) return c;
        if (col > column && !before) before = c;
    }
    const std::string name = same_prefix(row, "c");
    pugi::xml_node c = before ? row.insert_child_before(name.c_str(), before) : row.append_child(name.c_str());
    // Row 4, column 28 gives "AB4".
    c.append_attribute("r") = cell_ref(rowNumber, column).c_str();
    // A row's spans are a hint of its first and last column; widen it to the new cell.
    if (auto spans = row.attribute("spans")) {
        int lo = 0, hi = 0;
        // spans "1:3" with a new cell in column 5 becomes "1:5"; a spans value that does not parse
        // is left alone.
        if (std::sscanf(spans.value(), "%d:%d", &lo, &hi) == 2 && (column < lo || column > hi))
            spans = (std::to_string(std::min(lo, column)) + ":" + std::to_string(std::max(hi, column))).c_str();
    }
    return c;
}

void XlsxWorkbook::write_value(Sheet& s, pugi::xml_node c, const Variant& value) {
    pugi::xml_node extLst;
    // The next sibling is saved before any removal, because removing `child` would end the walk.
    for (pugi::xml_node child = c.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        const char* n = local_name(child);
        if (child.type() == pugi::node_element && std::strcmp(n, "extLst") == 0) extLst = child;
        else {
            // Every child except <extLst> is removed (the value, inline string and formula); a
            // formula first takes its cell out of the calculation chain, while the cell's other
            // attributes, such as its style, stay.
            if (child.type() == pugi::node_element && std::strcmp(n, "f") == 0)
                drop_from_calc_chain(s, c.attribute("r").value());
            c.remove_child(child);
        }
        child = next;
    }
    // The old type is removed; an empty or null value leaves the cell in place with no value and
    // no type.
    c.remove_attribute("t");
    auto add = [&](const char* local) {
        const std::string name = same_prefix(c, local);
        return extLst ? c.insert_child_before(name.c_str(), extLst) : c.append_child(name.c_str());
    };
    if (value.isEmpty() || value.isNull()) return;
    if (value.isBool()) {
        // Booleans are stored as t="b" with 1 or 0.
        c.append_attribute("t") = "b";
        add("v").text() = value.toBool() ? "1" : "0";
    } else if (value.isNumber()) {
        // Numbers get no t attribute and are written as the shortest text that reads back exactly.
        add("v").text() = number_text(value.toDouble()).c_str();
    } else {
        // Texts go in as inline strings: the shared-strings part is left as it was.
        c.append_attribute("t") = "inlineStr";
        const std::string text = value.toString();
        pugi::xml_node t = add("is").append_child(same_prefix(c, "t").c_str());
        // xml:space="preserve" is added when the text starts or ends with whitespace, as in " a",
        // so that whitespace survives reading.
        if (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                              std::isspace(static_cast<unsigned char>(text.back()))))
            t.append_attribute("xml:space") = "preserve";
        t.text() = text.c_str();
    }
}

void XlsxWorkbook::grow_dimension(Sheet& s, int row, int column) {
    // The dimension is optional, and without one nothing happens. "A1:C10" with a write at E12
    // becomes "A1:E12".
    pugi::xml_node dim = child_local(s.doc.document_element(), "dimension");
    if (!dim) return;
    std::string ref = dim.attribute("ref").value();
    const auto colon = ref.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parse_cell_ref(ref.substr(0, colon), r1, c1)) return;
    // A single reference such as "A1" is taken as A1:A1, so a write at B3 makes it "A1:B3"; a
    // first reference that does not parse leaves the dimension as it is.
    if (colon == std::string::npos || !parse_cell_ref(ref.substr(colon + 1), r2, c2)) r2 = r1, c2 = c1;
    const int nr1 = std::min(r1, row), nc1 = std::min(c1, column), nr2 = std::max(r2, row), nc2 = std::max(c2, column);
    // The ref is rewritten only when the range actually grows.
    if (nr1 == r1 && nc1 == c1 && nr2 == r2 && nc2 == c2) return;
    dim.attribute("ref") = (cell_ref(nr1, nc1) + ":" + cell_ref(nr2, nc2)).c_str();
}

// A formula replaced by a value leaves the calculation chain; an entry for a cell without a
// formula makes a spreadsheet program repair the file.
void XlsxWorkbook::drop_from_calc_chain(const Sheet& s, const std::string& ref) {
    if (calcChainPart_.empty()) return;
    // `sheet` follows the i of the latest entry that had one, because entries without i belong to
    // the sheet of the entry before them.
    std::string sheet;
    for (pugi::xml_node c = calcChain_.document_element().first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        while (next && next.type() != pugi::node_element) next = next.next_sibling();
        if (c.type() == pugi::node_element) {
            if (auto i = c.attribute("i")) sheet = i.value();
            if (sheet == s.sheetId && ref == c.attribute("r").value()) {
                // The next entry inherits the sheet of this one when it names none.
                if (next && !next.attribute("i") && c.attribute("i"))
                    next.prepend_attribute("i") = c.attribute("i").value();
                calcChain_.document_element().remove_child(c);
                calcChainDirty_ = true;
            }
        }
        c = next;
    }
}

void XlsxWorkbook::save() {
    if (!modified()) return;
    std::vector<std::pair<std::string, std::string>> parts;
    // Writes the tree into a string with kFormat, in UTF-8.
    auto serialise = [](const pugi::xml_document& doc) {
        struct Writer : pugi::xml_writer {
            std::string out;
            void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
        } w;
        doc.save(w, "", kFormat, pugi::encoding_utf8);
        return std::move(w.out);
    };
    for (const auto& s : sheets_)
        if (s->dirty) parts.emplace_back(s->part, serialise(s->doc));
    if (calcChainDirty_) parts.emplace_back(calcChainPart_, serialise(calcChain_));
    int err = 0;
    // Flags 0 open the existing file for changes; libzip writes the result only on zip_close.
    zip_t* za = zip_open(path().c_str(), 0, &err);
    if (!za) throw WorkbookError("The workbook " + path() + " cannot be opened for writing");
    for (const auto& [name, data] : parts) {
        const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
        // With freep 0 the buffer is not copied, so `parts` must stay alive until zip_close, which
        // it does as a local of this function.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        // Only entries already in the archive are replaced; on any failure the archive is
        // discarded, so the file on disk is not changed.
        if (index < 0 || !src || zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0) != 0) {
            if (src) zip_source_free(src);
            const std::string why = zip_strerror(za);
            zip_discard(za);
            throw WorkbookError("The part " + name + " of the workbook " + path() + " cannot be replaced: " + why);
        }
    }
    if (zip_close(za) != 0) {
        const std::string why = zip_strerror(za);
        // zip_discard releases the handle after the failed close.
        zip_discard(za);
        throw WorkbookError("The workbook " + path() + " cannot be saved: " + why);
    }
    // The dirty flags are cleared only after a successful close, so a failed save can be retried
    // with the same changes.
    for (auto& s : sheets_) s->dirty = false;
    calcChainDirty_ = false;
}

}  // namespace

std::unique_ptr<Workbook> open_xlsx(const std::string& path) { return std::make_unique<XlsxWorkbook>(path); }

}  // namespace lamiere::host::detail
