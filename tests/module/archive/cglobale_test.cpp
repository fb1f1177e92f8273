// The catalogue on both engines: list queries (rows and order), adds, renames, deletes, names
// with quotes and semicolons, the CInit add commands, newId, and several processes adding to one
// shared archive at once.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <tuple>

#include "module/archive/CGlobale.h"
#include "module/archive/mod_init.h"
#include "module/geometry/CGeometriaLamiera.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/core_interface.h"
#include "module/shell/module_context.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

using module::CGlobale;
using Rows = std::vector<std::tuple<int, std::string, std::string>>;

Rows rows_of(const DatoListPtr& list) {
    Rows r;
    for (auto& e : list->entries()) r.emplace_back(e.id, e.description, e.uid);
    return r;
}

// The same rows read straight from an archive, for comparison.
Rows rows_of(IConnection& c, const std::string& sql, const Args& params = {}) {
    Rows r;
    auto rs = c.open(sql, params, CursorType::Static);
    for (; !rs->eof(); rs->moveNext())
        r.emplace_back(rs->field(0).toInt(), rs->field(1).toString(),
                       rs->fieldCount() > 2 && !rs->field(2).isNull() ? rs->field(2).toString() : std::string());
    return r;
}

long count(IConnection& c, const std::string& sql, const Args& params = {}) {
    auto rs = c.open(sql, params, CursorType::Static);
    return rs->field(0).toInt();
}

class Catalogue : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        if (GetParam() == EngineKind::PostgreSQL && !Pg::require()) GTEST_FAIL();
        archives = std::make_unique<ArchivePair>(GetParam(), dir);
        archives->createCurrent();
        module = std::make_unique<StartedModule>(*archives);
        ASSERT_TRUE(module->start());
        g = std::make_shared<CGlobale>(module->ctx());
    }
    void TearDown() override {
        if (module) {
            EXPECT_TRUE(module->box.messages.empty()) << module->box.messages.front();
        }
    }
    TempDir dir;
    std::unique_ptr<ArchivePair> archives;
    std::unique_ptr<StartedModule> module;
    std::shared_ptr<CGlobale> g;
};

TEST_P(Catalogue, SetArchivioSwitchesTheCurrentArchive) {
    EXPECT_EQ(g->SetArchivio(5), "CLIENTE");
    EXPECT_EQ(module->ctx()->current, module->ctx()->connCustomer);
    EXPECT_EQ(g->SetArchivio(0), "STANDARD");
    EXPECT_EQ(module->ctx()->current, module->ctx()->connStandard);
    EXPECT_EQ(g->ObjectType(), "LAMIERE.CGlobale");
    EXPECT_EQ(g->GetLastError(), "");
}

TEST_P(Catalogue, TypologiesAndManufacturersListInKeyOrder) {
    Rows typologies = {{1, "Single-phase exchanger", ""}, {2, "Desuperheater", ""}, {3, "Condenser", ""},
                       {4, "Evaporator", ""}, {5, "Steam heater", ""}};
    EXPECT_EQ(rows_of(g->ListaTipologie()), typologies);
    EXPECT_EQ(rows_of(g->ListaCostruttori()),
              (Rows{{1, "Termoidra Valdiso", ""}, {2, "Harrowfield Brazed Plates", ""}}));
    // The CUSTOMER archive has the typologies and an empty catalogue.
    g->SetArchivio(1);
    EXPECT_EQ(rows_of(g->ListaTipologie()), typologies);
    EXPECT_TRUE(g->ListaCostruttori()->entries().empty());
}

