// The geometry's members by name: property pages, scripts and reports reach it this way.
#include "module/geometry/CGeometriaLamiera.h"

namespace lamiere::module {

namespace {
// Reads argument i as an integer. When the call carries too few arguments it raises
// DispatchError("Argument not optional"). For example, with one argument, asking for index 1 fails
// because 1 <= 1.
std::int32_t arg_int(const Args& a, std::size_t i) {
    if (a.size() <= i) throw DispatchError("Argument not optional");
    return a[i].toInt();
}
double arg_double(const Args& a, std::size_t i) {
    if (a.size() <= i) throw DispatchError("Argument not optional");
    return a[i].toDouble();
}
// Same bounds check, then turns the argument's object into a grid through AsGrid; callers
// dereference the result straight away.
GridPtr arg_grid(const Args& a, std::size_t i) {
    if (a.size() <= i) throw DispatchError("Argument not optional");
    return AsGrid(a[i].toObject());
}
}  // namespace

// Registers the names of the four groups below by calling each builder in turn.
void CGeometriaLamiera::defineMembers() {
    defineCoefficientMembers();
    defineEvaluationMembers();
    defineRecordMembers();
    definePersistenceMembers();
}

// The correlation coefficients and the tables, one value or by index.
void CGeometriaLamiera::defineCoefficientMembers() {
    using G = CGeometriaLamiera;
    auto scalar = [this](const char* name, double (G::*get)() const, void (G::*set)(double)) {
        defineProperty(
            name, [this, get](const Args&) { return Variant((this->*get)()); },
            [this, set](const Args&, const Variant& v) { (this->*set)(v.toDouble()); });
    };
    // Like scalar, but both directions take the table index from argument 0 through arg_int.
    // Reading or writing without an index therefore raises "Argument not optional".
    auto indexed = [this](const char* name, double (G::*get)(std::int32_t) const, void (G::*set)(std::int32_t, double)) {
        defineProperty(
            name, [this, get](const Args& a) { return Variant((this->*get)(arg_int(a, 0))); },
            [this, set](const Args& a, const Variant& v) { (this->*set)(arg_int(a, 0), v.toDouble()); });
    };

    // Exposed directly on the field. CalcolaDaDataBase also overwrites it with the value
    // interpolated from m_Ycalc, so a value set here lasts only until the next evaluation.
    defineProperty(
        "m_FatDtml", [this](const Args&) { return Variant(m_FatDtml); },
        [this](const Args&, const Variant& v) { m_FatDtml = v.toDouble(); });
    defineProperty(
        "TipoLamiera", [this](const Args&) { return Variant(TipoLamiera); },
        [this](const Args&, const Variant& v) { TipoLamiera = v.toString(); });
    // nRighe is the last table index CalcolaDaDataBase interpolates over. A value of 0 makes that
    // evaluation return 0, and values below 0 or above 32767 make it report an overflow.
    defineProperty(
        "nRighe", [this](const Args&) { return Variant(nRighe); },
        [this](const Args&, const Variant& v) { nRighe = v.toInt(); });

    scalar("CH_Turbolento", &G::CH_Turbolento, &G::setCH_Turbolento);
    scalar("CH_Laminare", &G::CH_Laminare, &G::setCH_Laminare);
    scalar("Y_Turbolento", &G::Y_Turbolento, &G::setY_Turbolento);
    scalar("Y_Laminare", &G::Y_Laminare, &G::setY_Laminare);
    scalar("Reynolds_Minimo", &G::Reynolds_Minimo, &G::setReynolds_Minimo);
    scalar("CH_Turbolento_FA", &G::CH_Turbolento_FA, &G::setCH_Turbolento_FA);
    scalar("CH_Laminare_FA", &G::CH_Laminare_FA, &G::setCH_Laminare_FA);
    scalar("Y_Turbolento_FA", &G::Y_Turbolento_FA, &G::setY_Turbolento_FA);
    scalar("Y_Laminare_FA", &G::Y_Laminare_FA, &G::setY_Laminare_FA);
    scalar("Reynolds_Minimo_FA", &G::Reynolds_Minimo_FA, &G::setReynolds_Minimo_FA);

    // The index is narrowed to 16 bits before the call, so only indices within the std::int16_t
    // range reach FattoriResa unchanged.
    defineProperty(
        "FattoriResa",
        [this](const Args& a) { return Variant(FattoriResa(static_cast<std::int16_t>(arg_int(a, 0)))); },
        [this](const Args& a, const Variant& v) { setFattoriResa(static_cast<std::int16_t>(arg_int(a, 0)), v.toDouble()); });

    indexed("B0", &G::B0, &G::setB0);
    indexed("NPP", &G::NPP, &G::setNPP);
    indexed("XPP", &G::XPP, &G::setXPP);
    indexed("YPP", &G::YPP, &G::setYPP);
    indexed("RPP", &G::RPP, &G::setRPP);
    indexed("C00", &G::C00, &G::setC00);
    indexed("C11", &G::C11, &G::setC11);
    indexed("D00", &G::D00, &G::setD00);
    indexed("D11", &G::D11, &G::setD11);
    indexed("E00", &G::E00, &G::setE00);
    indexed("E11", &G::E11, &G::setE11);
    indexed("C22", &G::C22, &G::setC22);

    scalar("Xp", &G::Xp, &G::setXp);
    scalar("D0", &G::D0, &G::setD0);
    scalar("D1", &G::D1, &G::setD1);
    scalar("E0", &G::E0, &G::setE0);
    scalar("E1", &G::E1, &G::setE1);
    scalar("Yp", &G::Yp, &G::setYp);
    scalar("Rp", &G::Rp, &G::setRp);
    scalar("C0", &G::C0, &G::setC0);
    scalar("c1", &G::c1, &G::setc1);
    scalar("c2", &G::c2, &G::setc2);
}

// Fitting from grids and evaluation of the loaded tables.
void CGeometriaLamiera::defineEvaluationMembers() {
    // The grid is required, and the fitting method is argument 1, defaulting to 2 when omitted.
    // The result is the fit's determination coefficient rounded to four decimals, or 0 when the
    // grid has no data rows or the fit fails.
    defineMethod("CaricaDaGriglia", [this](Args& a) {
        auto grid = arg_grid(a, 0);
        return Variant(CaricaDaGriglia(*grid, a.size() > 1 ? a[1].toInt() : 2));
    });
    // Both grids are required. The first is read and the second is rewritten with one row per pair
    // of measured rows; nothing is returned.
    defineMethod("ParametriDaGriglia", [this](Args& a) {
        auto g1 = arg_grid(a, 0);
        auto g2 = arg_grid(a, 1);
        ParametriDaGriglia(*g1, *g2);
        return Variant();
    });
    // The grid is the third argument. Fetching it first means any call with fewer than three
    // arguments fails here, before the two numbers are read.
    defineMethod("CalcolaDaGriglia", [this](Args& a) {
        auto grid = arg_grid(a, 2);
        return Variant(CalcolaDaGriglia(arg_double(a, 0), arg_double(a, 1), *grid));
    });
    defineMethod("Imposta_D0_D1", [this](Args& a) {
        Imposta_D0_D1(arg_double(a, 0));
        return Variant();
    });
    // Arguments are the plate count and the value whose logarithm enters the power law.
    defineMethod("CalcolaDaDataBase", [this](Args& a) { return Variant(CalcolaDaDataBase(arg_double(a, 0), arg_double(a, 1))); });
    // Arguments are Tc then Te, in the order the polynomial's terms expect.
    defineMethod("CalcolaPolinomiale12",
                 [this](Args& a) { return Variant(CalcolaPolinomiale12(arg_double(a, 0), arg_double(a, 1))); });
}

// Identity, dimensions, and loading and saving the record.
void CGeometriaLamiera::defineRecordMembers() {
    defineProperty("GUID", [this](const Args&) { return Variant(GUID()); });
    defineProperty("IdGeometriaLamiera", [this](const Args&) { return Variant(IdGeometriaLamiera()); });
    defineProperty(
        "Description", [this](const Args&) { return Variant(Description()); },
        [this](const Args&, const Variant& v) { setDescription(v.toString()); });

    // The plate dimensions in this group are read-only except PlateAngle, which also has a setter.
    defineProperty("PlateSurface", [this](const Args&) { return Variant(PlateSurface()); });
    defineProperty("PlateThickness", [this](const Args&) { return Variant(PlateThickness()); });
    defineProperty("PlateLenght", [this](const Args&) { return Variant(PlateLenght()); });
    defineProperty("PlateWidth", [this](const Args&) { return Variant(PlateWidth()); });
    defineProperty("PlateChannel", [this](const Args&) { return Variant(PlateChannel()); });
    defineProperty(
        "PlateAngle", [this](const Args&) { return Variant(PlateAngle()); },
        [this](const Args&, const Variant& v) { setPlateAngle(v.toInt()); });
    // Indexed and read-only: argument 0 is required and picks the connection.
    defineProperty("InletConnection", [this](const Args& a) { return Variant(InletConnection(arg_int(a, 0))); });
    defineProperty("OutletConnection", [this](const Args& a) { return Variant(OutletConnection(arg_int(a, 0))); });

    // The first argument is passed on as a Variant without conversion. The explicit empty check
    // gives the same message arg_int would, and the second argument is still required.
    defineMethod("LoadGeometriaLamiera", [this](Args& a) {
        if (a.empty()) throw DispatchError("Argument not optional");
        LoadGeometriaLamiera(a[0], arg_int(a, 1));
        return Variant();
    });
    defineMethod("LoadFattoriGeometriaLamiera", [this](Args& a) {
        if (a.empty()) throw DispatchError("Argument not optional");
        LoadFattoriGeometriaLamiera(a[0].toString(), arg_int(a, 1), arg_int(a, 2));
        return Variant();
    });
    defineMethod("LoadParametriGeometriaLamiera", [this](Args& a) {
        if (a.empty()) throw DispatchError("Argument not optional");
        LoadParametriGeometriaLamiera(a[0].toString(), arg_int(a, 1), arg_int(a, 2));
        return Variant();
    });

    defineProperty("ObjectType", [this](const Args&) { return Variant(ObjectType()); });
    // The second argument is optional and counts as false when omitted.
    defineMethod("SalvaGeometria", [this](Args& a) { return Variant(SalvaGeometria(arg_int(a, 0), a.size() > 1 && a[1].toBool())); });
}

}  // namespace lamiere::module
