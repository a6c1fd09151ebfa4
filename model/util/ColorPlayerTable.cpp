/*
 * Keeps a colour for each of five player numbers, starting with number i on colour i.
 */
#include "model/util/ColorPlayerTable.h"

ColorPlayerTable::ColorPlayerTable()
{
    for (int32_t i = 0; i < size; ++i)
        m_colours[i] = static_cast<colorplayer>(i);
}

void ColorPlayerTable::set(int32_t player, colorplayer colour)
{
    if (player >= 0 && player < size)
        m_colours[player] = colour;
}

colorplayer ColorPlayerTable::get(int32_t player) const
{
    if (player >= 0 && player < size)
        return m_colours[player];
    return static_cast<colorplayer>(0);
}

int32_t ColorPlayerTable::find(colorplayer colour) const
{
    // set() lets several players share a colour, so the lowest number wins.
    for (int32_t i = 0; i < size; ++i)
        if (m_colours[i] == colour)
            return i;
    return noPlayer;
}
