// list, add, rename and delete: the catalogue of either archive through the module's CGlobale.
// Ids are checked before anything is written, so a mistyped id changes nothing.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {
namespace {

struct CatalogueOptions {
    std::string archive = "standard";
    bool json = false;
    int manufacturer = 0, series = 0, typology = 0, id = 0;
    bool hasTypology = false, hasSeries = false;
    std::string kind, name;
};

// The module started on the data directory, its catalogue object switched to the chosen archive.
class Catalogue {
public:
    Catalogue(const Options& opt, const std::string& archive) : session_(opt) {
        if (!session_.started()) throw Stop{2};
        auto f = session_.factory();
        globale_ = f ? f->CoreCreateObject("CGLOBALE") : nullptr;
        if (!globale_) throw std::runtime_error("the module offers no catalogue object");
        Args a{Variant(archive == "customer" ? 1 : 0)};
        globale_->call("SetArchivio", a);
        auto info = archive == "customer" ? session_.host().customerInfo() : session_.host().standardInfo();
        conn_ = info->Conn();
        archiveName_ = archive == "customer" ? "CUSTOMER" : "STANDARD";
    }

    /// Exit status without a message (the reason was printed already).
    struct Stop {
        int code;
    };

    DatoListPtr list(const std::string& op, Args args = {}) {
        auto list = std::dynamic_pointer_cast<DatoList>(globale_->call(op, args).toObject());
        if (!list) throw std::runtime_error(op + " returned no list");
        return list;
    }
    Variant call(const std::string& op, Args args) { return globale_->call(op, args); }

    /// Raises a clear message when the archive has no row of that id.
    void require(const char* what, const char* table, const char* column, int id) {
        auto rs = conn_->open(std::string("SELECT 1 FROM ") + table + " WHERE " + column + " = ?", {id},
                              CursorType::ForwardOnly);
        if (rs->eof())
            throw std::runtime_error("the " + archiveName_ + " archive has no " + what + " with id " +
                                     std::to_string(id));
    }
    void requireTypology(int id) { require("typology", "Tbl_Tipologie", "IdTipologia", id); }
    void requireManufacturer(int id) { require("manufacturer", "Tbl_Costruttori", "IdCostruttore", id); }
    void requireSeries(int id) { require("series", "Tbl_Serie", "IdSerie", id); }
    void requireModel(int id) { require("model", "Tbl_Lamiere", "IDEvPlate", id); }

