// The model's macro on the window: choosing or creating its file, and opening it in the host's
// script editor with the exchanger reachable as PShell.
#include <filesystem>
#include <fstream>

#include "module/editor/scambiatore_presenter.h"
#include "module/rating/CScambiatoreLamiere.h"
#include "module/shell/error_trap.h"

namespace lamiere::module {

namespace fs = std::filesystem;

namespace {
constexpr int kChooseTitle = 162, kCreateQuestion = 164, kMacroTitle = 166, kSkeleton[] = {168, 170, 172},
              kChooseFirst = 174;

/// The folder a rating and the editor read a model's macro from.
fs::path macro_folder(const ModuleContext& ctx) { return fs::path(ctx.dataPath) / "LamiereMacro"; }
}  // namespace

void ScambiatorePresenter::XPButton208_Click() {
    ErrorTrap trap(*ctx_, "frmScambiatore.XPButton208_Click");
    try {
        AT;
        if (!services_.chooseFile) return;
        const fs::path start = fs::path(ctx_->dataPath) / "shellMacro";
        std::error_code ec;
        fs::create_directories(start, ec);
        const std::string chosen = services_.chooseFile(textOr(kChooseTitle, "Choose a macro file"),
                                                        "Macro files (*.lua)", start.string());
        if (chosen.empty()) return;
        const fs::path path(chosen);
        if (!std::ifstream(path) &&
            services_.askYesNo(textOr(kMacroTitle, "Macro"),
                               textOr(kCreateQuestion, "The macro file does not exist. Create it?"))) {
            AT;
            std::ofstream out(path, std::ios::binary);
            for (int line : kSkeleton) out << services_.text(line) << "\n\n";
            if (!out) throw std::runtime_error("Cannot create the macro file " + path.string());
        }
        // Ratings and the editor read a model's macro from the macro folder: a file chosen
        // elsewhere is put there, unless the folder has one of that name already.
        const fs::path installed = macro_folder(*ctx_) / path.filename();
        if (fs::is_regular_file(path) && !fs::exists(installed)) {
            AT;
            fs::create_directories(installed.parent_path());
            fs::copy_file(path, installed);
        }
        macroFile_ = path.filename().string();
    } catch (...) {
        trap.report();
    }
    changed();
}

void ScambiatorePresenter::XPButton209_Click() {
    ErrorTrap trap(*ctx_, "frmScambiatore.XPButton209_Click");
    if (macroFile_.empty()) {
        say(textOr(kChooseFirst, "Choose a macro file first."));
        return;
    }
    auto scripting = ctx_->scripting;
    try {
        AT;
        // A name, not a path: the macro is a file of the macro folder.
        if (fs::path(macroFile_).filename().string() != macroFile_ || macroFile_ == "." || macroFile_ == "..")
            throw std::invalid_argument("The macro file name \"" + macroFile_ + "\" does not name a file of the macro folder");
        if (!scripting) throw std::runtime_error("This program has no scripting system");
        Args load{Variant((macro_folder(*ctx_) / macroFile_).string())};
        scripting->call("LoadPage", load);
        scripting->set("DebugMode", Variant(true));
        scripting->set("TimeOutTime", Variant(5.0));
        scripting->set("UseTimeOut", Variant(true));
        Args extension{Variant(std::static_pointer_cast<Dispatch>(exchanger_)), Variant(std::string("PShell."))};
        scripting->call("AddExtension", extension);
        AT;
        Args mode{Variant(1)};
        scripting->call("Show", mode);
    } catch (...) {
        trap.report();
    }
    if (scripting) {
        try {
            scripting->call("RemoveExtensions");
        } catch (...) {
        }
    }
    // What the macro changed in the exchanger shows in the record, to be saved or not.
    if (exchanger_->IdScambiatore() >= 0) ImpostaScambiatore();
    changed();
}

}  // namespace lamiere::module
