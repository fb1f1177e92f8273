// The classes the host can create by name, in the order their names are compared.
#include "module/shell/core_interface.h"

// Exchanger record (rating).

// Plate geometry.

// Catalogue.
#include "module/archive/CGlobale.h"

namespace lamiere::module {

std::vector<std::pair<std::string, CoreInterface::Creator>>& CoreInterface::classes() {
    static std::vector<std::pair<std::string, Creator>> list = {
        // CSCAMBIATORELAMIERE

        // CGEOMETRIALAMIERA

        // CGLOBALE
        {"CGLOBALE", [] { return std::make_shared<CGlobale>(); }},

    };
    return list;
}

}  // namespace lamiere::module
