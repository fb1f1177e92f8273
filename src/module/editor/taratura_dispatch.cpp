// The calibration page by member name: what a program without a window drives.
#include "module/editor/CTaratura.h"
#include "module/rating/CScambiatoreLamiere.h"

namespace lamiere::module {

namespace {
// Returns the first argument as the index of an indexed member; with no argument it throws
// DispatchError, so a subscript that was left out is reported and not read as element zero.
int index_of(const Args& a) {
    if (a.empty()) throw DispatchError("Argument not optional");
    return a[0].toInt();
}
}  // namespace

// Registers the page's members by name for a program without a window. Every getter and setter
// lambda holds the raw this pointer, so none may be called after the page is gone.
void CTaratura::defineMembers() {
    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    // Write-only: the getter is nullptr. The object passed is wrapped in LateBoundDialogs and
    // handed to setDialogs.
    defineProperty("Dialoghi", nullptr, [this](const Args&, const Variant& v) { setDialogs(LateBoundDialogs(v.toObject())); });
    defineMethod("CaricaFluidi", [this](Args&) { CaricaFluidi(); return Variant(); });
    // Takes four positional arguments; a.at throws std::out_of_range when fewer than four are
    // passed.
    defineMethod("CaricaModello", [this](Args& a) {
        return Variant(CaricaModello(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()));
    });
    // Indexed by its first argument: reading returns fluidId for that index, and writing selects
    // the fluid with that id at that index.
    defineProperty(
        "IdFluido", [this](const Args& a) { return Variant(fluidId(index_of(a))); },
        [this](const Args& a, const Variant& v) { selectFluidById(index_of(a), v.toInt()); });
    // Setting the value runs TipoCoef_Click with it instead of storing the value directly.
    defineProperty(
        "TipoCoef", [this](const Args&) { return Variant(TipoCoef()); },
        [this](const Args&, const Variant& v) { TipoCoef_Click(v.toInt()); });
    // The exchanger is returned as its Dispatch base, so the caller reaches its members by name.
    defineProperty("Scambiatore", [this](const Args&) { return Variant(std::static_pointer_cast<Dispatch>(exchanger())); });
    defineProperty("Descr", [this](const Args&) { return Variant(Descr()); });
    defineProperty("Archivio", [this](const Args&) { return Variant(archive()); });
    // Calcola and XPButton203_Click call the same method. So do Salva and XPButton2010_Click, and
    // CercaFattoreGlobale and XPButton2017_Click.
    defineMethod("Calcola", [this](Args&) { return Variant(XPButton203_Click()); });
    defineMethod("XPButton203_Click", [this](Args&) { return Variant(XPButton203_Click()); });
    defineMethod("Salva", [this](Args&) { return Variant(XPButton2010_Click()); });
    defineMethod("XPButton2010_Click", [this](Args&) { return Variant(XPButton2010_Click()); });
    // The int16 search status is widened to int for the Variant. Status 0 means a factor was
    // found.
    defineMethod("CercaFattoreGlobale", [this](Args&) { return Variant(static_cast<int>(XPButton2017_Click())); });
    defineMethod("XPButton2017_Click", [this](Args&) { return Variant(static_cast<int>(XPButton2017_Click())); });
    defineProperty("FattoreTrovato", [this](const Args&) { return Variant(static_cast<double>(FattoreTrovato())); });
    // The float tolerance is read as a double. A written value is narrowed back to float, so
    // digits beyond float precision are lost.
    defineProperty(
        "Tolleranza", [this](const Args&) { return Variant(static_cast<double>(Tolleranza())); },
        [this](const Args&, const Variant& v) { setTolleranza(static_cast<float>(v.toDouble())); });
    defineFieldMembers();
    defineWorkbookMembers();
}

void CTaratura::defineFieldMembers() {
    // Indexed text fields: the first argument picks the field, and the value is read and written
    // as a string.
    defineProperty(
        "DatiOutput", [this](const Args& a) { return Variant(DatiOutput(index_of(a))); },
        [this](const Args& a, const Variant& v) { setDatiOutput(index_of(a), v.toString()); });
    defineProperty(
        "fpTaratura", [this](const Args& a) { return Variant(fpTaratura(index_of(a))); },
        [this](const Args& a, const Variant& v) { setFpTaratura(index_of(a), v.toString()); });
    // Read-only: VSF1 returns the result texts that readResults fills after each test rating.
    defineProperty("VSF1", [this](const Args& a) { return Variant(VSF1(index_of(a))); });
    defineProperty(
        "Tarato", [this](const Args&) { return Variant(Tarato()); },
        [this](const Args&, const Variant& v) { setTarato(v.toBool()); });
    defineProperty(
        "UsaPolinomiale", [this](const Args&) { return Variant(UsaPolinomiale()); },
        [this](const Args&, const Variant& v) { setUsaPolinomiale(v.toInt()); });
}

}  // namespace lamiere::module
