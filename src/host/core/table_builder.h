#pragma once
#include <vector>

#include "hostapi/host.h"

namespace lamiere::host {

/// "DUDERED.CDBTABLE": creates a table from a list of columns on an archive.
class TableBuilder final : public ITableBuilder {
public:
    void TableName(const std::string& name) override { name_ = name; }
    void DbConnInfo(const ConnectionInfoPtr& info) override { info_ = info; }
    Field& AddField(const std::string& name) override;
    bool CreateTable() override;
    /// The CREATE TABLE text for the columns added so far.
    std::string createSql() const;

private:
    std::string name_;
    ConnectionInfoPtr info_;
    std::vector<std::unique_ptr<Field>> fields_;
};

}  // namespace lamiere::host
