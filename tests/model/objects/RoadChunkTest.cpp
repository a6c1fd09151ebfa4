/*
 * Tests roads from the single record up to the whole list on a map. Most cases lay roads on a 24
 * by 24 map, let the list derive each road's picture number, its piece, from the neighbours, and
 * compare that number. Others write terrain rows and check which cells the list then offers for
 * bridges, which in turn decides where a road may be built over water. Reports of doubled roads
 * arrive through a global callback that the fixture installs and removes around each test.
 */
#include "model/scenario/ScenarioFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scen_test;

namespace {

// The callback is a free function with no object to write to, so the texts are collected here. The
// fixture empties the vector before each test, which keeps the counts independent of test order.
std::vector<std::string> g_notices;
void CaptureNotice(const std::string& text) { g_notices.push_back(text); }

class RoadTest : public ::testing::Test {
protected:
    RoadTest()
    {
        scenario.make_map(24);
        g_notices.clear();
        CRoadList::set_notice(CaptureNotice);
    }
    // The callback belongs to the class and not to this scenario, so it would stay installed for
    // later tests if it were not reset.
    ~RoadTest() override { CRoadList::set_notice(nullptr); }

    CRoadList& roads() { return scenario.get_roads(); }
    void add(int32_t x, int32_t y, int32_t type = 0) { roads().insert(CRoadChunk(Rules::road(type), {x, y}, 1)); }
    // The result of find is used directly, so a road must already lie on the cell.
    int32_t piece(int32_t x, int32_t y) { return roads().find({x, y})->get_piece(); }
    // Terrain letters from x = 4 on the row.
    void terrain_row(int32_t y, const std::string& letters)
    {
        // The first letter goes to x = 4: in ".s~~s." the shallow banks are at x = 5 and 8, the
        // river at 6 and 7, and open ground at 4 and 9.
        for (size_t i = 0; i < letters.size(); ++i)
            scenario.get_map().SetTerrain(4 + int32_t(i), y, Rules::terrain(TerrainLetter(letters[i])));
    }

    TestScenario scenario;
};

// The road under test is always at (5, 5), and y grows to the south. The neighbours are inserted
// after it, so its piece has to be brought up to date by later insertions.
TEST_F(RoadTest, PieceComesFromTheNeighboursOfTheSameRoadType)
{
    struct Case {
        std::vector<CPoint> neighbours;
        int32_t piece;
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{{6, 5}, {5, 6}}, 13},                  // east and south: index 5
        {{{4, 5}, {6, 5}, {5, 4}, {5, 6}}, 1},   // all four
        {{{4, 5}, {6, 5}}, 6},                   // a straight road along x
        {{{5, 4}, {5, 6}}, 7},                   // a straight road along y
    };
    for (const Case& c : cases) {
        // A fresh scenario for each case keeps the neighbours of the previous one from joining.
        TestScenario s;
        s.make_map(24);
        s.get_roads().insert(CRoadChunk(Rules::road(0), {5, 5}, 1));
        for (const CPoint& n : c.neighbours)
            s.get_roads().insert(CRoadChunk(Rules::road(0), n, 1));
        EXPECT_EQ(s.get_roads().find({5, 5})->get_piece(), c.piece) << c.neighbours.size() << " neighbours";
    }
}

TEST_F(RoadTest, RoadsOfTheOtherTypeDoNotJoin)
{
    add(5, 5, 0);
    add(6, 5, 1);
    EXPECT_EQ(piece(5, 5), 0);
    EXPECT_EQ(piece(6, 5), 0);
    add(4, 5, 0);
    EXPECT_EQ(piece(5, 5), 11);  // only the west neighbour joins
}

TEST_F(RoadTest, RemovingAndInsertingRecomputeEveryPiece)
{
    // With (5, 5) present the road at (4, 5) joins to the east and shows piece 8. Removing the
    // middle road cuts it off, back to 0.
    add(4, 5);
    add(5, 5);
    add(6, 5);
    EXPECT_EQ(piece(4, 5), 8);
    roads().remove({5, 5});
    EXPECT_EQ(piece(4, 5), 0);
    // This way of inserting leaves all pieces as they were, so the neighbour still shows 0 until
    // the update. The update covers the cell itself as well as those beside it: (5, 5) then joins
    // west and east, piece 6.
    roads().insert_no_pieces(CRoadChunk(Rules::road(0), {5, 5}, 1));
    EXPECT_EQ(piece(4, 5), 0);  // waits for the update
    roads().update_pieces_around({5, 5});
    EXPECT_EQ(piece(4, 5), 8);
    EXPECT_EQ(piece(5, 5), 6);
}

TEST_F(RoadTest, BridgePositionsRunFromBankToBank)
{
    terrain_row(7, ".s~~s.");
    roads().build_bridge_positions(scenario);
    // The two shallow ends come first, then the river cells between them from west to east.
    const std::vector<CPoint> expected = {{5, 7}, {8, 7}, {6, 7}, {7, 7}};
    EXPECT_EQ(std::vector<CPoint>(roads().get_bridge_positions().begin(), roads().get_bridge_positions().end()),
              expected);
}

