// XML documents of both record classes: golden files written from the delivered archive, exact
// round trips through fresh objects, the forgiving loads, decimal separators and text fields.
#include <pugixml.hpp>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/persistence/xml_support.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGeometriaLamiera;
using module::CScambiatoreLamiere;

// Scoped guard for the C numeric locale. The constructor first queries the current LC_NUMERIC name
// by passing nullptr to setlocale, then switches to the requested locale. The saved name is copied
// into a std::string because the pointer setlocale returns may be overwritten by the next call.
// The destructor restores that name even when an ASSERT leaves the test early.
class NumericLocale {
public:
    // ok_ is false when the requested locale is not installed; in that case setlocale leaves the
    // current locale unchanged.
    explicit NumericLocale(const char* name) : old_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

// LAMIERE_TEST_DATA is a build-time path prefix, so "geometry_full.xml" resolves to
// "<LAMIERE_TEST_DATA>/xml/geometry_full.xml".
std::string golden_path(const std::string& name) { return std::string(LAMIERE_TEST_DATA) + "/xml/" + name; }

// Compares with the golden file; LAMIERE_UPDATE_GOLDEN=1 rewrites it instead.
void expect_golden(const std::string& name, const std::string& text) {
    // Only the exact value "1" switches to rewrite mode; "true", "0" or an unset variable all
    // compare. In rewrite mode nothing is compared against disk, so the run cannot fail here.
    if (const char* u = std::getenv("LAMIERE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        // Binary mode on both the write and the read keeps line endings untranslated, so the
        // comparison is byte for byte.
        std::ofstream(golden_path(name), std::ios::binary) << text;
        return;
    }
    std::ifstream in(golden_path(name), std::ios::binary);
    // ASSERT inside a void helper returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(in) << "missing golden file " << name;
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(text, ss.str()) << "document differs from " << name;
}

// Saves into a new document using either the full or the short form. The result is serialized
// through module::DocumentText, the same text form the golden files hold. A null returned node is
// reported as a failure, but the text is still returned.
template <class T>
std::string save(T& obj, bool full, const char* name) {
    pugi::xml_document doc;
    auto n = full ? obj.XMLFullSave(doc, name) : obj.XMLSave(doc, name);
    EXPECT_TRUE(n);
    return module::DocumentText(doc);
}

// A parse failure is reported but not fatal. document_element() of an empty pugixml document is a
// null node, so the object's loader receives that null node and its own return value decides the
// result.
template <class T>
bool load(T& obj, bool full, const std::string& text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str()));
    return full ? obj.XMLFullLoad(doc.document_element()) : obj.XMLLoad(doc.document_element());
}

// Each test gets its own SQLite archive in a temporary folder and a started module. It also gets
// one loaded exchanger whose inputs are set to distinctive non-default values, so a round trip
// that drops a field shows up as a changed value.
class XmlDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        archives = std::make_unique<ArchivePair>(EngineKind::SQLite, dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        // Cobalto C20-10, a condenser, with its R134a factors and its geometry's tables.
        ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, 1, 2, 14);
        ex->LoadFattoriScambiatoreLamiere(0, 1, 2, 14, 101);
        // These guards make sure the model really is typology 3 and that its geometry carries
        // parameter tables and a non-empty SurrD0; otherwise the table parts of the documents
        // would be empty.
        ASSERT_EQ(ex->IdTipo(), 3);
        ASSERT_GT(ex->GeometriaLamiera()->ParametriUBound(), 0);
        ASSERT_FALSE(ex->GeometriaLamiera()->SurrD0().empty());
        ex->TempIngresso(1)->setValue(30, "°C");
        ex->TempUscita(1)->setValue(35.5, "°C");
        // The unit is set before the value, so the stored display unit becomes l/h;
        // FullLoadRestoresTheStateThatMatters checks that this unit survives.
        ex->PortataFluido(1)->setUnit("l/h");
        ex->PortataFluido(1)->setValue(1250.25, "l/h");
        ex->TempCondensazione()->setValue(40, "°C");
        // Opposite values for sets 1 and 2 make a swap of the two flags visible after a load.
        ex->setGiaTarato(1, false);
        ex->setGiaTarato(2, true);
    }
    // Any message left in the box fails the test, so tests that expect a message clear it. The
    // streamed front() is evaluated only when the expectation fails, which means only when the box
    // is non-empty.
    void TearDown() override { EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front(); }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<CScambiatoreLamiere> ex;
};

