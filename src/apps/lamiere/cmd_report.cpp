// report: rates a duty as 'rate' does and prints the rating through the report template, the
// same way the archive editor's "Stampa" button does, into a PDF file.
#include <filesystem>
#include <iostream>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/rate.h"

namespace lamiere::cli {
namespace {

// Options of the report command: the rating options as rate takes them, plus the output paths. An
// empty png means no image is written, and an empty templateFile means the data directory's
// default template is used.
struct ReportOptions {
    RateOptions rate;
    std::string pdf;
    std::string png;
    std::string templateFile;
};

// Returns 0 when the PDF (and the PNG, if asked) was written. Returns 1 when the print window
// refuses or the page gives no file. Returns 2 when the session does not start or the rating
// fails.
int run_report(const Options& opt, const ReportOptions& r) {
    // Every argument is checked before the session starts, so a usage mistake costs no startup.
    // Extensions are compared lower-cased, so "OUT.PDF" passes and "out.txt" is refused.
    const std::string ext = to_lower(std::filesystem::path(r.pdf).extension().string());
    if (ext != ".pdf") throw UsageError("--pdf names the PDF file to write (FILE.pdf), not " + r.pdf);
    if (!r.png.empty() && to_lower(std::filesystem::path(r.png).extension().string()) != ".png")
        throw UsageError("--png names the PNG file to write (FILE.png), not " + r.png);
    if (!r.templateFile.empty() && !std::filesystem::is_regular_file(r.templateFile))
        throw UsageError("The template " + r.templateFile + " does not exist");
    Session s(opt);
    if (!s.started()) return 2;
    // A data directory made before the datasheet was delivered lacks it; init adds it.
    if (r.templateFile.empty()) {
        // This check runs only without --template: a named template was already checked above,
        // before the session.
        const auto delivered = std::filesystem::path(s.dataPath()) / "Lamiere" / "Stampe" / "Lamiere.qtx";
        if (!std::filesystem::is_regular_file(delivered))
            throw UsageError("The data directory has no datasheet template (" + delivered.string() +
                             "): run 'lamiere init' to add the delivered one, or name one with --template");
    }
    RateCache cache;
    const RateResult result = rate_once(s, r.rate, cache);
    // Code 2 from rate_once is a failed rating. Empty reason fields fall back to a generic code
    // and text, so the message is never blank.
    if (result.code == 2) {
        std::cerr << "The rating failed (" << (result.reasonCode.empty() ? "calculation_failed" : result.reasonCode)
                  << "): " << (result.reason.empty() ? "the calculation could not rate the duty." : result.reason)
                  << "\nNo report was written.\n";
        return 2;
    }
    auto print = s.factory()->CoreCreateObject("FRMPRINT");
    if (!print) throw std::runtime_error("The module could not create its print window");
    if (!r.templateFile.empty()) print->set("FileModello", Variant(r.templateFile));
    // The print window gets the rated exchanger and both fluids from what the rating left in the
    // cache. The fluids are looked up by the lower-cased names in the result, and at() throws
    // std::out_of_range if a name is missing.
    print->set("P", Variant(cache.exchangers.begin()->second.ex));
    print->set("F1", Variant(cache.fluids.at(to_lower(result.fluid1))));
    print->set("F2", Variant(cache.fluids.at(to_lower(result.fluid2))));
    if (!print->call("Init").toBool()) return 1;  // the module said why
    std::error_code ec;
    // The old PDF is removed first because the is_regular_file check below is the only proof that
    // this render produced the file. The error_code overload keeps a missing file from throwing.
    std::filesystem::remove(r.pdf, ec);  // what an earlier run wrote is not this report
    Args page{Variant("Lamiere"), Variant("Pagina1"), Variant(r.pdf)};
    const bool rendered = print->call("caricaPagina", page).toBool();
    // The template's own error is printed even when the render succeeded, so warnings from the
    // script are not lost.
    const std::string scriptError = print->get("LastError").toString();
    if (!scriptError.empty()) std::cerr << "The template reported: " << scriptError << "\n";
    if (!rendered || !std::filesystem::is_regular_file(r.pdf)) {
        std::cerr << "No report was written: " << (rendered ? "the page gave no file"
                                                            : "the template has no page \"Pagina1\" in a module \"Lamiere\", "
                                                              "or the page could not be rendered")
                  << "\n";
        return 1;
    }
    if (!r.png.empty()) {
        // The image comes from a second render of the same page, given the PNG path instead of the
        // PDF path.
        Args image{Variant("Lamiere"), Variant("Pagina1"), Variant(r.png)};
        if (!print->call("caricaPagina", image).toBool()) return 1;
    }
    std::cout << "Report of " << printable(result.model) << " written to " << r.pdf
              << (r.png.empty() ? std::string() : " and " + r.png) << "\n";
    return 0;
}

CommandRegistrar reg([](CLI::App& app, Options& opt) {
    // The options live in a shared_ptr because the parser fills them after this lambda returns;
    // the callback keeps them alive.
    auto r = std::make_shared<ReportOptions>();
    auto cmd = app.add_subcommand("report", "Rate a model for a duty and print the datasheet to a PDF file");
    add_model_options(cmd, r->rate);
    cmd->add_option("--pdf", r->pdf, "The PDF file to write")->required();
    cmd->add_option("--png", r->png, "Also an image of the page (150 dpi)");
    cmd->add_option("--template", r->templateFile,
                    "Report template (default: Lamiere/Stampe/Lamiere.qtx of the data directory)");
    cmd->callback([&opt, r] { guarded(opt, [&] { return run_report(opt, *r); }); });
});

}  // namespace
}  // namespace lamiere::cli
