/*
 * Checks wall chunks against generated rules: how neighbouring walls choose their piece, how
 * armour and the damaged flag change, how a chunk maps to its stored record, and where a wall may
 * be built. The fixture tests go through the wall list of a fresh scenario, because inserting or
 * removing a chunk there also recomputes the pieces beside it. A damaged chunk's piece can depend
 * on the piece it held before, so the order of removals and recomputations matters.
 */
#include "model/scenario/ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

// Wall types of the generated rules: 0 fence (armour 30), 1 wall (120), 2 fortress (300).
class WallTest : public ::testing::Test {
protected:
    WallTest() { scenario.make_map(24); }

    CWallList& walls() { return scenario.get_walls(); }
    void add(int32_t x, int32_t y, int32_t type = 0) { walls().insert(CWallChunk(Rules::wall(type), {x, y}, 1)); }
    // Dereferences the result of find unchecked, so the cell must already hold a wall.
    CWallChunk& at(int32_t x, int32_t y) { return *walls().find({x, y}); }

    TestScenario scenario;
};

TEST_F(WallTest, ThreeInARowJoin)
{
    add(4, 5);
    add(5, 5);
    add(6, 5);
    // Piece 8 has its neighbour at x + 1, 11 at x - 1, and 6 on both sides. (4, 5) went in alone,
    // so its 8 shows that a later insert refreshes the walls already there.
    EXPECT_EQ(at(4, 5).get_piece(), 8);
    EXPECT_EQ(at(5, 5).get_piece(), 6);
    EXPECT_EQ(at(6, 5).get_piece(), 11);
    add(7, 5, 1);  // another wall type does not join
    EXPECT_EQ(at(6, 5).get_piece(), 11);
}

TEST_F(WallTest, DamagedWallShowsTheBrokenPieces)
{
    add(4, 5);
    add(5, 5);
    add(6, 5);
    at(5, 5).set_damaged(true);
    walls().remove({4, 5});
    EXPECT_EQ(at(5, 5).get_piece(), 19);  // only a neighbour at x + 1 (piece 8)
    walls().remove({6, 5});
    EXPECT_EQ(at(5, 5).get_piece(), 0);  // it was 19

    add(10, 9);
    add(10, 10);
    add(10, 11);
    at(10, 10).set_damaged(true);
    // The flag was set after the last insert, so the pieces are recomputed here; otherwise the
    // check could pass on a piece chosen before the damage.
    walls().update_pieces();
    EXPECT_EQ(at(10, 10).get_piece(), 7);  // a straight piece has no broken image
    walls().remove({10, 9});
    EXPECT_EQ(at(10, 10).get_piece(), 18);  // only a neighbour at y + 1 (piece 9)
}

TEST_F(WallTest, LoneBrokenPieceFromARow)
{
    struct Case {
        std::vector<CPoint> neighbours;
        int32_t piece;
    };
    // The neighbours are taken away without a computation, then the piece is computed once.
    const Case cases[] = {{{{4, 5}, {6, 5}}, 21}, {{{5, 4}, {5, 6}}, 20}, {{{6, 5}}, 0}};
    for (const Case& c : cases) {
        TestScenario s;
        s.make_map(24);
        s.get_walls().insert(CWallChunk(Rules::wall(0), {5, 5}, 1));
        for (const CPoint& n : c.neighbours)
            s.get_walls().insert(CWallChunk(Rules::wall(0), n, 1));
        CWallChunk& w = *s.get_walls().find({5, 5});
        w.set_damaged(true);
        const int32_t before = w.get_piece();
        // Another list without the neighbours judges this piece.
        TestScenario alone;
        alone.make_map(24);
        alone.get_walls().insert_no_pieces(CWallChunk(Rules::wall(0), {20, 20}, 1));
        // With no neighbour left, a row along x ends as 21 and one along y as 20, while a wall
        // that had a single neighbour falls back to 0.
        w.compute_piece(alone.get_walls());
        EXPECT_EQ(w.get_piece(), c.piece) << "piece before " << before;
    }
}

TEST_F(WallTest, OnlyFencesBreakOpen)
{
    add(1, 1, 0);
    add(3, 1, 2);
    at(1, 1).set_damaged(true);
    // A fortress ignores the flag without an error.
    at(3, 1).set_damaged(true);
    EXPECT_TRUE(at(1, 1).is_damaged());
    EXPECT_FALSE(at(3, 1).is_damaged());
}

TEST_F(WallTest, DamageAndRepair)
{
    add(1, 1, 2);  // armour 300
    CWallChunk& w = at(1, 1);
    // With true as the second argument the hit returns true and takes no armour.
    EXPECT_TRUE(w.take_damage(50, true));
    EXPECT_EQ(w.get_armour(), 300);
    w.set_armour(100);
    EXPECT_FALSE(w.shows_damage());
    w.set_armour(99);
    EXPECT_TRUE(w.shows_damage());  // at most 0.33 of 300
    // 99 - 98 leaves 1, so the wall stands; the next 5 would go below zero, so armour stops at 0
    // and the call returns false.
    EXPECT_TRUE(w.take_damage(98, false));
    EXPECT_FALSE(w.take_damage(5, false));
    EXPECT_EQ(w.get_armour(), 0);
    EXPECT_EQ(w.repair(), 300);
}

