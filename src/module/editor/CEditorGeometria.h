#pragma once
// The geometry page of the archive editor without its widgets: one plate geometry of the current
// typology with its 20 fields, a new geometry, its save, and the two per-refrigerant tables of a
// geometry (the 12-coefficient polynomial and the parameter table by plate count): shown in
// grids, derived from test points pasted into other grids, tried on a test point and saved.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module/editor/editor_dialogs.h"
#include "module/geometry/grid.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CGeometriaLamiera;

class LAMIERE_EDITOR_API CEditorGeometria : public Dispatch {
public:
    /// The grids of the page.
    enum class Griglia { VP1, VR1, VR2, VR3, VR4 };
    /// Test fields of the coefficient pages (DatiOutput entries).
    static constexpr int kPolyPlates = 22, kPolyPower = 23, kPolyResult = 24, kUsePlates = 25, kUsePower = 26,
                         kUseResult = 27, kParPlates = 29, kParValue = 30, kParResult = 31;
    /// The 20 geometry fields (DatiOutput entries) in the order they are saved.
    static const std::vector<int>& geometryFields();

    explicit CEditorGeometria(ModuleContextPtr context);
    ~CEditorGeometria() override;
    std::string ObjectType() const { return "LAMIERE.CEditorGeometria"; }
    std::string dispatchTypeName() const override { return "CEditorGeometria"; }
    void setDialogs(EditorDialogs dialogs) { dialogs_ = std::move(dialogs); }

    // --- selection -----------------------------------------------------------------------
    void SmartUI3_Click(int archiveKey);
    /// Typology key 1..4: its code, and the geometries of that duty kind in OroCombo1.
    void TipologieScamb_Click(int typologyKey);
    /// The series new geometries are added to.
    void setSeries(std::int32_t IdSerie) { seriesId_ = IdSerie; }
    /// The refrigerant that keys both tables (the third fluid selector).
    void setRefrigerant(std::int32_t id) { refrigerantId_ = id; }
    std::int32_t refrigerant() const { return refrigerantId_; }
    /// The "Usa polinomiale" state of the counter-current factor set: 1 or 2 shows the polynomial.
    void setUsaPolinomiale(int v) { usaPol_ = v; }
    int UsaPolinomiale() const { return usaPol_; }
    void CaricaGeometrieGlobali();
    const std::vector<std::pair<std::int32_t, std::string>>& geometries() const { return geometries_; }
    int geometryIndex() const { return index_; }
    /// Shows the geometry of a position of OroCombo1 (-1: none).
    void OroCombo1_Click(int index);
    /// Shows the geometry of an id; false when the list of the typology lacks it.
    bool selectGeometryById(std::int32_t id);
    /// Archive, the typology of the geometry's duty kind and the geometry; false when the
    /// archive has no geometry with that id.
    bool CaricaGeometria(int archiveKey, std::int32_t id);

    // --- fields and grids ------------------------------------------------------------------
    std::string DatiOutput(int entry) const;
    void setDatiOutput(int entry, const std::string& text) { fields_[entry] = text; }
    MemoryGrid& grid(Griglia g);
    const std::string& ErreQuadro() const { return erreQuadro_; }
    /// The coefficient page shown (C1Tab2): 0 in use, 1 polynomial, 2 parameters.
    int page() const { return page_; }
    void C1Tab2_Click(int page) { page_ = page; }
    void PulisciDettagliGeometria();

    // --- geometry ----------------------------------------------------------------------------
    /// Asks a name and adds a geometry of the typology; false when cancelled or refused.
    bool XPButton201_Click();
    /// Adds a geometry with this name unless the typology has one already.
    bool NuovaGeometria(const std::string& name);
    /// After the archive confirmation, saves the 20 fields; false when nothing was written.
    bool XPButton206_Click();
    /// Writes the 20 fields over the geometry's row; a row that is gone is reported.
    bool SalvaGeometria();

    // --- polynomial --------------------------------------------------------------------------
    void ButtonRicava_Click(std::int32_t IdTipo);
    /// Derives the polynomial from VR2 into VR1; the R², or a negative value when refused.
    double BRicava_Click();
    void XPButton2011_Click();
    void XPButton2012_Click();
    void BEsci_Click();
    /// After the archive confirmation, stores VP1 as the polynomial of geometry and refrigerant.
    bool ButtonSave_Click();
    bool SalvaCoefficientiGeometria();

    // --- parameter table ---------------------------------------------------------------------
    /// Derives the parameter table from VR3 into VR4; false when refused.
    bool XPButton2013_Click();
    void XPButton2015_Click();
    /// After the archive confirmation, stores VR4 as the parameter table; false when not written.
    bool XPButton2016_Click();
    bool SalvaParametriGeometria();
    void XPButton2014_Click() { page_ = 0; }

    // --- clipboard ---------------------------------------------------------------------------
    /// Ctrl (shift 2) + V or Shift (1) + Insert pastes; Ctrl + C, X or Insert copies the block.
    void KeyDown(Griglia g, int keyCode, int shift);
    /// Pastes spreadsheet text into a grid of test points (data from row 2).
    void incolla(Griglia g, const std::string& text);
    /// Selected block of a grid, as Clip text (cells by tab, rows by carriage return).
    void setSelection(Griglia g, int row1, int col1, int row2, int col2);
    std::string clip(Griglia g) const;

    std::shared_ptr<CGeometriaLamiera> geometry() const { return geometry_; }
    const std::string& typologyCode() const { return typologyCode_; }
    int archiveKey() const { return archive_; }

private:
    void defineMembers() override;
    void say(const std::string& text) const;
    bool confirmed();
    IConnection& archive() const;
    double number(const std::string& text) const;
    void showGeometry();
    void showTables();
    /// Channel count and channel section [m²] for the derivations; refuses plate count 2.
    std::vector<double> channelFlux(MemoryGrid& g, bool logarithms);
    void setClip(Griglia g, const std::string& text);

    ModuleContextPtr m_ctx;
    EditorDialogs dialogs_;
    std::shared_ptr<CGeometriaLamiera> geometry_;
    int archive_ = 0;
    int typologyKey_ = 0;
    std::string typologyCode_;
    std::int32_t seriesId_ = -1;
    std::int32_t refrigerantId_ = 0;
    int usaPol_ = 0;
    std::vector<std::pair<std::int32_t, std::string>> geometries_;
    int index_ = -1;
    std::map<int, std::string> fields_;
    std::map<Griglia, std::shared_ptr<MemoryGrid>> grids_;
    std::map<Griglia, std::array<int, 4>> selection_;
    std::string erreQuadro_;
    int page_ = 0;
};

}  // namespace lamiere::module