TEST_F(RoadTest, NoBridgeWhenTheFarBankIsWater)
{
    // The last letter puts water at x = 9, behind the eastern end. Without open ground on both
    // sides the whole crossing is dropped, not just that end.
    terrain_row(7, ".s~~s~");
    roads().build_bridge_positions(scenario);
    EXPECT_TRUE(roads().get_bridge_positions().empty());
}

TEST_F(RoadTest, SideBySideCrossingsKeepOnlyTheFirst)
{
    terrain_row(7, ".s~~s.");
    terrain_row(8, ".s~~s.");
    terrain_row(9, ".s~~s.");
    roads().build_bridge_positions(scenario);
    // Row 8 touches row 7 and goes; row 9 touches only the removed row 8 and stays.
    const std::vector<CPoint> expected = {{5, 7}, {8, 7}, {6, 7}, {7, 7}, {5, 9}, {8, 9}, {6, 9}, {7, 9}};
    EXPECT_EQ(std::vector<CPoint>(roads().get_bridge_positions().begin(), roads().get_bridge_positions().end()),
              expected);
}

// The second road is only reported, not refused. Both stay in the list, in the order of insertion.
TEST_F(RoadTest, SecondRoadOnACellIsReportedAndKept)
{
    add(3, 4);
    roads().insert(CRoadChunk(Rules::road(1), {3, 4}, 2));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], "two roads at pos 3 , 4 ");
    ASSERT_EQ(roads().size(), 2u);
    EXPECT_EQ(roads().begin()->get_type_id(), 0);
    EXPECT_EQ(std::next(roads().begin())->get_type_id(), 1);
}

TEST_F(RoadTest, LoadingReportsTwoRoadsOnACellAndComputesThePieces)
{
    TempDir dir;
    ScenarioDescription d;
    // Each row is type, x, y, owner. The first and third share a cell but differ in type, so only
    // the first joins the road at (4, 4).
    d.roads = {{0, 3, 4, 1}, {0, 4, 4, 1}, {1, 3, 4, 2}};
    const std::string path = WriteScenario(dir, "roads.mdb", d);
    CDaoDatabase db;
    db.Open(path, true, true, DaoConnectString(DbPasswords().m_scenario));
    EXPECT_TRUE(roads().load(db, "SELECT * From [Roads On Map];", Rules::get()));
    db.Close();
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], "two roads at pos 3 , 4 ");
    ASSERT_EQ(roads().size(), 3u);
    // The road at (4, 4) joins to the west, piece 11, and the first road on (3, 4) joins to the
    // east, piece 8. Loading therefore computes pieces without a separate call.
    EXPECT_EQ(piece(4, 4), 11);
    EXPECT_EQ(roads().begin()->get_piece(), 8);
    // Loading tolerates the doubled cell, but the later validation does not.
    EXPECT_THROW(roads().validate_list(scenario), CStringError);
}

TEST_F(RoadTest, CanBuildFollowsTheTerrainState)
{
    terrain_row(7, ".s~~s.");
    // The bridge positions have to be built before can_build is asked about water. Shallow cells
    // set further down are not among them and are refused.
    roads().build_bridge_positions(scenario);
    EXPECT_TRUE(CRoadChunk::can_build({1, 1}, scenario, nullptr));   // open ground
    EXPECT_TRUE(CRoadChunk::can_build({5, 7}, scenario, nullptr));   // shallow bridge end
    EXPECT_FALSE(CRoadChunk::can_build({6, 7}, scenario, nullptr));  // river without a road beside
    add(5, 7);
    EXPECT_TRUE(CRoadChunk::can_build({6, 7}, scenario, nullptr));
    EXPECT_FALSE(CRoadChunk::can_build({5, 7}, scenario, nullptr));  // taken
    // The road passed as the last argument is not counted as an obstacle, so its own cell is
    // allowed again.
    EXPECT_TRUE(CRoadChunk::can_build({5, 7}, scenario, roads().find({5, 7})));
    scenario.get_map().SetTerrain(1, 2, Rules::terrain("SHALLOW"));
    EXPECT_FALSE(CRoadChunk::can_build({1, 2}, scenario, nullptr));  // no bridge position
    scenario.get_map().SetTerrain(1, 3, Rules::terrain("ROCK"));
    EXPECT_FALSE(CRoadChunk::can_build({1, 3}, scenario, nullptr));
    // Off the map can_build simply answers no, while state throws for such a cell.
    EXPECT_FALSE(CRoadChunk::can_build({24, 0}, scenario, nullptr));
    EXPECT_THROW(CRoadChunk::state({-1, 0}, scenario), CStringError);
}

