// The copy of a delivered model into the CUSTOMER archive (both engines), cloning, and the
// property definitions read from "QProperties".
#include <pugixml.hpp>

#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGeometriaLamiera;
using module::CScambiatoreLamiere;

long count(const ConnectionPtr& c, const std::string& sql, const Args& p = {}) {
    // The string is appended after FROM, so it is a table name with an optional WHERE clause. The
    // parameters bind to its ? placeholders in order.
    auto rs = c->open("SELECT COUNT(*) AS N FROM " + sql, p, CursorType::Static);
    return rs->field("N").toInt();
}

class CopyCustomer : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        // On PostgreSQL the test fails outright, instead of being skipped, when the server cannot
        // be reached.
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        std_ = archives->openStandard();
        cus_ = archives->openCustomer();
    }
    // The model is loaded from archive db (0 for the standard archive, 1 for CUSTOMER, as used
    // below), then by manufacturer, series and model id.
    std::shared_ptr<CScambiatoreLamiere> model(std::int32_t db, std::int32_t c, std::int32_t s, std::int32_t id) {
        auto ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(db, c, s, id);
        return ex;
    }
    // Row counts of everything a copy writes into the CUSTOMER archive.
    std::vector<long> customerCounts() {
        std::vector<long> n;
        // The order matters: the test reads index 7 as Tbl_Lamiere and index 8 as
        // Tbl_FattoriScambiatori.
        for (const char* t : {"Tbl_Costruttori", "Tbl_Serie", "Tbl_RelazioneSerieTipologia", "Tbl_GeometrieLamiera",
                              "Tbl_TabellaParametri", "Tbl_TabellaPolinomiali", "Tbl_TabellaSurriscaldamento", "Tbl_Lamiere",
                              "Tbl_FattoriScambiatori"})
            n.push_back(count(cus_, t));
        return n;
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    ConnectionPtr std_, cus_;
};

TEST_P(CopyCustomer, CopiesAModelReusesItsSeriesAndRefusesRepeatsAndCustomerModels) {
    const auto before = customerCounts();
    // Cobalto C20-10 (condenser, geometry VD-C20/45).
    auto first = model(0, 1, 2, 14);
    ASSERT_EQ(first->IdScambiatore(), 14);
    ASSERT_TRUE(first->CopyCustomer()) << ::testing::PrintToString(module->box.messages);
    const std::string geom = first->GeometriaLamiera()->Description();
    {
        // The copied row carries the standard GUID both as OriginalGUID and as PlateUID, keeps the
        // original modification stamp and gets its own LastModified.
        auto rs = cus_->open("SELECT * FROM Tbl_Lamiere WHERE OriginalGUID = ?", {first->GUID()}, CursorType::Static);
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->field("PlateUID").toString(), first->GUID());
        EXPECT_EQ(rs->field("Description").toString(), first->Description());
        EXPECT_EQ(rs->field("OriginalLastModified").toString(), "2026-01-15 09:00");
        EXPECT_FALSE(rs->field("LastModified").isNull());
    }
    // One manufacturer row, one series row and one typology relation row for this model.
    EXPECT_EQ(count(cus_, "Tbl_Costruttori WHERE Costruttore = ?", {first->Costruttore}), 1);
    EXPECT_EQ(count(cus_, "Tbl_Serie WHERE Serie = ?", {first->Serie}), 1);
    EXPECT_EQ(count(cus_, "Tbl_RelazioneSerieTipologia WHERE IdTipologia = 3"), 1);
    // Every correlation row of the geometry for the duty kind, every refrigerant's polynomial,
    // every factor set of the model.
    for (const char* t : {"Tbl_TabellaParametri", "Tbl_TabellaPolinomiali", "Tbl_TabellaSurriscaldamento"}) {
        // Rows are matched by geometry description and condenser kind. The standard archive must
        // have some, and the customer archive must end up with the same count.
        const std::string where = std::string(t) + " WHERE Descrizione = ? AND TipoLamiera = 'COND'";
        EXPECT_GT(count(std_, where, {geom}), 0) << t;
        EXPECT_EQ(count(cus_, where, {geom}), count(std_, where, {geom})) << t;
    }
    EXPECT_EQ(count(cus_, "Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3", {first->Description()}),
              count(std_, "Tbl_FattoriScambiatori WHERE Scambiatore = ? AND IdTipo = 3", {first->Description()}));

    // A second model of the same series and geometry reuses what is there.
    auto second = model(0, 1, 2, 15);
    ASSERT_EQ(second->GeometriaLamiera()->Description(), geom);
    const auto afterFirst = customerCounts();
    ASSERT_TRUE(second->CopyCustomer());
    const auto afterSecond = customerCounts();
    // Indices 0 to 6 (manufacturer, series, relation, geometry and the three correlation tables)
    // stay the same. Only the model row (one more) and its factors grow.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(afterSecond[i], afterFirst[i]) << "table " << i << " grew";
    EXPECT_EQ(afterSecond[7], afterFirst[7] + 1);
    EXPECT_GT(afterSecond[8], afterFirst[8]);
    EXPECT_GT(afterFirst[7], before[7]);

    // The same model again: refused, nothing written.
    EXPECT_FALSE(first->CopyCustomer());
    EXPECT_EQ(customerCounts(), afterSecond);

    // A model loaded from the CUSTOMER archive is not copied.
    auto rs = cus_->open("SELECT * FROM Tbl_Lamiere WHERE OriginalGUID = ?", {first->GUID()}, CursorType::Static);
    // The copied row's id and series locate the same model inside CUSTOMER.
    const std::int32_t id = rs->field("IDEvPlate").toInt(), serie = rs->field("IdSerie").toInt();
    auto srs = cus_->open("SELECT IdCostruttore FROM Tbl_Serie WHERE IdSerie = ?", {serie}, CursorType::Static);
    auto customerModel = model(1, srs->field("IdCostruttore").toInt(), serie, id);
    ASSERT_EQ(customerModel->IdDatabase(), 1);
    ASSERT_EQ(customerModel->Description(), first->Description());
    // A model loaded from archive 1 is refused, and the refusals above report nothing through the
    // box.
    EXPECT_FALSE(customerModel->CopyCustomer());
    EXPECT_EQ(customerCounts(), afterSecond);
    EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front();
}

