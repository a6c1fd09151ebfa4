#pragma once
// The library's clock, one per process: the millisecond tick as a double with a wrap
// correction, less a base that a client moves towards the host's time.
#include <cstdint>

class CQyClock {
public:
    // The tick count as a double; once a reading had bit 31 set, readings with bit 31 clear get
    // 2^32 - 1 added.
    static double RawTime();
    // Raw time - base, wrapped to 32 bits.
    static int32_t Now();
    static double Base();
    // Sets the base back to 0 (not yet set).
    static void Reset();
    // Takes a fresh reading t; the base becomes t - remote when it is 0 or when that is smaller.
    // True when the base changed.
    static bool Adjust(double remote);
    // Forgets the wrap flag (tests that restart the tick count).
    static void ResetWrap();
};
