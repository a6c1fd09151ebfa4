/*
 * Tests ruins: their construction, assignment, place in a scenario's list and loading from a
 * scenario file. A ruin inserted on an occupied cell replaces the old one, whereas loading keeps
 * every row, so the two paths are checked separately.
 */
#include "model/scenario/ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

TEST(Ruin, CellsOutsideTheLargestMapAreRefused)
{
    // Coordinates run from 0 to 95 in both directions. The cases step over the upper limit in x
    // and in y and below zero in x; (95, 95) is the last cell accepted.
    for (const CPoint& cell : {CPoint(96, 0), CPoint(0, 96), CPoint(-1, 3)}) {
        try {
            CRuinChunk r(Rules::ruin("BHRUI000"), cell);
            ADD_FAILURE() << cell.x << "," << cell.y;
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), "CRuinChunk");
        }
    }
    EXPECT_NO_THROW(CRuinChunk(Rules::ruin("BHRUI000"), {95, 95}));
    EXPECT_THROW(CRuinChunk(nullptr, {1, 1}), CStringError);
}

TEST(Ruin, AssignmentOnlyIntoAnEmptyRuin)
{
    // Only a ruin made without arguments can be assigned to. The second assignment throws and
    // leaves the first type in place.
    CRuinChunk empty;
    empty = CRuinChunk(Rules::ruin("BHRUI000"), {2, 3});
    EXPECT_EQ(empty.get_pos(), CPoint(2, 3));
    EXPECT_THROW(empty = CRuinChunk(Rules::ruin("BHRUI001"), {4, 4}), CStringError);
    EXPECT_EQ(empty.get_type(), Rules::ruin("BHRUI000"));
}

TEST(Ruin, ANewRuinReplacesTheOneOnItsCell)
{
    TestScenario s;
    s.make_map(24);
    s.get_ruins().insert(CRuinChunk(Rules::ruin("BHRUI000"), {4, 4}));
    s.get_ruins().insert(CRuinChunk(Rules::ruin("BHRUI000"), {5, 4}));
    s.get_ruins().insert(CRuinChunk(Rules::ruin("UHRUI001"), {4, 4}));
    // Three insertions leave two ruins, because the third takes over cell (4, 4). The list, the
    // map and the cell query must all give the new one.
    EXPECT_EQ(s.get_ruins().size(), 2u);
    EXPECT_EQ(s.get_ruins().object_at({4, 4})->get_type(), Rules::ruin("UHRUI001"));
    CObjectsAtCell at;
    s.objects_at_cell({4, 4}, at);
    EXPECT_EQ(at.ruin, s.get_ruins().object_at({4, 4}));
}

TEST(Ruin, LoadingKeepsBothRowsOfACellAndFindsLowerCaseIds)
{
    TempDir dir;
    ScenarioDescription d;
    // Type names are found whatever the case of their letters. Two rows share (3, 3), and both
    // count towards the size of 3.
    d.ruins = {{"bhrui000", 3, 3}, {"UHRUI000", 3, 3}, {"BTrui000", 7, 1}};
    const std::string path = WriteScenario(dir, "ruins.mdb", d);
    TestScenario s;
    s.load(path);
    ASSERT_EQ(s.get_ruins().size(), 3u);
    EXPECT_EQ(s.get_ruins().begin()->get_type(), Rules::ruin("BHRUI000"));
    EXPECT_NE(s.get_ruins().object_at({3, 3}), nullptr);
    EXPECT_EQ(s.get_ruins().find({7, 1})->get_type(), Rules::ruin("BTRUI000"));
}

TEST(Ruin, UnknownRuinTypeFailsTheLoad)
{
    TempDir dir;
    ScenarioDescription d;
    d.ruins = {{"NOSUCH", 3, 3}};
    const std::string path = WriteScenario(dir, "ruins.mdb", d);
    TestScenario s;
    try {
        s.load(path);
        FAIL();
    } catch (const CStringError& e) {
        // A name missing from the catalogue gives the same error as an invalid ruin, and the list
        // stays empty.
        EXPECT_EQ(e.text(), "CRuinChunk");
    }
    EXPECT_TRUE(s.get_ruins().empty());
}

} // namespace