// Every row of every table a copy touches, in a stable order: equal before and after means the
// archive is as it was.
std::string snapshot(ConnectionPtr& conn) {
    std::string text;
    // Tbl_TabellaSurriscaldamento is not in the list, so the snapshot still works while that table
    // is renamed below. NULL is written out, so a NULL stays distinguishable from empty text.
    for (const char* t : {"Tbl_Costruttori", "Tbl_Serie", "Tbl_RelazioneSerieTipologia", "Tbl_GeometrieLamiera",
                          "Tbl_TabellaParametri", "Tbl_TabellaPolinomiali", "Tbl_Lamiere", "Tbl_FattoriScambiatori"}) {
        auto rs = conn->open(std::string("SELECT * FROM ") + t + " ORDER BY 1, 2", {}, CursorType::ForwardOnly);
        text += std::string("[") + t + "]\n";
        for (; !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < rs->fieldCount(); ++i) text += (rs->field(i).isNull() ? "NULL" : rs->field(i).toString()) + "|";
            text += "\n";
        }
    }
    return text;
}

TEST_P(CopyCustomer, AFailureHalfWayLeavesBothArchivesAsTheyWere) {
    // The last table a copy writes is missing from the CUSTOMER archive: the copy fails after
    // the manufacturer, series, geometry, model and factors went in, and must take them back.
    cus_->execute("ALTER TABLE Tbl_TabellaSurriscaldamento RENAME TO Tbl_Spostata");
    const std::string customerBefore = snapshot(cus_), standardBefore = snapshot(std_);
    auto ex = model(0, 1, 2, 14);
    module->box.messages.clear();
    EXPECT_FALSE(ex->CopyCustomer());
    EXPECT_FALSE(module->box.messages.empty());  // the failure was reported
    // Both archives match their snapshots, so every row written before the failure was taken back.
    EXPECT_EQ(snapshot(cus_), customerBefore);
    EXPECT_EQ(snapshot(std_), standardBefore);
    // With the table back the same copy lands whole.
    cus_->execute("ALTER TABLE Tbl_Spostata RENAME TO Tbl_TabellaSurriscaldamento");
    // The same exchanger object copies cleanly once the table is restored.
    EXPECT_TRUE(ex->CopyCustomer());
    EXPECT_NE(snapshot(cus_), customerBefore);
}

// Each instance is named after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, CopyCustomer, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& i) { return engine_name(i.param); });

