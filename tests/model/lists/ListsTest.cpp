/*
 * Checks the in-memory lists of IDs, cells, rectangles and strings, and the free functions that
 * turn rectangles into cells and cells into rectangles. The element order is part of what is
 * tested, so most results are copied into vectors and compared as whole sequences. Rectangles
 * exclude their right and bottom edges throughout.
 */
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/lists/RectList.h"
#include "model/lists/StringList2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Ids(const CIdList& l)
{
    return {l.begin(), l.end()};
}

std::vector<CPoint> Cells(const CPosList& l)
{
    return {l.begin(), l.end()};
}

std::vector<CRect> Rects(const CRectList& l)
{
    return {l.begin(), l.end()};
}

} // namespace

TEST(CIdList, RotateAndReverse)
{
    // The value 2 splits 1 2 3 4 after its second element. Rotating moves the part behind it to
    // the front, giving 3 4 1 2. Reversing starts at the value and walks backwards, wrapping at
    // the front, giving 2 1 4 3. With a value that is not in the list, rotating changes nothing
    // and reversing turns the whole list round.
    const struct {
        std::vector<int32_t> in;
        int32_t value;
        std::vector<int32_t> rotated;
        std::vector<int32_t> reversed;
    } cases[] = {
        {{1, 2, 3, 4}, 2, {3, 4, 1, 2}, {2, 1, 4, 3}},
        {{1, 2, 3, 4}, 9, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {{1, 2, 3, 4}, 0, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {{}, 3, {}, {}},
    };
    for (const auto& c : cases) {
        CIdList r(c.in.begin(), c.in.end());
        r.rotate_after(c.value);
        EXPECT_EQ(Ids(r), c.rotated) << c.value;
        CIdList v(c.in.begin(), c.in.end());
        v.reverse_from(c.value);
        EXPECT_EQ(Ids(v), c.reversed) << c.value;
    }
}

TEST(CIdList, SortContainsRemove)
{
    CIdList l{5, 3, 9, 3, 1};
    l.sort();
    EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 3, 3, 5, 9}));
    EXPECT_TRUE(l.contains(9));
    // Removes one of the two 3s, not both.
    EXPECT_TRUE(l.remove(3));
    EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 3, 5, 9}));
    EXPECT_FALSE(l.remove(4));
}