// Covers geometry and exchanger, each in short and full form. Every case saves, loads the text
// into a fresh object and saves again. The C locale fixes the decimal point, so the golden files
// do not depend on the machine's locale.
TEST_F(XmlDocuments, GoldenDocumentsRoundTripByteForByte) {
    NumericLocale c("C");
    struct Case {
        const char* file;
        bool exchanger;
        bool full;
    };
    for (const Case& k : {Case{"geometry_short.xml", false, false}, Case{"geometry_full.xml", false, true},
                          Case{"exchanger_short.xml", true, false}, Case{"exchanger_full.xml", true, true}}) {
        // Failures inside the loop are labelled with the golden file name, since all four cases
        // share the same assertions.
        SCOPED_TRACE(k.file);
        std::string first, second;
        if (k.exchanger) {
            first = save(*ex, k.full, "Scambiatore");
            // The fresh object is built on the same module context but without any archive load,
            // so everything in second must come from the document.
            CScambiatoreLamiere fresh(module->ctx());
            ASSERT_TRUE(load(fresh, k.full, first));
            second = save(fresh, k.full, "Scambiatore");
        } else {
            first = save(*ex->GeometriaLamiera(), k.full, "Geometria");
            CGeometriaLamiera fresh(module->ctx());
            ASSERT_TRUE(load(fresh, k.full, first));
            second = save(fresh, k.full, "Geometria");
        }
        // The golden check comes after the reload, so even in rewrite mode the round-trip equality
        // on the next line is still tested.
        expect_golden(k.file, first);
        EXPECT_EQ(first, second);
    }
}

// Compares individual fields instead of bytes, including the geometry's parameter tables, SurrD1,
// pLastGeometriaLamiera and B0.
TEST_F(XmlDocuments, FullLoadRestoresTheStateThatMatters) {
    const std::string text = save(*ex, true, "X");
    CScambiatoreLamiere fresh(module->ctx());
    ASSERT_TRUE(load(fresh, true, text));
    EXPECT_EQ(fresh.GUID(), ex->GUID());
    EXPECT_EQ(fresh.Description(), ex->Description());
    EXPECT_EQ(fresh.PlateNumber(), ex->PlateNumber());
    EXPECT_TRUE(fresh.GiaTarato(2));
    EXPECT_FALSE(fresh.GiaTarato(1));
    EXPECT_EQ(fresh.PortataFluido(1)->unit(), "l/h");
    EXPECT_DOUBLE_EQ(fresh.PortataFluido(1)->value("l/h"), 1250.25);
    EXPECT_DOUBLE_EQ(fresh.TempUscita(1)->value("°C"), 35.5);
    auto& g = *fresh.GeometriaLamiera();
    auto& o = *ex->GeometriaLamiera();
    ASSERT_EQ(g.ParametriUBound(), o.ParametriUBound());
    // ParametriUBound is an inclusive upper bound and the arrays start at 0, hence <=.
    for (int i = 0; i <= o.ParametriUBound(); ++i) {
        EXPECT_DOUBLE_EQ(g.NPP(i), o.NPP(i));
        EXPECT_DOUBLE_EQ(g.Ycalc(i), o.Ycalc(i));
    }
    EXPECT_EQ(g.SurrD1(), o.SurrD1());
    EXPECT_EQ(g.pLastGeometriaLamiera(), o.pLastGeometriaLamiera());
    for (int i = 1; i <= 12; ++i) EXPECT_DOUBLE_EQ(g.B0(i), o.B0(i));
}