TEST_F(RoadTest, ValidateListNamesTheFirstRoadOnAnOccupiedCell)
{
    add(2, 5);
    EXPECT_NO_THROW(roads().validate_list(scenario));
    // The list passes while the road is alone. A unit on the same cell is enough to make the
    // validation fail.
    scenario.get_units().insert(CMilitaryUnit(Rules::unit(uInfantry), 1, {2, 5}, 1, Rules::get()));
    try {
        roads().validate_list(scenario);
        FAIL() << "no error";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CRoadList::validate_list\nRoad( 2,5at invalid pos");
    }
}

// The piece of a bridge depends on two things: which neighbours join and on which side the water
// lies. It is therefore computed again after the roads at x = 4 and 6 are added. All three are of
// type 1, as other types would not join.
TEST_F(RoadTest, BridgePieceFollowsOrientationAndJoins)
{
    terrain_row(7, ".s~~s.");
    // On the west bank water lies to the east and open ground to the west.
    CRoadChunk bank(Rules::road(1), {5, 7}, 1);
    roads().insert(bank);
    roads().find({5, 7})->compute_bridge_piece(scenario);
    EXPECT_EQ(roads().find({5, 7})->get_piece(), 20);  // no joins, orientation 1
    add(4, 7, 1);
    add(6, 7, 1);
    roads().find({5, 7})->compute_bridge_piece(scenario);
    EXPECT_EQ(roads().find({5, 7})->get_piece(), 21);  // along x (piece 6), orientation 1
    roads().find({6, 7})->compute_bridge_piece(scenario);
    EXPECT_EQ(roads().find({6, 7})->get_piece(), 32);  // piece 11 with orientation 3 has no image
}

TEST(RoadRecord, StorageIsFourLittleEndianWords)
{
    TestScenario s;
    s.make_map(24);
    CRoadChunk road(Rules::road(1), {300, 2}, 3);
    CRoadChunk::storage rec;
    road.get_storage(rec);
    // Four 16-bit words, low byte first: type 1, x 300, y 2, owner 3. The x value needs both
    // bytes, 300 = 0x012C, so it is stored as 2C, 01 and a swapped order would show.
    const std::array<uint8_t, 8> expected = {1, 0, 0x2C, 1, 2, 0, 3, 0};
    EXPECT_EQ(rec.to_bytes(), expected);

    const CRoadChunk back(CRoadChunk::storage::from_bytes(expected.data(), expected.size()), Rules::get());
    EXPECT_EQ(back.get_pos(), CPoint(300, 2));
    EXPECT_EQ(back.get_owner(), 3);
    // The piece is not part of the record. A road read back has none until it is computed from its
    // neighbours.
    EXPECT_EQ(back.get_piece(), CRoadChunk::unsetPiece);
    // The expected array holds eight bytes, but one byte less than a full record is refused.
    EXPECT_THROW(CRoadChunk::storage::from_bytes(expected.data(), 7), CStringError);
}

TEST(RoadRecord, InvalidRecordsAreRefused)
{
    struct Case {
        std::array<uint8_t, 8> bytes;
        const char* why;
    };
    // The first word is the type and the last one the owner. Types 0 and 1 exist, and owners end
    // at 4.
    const Case cases[] = {{{2, 0, 1, 0, 1, 0, 1, 0}, "road type 2"}, {{0, 0, 1, 0, 1, 0, 5, 0}, "owner 5"}};
    for (const Case& c : cases) {
        try {
            CRoadChunk r(CRoadChunk::storage::from_bytes(c.bytes.data(), 8), Rules::get());
            ADD_FAILURE() << c.why;
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), "CRoadChunk network msg ctor") << c.why;
        }
    }
    try {
        CRoadChunk r(nullptr, {1, 1}, 1);
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CRoadChunk std ctor: invalid road type");
    }
}

// The move keeps the same object and changes the map on both cells, old and new. A refused move
// leaves the road where it was.
TEST_F(RoadTest, AreaMovesThePieceOnlyInsideTheMap)
{
    add(2, 2);
    CRoadChunk* r = roads().find({2, 2});
    r->area({3, 3}, scenario);
    EXPECT_EQ(roads().object_at({3, 3}), r);
    EXPECT_EQ(roads().object_at({2, 2}), nullptr);
    EXPECT_THROW(r->area({24, 3}, scenario), CStringError);
    EXPECT_EQ(r->get_pos(), CPoint(3, 3));
}

TEST(RoadDamage, WithstandsBelowTheArmourOrWhenSpared)
{
    // Damage equal to the armour already destroys: 19 is withstood, 20 is not. The flag overrides
    // any amount, even 500.
    const CRoadChunk road(Rules::road(0), {1, 1}, 1);  // ar 20
    EXPECT_TRUE(road.withstands_damage(19, false));
    EXPECT_FALSE(road.withstands_damage(20, false));
    EXPECT_TRUE(road.withstands_damage(500, true));
}

} // namespace
