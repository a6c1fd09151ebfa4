/*
 * Computes all cells of a line once, in the constructor, with an integer error term (Bresenham's
 * method), and then serves them by index. The angle functions work on two points alone and need no
 * line.
 */
#include "model/map/Line.h"

#include "platform/sys/Error.h"

#include <cmath>
#include <cstdlib>

// m_points owns the store before the first check, so a throw from the constructor also frees it.
CLine::CLine(LinePoint from, LinePoint to, CLineArray* points)
    : m_from(from), m_to(to), m_points(points)
{
    if (!m_points)
        throw CStringError("CLine ctor");
    const int64_t adxAll = std::llabs(int64_t(to.x) - from.x);
    const int64_t adyAll = std::llabs(int64_t(to.y) - from.y);
    // One point per step of the longer axis plus the start: (0,0) to (5,2) takes 6. The 64-bit
    // differences cannot overflow.
    const int64_t count = std::max(adxAll, adyAll) + 1;
    if (count > int64_t(m_points->max_size()))
        throw CStringError("CLine ctor");
    m_count = static_cast<uint32_t>(count);
    m_current = 0;
    m_last = static_cast<int32_t>(count - 1);
    m_points->set_size(m_count);

    // The walk always goes downwards in y; when it starts at `to`, the points are written from
    // the end so that index 0 is still `from`.
    const bool fromTo = !(from.y > to.y);
    // As both directions start at the smaller y, a line and its reverse cover the same cells.
    LinePoint p = fromTo ? from : to;
    const LinePoint end = fromTo ? to : from;
    int64_t index = fromTo ? 0 : m_last;
    const int64_t indexStep = fromTo ? 1 : -1;
    const int64_t dx = int64_t(end.x) - p.x;
    const int64_t dy = int64_t(end.y) - p.y;
    const int32_t xstep = dx < 1 ? -1 : 1;
    const int64_t adx = std::llabs(dx);
    auto write = [&] {
        *m_points->element_for_write(static_cast<uint32_t>(index)) = p;
        index += indexStep;
    };

    write();
    // (0,0) to (5,2) starts with error -1 and visits (1,0), (2,1), (3,1), (4,2), (5,2).
    if (adx > dy) {
        int64_t error = 2 * dy - adx;
        for (int64_t i = 0; i < adx; ++i) {
            if (error >= 0) {
                p.y += 1;
                error += 2 * dy - 2 * adx;
            } else {
                error += 2 * dy;
            }
            p.x += xstep;
            write();
        }
    } else {
        // Steep and exactly diagonal lines step in y. With adx 0 the error stays negative, so x
        // never moves.
        int64_t error = 2 * adx - dy;
        for (int64_t i = 0; i < dy; ++i) {
            if (error >= 0) {
                p.x += xstep;
                error += 2 * adx - 2 * dy;
            } else {
                error += 2 * adx;
            }
            p.y += 1;
            write();
        }
    }
}

// The test runs on the 64-bit index, before the cast could cut it to a valid one.
LinePoint CLine::cell_at(int64_t i) const
{
    if (i < m_current || i > m_last)
        return kInvalidPoint;
    return *m_points->element_for_read(static_cast<uint32_t>(i));
}

int angle_degrees(LinePoint from, LinePoint to)
{
    const double a = std::atan2(double(to.y) - from.y, double(to.x) - from.x);
    // The game's own constant for two pi; a more exact one changes truncated results.
    double degrees = 360.0 / 6.28318 * a;
    // atan2 gives negative angles for half the circle. The offset (0,-1) comes to 269.9999 and is
    // cut to 269.
    if (a < 0)
        degrees += 360.0;
    return static_cast<int>(degrees);
}

int direction_code(LinePoint from, LinePoint to)
{
    // Adding 22 centres the sectors: 338 to 359 and 0 to 22 degrees give 2, and 23 gives 3.
    const int s = (angle_degrees(from, to) + 22) % 360;
    if (s < 45) return 2;
    if (s < 90) return 3;
    if (s < 135) return 4;
    if (s < 180) return 5;
    if (s < 225) return 6;
    if (s < 270) return 7;
    if (s < 315) return 0;
    return 1;
}