TEST(CPosList, RectCellOrders)
{
    CPosList rows;
    // Goes row by row, with x running fastest. The functions below go column by column, with y
    // running fastest.
    rows.add_rect(CRect(0, 0, 2, 2));
    EXPECT_EQ(Cells(rows), (std::vector<CPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

    CPosList columns;
    EXPECT_TRUE(CellsInRect(columns, CRect(0, 0, 2, 2)));
    EXPECT_EQ(Cells(columns), (std::vector<CPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // A rectangle of zero width has no cells. The call returns false and also empties the four
    // cells left from the call before, so the output list is replaced and not extended.
    EXPECT_FALSE(CellsInRect(columns, CRect(3, 3, 3, 5)));
    EXPECT_TRUE(columns.empty());

    CPosList ring;
    // The ring is the rectangle grown by one cell on each side, without the rectangle itself: 9 -
    // 1 = 8 cells.
    EXPECT_TRUE(CellsAroundRect(ring, CRect(1, 1, 2, 2)));
    EXPECT_EQ(Cells(ring), (std::vector<CPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST(CPosList, UniqueDuplicatesAndRemoval)
{
    CPosList l;
    EXPECT_TRUE(l.add_unique({1, 1}));
    EXPECT_FALSE(l.add_unique({1, 1}));
    // True as soon as one cell is new. Here (1, 1) is already present and keeps its place at the
    // front, and the other three are appended.
    EXPECT_TRUE(l.add_rect_unique(CRect(0, 0, 2, 2)));
    EXPECT_FALSE(l.add_rect_unique(CRect(0, 0, 2, 2)));
    EXPECT_EQ(Cells(l), (std::vector<CPoint>{{1, 1}, {0, 0}, {1, 0}, {0, 1}}));

    CPosList d{{1, 1}, {2, 2}, {1, 1}, {2, 2}, {1, 1}, {3, 3}};
    // Returns how many were removed: two extra (1, 1) and one extra (2, 2). The first of each
    // stays in place.
    EXPECT_EQ(d.remove_duplicates(), 3);
    EXPECT_EQ(Cells(d), (std::vector<CPoint>{{1, 1}, {2, 2}, {3, 3}}));

    CPosList other{{2, 2}, {9, 9}};
    EXPECT_EQ(d.remove_all_in(other), 1);
    // The list is its own argument here, so the removal must not lose its way when the list it
    // reads from shrinks.
    EXPECT_EQ(d.remove_all_in(d), 2);
    EXPECT_TRUE(d.empty());

    CPosList f{{4, 5}};
    ASSERT_NE(f.find({4, 5}), nullptr);
    EXPECT_EQ(f.find({5, 4}), nullptr);
    EXPECT_TRUE(f.remove({4, 5}));
    EXPECT_FALSE(f.remove({4, 5}));
}

TEST(CPosList, SortNearestFirstIsStable)
{
    CPosList l{{5, 0}, {0, 1}, {1, 0}, {0, 0}, {-1, 0}};
    // (0, 1), (1, 0) and (-1, 0) are equally far from the origin and must keep their order from
    // the input.
    l.sort_nearest_first({0, 0});
    EXPECT_EQ(Cells(l), (std::vector<CPoint>{{0, 0}, {0, 1}, {1, 0}, {-1, 0}, {5, 0}}));

    CPosList one{{7, 7}};
    one.sort_nearest_first({0, 0});
    EXPECT_EQ(Cells(one), (std::vector<CPoint>{{7, 7}}));
}

TEST(CRectList, AddMergedJoinsOverlaps)
{
    CRectList l;
    EXPECT_TRUE(l.add_merged(CRect(0, 0, 2, 2)));
    // False means the rectangle was absorbed. The entry grows to the box around both.
    EXPECT_FALSE(l.add_merged(CRect(1, 1, 3, 3)));
    EXPECT_EQ(Rects(l), (std::vector<CRect>{{0, 0, 3, 3}}));
    EXPECT_TRUE(l.add_merged(CRect(5, 5, 6, 6)));
    EXPECT_EQ(l.size(), 2u);
    // A rectangle bridging both merges all three.
    EXPECT_FALSE(l.add_merged(CRect(2, 2, 6, 6)));
    EXPECT_EQ(Rects(l), (std::vector<CRect>{{0, 0, 6, 6}}));
    EXPECT_NE(l.find_equal(CRect(0, 0, 6, 6)), l.end());
    // Having no match is reported as end().
    EXPECT_EQ(l.find_intersecting(CRect(7, 7, 8, 8)), l.end());
}

TEST(RectDifference, StripsInOrder)
{
    CRectList l;
    // The left and right strips take the full height, and the top and bottom strips fill the width
    // between them, so no cell is covered twice.
    RectDifference(l, CRect(0, 0, 10, 10), CRect(2, 3, 6, 8));
    EXPECT_EQ(Rects(l), (std::vector<CRect>{{0, 0, 2, 10}, {6, 0, 10, 10}, {2, 0, 6, 3}, {2, 8, 6, 10}}));
    // Taking a rectangle from itself leaves nothing, and the strips from the call before are
    // cleared.
    RectDifference(l, CRect(0, 0, 4, 4), CRect(0, 0, 4, 4));
    EXPECT_TRUE(l.empty());
}

TEST(CellsToRects, GroupsTouchingCells)
{
    const CPosList cells{{0, 0}, {1, 0}, {1, 1}, {5, 5}, {2, 2}};
    CRectList straight;
    // (2, 2) touches (1, 1) at a corner only, so it forms a group of its own unless diagonal
    // contact counts. Each group gives its bounding box, which may cover cells that are not in the
    // list, such as (0, 1).
    CellsToRects(straight, cells, false);
    EXPECT_EQ(Rects(straight), (std::vector<CRect>{{0, 0, 2, 2}, {5, 5, 6, 6}, {2, 2, 3, 3}}));

    CRectList diagonal;
    CellsToRects(diagonal, cells, true);
    EXPECT_EQ(Rects(diagonal), (std::vector<CRect>{{0, 0, 3, 3}, {5, 5, 6, 6}}));

    CPosList centres;
    ClusterCentres(centres, cells);
    // The clusters follow diagonal contact: the box from 0 to 3 has its centre at 3 / 2 = 1, and
    // the one from 5 to 6 at 11 / 2 = 5, both cut to whole numbers.
    EXPECT_EQ(Cells(centres), (std::vector<CPoint>{{1, 1}, {5, 5}}));
}

TEST(CStringList2, FindAndSortedInsert)
{
    CStringList2 l;
    for (const char* s : {"beta", "Alpha", "beta", "alpha", ""})
        l.insert_sorted(s);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.end()),
              (std::vector<std::string>{"", "Alpha", "alpha", "beta", "beta"}));
    // The search respects case: it passes over "Alpha" at index 1, and "ALPHA" matches nothing.
    EXPECT_EQ(l.find("alpha"), std::next(l.begin(), 2));
    EXPECT_EQ(l.find("ALPHA"), l.end());
}
