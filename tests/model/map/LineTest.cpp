/*
 * Checks the rasterising of a straight line between two cells, and the functions that turn a
 * direction into degrees and a code. A line stores its cells from the first end to the second,
 * whichever way it was walked, in a store object passed to the constructor. One kind of store has
 * a fixed capacity and the other takes longer lines. Exact cells are compared for a few slopes,
 * and a sweep over many lines checks ends, length and connection.
 */
#include "model/map/Line.h"

#include "platform/sys/Error.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Collects the cells through cell_at, in stored order, so that whole lines can be compared.
std::vector<LinePoint> Cells(const CLine& line)
{
    std::vector<LinePoint> cells;
    for (uint32_t i = 0; i < line.count(); ++i)
        cells.push_back(line.cell_at(i));
    return cells;
}

// Every step of a rasterised line moves to one of the eight neighbours.
void ExpectConnected(const CLine& line)
{
    for (uint32_t i = 1; i < line.count(); ++i) {
        const LinePoint a = line.cell_at(i - 1), b = line.cell_at(i);
        EXPECT_LE(std::abs(a.x - b.x), 1) << "step " << i;
        EXPECT_LE(std::abs(a.y - b.y), 1) << "step " << i;
        EXPECT_FALSE(a == b) << "step " << i;
    }
}

}  // namespace

TEST(CLine, SingleCellLine)
{
    CLine line({4, 4}, {4, 4}, new CStaticLineArray);
    ASSERT_EQ(line.count(), 1u);
    EXPECT_EQ(line.cell_at(0), (LinePoint{4, 4}));
    // With a single cell, index 1 is already past the end.
    EXPECT_EQ(line.cell_at(1), CLine::kInvalidPoint);
}

TEST(CLine, WalkFromLowerEndStillStartsAtFrom)
{
    // Walked from (2, 3) downwards in y, stored from the far end.
    CLine line({5, 9}, {2, 3}, new CStaticLineArray);
    // The length follows the longer axis: |5 - 2| = 3 and |9 - 3| = 6, so there are 6 + 1 = 7
    // cells.
    ASSERT_EQ(line.count(), 7u);
    EXPECT_EQ(line.cell_at(0), (LinePoint{5, 9}));
    EXPECT_EQ(line.cell_at(6), (LinePoint{2, 3}));
    // Walked (2,3) (3,4) (3,5) (4,6) (4,7) (5,8) (5,9), stored the other way round.
    const std::vector<LinePoint> expected = {{5, 9}, {5, 8}, {4, 7}, {4, 6}, {3, 5}, {3, 4}, {2, 3}};
    EXPECT_EQ(Cells(line), expected);
    ExpectConnected(line);
}

TEST(CLine, DiagonalStepsEveryPoint)
{
    CLine line({0, 0}, {5, 5}, new CStaticLineArray);
    ASSERT_EQ(line.count(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(line.cell_at(i), (LinePoint{i, i}));
    CLine back({5, 0}, {0, 5}, new CMFCLineArray);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.cell_at(i), (LinePoint{5 - i, i}));
}

TEST(CLine, XMajorLine)
{
    CLine line({0, 0}, {6, 2}, new CStaticLineArray);
    // y is x / 3 rounded to the nearest whole number: x = 1 gives 0.33 and stays at 0, x = 2 gives
    // 0.67 and moves to 1, and x = 5 gives 1.67 and moves to 2.
    const std::vector<LinePoint> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
    EXPECT_EQ(Cells(line), expected);
}

TEST(CLine, EndsAndConnectivityOverManyLines)
{
    // 225 lines to the cells within 7 of the start, which covers all directions, both axes and the
    // line of a single cell.
    for (int x = -7; x <= 7; ++x)
        for (int y = -7; y <= 7; ++y) {
            CLine line({3, 3}, {3 + x, 3 + y}, new CStaticLineArray);
            EXPECT_EQ(line.count(), uint32_t(std::max(std::abs(x), std::abs(y)) + 1));
            EXPECT_EQ(line.cell_at(0), (LinePoint{3, 3}));
            EXPECT_EQ(line.cell_at(line.last_index()), (LinePoint{3 + x, 3 + y}));
            ExpectConnected(line);
        }
}

TEST(CLine, IndexOutsideTheLineGivesTheInvalidPoint)
{
    CLine line({0, 0}, {3, 1}, new CStaticLineArray);
    // The invalid point pairs the smallest int with the largest. The smallest is written as a
    // subtraction because 2147483648 does not fit in an int literal.
    EXPECT_EQ(line.cell_at(-1), (LinePoint{-2147483647 - 1, 2147483647}));
    EXPECT_EQ(line.cell_at(4), CLine::kInvalidPoint);
}

TEST(CLine, StoreLimits)
{
    try {
        CLine line({0, 0}, {192, 0}, new CStaticLineArray);  // 193 points
        FAIL() << "no error";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CLine ctor");
    }
    // 191 steps make 192 points, the most that the fixed store holds. The line above needs one
    // more.
    EXPECT_NO_THROW(CLine({0, 0}, {191, 0}, new CStaticLineArray));
    EXPECT_NO_THROW(CLine({0, 0}, {1000, 3}, new CMFCLineArray));
    try {
        // A missing store is reported with the same text as a full one.
        CLine line({0, 0}, {1, 1}, nullptr);
        FAIL() << "no error";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CLine ctor");
    }
}

TEST(LineAngles, DirectionCodes)
{
    // The code counts steps of 45 degrees, rounded to the nearest, starting at 2 for the positive
    // x direction and wrapping at 8. For (2, 1), 26 / 45 rounds to 1, which gives 3. For (10, -1),
    // 354 / 45 rounds to 8, and 2 + 8 wraps to 2.
    struct Case {
        LinePoint to;
        int angle;
        int code;
    };
    // Negative angles come out a little short of the exact value (the game divides by 6.28318),
    // so they truncate one degree lower.
    const Case cases[] = {
        {{1, 0}, 0, 2},     {{1, 1}, 45, 3},   {{0, 1}, 90, 4},  {{-1, 1}, 135, 5},
        {{-1, 0}, 180, 6},  {{-1, -1}, 224, 7}, {{0, -1}, 269, 0}, {{1, -1}, 314, 1},
        {{10, -1}, 354, 2}, {{2, 1}, 26, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(angle_degrees({0, 0}, c.to), c.angle) << c.to.x << "," << c.to.y;
        EXPECT_EQ(direction_code({0, 0}, c.to), c.code) << c.to.x << "," << c.to.y;
    }
}
