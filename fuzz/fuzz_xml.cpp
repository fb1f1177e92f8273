// Fuzz target: the XML documents of the two record classes. The first byte picks the loader
// (full exchanger, full geometry, short geometry); the rest is the document.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "host/measures/measure_service.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/module_context.h"

using namespace lamiere;

namespace {
// What the records need without a started module: the measure service.
module::ModuleContextPtr& context() {
    static module::ModuleContextPtr c = std::make_shared<module::ModuleContext>();
    return c;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    context()->measure = std::make_shared<host::MeasureService>();
    // The error trap writes its messages to std::cerr without a host: keep the run quiet
    // (libFuzzer's own reports go through C's stderr and stay).
    static std::ofstream quiet("/dev/null");
    std::cerr.rdbuf(quiet.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return 0;
    switch (data[0] % 3) {
        case 0: {
            auto ex = std::make_shared<module::CScambiatoreLamiere>(context());
            ex->XMLFullLoad(doc.document_element());
            break;
        }
        case 1: {
            module::CGeometriaLamiera g(context());
            g.XMLFullLoad(doc.document_element());
            break;
        }
        default: {
            module::CGeometriaLamiera g(context());
            g.XMLLoad(doc.document_element());
            break;
        }
    }
    return 0;
}
