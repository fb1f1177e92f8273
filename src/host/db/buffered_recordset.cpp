#include <algorithm>

#include "host/db/backend.h"
#include "host/db/sql_text.h"

namespace lamiere::db {

BufferedRecordset::BufferedRecordset(Backend& backend, std::string sql, Args params, CursorType cursor)
    : backend_(backend), sql_(std::move(sql)), params_(std::move(params)), cursor_(cursor) {
    if (auto t = single_table_of(sql_)) singleTable_ = *t;
    table_ = backend_.query(sql_, params_);
}

bool BufferedRecordset::eof() const { return !open_ || pos_ >= table_.rows.size(); }
bool BufferedRecordset::bof() const { return !open_ || table_.rows.empty(); }

void BufferedRecordset::moveNext() {
    if (eof()) throw DatabaseError("Either BOF or EOF is True, or the current record has been deleted");
    if (edit_ != Edit::None) update();
    ++pos_;
}

void BufferedRecordset::moveFirst() {
    if (edit_ != Edit::None) update();
    pos_ = 0;
}

long BufferedRecordset::recordCount() const {
    if (cursor_ == CursorType::ForwardOnly) return -1;
    return static_cast<long>(table_.rows.size());
}

int BufferedRecordset::fieldCount() const { return static_cast<int>(table_.columns.size()); }

std::string BufferedRecordset::fieldName(int index) const {
    if (index < 0 || index >= fieldCount()) throw DatabaseError("Item cannot be found in the collection");
    return table_.columns[static_cast<std::size_t>(index)];
}

int BufferedRecordset::columnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < table_.columns.size(); ++i)
        if (iequals(table_.columns[i], name)) return static_cast<int>(i);
    return -1;
}

bool BufferedRecordset::hasField(const std::string& name) const { return columnIndex(name) >= 0; }

void BufferedRecordset::requireRow() const {
    if (edit_ == Edit::Adding) return;
    if (eof()) throw DatabaseError("Either BOF or EOF is True, or the current record has been deleted");
}

Variant BufferedRecordset::field(const std::string& name) const {
    int i = columnIndex(name);
    if (i < 0) throw DatabaseError("Item cannot be found in the collection: " + name);
    return field(i);
}

Variant BufferedRecordset::field(int index) const {
    if (index < 0 || index >= fieldCount()) throw DatabaseError("Item cannot be found in the collection");
    requireRow();
    if (edit_ != Edit::None) return editRow_[static_cast<std::size_t>(index)];
    return table_.rows[pos_][static_cast<std::size_t>(index)];
}

const std::string& BufferedRecordset::editableTable() const {
    if (singleTable_.empty())
        throw DatabaseError("The recordset cannot be updated: its query does not read a single table");
    return singleTable_;
}

void BufferedRecordset::setField(const std::string& name, const Variant& value) {
    editableTable();
    int i = columnIndex(name);
    if (i < 0) throw DatabaseError("Item cannot be found in the collection: " + name);
    requireRow();
    if (edit_ == Edit::None) {
        editRow_ = table_.rows[pos_];
        changed_.assign(table_.columns.size(), false);
        edit_ = Edit::Changing;
    }
    editRow_[static_cast<std::size_t>(i)] = value;
    changed_[static_cast<std::size_t>(i)] = true;
}

void BufferedRecordset::addNew() {
    editableTable();
    if (edit_ != Edit::None) update();
    editRow_.assign(table_.columns.size(), Variant::null());
    changed_.assign(table_.columns.size(), false);
    edit_ = Edit::Adding;
}

std::string BufferedRecordset::whereCurrent(Args& params) const {
    const auto& row = table_.rows[pos_];
    std::vector<int> keys;
    for (const auto& k : backend_.primaryKey(singleTable_)) {
        int i = columnIndex(k);
        if (i < 0) {
            keys.clear();
            break;
        }
        keys.push_back(i);
    }
    if (keys.empty())
        for (int i = 0; i < fieldCount(); ++i) keys.push_back(i);
    std::string where;
    for (int i : keys) {
        if (!where.empty()) where += " AND ";
        const auto& v = row[static_cast<std::size_t>(i)];
        if (v.isNull()) {
            where += table_.columns[static_cast<std::size_t>(i)] + " IS NULL";
        } else {
            where += table_.columns[static_cast<std::size_t>(i)] + " = ?";
            params.push_back(v);
        }
    }
    return where;
}

void BufferedRecordset::update() {
    if (edit_ == Edit::None) return;
    const auto& table = editableTable();
    Args params;
    std::string sql;
    if (edit_ == Edit::Adding) {
        std::string cols, marks;
        for (std::size_t i = 0; i < table_.columns.size(); ++i) {
            if (!changed_[i]) continue;
            if (!cols.empty()) {
                cols += ", ";
                marks += ", ";
            }
            cols += table_.columns[i];
            marks += "?";
            params.push_back(editRow_[i]);
        }
        sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                           : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
        backend_.exec(sql, params);
        // Columns left unset take the engine's defaults; the row kept here shows them as Null.
        table_.rows.push_back(editRow_);
        pos_ = table_.rows.size() - 1;
    } else {
        std::string set;
        for (std::size_t i = 0; i < table_.columns.size(); ++i) {
            if (!changed_[i]) continue;
            if (!set.empty()) set += ", ";
            set += table_.columns[i] + " = ?";
            params.push_back(editRow_[i]);
        }
        if (!set.empty()) {
            sql = "UPDATE " + table + " SET " + set + " WHERE " + whereCurrent(params);
            backend_.exec(sql, params);
            table_.rows[pos_] = editRow_;
        }
    }
    edit_ = Edit::None;
}

void BufferedRecordset::cancelUpdate() { edit_ = Edit::None; }

void BufferedRecordset::deleteCurrent() {
    const auto& table = editableTable();
    edit_ = Edit::None;
    requireRow();
    Args params;
    backend_.exec("DELETE FROM " + table + " WHERE " + whereCurrent(params), params);
    table_.rows.erase(table_.rows.begin() + static_cast<long>(pos_));
}

void BufferedRecordset::requery() {
    edit_ = Edit::None;
    table_ = backend_.query(sql_, params_);
    pos_ = 0;
}

void BufferedRecordset::close() {
    if (!open_) return;
    if (edit_ != Edit::None) cancelUpdate();
    open_ = false;
    table_ = {};
}

}  // namespace lamiere::db
