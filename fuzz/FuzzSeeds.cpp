// Writes the seeds of both fuzzers as files: fuzz_seeds <messages dir> <tactic batch dir>.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "fuzz/FuzzTargets.h"

namespace {

void Write(const std::filesystem::path& dir, const std::vector<std::vector<uint8_t>>& seeds)
{
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const auto& seed : seeds) {
        std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds <messages dir> <tactic batch dir>\n";
        return 2;
    }
    Write(argv[1], MessageSeeds());
    Write(argv[2], TacticBatchSeeds());
    return 0;
}
