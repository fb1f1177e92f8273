#pragma once
// What a recordset needs from the engine behind a connection.
#include <string>
#include <vector>

#include "hostapi/database.h"

namespace lamiere::db {

struct ResultTable {
    std::vector<std::string> columns;
    std::vector<std::vector<Variant>> rows;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// Runs a query (placeholders `?`, brackets already removed) and returns every row.
    virtual ResultTable query(const std::string& sql, const Args& params) = 0;
    virtual long exec(const std::string& sql, const Args& params) = 0;
    /// Primary-key columns of a table (lower case), empty when it has none.
    virtual std::vector<std::string> primaryKey(const std::string& table) = 0;
};

/// A recordset that holds its rows in memory; editing writes through the backend.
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
    Variant field(const std::string& name) const override;
    Variant field(int index) const override;
    void setField(const std::string& name, const Variant& value) override;
    void addNew() override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;
    void requery() override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    int columnIndex(const std::string& name) const;
    const std::string& editableTable() const;
    void requireRow() const;
    std::string whereCurrent(Args& params) const;

    Backend& backend_;
    std::string sql_;
    Args params_;
    CursorType cursor_;
    ResultTable table_;
    std::size_t pos_ = 0;
    bool open_ = true;
    std::string singleTable_;
    // Row being edited: new values and which columns changed.
    enum class Edit { None, Changing, Adding } edit_ = Edit::None;
    std::vector<Variant> editRow_;
    std::vector<bool> changed_;
};

}  // namespace lamiere::db
