// Strategic messages: the build requests' type checks and lookups, the move requests' old
// cells, and the colony update's bounds.
#include <gtest/gtest.h>

#include "MsgTestSupport.h"
#include "model/messages/StratMessages.h"
#include "model/objects/Building.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/WallChunk.h"

using namespace msg_test;

TEST(StratMessages, BuildRequestsNeedAType)
{
    // Null types are refused by the constructors themselves, before there is a message to encode.
    EXPECT_THROW(CBuildBuildingMsg(nullptr, CPoint(1, 1)), CStringError);
    EXPECT_THROW(CBuildWallMsg(nullptr, CPoint(1, 1)), CStringError);
    EXPECT_THROW(CBuildRoadMsg(nullptr, CPoint(1, 1)), CStringError);
    EXPECT_THROW(CBuildMineMsg(nullptr, CPoint(1, 1)), CStringError);
    try {
        CBuildWallMsg msg(nullptr, CPoint(1, 1));
        // Reached only if the constructor did not throw; FAIL then ends the test.
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CBuildWallMsg ctor");
    }
}

// A request that names no type is never sent: the default ones (a no-type id) refuse to encode.
TEST(StratMessages, NoTypeRequestsRefuseToEncode)
{
    struct Row {
        // A factory lets one table cover four unrelated message classes, and each message is built
        // inside the try block of its own row.
        std::function<std::unique_ptr<CMsgObject>()> make;
        const char* text;
    };
    const Row rows[] = {
        {[] { return std::make_unique<CBuildBuildingMsg>(); }, "CBuildBuildingMsg::encode"},
        {[] { return std::make_unique<CBuildWallMsg>(); }, "CBuildWallMsg::encode"},
        {[] { return std::make_unique<CBuildRoadMsg>(); }, "CBuildRoadMsg::encode"},
        {[] { return std::make_unique<CBuildMineMsg>(); }, "CBuildMineMsg::encode"},
    };
    for (const Row& row : rows) {
        try {
            row.make()->to_net();
            // ADD_FAILURE records the miss and carries on, so the remaining rows are still
            // checked.
            ADD_FAILURE() << row.text;
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), row.text);
        }
    }
    // A received wall request of type 4 (none) decodes and then refuses to be sent on.
    auto wall = Decoded<CBuildWallMsg>(Bytes().u32(4).u32(1).u32(2));
    // Decoding accepts the type value 4 and the lookup answers null; only encoding throws. Code
    // that handles a received request therefore has to check the type for null.
    EXPECT_EQ(wall.get_type(Rules::get()), nullptr);
    EXPECT_THROW(wall.to_net(), CStringError);
}

TEST(StratMessages, BuildRequestsFindTheirTypeAgain)
{
    const auto& rules = Rules::get();
    const auto building = RoundTrip(CBuildBuildingMsg(Rules::building(bFactory), CPoint(12, 30)));
    // This compares pointers: the message carries an id, and get_type finds the same catalogue
    // object again. It works because both sides use the one CGlobalTypes instance held by Rules.
    EXPECT_EQ(building.get_type(rules), Rules::building(bFactory));
    EXPECT_EQ(building.get_pos(), CPoint(12, 30));
    EXPECT_EQ(RoundTrip(CBuildWallMsg(Rules::wall(2), CPoint(1, 2))).get_type(rules), Rules::wall(2));
    EXPECT_EQ(RoundTrip(CBuildRoadMsg(Rules::road(1), CPoint(1, 2))).get_type(rules), Rules::road(1));
    EXPECT_EQ(RoundTrip(CBuildMineMsg(Rules::mine(1), CPoint(1, 2))).get_type(rules), Rules::mine(1));
    // Ids the catalogue does not know give no type.
    EXPECT_EQ(Decoded<CBuildBuildingMsg>(Bytes().u32(4711).u32(0).u32(0)).get_type(rules), nullptr);
    // All bits set is -1 when read as a signed id; it must also give null and not an exception.
    EXPECT_EQ(Decoded<CBuildMineMsg>(Bytes().u32(0xFFFFFFFF).u32(0).u32(0)).get_type(rules), nullptr);
}

TEST(StratMessages, MoveRequestsTakeTheOldCellFromTheObject)
{
    const CBuilding building(Rules::building(bFactory), 1000001, CPoint(12, 30), 1);
    // Only the new cell is passed in. The old cell (12, 30) comes from the building's own position
    // and must survive the round trip along with the new one.
    const auto move = RoundTrip(CMoveBuildingMsg(&building, CPoint(14, 30)));
    EXPECT_EQ(move.get_old_pos(), CPoint(12, 30));
    EXPECT_EQ(move.get_new_pos(), CPoint(14, 30));

    // Entry i here is the error text expected from entry i of the builds array below, so both must
    // keep the same order. The texts use the class names without their Msg ending.
    const char* texts[] = {"CMoveBuilding::CMoveBuilding: invalid building", "CMoveWall::CMoveWall: invalid wall",
                           "CMoveRoad::CMoveRoad: invalid road", "CMoveMine::CMoveMine: invalid mine"};
    const std::function<void()> builds[] = {
        [] { CMoveBuildingMsg(nullptr, CPoint()); }, [] { CMoveWallMsg(nullptr, CPoint()); },
        [] { CMoveRoadMsg(nullptr, CPoint()); }, [] { CMoveMineMsg(nullptr, CPoint()); }};
    // The bound is written out and must match the length of both arrays; a row added to them is
    // not tested until it is raised.
    for (size_t i = 0; i < 4; ++i) {
        try {
            builds[i]();
            ADD_FAILURE() << texts[i];
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), texts[i]);
        }
    }
    // An object without a type is no valid object either.
    const CBuilding empty;
    // The pointer is valid this time, so a null check alone would let the default-built building
    // through; the constructor must also look at the object's type.
    EXPECT_THROW(CMoveBuildingMsg(&empty, CPoint()), CStringError);
    const CWallChunk noWall;
    EXPECT_THROW(CMoveWallMsg(&noWall, CPoint()), CStringError);
}

TEST(StratMessages, ColonyUpdateRoundTripAndBounds)
{
    CUpdateColonyMsg colony;
    colony.set_name("C3.mdb");
    colony.add_province(true, 4);
    colony.add_building_type(6);
    const CUpdateColonyMsg copy = RoundTrip(colony);
    EXPECT_EQ(copy.get_name(), "C3.mdb");
    ASSERT_EQ(copy.get_provinces().size(), 1u);
    // The flag is given as true but read back as a number, hence the comparison with 1.
    EXPECT_EQ(copy.get_provinces()[0].captured, 1);
    EXPECT_EQ(copy.get_provinces()[0].variant, 4);
    EXPECT_EQ(copy.get_building_types(), std::vector<uint32_t>{6});

    // A province count that the body cannot hold is refused before anything is sized by it.
    EXPECT_THROW(Decoded<CUpdateColonyMsg>(Bytes().text("C1.mdb", 260).u16(65535).u16(1).u16(1)), CStringError);
    // With no provinces, the next count claims three building types, which need 12 bytes, but only
    // two words, 8 bytes, follow. The name fills a fixed block of 260 bytes, so the counts start
    // right after it whatever the name's length.
    EXPECT_THROW(Decoded<CUpdateColonyMsg>(Bytes().text("C1.mdb", 260).u16(0).u16(3).u32(1).u32(2)), CStringError);
}