// Array elements carry LBound and UBound attributes and one child per index, named Element_<i>.
// With ub = 5, that means Element_0 through Element_5, six children. Only the first and last
// children are checked.
TEST_F(XmlDocuments, ParameterArraysHaveBoundsAndElementsFromZero) {
    const std::string text = save(*ex->GeometriaLamiera(), true, "G");
    pugi::xml_document doc;
    doc.load_string(text.c_str());
    auto npp = doc.child("G").child("m_NPP");
    ASSERT_TRUE(npp);
    const int ub = ex->GeometriaLamiera()->ParametriUBound();
    EXPECT_STREQ(npp.attribute("LBound").value(), "0");
    EXPECT_EQ(npp.attribute("UBound").as_int(), ub);
    EXPECT_STREQ(npp.first_child().name(), "Element_0");
    // The value stored at index 0 of this model's table is expected to serialize as the text "0".
    EXPECT_STREQ(npp.first_child().text().get(), "0");
    EXPECT_EQ(std::string(npp.last_child().name()), "Element_" + std::to_string(ub));
}

// A geometry that was never loaded has no tables, so its full document leaves out m_NPP and m_D0D1
// entirely. Loading that document into a geometry that has tables keeps its bound and SurrD0, so
// an absent table means "keep" and not "clear". This test has no fixture, so there is no message
// check at the end.
TEST(XmlGeometry, UnloadedTablesAreLeftOutAndKeptOnLoad) {
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    StartedModule m(archives);
    ASSERT_TRUE(m.start());
    CGeometriaLamiera empty(m.ctx());
    const std::string text = save(empty, true, "G");
    EXPECT_EQ(text.find("m_NPP"), std::string::npos);
    EXPECT_EQ(text.find("m_D0D1"), std::string::npos);

    auto ex = std::make_shared<CScambiatoreLamiere>(m.ctx());
    ex->LoadScambiatoreLamiere(0, 1, 2, 14);
    ex->LoadFattoriScambiatoreLamiere(0, 1, 2, 14, 101);
    auto& loaded = *ex->GeometriaLamiera();
    const int ub = loaded.ParametriUBound();
    ASSERT_GT(ub, 0);
    EXPECT_TRUE(load(loaded, true, text));
    EXPECT_EQ(loaded.ParametriUBound(), ub);
    EXPECT_FALSE(loaded.SurrD0().empty());
}

// Italian and English boolean words are accepted in any case, and "-1" reads as true rather than
// as a number. Either a comma or a point works as the decimal mark. Any other text, including
// "VD-C20" and the empty string, stays a string.
TEST(XmlValues, ParseXmlValueCases) {
    struct Case {
        const char* text;
        Variant expected;
    };
    const Case cases[] = {{"Vero", Variant(true)},   {"TRUE", Variant(true)},    {"-1", Variant(true)},
                          {"Falso", Variant(false)}, {"false", Variant(false)},  {"2,5", Variant(2.5)},
                          {"2.5", Variant(2.5)},     {"VD-C20", Variant("VD-C20")}, {"", Variant("")}};
    for (const auto& c : cases) EXPECT_EQ(module::ParseXmlValue(c.text), c.expected) << c.text;
}

