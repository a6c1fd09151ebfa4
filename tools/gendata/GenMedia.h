#pragma once
// The movies and sounds of the demo data set: the animation clock "Tick.smk" in the interface
// folder and the wave files of the sound table in the sounds folder.
#include "tools/gendata/GenData.h"

#include <cstdint>
#include <string>
#include <vector>

// Folders of the data set, below the data folder.
inline constexpr const char* kInterfaceFolder = "interf/";
inline constexpr const char* kSoundsFolder = "sounds/";

// The clock of every animation: 15 frames a second, 150 frames that repeat one small picture.
void WriteTickSmk(const std::string& path);

// A PCM WAV file, unsigned 8-bit mono at 22050 Hz: a tone of the given pitch and length that
// fades out.
std::vector<uint8_t> MakeToneWav(uint32_t hz, uint32_t ms);

// The data step.
void GenerateMedia(const DataStepContext& ctx);
