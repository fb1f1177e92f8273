#pragma once
// One rating of a model for a duty, as 'rate' makes it; 'report' prints the same rating.
#include <map>
#include <string>
#include <vector>

#include "apps/lamiere/commands.h"
#include "apps/lamiere/duty.h"
#include "hostapi/fluids.h"

namespace lamiere::cli {

struct RateOptions {
    std::string uid;
    std::string fromXml;
    int model = -1;
    std::string archive = "standard";
    DutyOptions duty;
    std::string compressor;
    int compressors = 1;
    bool json = false, csv = false;
};

// What one rating gives, ready to print.
struct RateResult {
    int code = 0;
    std::string model, uid, maker, series;
    int typology = 0, plates = 0;
    std::string fluid1, fluid2, compressor;
    struct Row {
        const char* key;
        const char* label;
        double value;
        const char* unit;
        bool applies;
    };
    std::vector<Row> rows;
    struct Note {
        std::string code, text;
    };
    std::vector<Note> warnings;
    std::string reasonCode, reason, macroOutput;
    bool scriptSkipped = false;
};

// What stays loaded from one rating to the next of a batch: the exchangers by model, the fluids
// by name and the compressors by model.
struct RateCache {
    /// An exchanger and what a duty may change of its own record.
    struct Loaded {
        ObjectPtr ex;
        int plates, arrangement;
        double fouling[2];
    };
    std::map<std::string, Loaded> exchangers;
    std::map<std::string, FluidoPtr> fluids;
    std::map<std::string, CompressorePtr> compressors;
};

/// Loads the model the options name (or takes it from the cache), sets the duty and rates it.
/// Raises UsageError for options that name no model or fluid.
RateResult rate_once(Session& s, const RateOptions& r, RateCache& cache);

/// Adds --uid, --model, --from-xml, --archive and the duty options.
void add_model_options(CLI::App* cmd, RateOptions& r);

}  // namespace lamiere::cli
