/*
 * Keeps a process-wide clock whose base only decreases once set, until Reset.
 */
#include "netlib/QyClock.h"

#include "platform/sys/Clock.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
std::atomic<bool> g_wrapped{false};
std::mutex g_baseMutex;
double g_base = 0.0;
}  // namespace

double CQyClock::RawTime()
{
    uint32_t tick = GetTickMs();
    // Remembers the upper half of the tick range, so that a later small tick counts as wrapped.
    if (tick & 0x80000000u)
        g_wrapped = true;
    double raw = static_cast<double>(tick);
    if (g_wrapped && !(tick & 0x80000000u))
        raw += 4294967295.0;
    return raw;
}

int32_t CQyClock::Now()
{
    double diff = RawTime() - Base();
    // Through a 64-bit integer, so that no value is out of range of the conversion.
    int64_t wide = static_cast<int64_t>(std::floor(diff));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

double CQyClock::Base()
{
    std::lock_guard<std::mutex> lock(g_baseMutex);
    return g_base;
}

void CQyClock::Reset()
{
    std::lock_guard<std::mutex> lock(g_baseMutex);
    g_base = 0.0;
}

bool CQyClock::Adjust(double remote)
{
    double t = RawTime();
    std::lock_guard<std::mutex> lock(g_baseMutex);
    // The smallest difference wins: tick 1000 with remote 400 gives base 600, then 1500 with 950
    // lowers it to 550, while 1600 with 950 gives 650 and changes nothing.
    double candidate = t - remote;
    if (g_base == 0.0 || candidate < g_base) {
        g_base = candidate;
        return true;
    }
    return false;
}

void CQyClock::ResetWrap()
{
    g_wrapped = false;
}
