/*
 * Keeps the ordered table of generator steps and runs it from front to back, stopping at the first
 * step that throws.
 */
#include "tools/gendata/GenData.h"
#include "tools/gendata/GenColonies.h"
#include "tools/gendata/GenImages.h"
#include "tools/gendata/GenMedia.h"
#include "tools/gendata/GenPalette.h"
#include "tools/gendata/GenRules.h"
#include "tools/gendata/GenScenarios.h"

#include "platform/sys/Error.h"

#include <filesystem>

// The steps are listed here, one line each, in the order they must run.
const std::vector<DataStep>& DataSteps()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<DataStep> steps = {
        {"rules", GenerateRulesDb},
        {"scenarios", GenerateScenarios},
        {"colonies", GenerateColonies},
        {"media", GenerateMedia},
        {"palette", GeneratePalette},
        {"images", GenerateImages},
    };
    return steps;
}

void GenerateDataSet(const DataStepContext& ctx)
{
    // Steps may write at once, since both folders exist before the first one runs.
    std::filesystem::create_directories(ctx.dataDir);
    std::filesystem::create_directories(ctx.binDir);
    for (const DataStep& step : DataSteps()) {
        try {
            step.run(ctx);
        } catch (const CStringError& e) {
            // Only CStringError gets the step's name; other exceptions pass through unchanged.
            throw CStringError(std::string("data step ") + step.name + ":\n" + e.text());
        }
    }
}
