#pragma once
// What a recordset needs from the engine behind a connection.
#include <memory>
#include <string>
#include <vector>

#include "hostapi/database.h"

namespace lamiere::db {

/// Rows of a running query, one at a time.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual const std::vector<std::string>& columns() const = 0;
    /// Fills `row` with the next row; false when there is none.
    virtual bool next(std::vector<Variant>& row) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// Starts a query (placeholders `?`, brackets already removed).
    virtual std::unique_ptr<RowCursor> query(const std::string& sql, const Args& params) = 0;
    virtual long exec(const std::string& sql, const Args& params) = 0;
    /// Primary-key columns of a table (lower case), empty when it has none.
    virtual std::vector<std::string> primaryKey(const std::string& table) = 0;

    /// Every row of a small query (schema questions).
    std::vector<std::vector<Variant>> all(const std::string& sql, const Args& params) {
        auto c = query(sql, params);
        std::vector<std::vector<Variant>> rows;
        std::vector<Variant> row;
        while (c->next(row)) rows.push_back(row);
        return rows;
    }
};

/// A recordset over a query. Static and dynamic cursors hold every row; a forward-only cursor
/// holds the current row only. Editing writes through the backend.
class BufferedRecordset : public IRecordset {
public:
    BufferedRecordset(Backend& backend, std::string sql, Args params, CursorType cursor);

    bool eof() const override;
    bool bof() const override;
    void moveNext() override;
    void moveFirst() override;
    long recordCount() const override;
    int fieldCount() const override;
    std::string fieldName(int index) const override;
    bool hasField(const std::string& name) const override;
    const Variant& field(const std::string& name) const override;
    const Variant& field(int index) const override;
    void setField(const std::string& name, const Variant& value) override;
    void addNew() override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;
    void requery() override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    void run();
    int columnIndex(const std::string& name) const;
    const std::string& editableTable() const;
    void requireRow() const;
    std::string whereCurrent(Args& params) const;
    bool forward() const { return cursorType_ == CursorType::ForwardOnly; }

    Backend& backend_;
    std::string sql_;
    Args params_;
    CursorType cursorType_;
    std::unique_ptr<RowCursor> cursor_;  // forward-only: the rows still to come
    std::vector<std::string> columns_;
    std::vector<std::vector<Variant>> rows_;
    std::vector<char> deleted_;
    std::size_t pos_ = 0;
    bool open_ = true;
    mutable std::string singleTable_;
    mutable bool tableLookedFor_ = false;
    // Row being edited: new values and which columns changed.
    enum class Edit { None, Changing, Adding } edit_ = Edit::None;
    std::vector<Variant> editRow_;
    std::vector<bool> changed_;
    // The last INSERT text and the columns it names, reused while they stay the same.
    std::vector<bool> insertColumns_;
    std::string insertSql_;
    Args params_scratch_;
};

}  // namespace lamiere::db
