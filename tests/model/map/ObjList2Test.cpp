/*
 * Exercises the map's ordered object list with a small stand-alone piece type, used in three
 * variants that differ in sort order and in the map layer they register on. The list reaches a
 * piece through its cell, its area and the two free functions for ordering and matching, so the
 * tests can check sequence and layer together. Each test builds lists on the fixture's map and
 * compares what a list returns with what the layer shows at single cells. A second fixture adds a
 * temporary database, so that loading from rows is tested for success and for full rollback.
 */
#include "model/map/ObjList2.h"

#include "RulesFixture.h"
#include "model/db/DaoHelpers.h"
#include "platform/sys/Error.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using map_test::Rules;

enum class Order { RowThenColumn, Column, Id };

// A map object of a given size; its order follows the list it is made for.
template <Order O>
struct Piece {
    // The defaults make a one-cell piece, so tests that don't care about size can leave the third
    // value out.
    int32_t id = 0;
    CPoint cell;
    int32_t size = 1;

    Piece() = default;
    Piece(int32_t i, CPoint c, int32_t s = 1) : id(i), cell(c), size(s) {}
    // The constructor for loaded rows; the rules argument is unnamed because a piece needs nothing
    // from it.
    Piece(const CDaoRecordset& rs, const CGlobalTypes&)
        : id(DAO_GetLongField("Id", rs)), cell(DAO_GetLongField("PosX", rs), DAO_GetLongField("PosY", rs)),
          size(DAO_GetLongField("Size", rs))
    {
        // A size of 0 or less would give an area that covers no cell. Throwing here also gives the
        // load tests a row that fails while its object is being built, before the list can look at
        // its area.
        if (size <= 0)
            throw CStringError("Piece load ctor: invalid");
    }
    // Right and bottom are exclusive: cell (3, 3) with size 2 gives (3, 3, 5, 5), which covers
    // columns and rows 3 and 4.
    CRect get_area() const { return CRect(cell.x, cell.y, cell.x + size, cell.y + size); }
};

// The order is chosen at compile time, so one template serves the three lists. It must stay a
// strict comparison: two pieces with equal keys order before each other in neither direction,
// which is what lets equal keys keep their order of arrival.
template <Order O>
bool ObjList2OrdersBefore(const Piece<O>& a, const Piece<O>& b)
{
    if constexpr (O == Order::RowThenColumn)
        return OrdersBeforeByRowThenColumn(a.cell, b.cell);
    else if constexpr (O == Order::Column)
        return OrdersBeforeByColumn(a.cell, b.cell);
    else
        return a.id < b.id;
}
// Key lookup goes by id in all three variants, even where the list is sorted by cell, so find and
// remove can't take the sort order for granted.
template <Order O>
bool ObjList2Matches(const Piece<O>& p, int32_t id) { return p.id == id; }

using ZoneLike = CObjList2<Piece<Order::RowThenColumn>, int32_t, mslZones>;
using MineLike = CObjList2<Piece<Order::Column>, int32_t, mslMines>;
using UnitLike = CObjList2<Piece<Order::Id>, int32_t, mslUnits>;

// Gives the ids in iteration order, so one vector comparison checks both the content and the
// sequence of a list.
template <typename List>
std::vector<int32_t> Ids(const List& list)
{
    std::vector<int32_t> ids;
    for (const auto& p : list)
        ids.push_back(p.id);
    return ids;
}

class ObjList2Test : public ::testing::Test {
protected:
    // With side 24 the valid cells run from 0 to 23 in both directions; the out-of-map tests
    // depend on this number.
    void SetUp() override { map_test::MakeMap(m_map, 24); }
    // The map belongs to the fixture and so outlives the lists in the test bodies, which still
    // clear their layer on it when they are destroyed.
    CMapScenario m_map;
};