// The writer's locale decides the separator that is written: "2,5" under it_IT, "2.5" under en_US.
// The pairs read a comma under a point locale and a point under a comma locale; each must still
// yield 2.5.
TEST_F(XmlDocuments, DecimalSeparatorOfTheWriterDoesNotMatterToTheReader) {
    ex->GeometriaLamiera()->setCH_Turbolento(2.5);
    for (auto [writer, reader] : {std::pair{"it_IT.UTF-8", "en_US.UTF-8"}, std::pair{"en_US.UTF-8", "de_DE.UTF-8"}}) {
        SCOPED_TRACE(std::string(writer) + " -> " + reader);
        std::string text;
        {
            NumericLocale w(writer);
            // A missing locale fails the test instead of skipping it.
            ASSERT_TRUE(w.ok()) << writer << " is not installed (make test generates it)";
            text = save(*ex, true, "X");
            const bool comma = std::string(writer) == "it_IT.UTF-8";
            EXPECT_NE(text.find(comma ? "<m_CH_Turbolento>2,5<" : "<m_CH_Turbolento>2.5<"), std::string::npos);
        }
        NumericLocale r(reader);
        ASSERT_TRUE(r.ok()) << reader << " is not installed";
        CScambiatoreLamiere fresh(module->ctx());
        ASSERT_TRUE(load(fresh, true, text));
        EXPECT_DOUBLE_EQ(fresh.GeometriaLamiera()->CH_Turbolento(), 2.5);
        EXPECT_DOUBLE_EQ(fresh.TempUscita(1)->value("°C"), 35.5);
        EXPECT_DOUBLE_EQ(fresh.PortataFluido(1)->value("l/h"), 1250.25);
    }
}

// Each of these texts would be converted by ParseXmlValue's rules shown above (to true, to a
// number, or with its spaces lost). They must come back unchanged in the exchanger, its geometry
// and the public Costruttore field.
TEST_F(XmlDocuments, TextFieldsComeBackAsTheSameText) {
    for (const char* name : {"0012", "1e5", "True", "-1", " 2,50 "}) {
        SCOPED_TRACE(name);
        ex->setDescription(name);
        ex->GeometriaLamiera()->setDescription(name);
        ex->Costruttore = name;
        CScambiatoreLamiere fresh(module->ctx());
        ASSERT_TRUE(load(fresh, true, save(*ex, true, "X")));
        EXPECT_EQ(fresh.Description(), name);
        EXPECT_EQ(fresh.Costruttore, name);
        EXPECT_EQ(fresh.GeometriaLamiera()->Description(), name);
        CGeometriaLamiera g(module->ctx());
        // The short geometry form is checked too, on an object loaded only from that document.
        ASSERT_TRUE(load(g, false, save(*ex->GeometriaLamiera(), false, "G")));
        EXPECT_EQ(g.Description(), name);
    }
}

// Shows two behaviours of the short load. A missing required child (m_Description) makes XMLLoad
// return false and post one message; values read before the stop, such as PlateAngle and the id,
// stay in place, while the description keeps its prior value. A missing optional child
// (m_Y_Laminare) keeps the prior -7 and the load still succeeds.
TEST_F(XmlDocuments, ShortGeometryLoadStopsOnlyWhenARequiredChildIsMissing) {
    auto& src = *ex->GeometriaLamiera();
    const std::string text = save(src, false, "G");
    {
        pugi::xml_document doc;
        doc.load_string(text.c_str());
        doc.child("G").remove_child("m_Description");
        CGeometriaLamiera g(module->ctx());
        g.setDescription("before");
        EXPECT_FALSE(g.XMLLoad(doc.document_element()));
        EXPECT_EQ(g.PlateAngle(), src.PlateAngle());
        EXPECT_EQ(g.IdGeometriaLamiera(), src.IdGeometriaLamiera());
        EXPECT_EQ(g.Description(), "before");
        ASSERT_EQ(module->box.messages.size(), 1u);
        // The trailing space after the method name is part of the expected text. The box is
        // cleared so TearDown passes.
        EXPECT_NE(module->box.messages[0].find("in LAMIERE.CGeometriaLamiera.XMLLoad "), std::string::npos);
        module->box.messages.clear();
    }
    {
        pugi::xml_document doc;
        doc.load_string(text.c_str());
        doc.child("G").remove_child("m_Y_Laminare");
        CGeometriaLamiera g(module->ctx());
        g.setY_Laminare(-7);
        EXPECT_TRUE(g.XMLLoad(doc.document_element()));
        EXPECT_EQ(g.Y_Laminare(), -7);
        EXPECT_EQ(g.CH_Laminare(), src.CH_Laminare());
        EXPECT_EQ(g.GUID(), src.GUID());
        EXPECT_DOUBLE_EQ(g.PlateWidth()->value("mm"), src.PlateWidth()->value("mm"));
    }
}

