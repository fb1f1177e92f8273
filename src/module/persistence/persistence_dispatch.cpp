// The XML, cloning, definition and copy operations by name. By name a document travels as text:
// "XMLSave"/"XMLFullSave" (ObjectNAme, optional) return the document whose root element is the
// object's element; "XMLLoad"/"XMLFullLoad" (text) read such a document and return whether they
// loaded.
#include <pugixml.hpp>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/persistence/xml_support.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace {
template <class T>
void define_xml(T* self, ModuleContext& context, const char* defaultName,
                const std::function<void(const std::string&, Dispatch::Method)>& define) {
    auto save = [self, defaultName](Args& a, bool full) {
        pugi::xml_document doc;
        const std::string name = a.empty() || a[0].isEmpty() ? std::string(defaultName) : a[0].toString();
        auto n = full ? self->XMLFullSave(doc, name) : self->XMLSave(doc, name);
        return Variant(n ? DocumentText(doc) : std::string());
    };
    auto load = [self, &context](Args& a, bool full) {
        pugi::xml_document doc;
        if (a.empty()) return Variant(false);
        const std::string text = a[0].toString();
        if (const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size()); !parsed) {
            context.show(ParseFailure(text, parsed));
            return Variant(false);
        }
        return Variant(full ? self->XMLFullLoad(doc.document_element()) : self->XMLLoad(doc.document_element()));
    };
    define("XMLSave", [save](Args& a) { return save(a, false); });
    define("XMLFullSave", [save](Args& a) { return save(a, true); });
    define("XMLLoad", [load](Args& a) { return load(a, false); });
    define("XMLFullLoad", [load](Args& a) { return load(a, true); });
}

template <class T>
std::shared_ptr<T> object_arg(const Args& a) {
    auto o = a.empty() ? nullptr : std::dynamic_pointer_cast<T>(a[0].toObject());
    if (!o) throw DispatchError("Object required");
    return o;
}

Variant definition(Args& a, const std::function<std::string(std::int32_t, bool, bool)>& f) {
    if (a.empty()) throw DispatchError("Argument not optional");
    return Variant(f(a[0].toInt(), a.size() > 1 && !a[1].isEmpty() ? a[1].toBool() : true,
                     a.size() > 2 && !a[2].isEmpty() ? a[2].toBool() : true));
}
}  // namespace

void CGeometriaLamiera::definePersistenceMembers() {
    define_xml(this, *m_ctx, "CGeometriaLamiera", [this](const std::string& n, Method m) { defineMethod(n, std::move(m)); });
    defineMethod("CopyFrom", [this](Args& a) {
        CopyFrom(*object_arg<CGeometriaLamiera>(a));
        return Variant();
    });
    defineMethod("Clone", [this](Args&) { return Variant(Clone()); });
    defineMethod("GetInterfaceDefinition", [this](Args& a) {
        return definition(a, [this](std::int32_t l, bool r, bool o) { return GetInterfaceDefinition(l, r, o); });
    });
}

void CScambiatoreLamiere::definePersistenceMembers() {
    define_xml(this, *m_ctx, "CScambiatoreLamiere", [this](const std::string& n, Method m) { defineMethod(n, std::move(m)); });
    defineMethod("CopyFrom", [this](Args& a) {
        CopyFrom(*object_arg<CScambiatoreLamiere>(a));
        return Variant();
    });
    defineMethod("Clone", [this](Args&) { return Variant(Clone()); });
    defineMethod("GetInterfaceDefinition", [this](Args& a) {
        return definition(a, [this](std::int32_t l, bool r, bool o) { return GetInterfaceDefinition(l, r, o); });
    });
    defineMethod("CopyCustomer", [this](Args& a) {
        return Variant(CopyCustomer(a.empty() || a[0].isEmpty() ? -1 : a[0].toInt()));
    });
}

}  // namespace lamiere::module