TEST_F(ObjList2Test, InsertKeepsTheOrderOfEachList)
{
    ZoneLike zones(&m_map);
    zones.insert({1, {3, 5}});
    zones.insert({2, {1, 5}});
    zones.insert({3, {2, 4}});
    EXPECT_EQ(Ids(zones), (std::vector<int32_t>{3, 2, 1}));  // (2, 4), (1, 5), (3, 5)

    // By x only: equal x keep their order of arrival.
    MineLike mines(&m_map);
    mines.insert({1, {4, 9}});
    mines.insert({2, {4, 1}});
    mines.insert({3, {2, 7}});
    // Pieces 1 and 2 share x = 4. Piece 1 stays first although its y is 9 against 1, so y plays no
    // part in this order.
    EXPECT_EQ(Ids(mines), (std::vector<int32_t>{3, 1, 2}));

    // An equal id goes after the ones already there.
    UnitLike units(&m_map);
    units.insert({3, {0, 0}});
    units.insert({7, {1, 0}});
    units.insert({7, {2, 0}});
    EXPECT_EQ(Ids(units), (std::vector<int32_t>{3, 7, 7}));
    // With two pieces of id 7, find returns the one that was inserted first.
    EXPECT_EQ(units.find(7)->cell, CPoint(1, 0));
    auto second = std::next(units.begin(), 2);
    EXPECT_EQ(second->cell, CPoint(2, 0));
}

TEST_F(ObjList2Test, TheLayerFollowsInsertRemoveAndMove)
{
    UnitLike units(&m_map);
    units.insert({5, {3, 3}, 2});
    auto* big = units.find(5);
    // Size 2 at (3, 3) covers a block of 2 by 2, and each of its four cells must lead to the same
    // element.
    for (CPoint c : {CPoint(3, 3), CPoint(4, 3), CPoint(3, 4), CPoint(4, 4)})
        EXPECT_EQ(units.object_at(c), big) << c.x << "," << c.y;
    // One neighbour beyond each side: left, right, below and above. A rectangle treated as
    // inclusive would fail at (5, 3) and (3, 5).
    for (CPoint c : {CPoint(2, 3), CPoint(5, 3), CPoint(3, 5), CPoint(3, 2)})
        EXPECT_EQ(units.object_at(c), nullptr) << c.x << "," << c.y;
    // The same cell on another layer stays empty, so registering a unit doesn't show up among the
    // zones.
    EXPECT_EQ(m_map.object_at(CPoint(3, 3), mslZones), nullptr);

    // Elements never move in memory: the pointer stays good across later insertions.
    units.insert({1, {10, 10}});
    units.insert({9, {11, 10}});
    EXPECT_EQ(units.find(5), big);
    EXPECT_EQ(units.object_at(CPoint(4, 4)), big);

    // The old area has to be taken before the cell changes, because get_area computes it from the
    // current cell. Afterwards the cells to clear could no longer be worked out.
    const CRect old = big->get_area();
    big->cell = CPoint(20, 20);
    // Moving the piece alone doesn't touch the layer; this call clears the old cells and sets the
    // new ones.
    units.register_layer(big, old, big->get_area());
    EXPECT_EQ(units.object_at(CPoint(3, 3)), nullptr);
    EXPECT_EQ(units.object_at(CPoint(21, 21)), big);

    // Removal must free the cells of the moved position, (20, 20) to (21, 21), while units 1 and 9
    // stay registered.
    units.remove(5);
    EXPECT_EQ(units.object_at(CPoint(21, 21)), nullptr);
    EXPECT_EQ(units.find(5), nullptr);
    EXPECT_EQ(units.object_at(CPoint(10, 10)), units.find(1));
}

TEST_F(ObjList2Test, RemovingAnAbsentKeyChangesNothing)
{
    ZoneLike zones(&m_map);
    zones.insert({1, {3, 5}});
    EXPECT_EQ(ErrorOf([&] { zones.remove(2); }), "CObjList2::remove");
    EXPECT_EQ(zones.size(), 1u);
    // The failed remove must leave the layer alone too, not just the element count.
    EXPECT_EQ(zones.object_at(CPoint(3, 5)), zones.find(1));
}

TEST_F(ObjList2Test, NothingIsRegisteredOutsideTheMap)
{
    UnitLike units(&m_map);
    // Size 2 at x = 23 needs columns 23 and 24, and the last column is 23. The start cell alone
    // would be valid.
    EXPECT_EQ(ErrorOf([&] { units.insert({1, {23, 5}, 2}); }), "CObjList2::insert: object outside the map");
    EXPECT_EQ(ErrorOf([&] { units.insert({1, {-1, 5}}); }), "CObjList2::insert: object outside the map");
    EXPECT_TRUE(units.empty());
    // Cell (23, 5) is inside the map and belonged to the refused piece, so a registration that
    // stopped halfway would show here.
    EXPECT_EQ(m_map.get_mask(CPoint(23, 5)), 0u);
}