    IConnection& conn() { return *conn_; }
    const std::string& archiveName() const { return archiveName_; }

private:
    Session session_;
    ObjectPtr globale_;
    ConnectionPtr conn_;
    std::string archiveName_;
};

void print_list(const DatoList& list, bool withUid, bool json) {
    if (json) {
        std::cout << "[";
        bool first = true;
        for (auto& e : list.entries()) {
            std::cout << (first ? "\n  " : ",\n  ") << "{\"id\": " << e.id << ", \"name\": " << json_string(e.description);
            if (withUid) std::cout << ", \"uid\": " << json_string(e.uid);
            std::cout << "}";
            first = false;
        }
        std::cout << (first ? "]\n" : "\n]\n");
        return;
    }
    std::size_t idWidth = 2, nameWidth = 4;
    for (auto& e : list.entries()) {
        idWidth = std::max(idWidth, std::to_string(e.id).size());
        nameWidth = std::max(nameWidth, e.description.size());
    }
    auto pad = [](std::string s, std::size_t w, bool right) {
        if (s.size() >= w) return s;
        return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
    };
    std::string header = pad("id", idWidth, true) + "  " + (withUid ? pad("name", nameWidth, false) + "  uid" : "name");
    std::cout << header << "\n" << std::string(header.size(), '-') << "\n";
    for (auto& e : list.entries()) {
        std::string line = pad(std::to_string(e.id), idWidth, true) + "  ";
        line += withUid ? pad(e.description, nameWidth, false) + "  " + e.uid : e.description;
        std::cout << line << "\n";
    }
    std::cout << "(" << list.Count() << (list.Count() == 1 ? " row" : " rows") << ")\n";
}

// Runs a catalogue command; a module that did not start exits with 2 like `info`.
void run(Options& opt, const std::function<int()>& body) {
    guarded(opt, [&] {
        try {
            return body();
        } catch (const Catalogue::Stop& s) {
            return s.code;
        }
    });
}

void print_added(const CatalogueOptions& o, const std::string& what, int id) {
    if (o.json) std::cout << "{\"id\": " << id << ", \"name\": " << json_string(o.name) << "}\n";
    else std::cout << what << " " << json_string(o.name) << ": id " << id << "\n";
}

void print_deleted(const CatalogueOptions& o, const std::string& text) {
    if (o.json) std::cout << "{\"id\": " << o.id << ", \"deleted\": true}\n";
    else std::cout << text;
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

CLI::App* leaf(CLI::App* parent, const char* name, const char* help, CatalogueOptions& o) {
    auto* c = parent->add_subcommand(name, help);
    c->add_option("--archive", o.archive, "standard (default) or customer")
        ->check(CLI::IsMember({"standard", "customer"}));
    c->add_flag("--json", o.json, "Write JSON instead of a table");
    return c;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    static CatalogueOptions o;

    auto* list = app.add_subcommand("list", "List the catalogue of an archive");
    list->require_subcommand(1);
    leaf(list, "typologies", "Typologies", o)->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            print_list(*c.list("ListaTipologie"), false, o.json);
            return 0;
        });
    });
    leaf(list, "manufacturers", "Manufacturers", o)->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            print_list(*c.list("ListaCostruttori"), false, o.json);
            return 0;
        });
    });
    auto* series = leaf(list, "series", "Series of a manufacturer for a typology", o);
    series->add_option("--manufacturer", o.manufacturer, "Manufacturer id")->required();
    series->add_option("--typology", o.typology, "Typology id")->required();
    series->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireManufacturer(o.manufacturer);
            c.requireTypology(o.typology);
            print_list(*c.list("ListaSerie", {std::to_string(o.manufacturer), o.typology}), false, o.json);
            return 0;
        });
    });
    auto* models = leaf(list, "models", "Models of a series, by plate count", o);
    models->add_option("--series", o.series, "Series id")->required();
    models->add_option("--typology", o.typology, "Typology id (default: every typology)");
    models->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireSeries(o.series);
            if (o.typology != 0) c.requireTypology(o.typology);
            print_list(*c.list("ListaModelliScambiatori", {o.series, o.typology}), true, o.json);
            return 0;
        });
    });
    auto* geometries = leaf(list, "geometries", "Plate geometries", o);
    geometries->add_option("--series", o.series, "Series the geometries were saved for");
    geometries->add_option("--kind", o.kind, "Duty kind: FLUI, COND, EVAP or VAPO");
    geometries->callback([&opt, geometries] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            bool bySeries = geometries->count("--series") > 0;
            if (bySeries) c.requireSeries(o.series);
            std::string kind = upper(o.kind);
            if (!kind.empty() && kind != "FLUI" && kind != "COND" && kind != "EVAP" && kind != "VAPO")
                throw std::runtime_error("unknown duty kind '" + o.kind + "': use FLUI, COND, EVAP or VAPO");
            print_list(*c.list("ListaGoemetrie", {bySeries ? o.series : -1, kind}), true, o.json);
            return 0;
        });
    });

    auto* add = app.add_subcommand("add", "Add to the catalogue of an archive");
    add->require_subcommand(1);
    auto* addMaker = leaf(add, "manufacturer", "Add a manufacturer", o);
    addMaker->add_option("name", o.name, "Name")->required();
    addMaker->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            int id = c.call("AddCostr", {o.name}).toInt();
            if (id == -1) throw std::runtime_error("the " + c.archiveName() + " archive has a manufacturer named " +
                                                   json_string(o.name) + " already");
            if (id <= 0) return 1;  // the module showed why
            print_added(o, "manufacturer", id);
            return 0;
        });
    });
    auto* addSeries = leaf(add, "series", "Add a series (or link an existing one to a typology)", o);
    addSeries->add_option("name", o.name, "Name")->required();
    addSeries->add_option("--manufacturer", o.manufacturer, "Manufacturer id")->required();
    addSeries->add_option("--typology", o.typology, "Typology id")->required();
    addSeries->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireManufacturer(o.manufacturer);
            c.requireTypology(o.typology);
            int id = c.call("addSerie", {o.name, o.manufacturer, o.typology}).toInt();
            if (id <= 0) return 1;
            print_added(o, "series", id);
            return 0;
        });
    });
    auto* addModel = leaf(add, "model", "Add a model to a series", o);
    addModel->add_option("name", o.name, "Name")->required();
    addModel->add_option("--series", o.series, "Series id")->required();
    addModel->add_option("--typology", o.typology, "Typology id")->required();
    addModel->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireSeries(o.series);
            c.requireTypology(o.typology);
            int id = c.call("addModel", {o.name, o.series, o.typology}).toInt();
            if (id <= 0) return 1;
            print_added(o, "model", id);
            return 0;
        });
    });

    auto* rename = app.add_subcommand("rename", "Rename a catalogue entry");
    rename->require_subcommand(1);
    auto* renameSeries = leaf(rename, "series", "Rename a series", o);
    renameSeries->add_option("id", o.id, "Series id")->required();
    renameSeries->add_option("name", o.name, "New name")->required();
    renameSeries->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireSeries(o.id);
            c.call("renameSerie", {o.id, o.name});
            print_added(o, "series", o.id);
            return 0;
        });
    });

    auto* del = app.add_subcommand("delete", "Delete from the catalogue of an archive");
    del->require_subcommand(1);
    auto* delMaker = leaf(del, "manufacturer", "Delete a manufacturer's series of a typology (and it with its last)", o);
    delMaker->add_option("id", o.id, "Manufacturer id")->required();
    delMaker->add_option("--typology", o.typology, "Typology id")->required();
    delMaker->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireManufacturer(o.id);
            c.requireTypology(o.typology);
            c.call("DelCostruttore", {o.id, o.typology});
            print_deleted(o, "manufacturer " + std::to_string(o.id) + ": series of typology " + std::to_string(o.typology) + " deleted\n");
            return 0;
        });
    });
    auto* delSeries = leaf(del, "series", "Delete a series' models and link of a typology (and it with its last)", o);
    delSeries->add_option("id", o.id, "Series id")->required();
    delSeries->add_option("--typology", o.typology, "Typology id")->required();
    delSeries->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireSeries(o.id);
            c.requireTypology(o.typology);
            c.call("DelSerie", {o.id, o.typology});
            print_deleted(o, "series " + std::to_string(o.id) + ": typology " + std::to_string(o.typology) + " deleted\n");
            return 0;
        });
    });
    auto* delModel = leaf(del, "model", "Delete a model", o);
    delModel->add_option("id", o.id, "Model id")->required();
    delModel->callback([&opt] {
        run(opt, [&] {
            Catalogue c(opt, o.archive);
            c.requireModel(o.id);
            c.call("DelModello", {o.id});
            print_deleted(o, "model " + std::to_string(o.id) + " deleted\n");
            return 0;
        });
    });
});

}  // namespace
}  // namespace lamiere::cli
