#include <algorithm>

#include "host/db/backend.h"
#include "host/db/sql_text.h"

namespace lamiere::db {

namespace {
const char* const kNoCurrentRecord = "Either BOF or EOF is True, or the current record has been deleted";
}

BufferedRecordset::BufferedRecordset(Backend& backend, std::string sql, Args params, CursorType cursor)
    : backend_(backend), sql_(std::move(sql)), params_(std::move(params)), cursorType_(cursor) {
    run();
}

void BufferedRecordset::run() {
    edit_ = Edit::None;
    pos_ = 0;
    rows_.clear();
    cursor_ = backend_.query(sql_, params_);
    columns_ = cursor_->columns();
    if (forward()) {
        rows_.emplace_back();
        if (!cursor_->next(rows_[0])) rows_.clear();
    } else {
        std::vector<Variant> row;
        while (cursor_->next(row)) rows_.push_back(std::move(row));
        cursor_.reset();
    }
    deleted_.assign(rows_.size(), 0);
}

bool BufferedRecordset::eof() const { return !open_ || pos_ >= rows_.size(); }
bool BufferedRecordset::bof() const { return !open_ || rows_.empty(); }

void BufferedRecordset::moveNext() {
    if (eof()) throw DatabaseError(kNoCurrentRecord);
    if (edit_ != Edit::None) update();
    if (forward()) {
        if (rows_.size() != 1) {
            rows_.resize(1);
            deleted_.assign(1, 0);
        } else {
            deleted_[0] = 0;
        }
        if (!cursor_->next(rows_[0])) rows_.clear();
        pos_ = 0;
        return;
    }
    ++pos_;
}

void BufferedRecordset::moveFirst() {
    if (edit_ != Edit::None) update();
    if (forward()) {
        run();
        return;
    }
    pos_ = 0;
}

long BufferedRecordset::recordCount() const {
    if (forward()) return -1;
    return static_cast<long>(std::count(deleted_.begin(), deleted_.end(), 0));
}

int BufferedRecordset::fieldCount() const { return static_cast<int>(columns_.size()); }

std::string BufferedRecordset::fieldName(int index) const {
    if (index < 0 || index >= fieldCount()) throw DatabaseError("Item cannot be found in the collection");
    return columns_[static_cast<std::size_t>(index)];
}

int BufferedRecordset::columnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (iequals(columns_[i], name)) return static_cast<int>(i);
    return -1;
}

bool BufferedRecordset::hasField(const std::string& name) const { return columnIndex(name) >= 0; }

void BufferedRecordset::requireRow() const {
    if (edit_ == Edit::Adding) return;
    if (eof() || deleted_[pos_]) throw DatabaseError(kNoCurrentRecord);
}

const Variant& BufferedRecordset::field(const std::string& name) const {
    int i = columnIndex(name);
    if (i < 0) throw DatabaseError("Item cannot be found in the collection: " + name);
    return field(i);
}

const Variant& BufferedRecordset::field(int index) const {
    if (index < 0 || index >= fieldCount()) throw DatabaseError("Item cannot be found in the collection");
    requireRow();
    if (edit_ != Edit::None) return editRow_[static_cast<std::size_t>(index)];
    return rows_[pos_][static_cast<std::size_t>(index)];
}

const std::string& BufferedRecordset::editableTable() const {
    // Most recordsets are only read: the table is looked for when the first edit comes.
    if (!tableLookedFor_) {
        if (auto t = single_table_of(sql_)) singleTable_ = *t;
        tableLookedFor_ = true;
    }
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
        editRow_ = rows_[pos_];
        changed_.assign(columns_.size(), false);
        edit_ = Edit::Changing;
    }
    editRow_[static_cast<std::size_t>(i)] = value;
    changed_[static_cast<std::size_t>(i)] = true;
}

void BufferedRecordset::addNew() {
    editableTable();
    if (edit_ != Edit::None) update();
    editRow_.assign(columns_.size(), Variant::null());
    changed_.assign(columns_.size(), false);
    edit_ = Edit::Adding;
}

std::string BufferedRecordset::whereCurrent(Args& params) const {
    const auto& row = rows_[pos_];
    std::vector<int> keys;
    for (const auto& k : backend_.primaryKey(editableTable())) {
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
            where += columns_[static_cast<std::size_t>(i)] + " IS NULL";
        } else {
            where += columns_[static_cast<std::size_t>(i)] + " = ?";
            params.push_back(v);
        }
    }
    return where;
}

void BufferedRecordset::update() {
    if (edit_ == Edit::None) return;
    const auto& table = editableTable();
    Args& params = params_scratch_;
    params.clear();
    if (edit_ == Edit::Adding) {
        if (changed_ != insertColumns_ || insertSql_.empty()) {
            std::string cols, marks;
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                if (!changed_[i]) continue;
                if (!cols.empty()) {
                    cols += ", ";
                    marks += ", ";
                }
                cols += columns_[i];
                marks += "?";
            }
            insertSql_ = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                      : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
            insertColumns_ = changed_;
        }
        // The values travel to the statement and come back into the row: no copies.
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (changed_[i]) params.push_back(std::move(editRow_[i]));
        try {
            backend_.exec(insertSql_, params);
        } catch (...) {
            for (std::size_t i = 0, k = 0; i < columns_.size(); ++i)
                if (changed_[i]) editRow_[i] = std::move(params[k++]);
            throw;
        }
        for (std::size_t i = 0, k = 0; i < columns_.size(); ++i)
            if (changed_[i]) editRow_[i] = std::move(params[k++]);
        // Columns left unset take the engine's defaults; the row kept here shows them as Null.
        // A forward-only recordset keeps only its current row, the added one; the row it replaces
        // lends its storage to the next addition.
        if (forward() && !rows_.empty()) {
            std::swap(rows_.back(), editRow_);
            deleted_.back() = 0;
            edit_ = Edit::None;
            pos_ = rows_.size() - 1;
            return;
        } else {
            rows_.push_back(std::move(editRow_));
            deleted_.push_back(0);
        }
        pos_ = rows_.size() - 1;
    } else {
        std::string set;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!changed_[i]) continue;
            if (!set.empty()) set += ", ";
            set += columns_[i] + " = ?";
            params.push_back(editRow_[i]);
        }
        if (!set.empty()) {
            backend_.exec("UPDATE " + table + " SET " + set + " WHERE " + whereCurrent(params), params);
            rows_[pos_] = std::move(editRow_);
        }
    }
    editRow_.clear();
    edit_ = Edit::None;
}

void BufferedRecordset::cancelUpdate() { edit_ = Edit::None; }

void BufferedRecordset::deleteCurrent() {
    const auto& table = editableTable();
    edit_ = Edit::None;
    requireRow();
    Args params;
    backend_.exec("DELETE FROM " + table + " WHERE " + whereCurrent(params), params);
    deleted_[pos_] = 1;
}

void BufferedRecordset::requery() { run(); }

void BufferedRecordset::close() {
    if (!open_) return;
    cancelUpdate();
    cursor_.reset();
    open_ = false;
    rows_.clear();
}

}  // namespace lamiere::db
