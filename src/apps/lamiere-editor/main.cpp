// lamiere-editor: the archive editor as a program. It starts the module on a data directory the way
// the command-line tool does and asks it for its editor window (CInit's DoAction, or Edit for a
// given model). --screenshot renders the window offscreen to a PNG and exits.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "host/core/module_host.h"
#include "host/core/settings.h"
#include "host/scripting/qt/script_editor.h"
#include "host/scripting/scripting_system.h"

namespace {

// The module's messages: a dialog, or standard error when nobody is there to read one.
class MessageBox final : public lamiere::IMessageBox {
public:
    explicit MessageBox(bool dialogs) : dialogs_(dialogs) {}
    void show(const std::string& text) override {
        std::string t = text;
        for (std::size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\n");
        if (dialogs_ && QApplication::instance())
            QMessageBox::warning(nullptr, "Lamiere", QString::fromStdString(t));
        else
            std::cerr << t << std::endl;
    }

private:
    bool dialogs_;
};

// The window properties the module reads by key through the default member "Item".
class PropertySet final : public lamiere::Dispatch {
public:
    PropertySet() {
        defineProperty("Item", [this](const lamiere::Args& a) {
            auto it = values_.find(a.at(0).toString());
            if (it == values_.end()) throw lamiere::DispatchError("Invalid procedure call or argument");
            return lamiere::Variant(it->second);
        });
    }
    void set(const std::string& key, int value) { values_[key] = value; }

private:
    std::map<std::string, int> values_;
};

QWidget* editor_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmScambiatore" && w->isVisible()) return w;
    return nullptr;
}

// Grabs the editor window into a PNG once it is drawn, on a page of the model, then closes it;
// `ok` tells how it went.
void screenshot_when_shown(const std::string& file, int page, bool& ok) {
    QTimer::singleShot(200, [file, page, &ok] {
        QWidget* w = editor_window();
        if (w) {
            if (auto* tabs = w->findChild<QTabWidget*>("C1Tab1")) tabs->setCurrentIndex(page);
            if (w->width() < 1180 || w->height() < 740) w->resize(std::max(w->width(), 1180), std::max(w->height(), 740));
            QApplication::processEvents();
            ok = w->grab().save(QString::fromStdString(file), "PNG");
            if (!ok) std::cerr << "lamiere-editor: cannot write " << file << "\n";
            w->close();
        } else {
            std::cerr << "lamiere-editor: the editor window did not open\n";
        }
        QApplication::quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, archive = "standard", language = "en", screenshot, page = "model";
    int model = -1;
    CLI::App cli{"The Lamiere archive editor: browse the catalogue and edit a model's record"};
    cli.add_option("--data", dataDir, "Data directory (default: $LAMIERE_DATA, else ~/.local/share/lamiere)");
    cli.add_option("--archive", archive, "standard (default) or customer: the archive of --model")
        ->check(CLI::IsMember({"standard", "customer"}));
    cli.add_option("--model", model, "Open on this model (IDEvPlate) of the archive");
    cli.add_option("--language", language, "en (default) or it")->check(CLI::IsMember({"en", "it"}));
    cli.add_option("--screenshot", screenshot, "Render the window offscreen to this PNG file and exit");
    cli.add_option("--page", page, "The model's page the screenshot shows: model (default), factors or geometry")
        ->check(CLI::IsMember({"model", "factors", "geometry"}));
    cli.footer("\nExample:\n  lamiere-editor --model 21 --language it");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    // A screenshot needs no display.
    if (!screenshot.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName("lamiere-editor");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    MessageBox box(screenshot.empty());
    lamiere::host::ModuleHost host(box);
    // Macros open in the script editor of this program.
    host.core().registerProgId("DUDERED.CScriptingSys", [&box] {
        auto system = std::make_shared<lamiere::host::ScriptingSystem>(box);
        system->setEditor(lamiere::host::show_script_editor);
        return system;
    });
    const std::string dataPath = lamiere::host::default_data_path(dataDir);
    try {
        host.load(lamiere::host::ModuleHost::default_module_path());
        if (!host.start(lamiere::host::load_settings(dataPath))) {
            std::cerr << "lamiere-editor: the module did not start on " << dataPath
                      << " (run 'lamiere init' to create the archives)\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "lamiere-editor: " << e.what() << "\n";
        return 2;
    }
    // The host's languages: 0 English, 1 Italian.
    host.factory()->CoreSetLanguage(language == "it" ? 1 : 0);

    bool shot = false;
    if (!screenshot.empty())
        screenshot_when_shown(screenshot, page == "factors" ? 1 : page == "geometry" ? 2 : 0, shot);
    auto properties = std::make_shared<PropertySet>();
    if (model >= 0) {
        const int database = archive == "customer" ? 1 : 0;
        auto info = database == 0 ? host.standardInfo() : host.customerInfo();
        auto conn = info ? info->Conn() : nullptr;
        if (!conn) {
            std::cerr << "lamiere-editor: the " << archive << " archive is not available\n";
            return 1;
        }
        auto rs = conn->open("SELECT Tbl_Lamiere.IdSerie, Tbl_Lamiere.IdTipo FROM Tbl_Lamiere WHERE Tbl_Lamiere.IDEvPlate = ?",
                             {model}, lamiere::CursorType::Static);
        if (rs->eof()) {
            std::cerr << "lamiere-editor: no model " << model << " in the " << archive << " archive\n";
            return 1;
        }
        properties->set("IdModel", model);
        properties->set("Archivio", database);
        properties->set("IdSerie", rs->field(0).toInt());
        properties->set("idTipologia", rs->field(1).toInt());
    }
    lamiere::Args a{lamiere::Variant(std::string("ARCHIVIO")), lamiere::Variant(std::static_pointer_cast<lamiere::Dispatch>(properties))};
    host.module().call("DoAction", a);
    const int rc = editor_window() ? app.exec() : 1;
    host.stop();
    if (!screenshot.empty()) return shot ? 0 : 1;
    return rc;
}
