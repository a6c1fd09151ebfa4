#pragma once
// The random numbers of the shared rules (facings of teleported units, ruin placement): a 15-bit
// generator, 0..32767, of which every thread keeps its own state, so that the client and the
// server thread never share one. Tests replace it to script the draws.
#include <cstdint>
#include <functional>

// The next number, 0..32767.
int32_t RuleRand();
// Restarts this thread's generator from the seed.
void SeedRuleRand(uint32_t seed);
// Replaces this thread's generator; an empty function restores the built-in one.
void SetRuleRand(std::function<int32_t()> source);
