// marzol-mapview DATA_DIR [OUT_DIR] [--centre X Y] [--show MS] [--no-window]
// Shows the largest demo scenario's map at 640 x 480 and at 1024 x 768 and writes
// MAPVIEW640.BMP and MAPVIEW1024.BMP into OUT_DIR (the current folder by default).
#include "tools/mapview/MapView.h"

#include "platform/sys/Error.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Adds a slash only where one is missing, so "data" becomes "data/" and "data/" stays. An empty
// name stays empty instead of turning into the root folder.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Returns the exit code 2 so that main can end with it directly; a run that fails after the
// arguments were accepted ends with 1.
int Usage()
{
    std::fprintf(stderr, "usage: marzol-mapview DATA_DIR [OUT_DIR] [--centre X Y] [--show MS] [--no-window]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    MapViewOptions options;
    std::string out = "./";
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Both numbers must follow. If one is missing, the option matches no later branch, because
        // it starts with a dash, and ends in the usage text. Negative numbers work here since they
        // are consumed together with the option.
        if (arg == "--centre" && i + 2 < argc) {
            options.centre = CPoint{std::atoi(argv[i + 1]), std::atoi(argv[i + 2])};
            i += 2;
        } else if (arg == "--show" && i + 1 < argc) {
            options.showMs = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--no-window") {
            options.window = false;
        } else if (!arg.empty() && arg[0] != '-' && positional == 0) {
            options.dataDir = WithSlash(arg);
            ++positional;
        } else if (!arg.empty() && arg[0] != '-' && positional == 1) {
            out = WithSlash(arg);
            ++positional;
        } else {
            return Usage();
        }
    }
    // Only the data folder is required; the out folder keeps its default.
    if (positional == 0)
        return Usage();
    options.outDir = out;
    try {
        const MapViewResult r = RunMapView(options);
        std::printf("%s: %d x %d cells, %d roads, %d walls, %d building cells, %d unit cells, %d mines, %d ruins\n",
                    r.scenario.c_str(), r.side, r.side, r.counts.roads, r.counts.walls, r.counts.buildingCells,
                    r.counts.unitCells, r.counts.mines, r.counts.ruins);
        // Dumps and origins run in parallel, so one index serves both.
        for (size_t i = 0; i < r.dumps.size(); ++i)
            std::printf("wrote %s (view origin %d,%d)\n", r.dumps[i].c_str(), r.origins[i].x, r.origins[i].y);
    } catch (const CStringError& e) {
        std::fprintf(stderr, "marzol-mapview: %s\n", e.text().c_str());
        return 1;
    }
    return 0;
}
