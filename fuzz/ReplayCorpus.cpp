// Replays the kept fuzzing corpus and the seeds without the fuzzer, so that every input once
// found to crash stays fixed. Corpus inputs are hex text files (whitespace ignored), one input
// per file, under corpus/messages and corpus/tactic_batch.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace {

std::vector<uint8_t> ReadHex(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string digits;
    for (char c; in.get(c);)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::vector<uint8_t>> Corpus(const char* target)
{
    std::vector<std::vector<uint8_t>> inputs;
    const std::filesystem::path dir = std::filesystem::path(MARZOL_FUZZ_CORPUS_DIR) / target;
    if (!std::filesystem::is_directory(dir))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".hex")
            inputs.push_back(ReadHex(entry.path()));
    return inputs;
}

} // namespace

TEST(FuzzCorpus, MessageInputsRunClean)
{
    for (const auto& input : Corpus("messages"))
        FuzzMessageInput(input.data(), input.size());
    for (const auto& seed : MessageSeeds())
        FuzzMessageInput(seed.data(), seed.size());
}

TEST(FuzzCorpus, TacticBatchInputsRunClean)
{
    for (const auto& input : Corpus("tactic_batch"))
        FuzzTacticBatchInput(input.data(), input.size());
    for (const auto& seed : TacticBatchSeeds())
        FuzzTacticBatchInput(seed.data(), seed.size());
}

// Every single-byte change of every seed: a cheap sweep over the fields next to valid bodies.
TEST(FuzzCorpus, SeedMutationsRunClean)
{
    for (auto seed : MessageSeeds())
        for (size_t i = 0; i < seed.size() && i < 64; ++i)
            for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)}) {
                std::vector<uint8_t> input = seed;
                input[i] = v;
                FuzzMessageInput(input.data(), input.size());
            }
    for (auto seed : TacticBatchSeeds())
        for (size_t i = 0; i < seed.size(); ++i)
            for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)}) {
                std::vector<uint8_t> input = seed;
                input[i] = v;
                FuzzTacticBatchInput(input.data(), input.size());
            }
}