TEST_P(Catalogue, SeriesOfAManufacturerForATypology) {
    EXPECT_EQ(rows_of(g->ListaSerie("1", 1)), (Rows{{1, "Ardesia", ""}}));
    EXPECT_EQ(rows_of(g->ListaSerie("2", 3)), (Rows{{4, "Fenwick", ""}, {6, "Larch", ""}}));
    EXPECT_EQ(rows_of(g->ListaSerie("2", 4)), (Rows{{5, "Tarn", ""}, {6, "Larch", ""}}));
    EXPECT_TRUE(g->ListaSerie("1", 2)->entries().empty());
    EXPECT_TRUE(g->ListaSerie("99", 1)->entries().empty());
    // A manufacturer that is not a number is refused, not run as part of the statement.
    EXPECT_TRUE(g->ListaSerie("1 OR 1=1", 1)->entries().empty());
    ASSERT_EQ(module->box.messages.size(), 1u);
    EXPECT_NE(module->box.messages[0].find("in LAMIERE.CGlobale.ListaSerie at line"), std::string::npos);
    module->box.messages.clear();
}

TEST_P(Catalogue, ModelsOfASeriesByPlateCount) {
    auto c = archives->openStandard();
    for (int serie = 1; serie <= 6; ++serie) {
        auto all = rows_of(g->ListaModelliScambiatori(serie, 0));
        EXPECT_EQ(all, rows_of(*c,
                               "SELECT IDEvPlate, Description, PlateUID FROM Tbl_Lamiere WHERE IdSerie = ? "
                               "ORDER BY PlateNumber, IDEvPlate",
                               {serie}));
        EXPECT_FALSE(all.empty());
        // Plate counts never decrease along the list.
        int last = 0;
        for (auto& [id, name, uid] : all) {
            int plates = count(*c, "SELECT PlateNumber FROM Tbl_Lamiere WHERE IDEvPlate = ?", {id});
            EXPECT_GE(plates, last) << name;
            last = plates;
            EXPECT_FALSE(uid.empty());
        }
    }
    // Fenwick serves typologies 1 and 3: typology 0 lists both.
    auto single = g->ListaModelliScambiatori(4, 1)->Count();
    auto condenser = g->ListaModelliScambiatori(4, 3)->Count();
    EXPECT_GT(single, 0u);
    EXPECT_GT(condenser, 0u);
    EXPECT_EQ(g->ListaModelliScambiatori(4, 0)->Count(), single + condenser);
    EXPECT_TRUE(g->ListaModelliScambiatori(4, 4)->entries().empty());
    EXPECT_TRUE(g->ListaModelliScambiatori(999, 0)->entries().empty());
}

TEST_P(Catalogue, GeometriesWithTheirFilters) {
    auto c = archives->openStandard();
    auto all = rows_of(g->ListaGoemetrie());
    EXPECT_EQ(all, rows_of(*c, "SELECT IdGeometriaLamiera, Descrizione, PlateGeometryUID FROM Tbl_GeometrieLamiera "
                               "ORDER BY IdGeometriaLamiera"));
    EXPECT_GE(all.size(), 6u);
    EXPECT_EQ(std::get<1>(all[0]), "VD-A14/60");
    auto evap = rows_of(g->ListaGoemetrie(-1, "EVAP"));
    EXPECT_EQ(evap, rows_of(*c, "SELECT IdGeometriaLamiera, Descrizione, PlateGeometryUID FROM Tbl_GeometrieLamiera "
                                "WHERE TipoLamiera = 'EVAP' ORDER BY IdGeometriaLamiera"));
    EXPECT_FALSE(evap.empty());
    EXPECT_EQ(rows_of(g->ListaGoemetrie(1)), (Rows{{1, "VD-A14/60", "7a32c201-cf4c-59db-b1d1-f407637fe9cf"},
                                                   {2, "VD-A30/30", "2601cc0f-bd0f-5a46-9a4a-41f1da07fc32"}}));
    EXPECT_EQ(rows_of(g->ListaGoemetrie(2, "COND")).size(), 2u);
    EXPECT_TRUE(g->ListaGoemetrie(2, "EVAP")->entries().empty());
    // A kind with a quote is a value, not a piece of the statement.
    EXPECT_TRUE(g->ListaGoemetrie(-1, "EVAP' OR 'a'='a")->entries().empty());
}

