#include "host/core/table_builder.h"

#include "host/core/core_utilities.h"

namespace lamiere::host {

ITableBuilder::Field& TableBuilder::AddField(const std::string& name) {
    fields_.push_back(std::make_unique<Field>());
    fields_.back()->name = name;
    return *fields_.back();
}

std::string TableBuilder::createSql() const {
    if (!is_plain_identifier(name_)) throw DatabaseError("Invalid table name '" + name_ + "'");
    std::string sql = "CREATE TABLE " + name_ + " (";
    bool first = true;
    for (const auto& f : fields_) {
        if (!is_plain_identifier(f->name)) throw DatabaseError("Invalid column name '" + f->name + "'");
        sql += (first ? "" : ", ") + f->name + " " + column_type_sql(f->FieldType, f->Size);
        if (f->IsKey) sql += " PRIMARY KEY";
        if (!f->DefaultValue.isEmpty() && !f->DefaultValue.isNull()) sql += " DEFAULT " + sql_literal(f->DefaultValue);
        first = false;
    }
    return sql + ")";
}

bool TableBuilder::CreateTable() {
    if (!info_ || !info_->Conn() || fields_.empty()) return false;
    try {
        info_->Conn()->execute(createSql());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lamiere::host
