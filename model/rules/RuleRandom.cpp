#include "model/rules/RuleRandom.h"

namespace {

struct RuleRandState {
    uint32_t seed = 1;
    std::function<int32_t()> source;
};

RuleRandState& State()
{
    thread_local RuleRandState state;
    return state;
}

} // namespace

int32_t RuleRand()
{
    RuleRandState& s = State();
    if (s.source)
        return s.source() & 0x7FFF;
    // The linear congruential generator the formulas of the rules were tuned with.
    s.seed = s.seed * 214013u + 2531011u;
    return int32_t((s.seed >> 16) & 0x7FFF);
}

void SeedRuleRand(uint32_t seed) { State().seed = seed; }

void SetRuleRand(std::function<int32_t()> source) { State().source = std::move(source); }