// Elements removed from a full document, including a single array element, keep the values the
// object already had, while their neighbours (NumberOfPassages(1)) and the other fields are
// loaded.
TEST_F(XmlDocuments, ForgivingFullLoadKeepsWhatIsMissing) {
    pugi::xml_document doc;
    doc.load_string(save(*ex, true, "X").c_str());
    auto root = doc.child("X");
    root.remove_child("m_PlateNumber");
    root.remove_child("m_HeatLoadGlobal");
    root.remove_child("m_TempCondensazione");
    root.child("m_NumberOfPassages").remove_child("Element_2");
    CScambiatoreLamiere fresh(module->ctx());
    fresh.setPlateNumber(77);
    fresh.setHeatLoadGlobal(1, 0.5);
    fresh.setNumberOfPassages(2, 9);
    fresh.TempCondensazione()->setValue(12, "°C");
    EXPECT_TRUE(fresh.XMLFullLoad(root));
    EXPECT_EQ(fresh.PlateNumber(), 77);
    EXPECT_EQ(fresh.HeatLoadGlobal(1), 0.5);
    EXPECT_EQ(fresh.NumberOfPassages(2), 9);
    EXPECT_EQ(fresh.NumberOfPassages(1), ex->NumberOfPassages(1));
    EXPECT_DOUBLE_EQ(fresh.TempCondensazione()->value("°C"), 12);
    EXPECT_EQ(fresh.Description(), ex->Description());

    // An array index outside a fixed array is an error: the load says so.
    root.child("m_UsaPol").attribute("UBound").set_value("3");
    // m_UsaPol is written with LBound 1 and UBound 2, so raising UBound to 3 points outside its
    // fixed array. The load then returns false and posts exactly one message.
    EXPECT_FALSE(fresh.XMLFullLoad(root));
    ASSERT_EQ(module->box.messages.size(), 1u);
    EXPECT_NE(module->box.messages[0].find("in LAMIERE.CScambiatoreLamiere.XMLFullLoad "), std::string::npos);
    module->box.messages.clear();
}

// A short exchanger document identifies an archive model. It can be found by GUID, or by id plus
// description when the GUID is empty; the description is compared after trimming and regardless of
// case. The failing lookup at the end posts no message, otherwise TearDown would fail.
TEST_F(XmlDocuments, ShortExchangerLoadFindsTheModelByGuidOrByIdAndName) {
    CScambiatoreLamiere byGuid(module->ctx());
    EXPECT_TRUE(load(byGuid, false, save(*ex, false, "X")));
    EXPECT_EQ(byGuid.IdScambiatore(), 14);

    // Before models had GUIDs: id and description, compared trimmed and in any case.
    const std::string old = "<X><m_GUID></m_GUID><m_IdDatabase>0</m_IdDatabase><m_IdScambiatore>14</m_IdScambiatore>"
                            "<m_Description>  " + to_lower(ex->Description()) + " </m_Description></X>";
    CScambiatoreLamiere byName(module->ctx());
    EXPECT_TRUE(load(byName, false, old));
    EXPECT_EQ(byName.GUID(), ex->GUID());
    EXPECT_EQ(byName.PlateNumber(), ex->PlateNumber());

    CScambiatoreLamiere wrong(module->ctx());
    EXPECT_FALSE(load(wrong, false, "<X><m_GUID/><m_IdDatabase>0</m_IdDatabase><m_IdScambiatore>14</m_IdScambiatore>"
                                    "<m_Description>other</m_Description></X>"));
    EXPECT_TRUE(wrong.GUID().empty());
}