TEST_F(ObjList2Test, ListsNeedAMapAndClearTheirLayerWhenTheyGo)
{
    EXPECT_EQ(ErrorOf([] { UnitLike units(nullptr); }), "CObjList2 ctor");
    {
        // The inner scope ends the list while the map lives on, so the check after it sees what
        // the destructor left behind.
        UnitLike units(&m_map);
        units.insert({1, {2, 2}});
        // Without this check the final null test would also pass if nothing had ever been
        // registered.
        ASSERT_NE(m_map.object_at(CPoint(2, 2), mslUnits), nullptr);
    }
    EXPECT_EQ(m_map.object_at(CPoint(2, 2), mslUnits), nullptr);
}

class ObjList2LoadTest : public ObjList2Test {
protected:
    void SetUp() override
    {
        // The map must be made by the base fixture first; this override would otherwise replace
        // that step.
        ObjList2Test::SetUp();
        m_db.Create(m_dir.file("Scenario.mdb"));
        m_db.Execute("CREATE TABLE [Pieces] (Id LONG, PosX LONG, PosY LONG, Size LONG);");
    }
    // Members are destroyed in reverse order, so the database object goes before the directory
    // that holds its file.
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(ObjList2LoadTest, LoadAddsEveryRowInOrder)
{
    UnitLike units(&m_map);
    // An empty table is no error: load returns false and adds nothing.
    EXPECT_FALSE(units.load(m_db, "SELECT * From [Pieces];", Rules::get()));
    units.insert({4, {0, 0}});
    m_db.Execute("INSERT INTO [Pieces] VALUES (8, 5, 5, 1), (2, 6, 6, 3), (4, 9, 9, 1);");
    EXPECT_TRUE(units.load(m_db, "SELECT * From [Pieces];", Rules::get()));
    // The rows arrive as 8, 2, 4 and are sorted in around the existing 4, so loading adds to the
    // list and accepts an id that is already there.
    EXPECT_EQ(Ids(units), (std::vector<int32_t>{2, 4, 4, 8}));
    // Piece 2 starts at (6, 6) with size 3, so (8, 8) is its last cell.
    EXPECT_EQ(units.object_at(CPoint(8, 8)), units.find(2));
    EXPECT_EQ(units.object_at(CPoint(5, 5))->id, 8);
}

TEST_F(ObjList2LoadTest, ARefusedRowLeavesListAndLayerAsTheyWere)
{
    UnitLike units(&m_map);
    units.insert({1, {0, 0}});
    struct Case {
        const char* rows;
        const char* error;
    };
    // In both cases the first row is good and the second is not, so the load must take back work
    // already done. One fails in the piece constructor with size 0, the other at the map edge,
    // where 23 + 2 goes past 24.
    for (const Case& c : {Case{"(2, 5, 5, 1), (3, 6, 6, 0)", "Piece load ctor: invalid"},
                          Case{"(2, 5, 5, 1), (3, 23, 23, 2)", "CObjList2::load: object outside the map"}}) {
        // The rows of the previous case must go first, or its bad row would decide the error of
        // this one.
        m_db.Execute(std::string("DELETE FROM [Pieces]; INSERT INTO [Pieces] VALUES ") + c.rows + ";");
        EXPECT_EQ(ErrorOf([&] { units.load(m_db, "SELECT * From [Pieces];", Rules::get()); }), c.error);
        EXPECT_EQ(Ids(units), (std::vector<int32_t>{1}));
        // (5, 5) is the cell of the good first row; it must be free again after the second row
        // fails.
        EXPECT_EQ(units.object_at(CPoint(5, 5)), nullptr);
        EXPECT_EQ(units.object_at(CPoint(0, 0)), units.find(1));
    }
    // A failing query comes through as the database exception itself, not as a list error.
    EXPECT_THROW(units.load(m_db, "SELECT * From [Missing];", Rules::get()), CDaoException);
}

}  // namespace