class WithModule : public ::testing::Test {
protected:
    void SetUp() override {
        // SQLite only. Every test here starts from model 14 of manufacturer 1, series 2, in the
        // standard archive.
        archives = std::make_unique<ArchivePair>(EngineKind::SQLite, dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        ex = std::make_shared<CScambiatoreLamiere>(module->ctx());
        ex->LoadScambiatoreLamiere(0, 1, 2, 14);
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<CScambiatoreLamiere> ex;
};

TEST_F(WithModule, GeometryCloneHasOwnMeasuresAndOnlyTheCopiedFields) {
    auto& src = *ex->GeometriaLamiera();
    // CH_Turbolento is confirmed nonzero in the source, so a zero in the clone shows the field was
    // not copied.
    ASSERT_NE(src.CH_Turbolento(), 0);
    src.setB0(3, 4.5);
    auto clone = src.Clone();
    EXPECT_EQ(clone->Description(), src.Description());
    EXPECT_EQ(clone->PlateAngle(), src.PlateAngle());
    EXPECT_EQ(clone->B0(3), 4.5);
    EXPECT_DOUBLE_EQ(clone->InletConnection(2)->value("mm"), src.InletConnection(2)->value("mm"));
    // Description, angle, B0 and measure values are copied. CH_Turbolento and GUID are not.
    EXPECT_EQ(clone->CH_Turbolento(), 0);
    EXPECT_TRUE(clone->GUID().empty());
    const double width = src.PlateWidth()->value("mm");
    // Changing the clone's width leaves the source's width alone, so the clone has its own measure
    // objects.
    clone->PlateWidth()->setValue(width + 50, "mm");
    EXPECT_DOUBLE_EQ(src.PlateWidth()->value("mm"), width);
}

TEST_F(WithModule, ExchangerCopyFromKeepsItsOwnGeometryObjectAndGuid) {
    // The unit is changed to K before the value is set, so the check below can see the unit
    // carried over.
    ex->TempIngresso(2)->setUnit("K");
    ex->TempIngresso(2)->setValue(300, "K");
    ex->setHeatTransferCoefPT(1, 3.3);
    CScambiatoreLamiere target(module->ctx());
    auto ownGeometry = target.GeometriaLamiera();
    target.CopyFrom(*ex);
    // CopyFrom fills the target's existing geometry object instead of replacing it.
    EXPECT_EQ(target.GeometriaLamiera(), ownGeometry);
    EXPECT_EQ(ownGeometry->Description(), ex->GeometriaLamiera()->Description());
    EXPECT_DOUBLE_EQ(ownGeometry->PlateWidth()->value("mm"), ex->GeometriaLamiera()->PlateWidth()->value("mm"));
    EXPECT_TRUE(target.GUID().empty());
    EXPECT_EQ(target.Description(), ex->Description());
    EXPECT_EQ(target.PlateNumber(), ex->PlateNumber());
    EXPECT_EQ(target.TempIngresso(2)->unit(), "K");
    EXPECT_NE(target.TempIngresso(2), ex->TempIngresso(2));
    EXPECT_NE(target.HeatTransferCoefPT(1), 3.3);  // calibration is not copied
    // Clone called by name returns an object that casts to CScambiatoreLamiere and keeps the model
    // id.
    auto viaName = std::dynamic_pointer_cast<CScambiatoreLamiere>(ex->call("Clone").toObject());
    ASSERT_TRUE(viaName);
    EXPECT_EQ(viaName->IdScambiatore(), ex->IdScambiatore());
}

pugi::xml_node find_property(pugi::xml_node root, const char* name) {
    // find_node searches every descendant of root depth-first. The first node whose ClassName or
    // Name attribute equals name is returned, or an empty node if none matches.
    return root.find_node([&](pugi::xml_node n) { return std::string(n.attribute("ClassName").value()) == name ||
                                                         std::string(n.attribute("Name").value()) == name; });
}

TEST_F(WithModule, InterfaceDefinitionListsGroupsPropertiesAndFiltersByTypology) {
    pugi::xml_document doc;
    // Level 3 is used as the reference definition for the checks that follow.
    ASSERT_TRUE(doc.load_string(ex->GetInterfaceDefinition(3).c_str()));
    auto root = doc.child("Interface");
    EXPECT_STREQ(root.attribute("ObjectType").value(), "LAMIERE.CScambiatoreLamiere");
    EXPECT_STREQ(root.first_child().name(), "Group");
    EXPECT_STREQ(root.first_child().attribute("name").value(), "Identificazione");
    auto passes = find_property(root, "NumberOfPassages(1)");
    ASSERT_TRUE(passes);
    EXPECT_STREQ(passes.attribute("ReadWrite").value(), "RW");
    EXPECT_STREQ(passes.attribute("DataType").value(), "Long");
    EXPECT_STREQ(find_property(root, "Costruttore").attribute("ReadWrite").value(), "R");
    // A measure stands as a property of type OroDato.
    auto tc = find_property(root, "TempCondensazione");
    ASSERT_TRUE(tc);
    EXPECT_STREQ(tc.attribute("DataType").value(), "OroDato");
    // Typology: secondary water temperatures (mask 2) belong to single-phase exchangers only.
    EXPECT_FALSE(find_property(root, "TempIngresso(2)"));
    // Passing true and then false as the two further arguments brings TempIngresso(2) into the
    // definition.
    ASSERT_TRUE(doc.load_string(ex->GetInterfaceDefinition(3, true, false).c_str()));
    EXPECT_TRUE(find_property(doc.child("Interface"), "TempIngresso(2)"));

    // Levels: below every group level no group at all; level 0 hides the calibration group.
    ASSERT_TRUE(doc.load_string(ex->GetInterfaceDefinition(-1).c_str()));
    EXPECT_TRUE(doc.child("Interface"));
    EXPECT_FALSE(doc.child("Interface").first_child());
    ASSERT_TRUE(doc.load_string(ex->GetInterfaceDefinition(0).c_str()));
    EXPECT_FALSE(find_property(doc.child("Interface"), "HeatLoadGlobal(1)"));
    EXPECT_FALSE(find_property(doc.child("Interface"), "IdTipo"));

    // A geometry built directly from the module context yields its own definition, with its own
    // object type.
    CGeometriaLamiera g(module->ctx());
    ASSERT_TRUE(doc.load_string(g.GetInterfaceDefinition(3).c_str()));
    EXPECT_STREQ(doc.child("Interface").attribute("ObjectType").value(), "LAMIERE.CGeometriaLamiera");
    EXPECT_TRUE(find_property(doc.child("Interface"), "TipoLamiera"));
    EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front();
}

}  // namespace
}  // namespace lamiere::test
