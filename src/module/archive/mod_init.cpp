/*
 * Works out the next identifier of a table's column for the module's inserts. A first query checks
 * whether the filter selects any row, and then MAX plus one is returned. Any error gives 0.
 */
#include "module/archive/mod_init.h"

namespace lamiere::module {

std::int32_t newId(const std::string& table, const std::string& column, const std::string& filter,
                   ConnectionPtr& conn) {
    try {
        if (!conn) return 0;
        const std::string where = filter.empty() ? std::string() : " WHERE " + filter;
        {
            auto any = conn->open("SELECT " + column + " FROM " + table + where, {}, CursorType::ForwardOnly);
            if (any->eof()) return 0;
        }
        auto rs = conn->open("SELECT MAX(" + column + ") AS M FROM " + table + where, {}, CursorType::ForwardOnly);
        if (rs->eof()) return 0;
        const Variant& m = rs->field("M");
        // A null MAX, from rows whose column is all null, still gives 1.
        return m.isNull() ? 1 : m.toInt() + 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace lamiere::module
