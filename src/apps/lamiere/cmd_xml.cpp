// xml save / xml load, copy-customer and properties: the module's documents, its copy into the
// CUSTOMER archive and its property definitions, reached by name as a host reaches them.
#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>
#include <iostream>
#include <sstream>

#include "apps/lamiere/commands.h"

namespace lamiere::cli {
namespace {

// One instance, made in the registrar below, is bound to the options of every subcommand, so each
// run_ function reads only the fields its own subcommand sets. A model of -1 means no --model was
// given.
struct XmlOptions {
    std::string uid;
    int model = -1;
    std::string archive = "standard";
    bool full = false;
    bool json = false;
    std::string output;
    std::string file;
    std::string className;
    int level = 3;
    std::optional<int> typology;
    std::string refrigerant;  ///< the factor set and tables a full document carries
    bool update = false;      ///< copy-customer refreshes an existing copy
};

// One value of a document: where it sits, its text and its unit.
struct Field {
    // The unit is the element's "Unit" attribute, empty when the element has none.
    std::string path, value, unit;
};

// Every leaf of a document, by its path of element names ("GeometriaLamiera.PlateLenght"; the
// members' "m_" dropped, array elements as [N]).
std::vector<Field> record_fields(const std::string& xml) {
    pugi::xml_document doc;
    // A parse failure raises runtime_error, not UsageError: the text came from the module, not
    // from the user.
    if (!doc.load_string(xml.c_str())) throw std::runtime_error("the module wrote an unreadable document");
    std::vector<Field> out;
    std::function<void(const pugi::xml_node&, const std::string&)> walk = [&](const pugi::xml_node& n,
                                                                             const std::string& path) {
        // A node counts as a leaf unless it has an element child; its text and its attributes do
        // not make it a branch.
        bool leaf = true;
        for (auto c : n.children()) {
            if (c.type() != pugi::node_element) continue;
            leaf = false;
            std::string name = c.name();
            // "m_PlateLenght" becomes "PlateLenght"; names without the prefix stay as they are.
            if (name.rfind("m_", 0) == 0) name = name.substr(2);
            // An "Element_3" child of "A.B" gives "A.B[3]": the index is glued on with no dot.
            if (name.rfind("Element_", 0) == 0) walk(c, path + "[" + name.substr(8) + "]");
            else walk(c, path.empty() ? name : path + "." + name);
        }
        // The root, walked with an empty path, is never recorded itself, so a document whose root
        // has no element children yields no fields.
        if (leaf && !path.empty()) out.push_back({path, n.text().get(), n.attribute("Unit").value()});
    };
    // The walk starts at the root with an empty path, so the root's own name never appears: its
    // children are the top-level names.
    walk(doc.document_element(), "");
    return out;
}

// Builds a fresh exchanger and loads it by --uid first, else by --model from the archive --archive
// names; it raises UsageError when neither is given or nothing matches.
ObjectPtr load_model(Session& s, const XmlOptions& o) {
    auto ex = s.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    if (!ex) throw std::runtime_error("The module could not create an exchanger");
    // Only save restricts --archive on the command line, so the value is checked again here;
    // copy-customer leaves it at "standard".
    if (o.archive != "standard" && o.archive != "customer") throw UsageError("--archive is standard or customer");
    const int database = o.archive == "customer" ? 1 : 0;
    if (!o.uid.empty()) {
        // The id is first respelled as the archives store it, and the lookup ignores --archive,
        // hence "either archive" in the message.
        Args a{Variant(archive_uid(s, o.uid))};
        if (!ex->call("LoadScambiatoreLamiereBYUID", a).toBool())
            throw UsageError("no model with unique id " + printable(o.uid) + " in either archive");
    } else if (o.model >= 0) {
        auto info = database == 0 ? s.host().standardInfo() : s.host().customerInfo();
        // The query finds the model's series and maker, which the load call needs along with the
        // archive and model id.
        auto rs = info->Conn()->open(
            "SELECT Tbl_Lamiere.IdSerie, Tbl_Serie.IdCostruttore FROM Tbl_Lamiere INNER JOIN Tbl_Serie "
            "ON Tbl_Lamiere.IdSerie = Tbl_Serie.IdSerie WHERE Tbl_Lamiere.IDEvPlate = ?",
            {o.model}, CursorType::Static);
        if (rs->eof()) throw UsageError("No model " + std::to_string(o.model) + " in that archive");
        // Argument order: archive (0 standard, 1 customer), IdCostruttore (field 1), IdSerie
        // (field 0), model id.
        Args a{Variant(database), rs->field(1), rs->field(0), Variant(o.model)};
        ex->call("LoadScambiatoreLamiere", a);
        // Success is judged by reading the loaded id back, not by the call's result.
        if (ex->get("IdScambiatore").toInt() != o.model) throw UsageError("The model could not be loaded");
    } else {
        throw UsageError("Name the model with --uid UID or --model ID");
    }
    return ex;
}

int run_save(const Options& opt, const XmlOptions& o) {
    Session s(opt);
    // Exit status 2 when the module did not start; Session has already printed the reasons.
    if (!s.started()) return 2;
    auto ex = load_model(s, o);
    if (o.full) {
        // A full document carries the factor set and the geometry tables of one fluid, with their
        // key: rated for that fluid it needs nothing from the archives.
        const int typology = ex->get("IdTipo").toInt();
        // With no --refrigerant, typology 1 asks for "1", which the loop below can only match as a
        // fluid id; every other typology asks for R410A.
        const std::string name = o.refrigerant.empty() ? (typology == 1 ? "1" : "R410A") : o.refrigerant;
        int fluid = 0;
        auto module = fluid_module(s);
        // A name is matched without regard to case, or an id as decimal text; when several fluids
        // match, the last one wins.
        for (const auto& f : module->OroListaFluidi())
            if (iequals(f.name, name) || std::to_string(f.id) == name) fluid = f.id;
        if (fluid == 0) throw UsageError("Unknown fluid '" + name + "' (see 'lamiere fluids')");
        // The key comes from the exchanger just loaded, so the factors belong to that same model.
        Args key{Variant(ex->get("IdDatabase")), Variant(ex->get("idCostruttore")), Variant(ex->get("IdSerie")),
                 Variant(ex->get("IdScambiatore")), Variant(fluid)};
        ex->call("LoadFattoriScambiatoreLamiere", key);
        auto g = std::dynamic_pointer_cast<Dispatch>(ex->get("GeometriaLamiera").toObject());
        // Geometry tables are loaded only for typology 2 and up, and only when the geometry member
        // is a Dispatch object.
        if (g && typology >= 2) {
            Args tables{g->get("Description"), Variant(typology), Variant(fluid)};
            g->call("LoadFattoriGeometriaLamiera", tables);
            g->call("LoadParametriGeometriaLamiera", tables);
        }
    }
    Args a{Variant("Scambiatore")};
    // "Scambiatore" is passed as the document's tag; an empty result counts as failure below.
    const std::string text = ex->call(o.full ? "XMLFullSave" : "XMLSave", a).toString();
    if (text.empty()) throw std::runtime_error("The module wrote no document");
    Output out(o.output);
    out.stream() << text;
    // close raises when the file was not written completely, so "Wrote" is printed only after a
    // complete write.
    out.close();
    // The confirmation goes only with a real file, so a document sent to standard output is never
    // mixed with it.
    if (!o.output.empty() && o.output != "-") std::cout << "Wrote " << o.output << "\n";
    return 0;
}

// Reads the whole file byte for byte; a file that cannot be opened raises UsageError.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("Cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int run_load(const Options& opt, const XmlOptions& o) {
    // The file is read before the session starts, so a bad path fails without loading the module.
    const std::string text = read_file(o.file);
    Session s(opt);
    if (!s.started()) return 2;
    auto ex = s.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    if (!ex) throw std::runtime_error("The module could not create an exchanger");
    Args a{Variant(text)};
    if (!ex->call(o.full ? "XMLFullLoad" : "XMLLoad", a).toBool())
        throw UsageError("The document " + o.file + " could not be loaded" + (o.full ? "" : " (is it a full document? add --full)"));
    auto geometry = ex->get("GeometriaLamiera").toObject();
    // No geometry member shows as an empty description.
    const std::string gd = geometry ? geometry->get("Description").toString() : "";
    // With --full, the whole record as the module now holds it: every value of its full document.
    std::vector<Field> record;
    // The record is built only for the text report; --json leaves it empty.
    if (o.full && !o.json) {
        Args tag{Variant("Scambiatore")};
        // The record comes from saving the loaded state again, not from the file's text, so it
        // shows what the module kept.
        record = record_fields(ex->call("XMLFullSave", tag).toString());
    }
    if (o.json) {
        std::cout << "{\"Description\":" << json_string(ex->get("Description").toString())
                  << ",\"GUID\":" << json_string(ex->get("GUID").toString())
                  << ",\"PlateNumber\":" << ex->get("PlateNumber").toInt() << ",\"IdTipo\":" << ex->get("IdTipo").toInt()
                  << ",\"geometry\":{\"Description\":" << json_string(gd) << "}}\n";
    } else {
        std::cout << "Model        " << printable(ex->get("Description").toString()) << "\n"
                  << "GUID         " << ex->get("GUID").toString() << "\n"
                  << "Plates       " << ex->get("PlateNumber").toInt() << "\n"
                  << "Typology     " << ex->get("IdTipo").toInt() << "\n"
                  << "Geometry     " << printable(gd) << "\n";
        if (o.full) {
            std::size_t width = 0;
            // Values line up at the longest path plus two spaces: with paths of 10 and 14
            // characters, the 10-character one gets 6 spaces.
            for (const auto& f : record) width = std::max(width, f.path.size());
            std::cout << "Record (" << record.size() << " values):\n";
            for (const auto& f : record)
                std::cout << "  " << f.path << std::string(width - f.path.size() + 2, ' ') << printable(f.value)
                          << (f.unit.empty() ? "" : " " + f.unit) << "\n";
        }
    }
    return 0;
}

int run_copy(const Options& opt, const XmlOptions& o) {
    Session s(opt);
    if (!s.started()) return 2;
    // --uid is also required on the command line; copying by --model is not offered.
    if (o.uid.empty()) throw UsageError("Name the model with --uid UID");
    auto ex = load_model(s, o);
    // A --uid found only in CUSTOMER still loads, so the model's archive is checked here.
    if (ex->get("IdDatabase").toInt() != 0) throw UsageError("Only a model of the STANDARD archive is copied");
    const std::string name = ex->get("Description").toString();
    // A model copied before has its copy refreshed from STANDARD, under the copy's own id, when asked.
    auto dialog = s.factory()->CoreCreateObject("FRMCREASERIE");
    if (!dialog) throw std::runtime_error("The module has no copy dialog");
    // The dialog is initialised with archive 0 (STANDARD) and the model's id; it reports any
    // existing copy through CopiaEsistente.
    Args load{Variant(0), Variant(ex->get("IdScambiatore").toInt()), Variant(false)};
    if (!dialog->call("inizilizzaX", load).toBool()) throw std::runtime_error("The model could not be loaded");
    const int copy = dialog->get("CopiaEsistente").toInt();
    // A value of 0 or more is the id of an existing copy; without --update the command stops with
    // status 1 and changes nothing.
    if (copy >= 0 && !o.update) {
        std::cerr << name << " has a copy in the CUSTOMER archive already (model " << copy
                  << "); add --update to refresh it from the STANDARD archive.\n";
        return 1;
    }
    Args silent{Variant(true)};
    // An existing copy is refreshed through the dialog, run silent; a model with no copy is copied
    // by the exchanger itself. A false result from either gives exit status 1.
    if (!(copy >= 0 ? dialog->call("CopiaScambiatoreInCustomer", silent).toBool() : ex->call("CopyCustomer").toBool())) {
        std::cerr << "The model was not copied.\n";
        return 1;
    }
    std::cout << (copy >= 0 ? "Updated the copy of " : "Copied ") << name << " in the CUSTOMER archive.\n";
    return 0;
}

int run_properties(const Options& opt, const XmlOptions& o) {
    Session s(opt);
    if (!s.started()) return 2;
    std::string name = o.className;
    // The class name is upper-cased and a "LAMIERE." prefix is dropped:
    // "lamiere.CGeometriaLamiera" becomes "CGEOMETRIALAMIERA".
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("LAMIERE.", 0) == 0) name = name.substr(8);
    if (name != "CSCAMBIATORELAMIERE" && name != "CGEOMETRIALAMIERA")
        throw UsageError("CLASS is CScambiatoreLamiere or CGeometriaLamiera");
    auto obj = s.factory()->CoreCreateObject(name);
    // The message uses the user's spelling of the class, not the normalised one.
    if (!obj) throw std::runtime_error("The module could not create " + o.className);
    // IdTipo is set before the call so that the definition below can be filtered by it.
    if (o.typology) obj->set("IdTipo", Variant(*o.typology));
    // Without a typology every property is listed; with one, those that apply to it.
    Args a{Variant(o.level), Variant(true), Variant(o.typology.has_value())};
    const std::string text = obj->call("GetInterfaceDefinition", a).toString();
    // An empty definition gives exit status 1, with the message on standard error.
    if (text.empty()) {
        std::cerr << "The archive defines no properties for " << o.className << "\n";
        return 1;
    }
    std::cout << text << "\n";
    return 0;
}

