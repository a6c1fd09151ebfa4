#pragma once
// The two inputs the fuzzers feed: arbitrary bytes as a received message (a whole stream, and a
// body for a message class chosen by the first byte), and arbitrary bytes as the body of a
// tactical batch that is unpacked and replayed. Both return normally on every input; a crash, a
// sanitizer report or an exception other than the game's error is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void FuzzMessageInput(const uint8_t* data, size_t size);
void FuzzTacticBatchInput(const uint8_t* data, size_t size);

// Well-formed inputs made by our own code, as seeds for the fuzzers: one per message class, and a
// few tactical batches.
std::vector<std::vector<uint8_t>> MessageSeeds();
std::vector<std::vector<uint8_t>> TacticBatchSeeds();