TEST_P(Catalogue, ManufacturersAddedOnceWithNamesKeptUnchanged) {
    g->SetArchivio(1);
    EXPECT_EQ(g->AddCostr("Alpha"), 1);  // an empty table starts at 1
    const std::string quoted = "Rossi & Figli 'Nord'";
    const std::string semicolon = "Beta; DROP TABLE Tbl_Serie; --";
    EXPECT_EQ(g->AddCostr(quoted), 2);
    EXPECT_EQ(g->AddCostr(semicolon), 3);
    EXPECT_EQ(g->AddCostr(quoted), -1);
    EXPECT_EQ(g->AddCostr("Alpha"), -1);
    EXPECT_EQ(rows_of(g->ListaCostruttori()), (Rows{{1, "Alpha", ""}, {2, quoted, ""}, {3, semicolon, ""}}));
    auto c = archives->openCustomer();
    EXPECT_TRUE(c->hasTable("Tbl_Serie"));
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Costruttori"), 3);
    // STANDARD is untouched.
    EXPECT_EQ(count(*archives->openStandard(), "SELECT COUNT(*) FROM Tbl_Costruttori"), 2);
}

TEST_P(Catalogue, SeriesNameUniquePerManufacturerAndLinkedPerTypology) {
    g->SetArchivio(1);
    int maker = g->AddCostr("Maker 'A'");
    int other = g->AddCostr("Maker B");
    const std::string name = "S; 'x'";
    int s = g->addSerie(name, maker, 3);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(g->addSerie(name, maker, 3), s);  // no second row, no second link
    EXPECT_EQ(g->addSerie(name, maker, 4), s);  // only the missing link
    EXPECT_EQ(g->addSerie(name, other, 3), 2);  // another manufacturer's series of the same name
    auto c = archives->openCustomer();
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Serie"), 2);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_RelazioneSerieTipologia WHERE IdSerie = ?", {s}), 2);
    EXPECT_EQ(rows_of(g->ListaSerie(std::to_string(maker), 3)), (Rows{{s, name, ""}}));
    EXPECT_EQ(rows_of(g->ListaSerie(std::to_string(maker), 4)), (Rows{{s, name, ""}}));
    // The archive itself refuses a second link of the same pair.
    EXPECT_THROW(c->execute("INSERT INTO Tbl_RelazioneSerieTipologia (IdSerie, IdTipologia) VALUES (?, ?)", {s, 3}),
                 DatabaseError);
    g->renameSerie(s, "Renamed 'Nord'; x");
    EXPECT_EQ(rows_of(g->ListaSerie(std::to_string(maker), 4)), (Rows{{s, "Renamed 'Nord'; x", ""}}));
    g->renameSerie(999, "nothing");  // an unknown series changes nothing
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Serie WHERE Serie = 'nothing'"), 0);
}

TEST_P(Catalogue, ModelsAddedWithTheirDefaults) {
    g->SetArchivio(1);
    int maker = g->AddCostr("M");
    int s = g->addSerie("S", maker, 3);
    g->addSerie("S", maker, 4);
    const std::string name = "X-10 'Nord'; y";
    int m = g->addModel(name, s, 3);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(g->addModel(name, s, 3), m);
    int m4 = g->addModel(name, s, 4);  // same name, other typology: a row of its own
    EXPECT_EQ(m4, 2);
    auto c = archives->openCustomer();
    auto rs = c->open("SELECT * FROM Tbl_Lamiere WHERE IDEvPlate = ?", {m}, CursorType::Static);
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field("Description").toString(), name);
    EXPECT_EQ(rs->field("IdSerie").toInt(), s);
    EXPECT_EQ(rs->field("IdTipo").toInt(), 3);
    EXPECT_EQ(rs->field("PlateUID").toString().size(), 36u);
    EXPECT_EQ(rs->field("PlateNumber").toInt(), 1);
    EXPECT_EQ(rs->field("NumberOfPassagesP").toInt(), 1);
    EXPECT_EQ(rs->field("NumberOfPassagesS").toInt(), 1);
    EXPECT_EQ(rs->field("IdGeometriaLamiera").toInt(), -1);
    EXPECT_EQ(rs->field("UsaScript").toInt(), 0);
    auto list = rows_of(g->ListaModelliScambiatori(s, 3));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::get<1>(list[0]), name);
    EXPECT_EQ(std::get<2>(list[0]), rs->field("PlateUID").toString());
    EXPECT_EQ(g->ListaModelliScambiatori(s, 0)->Count(), 2u);
}

