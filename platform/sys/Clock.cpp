/*
 * Answers time queries from an installed clock, or from the steady clock when none is set.
 */
#include "platform/sys/Clock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<IClock*> g_clock{nullptr};

uint32_t SteadyMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

uint32_t GetTickMs()
{
    // Pairs with the release store, so a clock's construction is visible before its use.
    IClock* clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock->NowMs() : SteadyMs();
}

void SetClock(IClock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}
