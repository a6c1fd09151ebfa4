#pragma once
// The colour of each player number (0 the computer side, 1 to 4 the humans). Map objects take
// their drawing colour from the entry of their owner.
#include <array>
#include <cstdint>

enum colorplayer : int32_t {};

class ColorPlayerTable {
public:
    static constexpr int32_t size = 5;
    static constexpr int32_t noPlayer = 5;

    ColorPlayerTable();

    // A player number outside 0..4 changes nothing.
    void set(int32_t player, colorplayer colour);
    // The colour of the player number; colour 0 for a number outside 0..4.
    colorplayer get(int32_t player) const;
    // The first player number holding the colour, or 5 when none holds it.
    int32_t find(colorplayer colour) const;

private:
    std::array<colorplayer, size> m_colours;
};
