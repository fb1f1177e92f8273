// The editor's windows are a library of their own: a program that starts the module and rates
// never loads it, nor Qt; the module's DoAction loads it and opens the window, and GUI_Unload
// answers for it and closes it. This program links no Qt of its own, so what its memory map shows
// is what the module loaded.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/core/module_host.h"
#include "hostapi/fluids.h"
#include "support/test_support.h"

namespace lamiere::test {
namespace {

/// True when a shared object whose path holds `part` is mapped into this process.
bool mapped(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

/// What the dynamic loader lists for a file (ldd).
std::string needed(const std::string& file) {
    std::string out;
    if (FILE* p = popen(("ldd '" + file + "' 2>&1").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

int unload(IModuleInterface200& m, int cancel, int mode) {
    Args a{Variant(cancel), Variant(mode)};
    m.call("GUI_Unload", a);
    return a[0].toInt();
}

TEST(EditorLibrary, RatingNeverLoadsQtAndTheWindowEntriesDo) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TempDir dir;
    ArchivePair archives(EngineKind::SQLite, dir);
    archives.createCurrent();
    host::RecordingMessageBox box;
    host::ModuleHost host(box);
    const std::string modulePath = host::ModuleHost::default_module_path();
    EXPECT_EQ(needed(modulePath).find("Qt6"), std::string::npos) << needed(modulePath);
    host.load(modulePath);
    ASSERT_TRUE(host.start({archives.dataPath(), archives.standardSettings(), archives.customerSettings()}));

    // A rating, as the command-line tool makes one.
    auto ex = host.factory()->CoreCreateObject("CSCAMBIATORELAMIERE");
    ASSERT_TRUE(ex);
    Args load{Variant(0), Variant(1), Variant(1), Variant(4)};
    ex->call("LoadScambiatoreLamiere", load);
    auto fluids = std::dynamic_pointer_cast<IFluidModule>(host.core().Module("THERMOLIB"));
    ASSERT_TRUE(fluids);
    auto set = [&](const char* name, int circuit, double value, const char* unit) {
        Args i{Variant(circuit)};
        std::dynamic_pointer_cast<IMeasure>(ex->get(name, i).toObject())->setValue(value, unit);
    };
    set("TempIngresso", 1, 60, "°C");
    set("PortataFluido", 1, 2, "m³/h");
    set("TempIngresso", 2, 20, "°C");
    set("PortataFluido", 2, 2, "m³/h");
    Args rate{Variant(std::static_pointer_cast<Dispatch>(fluids->CreateFluid(1))),
              Variant(std::static_pointer_cast<Dispatch>(fluids->CreateFluid(1)))};
    EXPECT_EQ(ex->call("CalcolaScambiatore", rate).toInt(), 0) << (box.messages.empty() ? "" : box.messages.back());
    EXPECT_FALSE(mapped("libQt6")) << "a rating loaded Qt";
    EXPECT_FALSE(mapped("liblamiere_editor")) << "a rating loaded the editor's windows";
    EXPECT_FALSE(mapped("liblamiere_report_qt")) << "a rating loaded the report writer";

    // No window yet: the module may close.
    EXPECT_EQ(unload(host.module(), 0, 0), 0);

    // The window entry loads the windows and Qt, and opens frmScambiatore.
    Args action{Variant(std::string("ARCHIVIO")), Variant()};
    host.module().call("DoAction", action);
    EXPECT_TRUE(box.messages.empty()) << box.messages.front();
    EXPECT_TRUE(mapped("liblamiere_editor.so"));
    EXPECT_TRUE(mapped("libQt6Widgets"));
    // While it is open the host is asked to wait; closing it lets the module go.
    EXPECT_EQ(unload(host.module(), 0, 0), -1);
    EXPECT_EQ(unload(host.module(), 0, 1), 0);
    EXPECT_EQ(unload(host.module(), 0, 0), 0);
    // The catalogue tree of the host's display.
    Args tree{Variant(3)};
    EXPECT_EQ(host.module().call("AlberoDiVisualizzazione", tree).toString().rfind("<LAMIERE", 0), 0u);
    host.stop();
}

}  // namespace
}  // namespace lamiere::test
