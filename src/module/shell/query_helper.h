#pragma once
// Stored queries of an archive: views whose parameters are columns matched by equality. The
// archive lists each query's parameters in Sys_QueryParameters.
#include <memory>
#include <string>
#include <vector>

#include "hostapi/database.h"

namespace lamiere::module {

class StoredQuery {
public:
    /// Parameters in their declared order.
    const std::vector<std::string>& parameters() const { return names_; }
    /// Sets a parameter by name; square brackets around the name are ignored ("[Interface]").
    void setParameter(const std::string& name, const Variant& value);
    /// Runs the query with the parameters set so far.
    std::unique_ptr<IRecordset> execute(CursorType cursor = CursorType::Static) const;

private:
    friend std::unique_ptr<StoredQuery> OpenStoredQuery(const ConnectionPtr&, const std::string&);
    ConnectionPtr conn_;
    std::string name_;
    std::vector<std::string> names_;
    std::vector<Variant> values_;
};

/// Opens a stored query by name on a connection. Raises DatabaseError when the archive has no
/// such query.
std::unique_ptr<StoredQuery> OpenStoredQuery(const ConnectionPtr& conn, const std::string& name);

}  // namespace lamiere::module
