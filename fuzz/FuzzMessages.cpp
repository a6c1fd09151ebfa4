// libFuzzer target: arbitrary bytes as received messages of every class.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMessageInput(data, size);
    return 0;
}
