// The classes the host can create by name, in the order their names are compared.
#include "module/shell/core_interface.h"

// Exchanger record (rating).
#include "module/rating/CScambiatoreLamiere.h"

// Plate geometry.
#include "module/geometry/CGeometriaLamiera.h"

// Catalogue.
#include "module/archive/CGlobale.h"

// The archive editor's pages without their windows.
#include "module/editor/CEditorGeometria.h"
#include "module/editor/CTaratura.h"
#include "module/editor/FrmCreaSerie.h"
#include "module/editor/frm_print.h"

// Selection.
#include "module/rating/selection.h"

namespace lamiere::module {

std::vector<std::pair<std::string, CoreInterface::Creator>>& CoreInterface::classes() {
    static std::vector<std::pair<std::string, Creator>> list = {
        // CSCAMBIATORELAMIERE
        {"CSCAMBIATORELAMIERE", [](const ModuleContextPtr& c) { return std::make_shared<CScambiatoreLamiere>(c); }},

        // CGEOMETRIALAMIERA
        {"CGEOMETRIALAMIERA", [](const ModuleContextPtr& c) { return std::make_shared<CGeometriaLamiera>(c); }},

        // CGLOBALE
        {"CGLOBALE", [](const ModuleContextPtr& c) { return std::make_shared<CGlobale>(c); }},

        // CTARATURA: the calibration page
        {"CTARATURA", [](const ModuleContextPtr& c) { return std::make_shared<CTaratura>(c); }},

        // CEDITORGEOMETRIA: the geometry and coefficient page
        {"CEDITORGEOMETRIA", [](const ModuleContextPtr& c) { return std::make_shared<CEditorGeometria>(c); }},

        // FRMCREASERIE: the create-series dialog and the copy into the CUSTOMER archive
        {"FRMCREASERIE", [](const ModuleContextPtr& c) { return std::make_shared<FrmCreaSerie>(c); }},

        // FRMPRINT: the print window (the test rating through the report engine)
        {"FRMPRINT", [](const ModuleContextPtr& c) { return std::make_shared<frmPrint>(c); }},

        // CSTAMPA: what report page scripts report their errors through
        {"CSTAMPA", [](const ModuleContextPtr&) { return std::make_shared<CStampa>(); }},

        // CSELEZIONE
        {"CSELEZIONE", [](const ModuleContextPtr& c) { return std::make_shared<CSelezione>(c); }},

    };
    return list;
}

}  // namespace lamiere::module
