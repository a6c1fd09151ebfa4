#pragma once
// Our own Smacker ("SMK2") writer: the game's movies, animations and its clock file are drawn by
// the data generator and stored in the format the movie layer plays.
//
// The coding is simple rather than small: every 4x4 block is coded as SKIP (unchanged since the
// previous frame), FILL (one colour), MONO (two colours) or FULL, over balanced code trees of the
// values the file uses. Audio is 8-bit mono, delta-packed, one record per frame.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SmkColor {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const SmkColor&) const = default;
};
using SmkPalette = std::array<SmkColor, 256>;

struct SmkFrame {
    // width x height palette indices, rows top first, no padding.
    std::vector<uint8_t> pixels;
    // Colours from this frame on. Frame 0 without one starts from all black; a later frame
    // without one keeps the colours it had.
    bool hasPalette = false;
    SmkPalette palette{};
    // Unsigned 8-bit mono samples that play with this frame (may be empty).
    std::vector<uint8_t> audio;
};

struct SmkMovie {
    uint32_t width = 0;
    uint32_t height = 0;
    // The header's frame duration code: > 0 milliseconds, < 0 units of 10 microseconds.
    int32_t frameRate = 100;
    // Sample rate of the audio track in Hz; 0 = no sound.
    uint32_t audioRate = 0;
    std::vector<SmkFrame> frames;
};

// The colour a level turns into once stored: Smacker keeps 6 bits per component.
uint8_t SmkStoredLevel(uint8_t level);
SmkColor SmkStoredColor(SmkColor c);

// The size the file is stored with: blocks are 4 x 4, so width and height are rounded up to a
// multiple of 4 and the pictures padded with index 0 on the right and at the bottom.
uint32_t SmkStoredSize(uint32_t size);

// Encodes the movie; throws CStringError ("EncodeSmacker: ...") on an unusable movie (no
// frames, a zero or oversized picture, a frame of the wrong size, a frame rate of 0).
std::vector<uint8_t> EncodeSmacker(const SmkMovie& movie);
// Encodes and writes the file; throws CStringError on failure.
void WriteSmackerFile(const std::string& path, const SmkMovie& movie);