TEST_P(Catalogue, DeletingASeriesForOneTypologyKeepsTheOther) {
    g->SetArchivio(1);
    int maker = g->AddCostr("M");
    int s = g->addSerie("S", maker, 3);
    g->addSerie("S", maker, 4);
    g->addModel("C1", s, 3);
    g->addModel("C2", s, 3);
    int e1 = g->addModel("E1", s, 4);
    g->DelSerie(s, 3);
    auto c = archives->openCustomer();
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Serie WHERE IdSerie = ?", {s}), 1);
    EXPECT_EQ(rows_of(*c, "SELECT IdSerie, IdTipologia FROM Tbl_RelazioneSerieTipologia"),
              (Rows{{s, std::to_string(4), ""}}));
    EXPECT_EQ(rows_of(g->ListaModelliScambiatori(s, 0)).size(), 1u);
    EXPECT_EQ(g->ListaModelliScambiatori(s, 0)->Item(0).id, e1);
    // The last link takes the series row with it.
    g->DelSerie(s, 4);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Serie"), 0);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Lamiere"), 0);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Costruttori"), 1);
}

TEST_P(Catalogue, DeletingAManufacturerGoesWithItsLastSeries) {
    g->SetArchivio(1);
    int maker = g->AddCostr("M 'x'");
    int keep = g->AddCostr("Keep");
    int a = g->addSerie("A", maker, 3);
    int b = g->addSerie("B", maker, 3);
    g->addSerie("B", maker, 4);
    int k = g->addSerie("K", keep, 3);
    g->addModel("a1", a, 3);
    g->addModel("b4", b, 4);
    g->addModel("k1", k, 3);
    g->DelCostruttore(maker, 3);
    auto c = archives->openCustomer();
    // B still serves typology 4, so the manufacturer stays.
    EXPECT_EQ(rows_of(g->ListaCostruttori()), (Rows{{maker, "M 'x'", ""}, {keep, "Keep", ""}}));
    EXPECT_EQ(rows_of(*c, "SELECT IdSerie, Serie FROM Tbl_Serie ORDER BY IdSerie"),
              (Rows{{b, "B", ""}, {k, "K", ""}}));
    g->DelCostruttore(maker, 4);
    EXPECT_EQ(rows_of(g->ListaCostruttori()), (Rows{{keep, "Keep", ""}}));
    EXPECT_EQ(rows_of(*c, "SELECT IDEvPlate, Description FROM Tbl_Lamiere"), (Rows{{3, "k1", ""}}));
}