TEST_F(WallTest, UpdateTakesOnlyTheArmourOfTheSamePiece)
{
    add(1, 1, 1);
    // The fields are type, x, y, armour, owner and damaged flag. Owner 3 and flag 1 differ from
    // the standing wall's values, so copying them would show.
    CWallChunk::storage rec{1, 1, 1, 40, 3, 1};
    at(1, 1).update(CWallChunk(rec, Rules::get()));
    EXPECT_EQ(at(1, 1).get_armour(), 40);
    EXPECT_EQ(at(1, 1).get_owner(), 1);
    EXPECT_FALSE(at(1, 1).is_damaged());

    const CWallChunk otherType(CWallChunk::storage{2, 1, 1, 10, 1, 0}, Rules::get());
    const CWallChunk otherCell(CWallChunk::storage{1, 2, 1, 10, 1, 0}, Rules::get());
    for (const CWallChunk* other : {&otherType, &otherCell}) {
        try {
            at(1, 1).update(*other);
            ADD_FAILURE();
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), "CWallChunk::update");
        }
        EXPECT_EQ(at(1, 1).get_armour(), 40);
    }
}

TEST(WallRecord, StorageIsSixLittleEndianWords)
{
    // The low byte comes first: 0x10, 1 is 16 + 256 = 272 for y.
    const std::array<uint8_t, 12> bytes = {1, 0, 7, 0, 0x10, 1, 100, 0, 2, 0, 1, 0};
    const CWallChunk w(CWallChunk::storage::from_bytes(bytes.data(), bytes.size()), Rules::get());
    EXPECT_EQ(w.get_type_id(), 1);
    EXPECT_EQ(w.get_pos(), CPoint(7, 272));
    EXPECT_EQ(w.get_armour(), 100);
    EXPECT_EQ(w.get_owner(), 2);
    EXPECT_TRUE(w.is_damaged());
    CWallChunk::storage rec;
    w.get_storage(rec);
    EXPECT_EQ(rec.to_bytes(), bytes);
    EXPECT_THROW(CWallChunk::storage::from_bytes(bytes.data(), 13), CStringError);
}

TEST(WallRecord, InvalidPiecesAreRefused)
{
    // Armour above the type's, owner 5, wall type 3 missing from the rules.
    const CWallChunk::storage bad[] = {{1, 1, 1, 121, 1, 0}, {1, 1, 1, 10, 5, 0}, {3, 1, 1, 10, 1, 0}};
    for (const auto& rec : bad)
        EXPECT_THROW(CWallChunk(rec, Rules::get()), CStringError);
    try {
        CWallChunk w(nullptr, {1, 1}, 1);
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CWallChunk std ctor: invalid wall type");
    }
    CWallChunk typed(Rules::wall(0), {1, 1}, 1);
    try {
        typed = CWallChunk(Rules::wall(1), {2, 2}, 1);
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CWallChunk assignment operator: non-NULL");
    }
}

TEST_F(WallTest, CanBuildOnlyOnOpenGround)
{
    scenario.get_map().SetTerrain(3, 3, Rules::terrain("SHALLOW"));
    scenario.get_map().SetTerrain(4, 3, Rules::terrain("SHALLOW"));
    // Bridge positions are worked out from the terrain, so the shallow cells must be set first.
    scenario.get_roads().build_bridge_positions(scenario);
    EXPECT_FALSE(CWallChunk::can_build({3, 3}, scenario, nullptr));
    EXPECT_TRUE(CWallChunk::can_build({5, 3}, scenario, nullptr));
    add(5, 3);
    EXPECT_FALSE(CWallChunk::can_build({5, 3}, scenario, nullptr));
    // The last argument names a wall to disregard, so a standing wall does not block its own cell.
    EXPECT_TRUE(CWallChunk::can_build({5, 3}, scenario, walls().find({5, 3})));
    scenario.get_units().insert(CMilitaryUnit(Rules::unit(uInfantry), 1, {6, 3}, 1, Rules::get()));
    EXPECT_FALSE(CWallChunk::can_build({6, 3}, scenario, nullptr));
    EXPECT_FALSE(CWallChunk::can_build({-1, 3}, scenario, nullptr));
}

TEST_F(WallTest, DestroyedWallDamagesTheFencesBesideIt)
{
    add(5, 5, 0);
    add(4, 5, 0);
    add(5, 4, 1);
    add(6, 6, 0);  // diagonal: untouched
    walls().remove({5, 5});
    // The call gets only the cell, since the wall there is already gone.
    scenario.damage_wall_neighbours({5, 5});
    EXPECT_TRUE(at(4, 5).is_damaged());
    EXPECT_FALSE(at(5, 4).is_damaged());
    EXPECT_FALSE(at(6, 6).is_damaged());
    scenario.damage_wall_neighbours({0, 0});  // neighbours off the map are skipped
}

} // namespace