// A namespace-scope object: its constructor queues this lambda during static initialisation,
// before main attaches the subcommands.
CommandRegistrar reg([](CLI::App& app, Options& opt) {
    // The shared_ptr is kept alive by the callbacks that capture it; opt is captured by reference
    // and must outlive the application.
    auto o = std::make_shared<XmlOptions>();
    auto xml = app.add_subcommand("xml", "Save a model to an XML document or load one");
    // `xml` by itself is rejected: exactly one of save or load must follow.
    xml->require_subcommand(1);
    auto save = xml->add_subcommand("save", "Write a model's XML document");
    auto* uid = save->add_option("--uid", o->uid, "Unique id of the model (any case)");
    auto* model = add_integer(save, "--model", o->model, "Model id (IDEvPlate)");
    // --uid and --model cannot be given together; load_model would prefer --uid anyway.
    uid->excludes(model);
    save->add_option("--archive", o->archive, "standard or customer (with --model)")
        ->check(CLI::IsMember({"standard", "customer"}));
    save->add_flag("--full", o->full, "The full document (complete state) instead of the reference");
    save->add_option("--refrigerant", o->refrigerant,
                     "The fluid whose factors and tables a full document carries (default R410A; water for "
                     "single-phase models)");
    save->add_option("-o,--output", o->output, "Write to this file instead of standard output ('-': standard output)");
    // guarded stores run_save's result, or 1 on an exception, in opt.exitCode.
    save->callback([&opt, o] { guarded(opt, [&] { return run_save(opt, *o); }); });

    auto load = xml->add_subcommand("load", "Load an exchanger's XML document and show what was loaded");
    load->add_option("FILE", o->file, "The document")->required();
    // This --full writes the same field as save's --full; only one of the two subcommands runs.
    load->add_flag("--full", o->full, "Read a full document (no archive needed) and print the whole record");
    load->add_flag("--json", o->json, "One JSON object");
    load->callback([&opt, o] { guarded(opt, [&] { return run_load(opt, *o); }); });

    auto copy = app.add_subcommand("copy-customer", "Copy a delivered model into the CUSTOMER archive");
    copy->add_option("--uid", o->uid, "Unique id of the model (any case)")->required();
    copy->add_flag("--update", o->update, "Refresh an existing copy from the STANDARD archive (model row and factors)");
    copy->callback([&opt, o] { guarded(opt, [&] { return run_copy(opt, *o); }); });

    auto props = app.add_subcommand("properties", "Print the property definition document of a class");
    props->add_option("CLASS", o->className, "CScambiatoreLamiere or CGeometriaLamiera")->required();
    add_integer(props, "--level", o->level, "Visibility level (default 3: everything)");
    add_integer(props, "--typology", o->typology, "Only the properties of this typology (exchanger)");
    props->callback([&opt, o] { guarded(opt, [&] { return run_properties(opt, *o); }); });
});

}  // namespace
}  // namespace lamiere::cli