// The named calls pass the document as text: XMLFullSave takes no arguments and returns the text,
// and XMLFullLoad takes that text as its single argument.
TEST_F(XmlDocuments, DocumentsTravelByNameThroughDispatch) {
    const std::string text = ex->call("XMLFullSave").toString();
    CScambiatoreLamiere target(module->ctx());
    Args a{Variant(text)};
    EXPECT_TRUE(target.call("XMLFullLoad", a).toBool());
    EXPECT_EQ(target.Description(), ex->Description());
    Args bad{Variant("<not xml")};
    EXPECT_FALSE(target.call("XMLFullLoad", bad).toBool());
    ASSERT_EQ(module->box.messages.size(), 1u);
    EXPECT_NE(module->box.messages[0].find("not well-formed XML"), std::string::npos) << module->box.messages[0];
    module->box.messages.clear();
}

// Each damaged document goes through the named XMLFullLoad call into a fresh exchanger. Each one
// must fail with exactly one message. A sentence of "?" checks only that the message exists, not
// its wording.
TEST_F(XmlDocuments, DamagedOrForeignDocumentsAreRefusedWithTheirReason) {
    const std::string good = ex->call("XMLFullSave").toString();
    const std::string geometry = ex->GeometriaLamiera()->call("XMLFullSave").toString();
    // If the marker is missing, the unchanged good document is returned. That case then also fails
    // the load expectation, on top of the EXPECT_NE here.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // Replaces everything from the opening tag up to the closing tag, so the value given becomes
    // the whole plate count.
    auto plates = [&](const char* value) {
        std::string t = good;
        const auto a = t.find("<m_PlateNumber>"), b = t.find("</m_PlateNumber>");
        return t.replace(a, b - a, std::string("<m_PlateNumber>") + value);
    };
    // why labels the trace, text is the document to load, and sentence is a fragment the message
    // must contain.
    struct Case {
        const char* why;
        std::string text;
        const char* sentence;
    } cases[] = {
        {"cut in half", good.substr(0, good.size() / 2), "not well-formed XML"},
        {"not XML at all", "\x01\x02 random bytes", "not well-formed XML"},
        {"a geometry document", geometry, "is not a full exchanger document"},
        {"another root and nothing in it", "<Something/>", "is not a full exchanger document"},
        {"a plate count of minus three", plates("-3"), "plate count -3"},
        {"a plate count beyond any pack", plates("1e9"), "is outside 1 to 2000"},
        {"a negative plate width",
         replaced("<m_PlateWidth Unit=\"mm\">119</m_PlateWidth>", "<m_PlateWidth Unit=\"mm\">-5</m_PlateWidth>"),
         "plate width -5 mm is not a number from 0"},
        {"a NaN plate width",
         replaced("<m_PlateWidth Unit=\"mm\">119</m_PlateWidth>", "<m_PlateWidth Unit=\"mm\">nan</m_PlateWidth>"), "?"},
        {"an angle of 50°", replaced("<m_PlateAngle>45</m_PlateAngle>", "<m_PlateAngle>50</m_PlateAngle>"),
         "chevron angle 50"},
        {"huge array bounds", replaced("<m_UsaPol LBound=\"1\" UBound=\"2\">",
                                       "<m_UsaPol LBound=\"-2147483648\" UBound=\"2147483647\">"),
         "at most a million elements"},
        {"a 5 MB plate count", plates(std::string(5000000, '7').c_str()), "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CScambiatoreLamiere target(module->ctx());
        Args a{Variant(c.text)};
        // Clearing the box before each case lets the count of one refer to this case alone.
        module->box.messages.clear();
        const bool loaded = target.call("XMLFullLoad", a).toBool();
        EXPECT_FALSE(loaded);
        ASSERT_EQ(module->box.messages.size(), 1u);
        if (std::string(c.sentence) != "?")
            EXPECT_NE(module->box.messages[0].find(c.sentence), std::string::npos) << module->box.messages[0];
        // The size cap means a huge value, such as the 5,000,000-digit plate count, is not copied
        // into the message.
        for (const auto& m : module->box.messages) EXPECT_LT(m.size(), 1000u);  // nothing echoed whole
    }
    module->box.messages.clear();
}

}  // namespace
}  // namespace lamiere::test
