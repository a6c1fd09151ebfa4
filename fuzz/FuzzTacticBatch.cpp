// libFuzzer target: arbitrary bytes as a tactical batch, unpacked and replayed.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTacticBatchInput(data, size);
    return 0;
}
