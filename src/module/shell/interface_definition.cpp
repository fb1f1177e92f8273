// Property definitions of the module's objects.
#include "module/shell/interface_definition.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <tuple>
#include <vector>

#include "module/shell/error_trap.h"
#include "module/shell/query_helper.h"

namespace lamiere::module {

namespace {
struct Row {
    std::int32_t mask = 0;
    std::string group;
    std::int32_t groupLevel = 0, level = 0, groupOrder = 0, order = 0;
    std::string className, descrizione;
    bool canRead = false, canWrite = false;
};

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::int32_t int_of(const Variant& v) { return v.isNull() || v.isEmpty() ? 0 : v.toInt(); }

// Reads the property named "Name" or "Name(i)" from the object; errors give an empty value.
Variant read_property(Dispatch& object, const std::string& className) {
    try {
        const auto open = className.find('(');
        if (open != std::string::npos && className.back() == ')') {
            const std::string name = trim(className.substr(0, open));
            const std::string index = className.substr(open + 1, className.size() - open - 2);
            return object.get(name, {Variant(std::stoi(index))});
        }
        return object.get(trim(className));
    } catch (...) {
        return Variant();
    }
}

std::string node_text(pugi::xml_node n) {
    std::ostringstream os;
    n.print(os, "", pugi::format_raw);
    return os.str();
}
// The catalogue's rows of an interface, grouped in the catalogue's order whatever order the
// engine returns them in.
std::vector<Row> read_rows(IRecordset& rs) {
    std::vector<Row> rows;
    for (; !rs.eof(); rs.moveNext()) {
        Row r;
        r.mask = int_of(rs.field("TipoScambiatore"));
        r.group = rs.field("GroupName").toString();
        r.groupLevel = int_of(rs.field("Tbl_PropertyGroup.LvlVisualizzazione"));
        r.level = int_of(rs.field("Tbl_Properties.LvlVisualizzazione"));
        r.className = rs.field("ClassName").toString();
        r.descrizione = rs.field("Descrizione").isNull() ? "" : rs.field("Descrizione").toString();
        r.canRead = !rs.field("CanRead").isNull() && rs.field("CanRead").toBool();
        r.canWrite = !rs.field("CanWrite").isNull() && rs.field("CanWrite").toBool();
        if (rs.hasField("GroupOrder")) r.groupOrder = int_of(rs.field("GroupOrder"));
        if (rs.hasField("PropertyOrder")) r.order = int_of(rs.field("PropertyOrder"));
        rows.push_back(std::move(r));
    }
    rs.close();
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.groupOrder, a.group, a.order) < std::tie(b.groupOrder, b.group, b.order);
    });
    return rows;
}

// One property of a group: an OroDato value brings its own definition, any other value a
// "Property" element with its type.
void append_property(pugi::xml_node group, Dispatch& object, const Row& r, std::int32_t VisLevel, bool Recursive,
                     bool OnlyMeaning) {
    const Variant value = read_property(object, r.className);
    std::string nested;
    bool isOroDato = false;
    if (value.isObject()) {
        auto o = value.toObject();
        if (o && o->dispatchTypeName() == "OroDato") {
            isOroDato = true;
            try {
                Args a{Variant(VisLevel), Variant(Recursive), Variant(OnlyMeaning)};
                nested = o->call("GetInterfaceDefinition", a).toString();
            } catch (...) {
                nested = "#OroDato#";
            }
        }
    }
    pugi::xml_document sub;
    if (isOroDato && nested != "#OroDato#" && sub.load_string(nested.c_str()) && sub.document_element()) {
        auto def = group.append_copy(sub.document_element());
        def.remove_attribute("Name");
        def.remove_attribute("Description");
        def.append_attribute("Name").set_value(trim(r.className).c_str());
        def.append_attribute("Description").set_value(r.descrizione.c_str());
        return;
    }
    auto p = group.append_child("Property");
    p.append_attribute("ClassName").set_value(trim(r.className).c_str());
    p.append_attribute("Description").set_value(r.descrizione.c_str());
    std::string rw = std::string(r.canRead ? "R" : "") + (r.canWrite ? "W" : "");
    p.append_attribute("ReadWrite").set_value(rw.c_str());
    std::string type;
    if (isOroDato) type = "OroDato";
    else if (value.isObject()) type = value.toObject() ? value.toObject()->dispatchTypeName() : "Nothing";
    else if (!value.isEmpty()) type = value.typeName();
    p.append_attribute("DataType").set_value(type.c_str());
}
}  // namespace

std::string GetInterfaceDefinition(ModuleContext& context, Dispatch& object, std::int32_t VisLevel, bool Recursive, bool OnlyMeaning,
                                   std::optional<std::int32_t> typology) {
    ErrorTrap trap(context, "ModInit.GetInterfaceDefinition");
    std::string result;
    pugi::xml_document doc;
    try {
        AT;
        const std::string objectType = object.get("ObjectType").toString();
        auto q = OpenStoredQuery(context.connection(Archive::Standard), "QProperties");
        q->setParameter("[Interface]", objectType);
        auto rs = q->execute();
        if (rs->eof()) return result;
        AT;
        const std::vector<Row> rows = read_rows(*rs);
        AT;
        auto root = doc.append_child("Interface");
        root.append_attribute("ObjectType").set_value(objectType.c_str());
        pugi::xml_node group;
        std::string lastGroup;
        bool first = true;
        for (const Row& r : rows) {
            if (OnlyMeaning) {
                const bool applies = typology ? (*typology >= 0 && *typology < 31 && (r.mask & (1 << *typology)) != 0)
                                              : r.mask != 0;
                if (!applies) continue;
            }
            if (first || r.group != lastGroup) {
                first = false;
                lastGroup = r.group;
                group = pugi::xml_node();
                if (r.groupLevel <= VisLevel) {
                    group = root.append_child("Group");
                    group.append_attribute("name").set_value(r.group.c_str());
                }
            }
            if (!group || r.level > VisLevel) continue;
            AT;
            append_property(group, object, r, VisLevel, Recursive, OnlyMeaning);
        }
        result = node_text(root);
    } catch (...) {
        trap.report();
        if (doc.document_element()) result = node_text(doc.document_element());
    }
    return result;
}

}  // namespace lamiere::module
