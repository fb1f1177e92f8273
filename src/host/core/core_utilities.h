#pragma once
#include "hostapi/host.h"

namespace lamiere::host {

/// "DUDERED.CoreUtilities": identifiers, dates, user rights and column checks on an archive.
class CoreUtilities final : public ICoreUtilities {
public:
    CoreUtilities();
    std::string CreateGUID() override;
    std::string Date2DateDBSTR() override;
    bool AllowUser(const ConnectionInfoPtr& info, const std::string& user) override;
    bool RevokeUser(const ConnectionInfoPtr& info, const std::string& user) override;
    bool CheckAndFixTable(const ConnectionInfoPtr& info, const std::string& table, const std::string& idColumn) override;
    bool CheckAndCreateColumn(const ConnectionInfoPtr& info, const std::string& table, const std::string& column,
                              int adoType, int size, const Variant& defaultValue) override;
};

/// Column type text for an ADO type code and size (3 integer, 5 double, 11 Boolean, 202 text).
std::string column_type_sql(int adoType, int size);
/// A default value as SQL literal text; texts are quoted with inner quotes doubled.
std::string sql_literal(const Variant& v);
/// True for names made of letters, digits and underscores, not starting with a digit.
bool is_plain_identifier(const std::string& name);

}  // namespace lamiere::host