TEST_P(Catalogue, ADeleteThatFailsHalfWayTakesNothing) {
    // Deleting a series removes its models and its link first, then the series row; a trigger
    // refuses that last step, and the models and the link must come back.
    g->SetArchivio(1);
    int maker = g->AddCostr("M");
    int a = g->addSerie("A", maker, 3);
    g->addModel("a1", a, 3);
    g->addModel("a2", a, 3);
    auto c = archives->openCustomer();
    if (archives->engine() == EngineKind::SQLite) {
        c->execute("CREATE TRIGGER refuse BEFORE DELETE ON Tbl_Serie BEGIN SELECT RAISE(ABORT, 'injected'); END");
    } else {
        c->execute("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected'; END $$ LANGUAGE plpgsql");
        c->execute("CREATE TRIGGER refuse BEFORE DELETE ON Tbl_Serie FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    const Rows models = rows_of(*c, "SELECT IDEvPlate, Description FROM Tbl_Lamiere ORDER BY IDEvPlate");
    const Rows links = rows_of(*c, "SELECT IdSerie, IdTipologia FROM Tbl_RelazioneSerieTipologia");
    ASSERT_EQ(models.size(), 2u);
    module->box.messages.clear();
    g->DelSerie(a, 3);
    EXPECT_FALSE(module->box.messages.empty());
    EXPECT_EQ(rows_of(*c, "SELECT IDEvPlate, Description FROM Tbl_Lamiere ORDER BY IDEvPlate"), models);
    EXPECT_EQ(rows_of(*c, "SELECT IdSerie, IdTipologia FROM Tbl_RelazioneSerieTipologia"), links);
    module->box.messages.clear();
}

TEST_P(Catalogue, NamesFollowOneRuleOnEveryEngine) {
    g->SetArchivio(1);
    auto c = archives->openCustomer();
    std::string accented;
    for (int i = 0; i < 255; ++i) accented += "\xc3\xa9";  // 255 characters, 510 bytes
    struct Case {
        std::string name;
        const char* sentence;  // nullptr: accepted
    } cases[] = {
        {"", "cannot be empty"},
        {" \t ", "cannot be empty"},
        {std::string(255, 'x'), nullptr},
        {accented, nullptr},
        {std::string(256, 'y'), "limited to 255 characters; this one has 256"},
        {std::string(100000, 'z'), "limited to 255 characters"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name.size());
        module->box.messages.clear();
        const long before = count(*c, "SELECT COUNT(*) FROM Tbl_Costruttori");
        const int id = g->AddCostr(k.name);
        if (!k.sentence) {
            EXPECT_GT(id, 0);
            EXPECT_TRUE(module->box.messages.empty());
            continue;
        }
        EXPECT_EQ(id, 0);
        ASSERT_EQ(module->box.messages.size(), 1u);
        EXPECT_NE(module->box.messages[0].find(k.sentence), std::string::npos) << module->box.messages[0];
        EXPECT_LT(module->box.messages[0].size(), 400u);  // the name is not echoed
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Costruttori"), before);
    }
    // The same rule for series and models.
    const int maker = g->AddCostr("M");
    module->box.messages.clear();
    EXPECT_EQ(g->addSerie(std::string(300, 's'), maker, 3), 0);
    EXPECT_EQ(g->addModel("  ", 1, 3), 0);
    EXPECT_EQ(module->box.messages.size(), 2u);
    module->box.messages.clear();
}

TEST_P(Catalogue, DeletingAModel) {
    g->SetArchivio(1);
    int s = g->addSerie("S", g->AddCostr("M"), 1);
    int m1 = g->addModel("one", s, 1);
    int m2 = g->addModel("two", s, 1);
    g->DelModello(m1);
    g->DelModello(12345);
    EXPECT_EQ(rows_of(g->ListaModelliScambiatori(s, 1)).size(), 1u);
    EXPECT_EQ(g->ListaModelliScambiatori(s, 1)->Item(0).id, m2);
    // The next id follows the maximum, not the count.
    EXPECT_EQ(g->addModel("three", s, 1), m2 + 1);
}

TEST_P(Catalogue, ModuleLevelNewIdStartsAtZero) {
    ConnectionPtr c = module->ctx()->connCustomer;
    EXPECT_EQ(module::newId("Tbl_Costruttori", "IdCostruttore", "", c), 0);
    g->SetArchivio(1);
    g->AddCostr("a");
    g->AddCostr("b");
    EXPECT_EQ(module::newId("Tbl_Costruttori", "IdCostruttore", "", c), 3);
    EXPECT_EQ(module::newId("Tbl_Costruttori", "IdCostruttore", "IdCostruttore < 2", c), 2);
    EXPECT_EQ(module::newId("Tbl_Costruttori", "IdCostruttore", "IdCostruttore > 5", c), 0);
    // Errors are ignored.
    EXPECT_EQ(module::newId("No_Such_Table", "Id", "", c), 0);
    ConnectionPtr none;
    EXPECT_EQ(module::newId("Tbl_Costruttori", "IdCostruttore", "", none), 0);
    ConnectionPtr standard = module->ctx()->connStandard;
    EXPECT_EQ(module::newId("Tbl_Lamiere", "IDEvPlate", "", standard),
              count(*archives->openStandard(), "SELECT MAX(IDEvPlate) FROM Tbl_Lamiere") + 1);
}

TEST_P(Catalogue, FactoryAndInitCommandsReachTheCatalogue) {
    auto factory = module->context->factory();
    ASSERT_NE(factory, nullptr);
    auto made = std::dynamic_pointer_cast<CGlobale>(factory->CoreCreateObject("cglobale"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get("ObjectType").toString(), "LAMIERE.CGlobale");
    // By name, as a host reaches it.
    Args a{Variant(1)};
    EXPECT_EQ(made->call("SetArchivio", a).toString(), "CLIENTE");
    Args none;
    auto list = std::dynamic_pointer_cast<DatoList>(made->call("ListaTipologie", none).toObject());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 5u);

    auto& init = *module->init;
    int maker = init.AggiungiCostruttore("Via 'CInit'", 1);
    EXPECT_EQ(maker, 1);
    EXPECT_EQ(module->ctx()->current, module->ctx()->connCustomer);  // the archive stays switched
    EXPECT_EQ(init.AggiungiCostruttore("Via 'CInit'", 1), -1);
    int s = init.AggiungiSerie("S", 1, maker, 4);
    EXPECT_EQ(s, 1);
    Args m{Variant("Model"), Variant(1), Variant(s), Variant(4)};
    EXPECT_EQ(init.call("AggiungiModello", m).toInt(), 1);
    EXPECT_EQ(init.AggiungiCostruttore("Standard side", 0), 3);  // STANDARD holds 1 and 2
    EXPECT_EQ(module->ctx()->current, module->ctx()->connStandard);
    EXPECT_EQ(count(*archives->openCustomer(), "SELECT COUNT(*) FROM Tbl_Lamiere WHERE IdSerie = ? AND IdTipo = 4", {s}),
              1);
}

TEST_P(Catalogue, ModelWithoutUtilitiesReportsAndWritesNothing) {
    g->SetArchivio(1);
    int s = g->addSerie("S", g->AddCostr("M"), 1);
    module->core->withhold("DUDERED.CoreUtilities");
    EXPECT_EQ(g->addModel("m", s, 1), 0);
    ASSERT_EQ(module->box.messages.size(), 1u);
    EXPECT_NE(module->box.messages[0].find("in LAMIERE.CGlobale.addModel at line"), std::string::npos);
    module->box.messages.clear();
    EXPECT_EQ(count(*archives->openCustomer(), "SELECT COUNT(*) FROM Tbl_Lamiere"), 0);
}

// Several processes add manufacturers, series, models, geometries and factor sets to one CUSTOMER
// archive on a server at the same moment. Each process starts the module on its own; they wait at a barrier so that their
// allocations overlap. Afterwards every row is there once, with the ids its writer was given.
// (A file archive shared this way is limited by the file locks, not by the ids: under heavy
// contention a writer can wait longer than the lock timeout.)
class SharedArchive : public Catalogue {};

TEST_P(SharedArchive, ConcurrentWritersGetUniqueIdsAndLoseNoRow) {
    constexpr int kProcesses = 4, kEach = 25;
    // The fixture's own module is stopped: children open their own connections.
    module->init->ShutDown();
    module->started = false;
    module.reset();

    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(barrier[1]);
            int code = 0;
            {
                StartedModule m(*archives);
                if (!m.start()) _exit(10);
                char c;
                if (read(barrier[0], &c, 1) != 0) _exit(11);  // released when the parent closes
                CGlobale cat(m.ctx());
                cat.SetArchivio(1);
                for (int i = 0; i < kEach && code == 0; ++i) {
                    std::string tag = "P" + std::to_string(p) + " #" + std::to_string(i) + " 'q';";
                    int maker = cat.AddCostr("maker " + tag);
                    int serie = maker > 0 ? cat.addSerie("series " + tag, maker, 3) : 0;
                    if (serie > 0) cat.addSerie("series " + tag, maker, 4);
                    int a = serie > 0 ? cat.addModel("cond " + tag, serie, 3) : 0;
                    int b = serie > 0 ? cat.addModel("evap " + tag, serie, 4) : 0;
                    if (maker <= 0 || serie <= 0 || a <= 0 || b <= 0) code = 12;
                    module::CGeometriaLamiera geometry(m.ctx());
                    geometry.setDescription("geometry " + tag);
                    geometry.TipoLamiera = "COND";
                    if (geometry.SalvaGeometria(serie, false) <= 0) code = 14;
                    module::CScambiatoreLamiere ex(m.ctx());
                    ex.LoadScambiatoreLamiere(1, maker, serie, a);
                    ex.setHeatTransferCoefPT(1, 1.0 + p + i / 100.0);
                    ex.SaveFattoriScambiatoreLamiere(3, "cond " + tag, 103);
                }
                if (!m.box.messages.empty()) code = 13;
                for (auto& text : m.box.messages) fprintf(stderr, "writer %d: %s\n", p, text.c_str());
                m.init->ShutDown();
                m.started = false;
            }
            _exit(code);
        }
        children.push_back(pid);
    }
    close(barrier[0]);
    close(barrier[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    auto c = archives->openCustomer();
    const long n = kProcesses * kEach;
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Costruttori"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT IdCostruttore) FROM Tbl_Costruttori"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Serie"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_RelazioneSerieTipologia"), 2 * n);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_Lamiere"), 2 * n);
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT PlateUID) FROM Tbl_Lamiere"), 2 * n);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_GeometrieLamiera"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT IdGeometriaLamiera) FROM Tbl_GeometrieLamiera"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM Tbl_FattoriScambiatori"), n);
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT IdFattoriScambiatore) FROM Tbl_FattoriScambiatori"), n);
    // Each factor row holds the value its own writer stored for its own model.
    {
        auto f = c->open("SELECT Scambiatore, HeatTransferCoefPT FROM Tbl_FattoriScambiatori", {}, CursorType::Static);
        for (; !f->eof(); f->moveNext()) {
            const std::string tag = f->field(0).toString().substr(5);  // "cond P<p> #<i> 'q';"
            const int p = std::stoi(tag.substr(1)), i = std::stoi(tag.substr(tag.find('#') + 1));
            EXPECT_DOUBLE_EQ(f->field(1).toDouble(), 1.0 + p + i / 100.0) << tag;
        }
    }
    // Ids are dense from 1: nothing was skipped or written twice.
    EXPECT_EQ(count(*c, "SELECT MAX(IDEvPlate) FROM Tbl_Lamiere"), 2 * n);
    // Every model hangs on the series, and every series on the manufacturer, of its own writer
    // and round: no writer's id pointed at another's row.
    auto rs = c->open("SELECT Tbl_Lamiere.Description, Tbl_Serie.Serie, Tbl_Costruttori.Costruttore "
                      "FROM (Tbl_Lamiere INNER JOIN Tbl_Serie ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie) "
                      "INNER JOIN Tbl_Costruttori ON Tbl_Serie.IdCostruttore = Tbl_Costruttori.IdCostruttore",
                      {}, CursorType::Static);
    long joined = 0;
    for (; !rs->eof(); rs->moveNext(), ++joined) {
        std::string model = rs->field(0).toString();
        std::string tag = model.substr(model.find(' ') + 1);
        EXPECT_EQ(rs->field(1).toString(), "series " + tag);
        EXPECT_EQ(rs->field(2).toString(), "maker " + tag);
    }
    EXPECT_EQ(joined, 2 * n);
}

INSTANTIATE_TEST_SUITE_P(Engines, Catalogue, ::testing::Values(EngineKind::SQLite, EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Server, SharedArchive, ::testing::Values(EngineKind::PostgreSQL),
                         [](const auto& info) { return engine_name(info.param); });

}  // namespace
}  // namespace lamiere::test
