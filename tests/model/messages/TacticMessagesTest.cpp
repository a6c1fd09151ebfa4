// Tactical messages: the move request's slots and bound, the shoot request's target, the
// refusals of requests that name nothing, and the aftermath's player bound.
#include <gtest/gtest.h>

#include "MsgTestSupport.h"
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/messages/TacticMessages.h"
#include "model/rules/MoveList.h"

using namespace msg_test;

namespace {

// Steps are appended in the order given, so the first brace group becomes the list's head. Each
// group fills x, y, cost, may_stop and facing, in that order.
CMoveList Path(std::initializer_list<MoveMapPos> steps)
{
    CMoveList path;
    for (const MoveMapPos& s : steps)
        path.AddTail(s);
    return path;
}

// Returns the text of the CStringError that f throws, or an empty string when f returns normally.
// Comparing with a non-empty text therefore checks both that the call threw and which check
// refused it. An exception of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CStringError& e) {
        return e.text();
    }
    return "";
}

} // namespace

TEST(TacticMessages, MovePathsTravelStepByStep)
{
    CRequestUnitMoveMsg request;
    ASSERT_TRUE(request.add_unit(7, Path({{4, 5, 10, 1, 3}, {5, 5, 13, 0, 6}})));
    ASSERT_TRUE(request.add_unit(8, CMoveList()));
    const CRequestUnitMoveMsg copy = RoundTrip(request);
    ASSERT_EQ(copy.get_unit_count(), 2);

    // The list starts with a step of its own, so a count of 2 afterwards shows that get_path
    // replaces the content instead of appending. The second call reuses the filled list in the
    // same way and must leave it empty.
    CMoveList path = Path({{1, 1, 1, 1, 1}});
    EXPECT_EQ(copy.get_path(0, path), 7u);
    ASSERT_EQ(path.GetCount(), 2);
    auto pos = path.GetHeadPosition();
    const MoveMapPos first = path.GetNext(pos);
    const MoveMapPos second = path.GetNext(pos);
    EXPECT_EQ(first.x, 4);
    EXPECT_EQ(first.y, 5);
    EXPECT_EQ(first.cost, 10u);
    EXPECT_EQ(first.may_stop, 1);
    EXPECT_EQ(first.facing, 3);
    EXPECT_EQ(second.cost, 13u);
    EXPECT_EQ(second.may_stop, 0);
    EXPECT_EQ(second.facing, 6);

    EXPECT_EQ(copy.get_path(1, path), 8u);
    EXPECT_TRUE(path.IsEmpty());
    // With two units the valid indexes are 0 and 1. One past the end and a negative index both
    // throw.
    EXPECT_THROW(copy.get_path(2, path), CStringError);
    EXPECT_THROW(copy.get_path(-1, path), CStringError);
}

TEST(TacticMessages, MoveRequestHoldsEightUnits)
{
    CRequestUnitMoveMsg request;
    for (uint32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(request.add_unit(i, CMoveList()));
    EXPECT_FALSE(request.add_unit(9, CMoveList()));
    EXPECT_EQ(request.get_unit_count(), 8);

    // A ninth unit on the wire is refused, as is a path longer than the body.
    Bytes nine;
    // Each unit is written as a 32-bit id and a 16-bit step count of 0. All nine units are really
    // there, so the body is not short and only the count of 9 can be the reason for the refusal.
    nine.u32(9);
    for (int i = 0; i < 9; ++i)
        nine.u32(uint32_t(i)).u16(0);
    EXPECT_THROW(Decoded<CRequestUnitMoveMsg>(nine), CStringError);
    // One unit with id 5 announces 60000 steps, but only four more bytes follow.
    EXPECT_THROW(Decoded<CRequestUnitMoveMsg>(Bytes().u32(1).u32(5).u16(60000).u16(1).u16(1)), CStringError);
}

TEST(TacticMessages, ShootRequestNeedsATarget)
{
    CRequestUnitShootMsg none;
    EXPECT_EQ(ErrorOf([&] { none.to_net(); }), "CUnitShootMsg::encode");
    EXPECT_EQ(ErrorOf([&] { none.target_pos(); }), "CUnitShootMsg::target_pos");
    // Passing (-1, -1) explicitly is treated like never setting a target: the request can be
    // built, but encoding it throws.
    EXPECT_EQ(ErrorOf([] { CRequestUnitShootMsg(false, CPoint(-1, -1)).to_net(); }), "CUnitShootMsg::encode");

    // Decoding fills the target from the wire.
    const auto received = Decoded<CRequestUnitShootMsg>(Bytes().u32(0).u16(12).u16(13).u16(1));
    // The body holds a unit count of 0, then 12 and 13 for the cell and 1 for repeat fire. A
    // request without units still decodes.
    EXPECT_EQ(received.target_pos(), CPoint(12, 13));
    EXPECT_TRUE(received.repeat_fire());
    EXPECT_EQ(received.get_unit_count(), 0);
}

TEST(TacticMessages, RequestsThatNameNothingAreRefused)
{
    // A null type is refused at once by the constructor, whereas the default-constructed request
    // exists without a type and is refused only when it is encoded.
    EXPECT_EQ(ErrorOf([] { CReqDeployUnitMsg(nullptr, CPoint(1, 1)); }), "CReqDeployUnitMsg ctor");
    EXPECT_EQ(ErrorOf([] { CReqDeployUnitMsg().to_net(); }), "CReqDeployUnitMsg::encode");
    const CRecallUnitMsg recall;
    EXPECT_EQ(ErrorOf([&] { recall.Id(); }), "CRecallUnitMsg::Id");
    EXPECT_EQ(ErrorOf([&] { recall.Pos(); }), "CRecallUnitMsg::Pos");
    EXPECT_EQ(ErrorOf([&] { recall.to_net(); }), "CRecallUnitMsg::encode");
    EXPECT_EQ(ErrorOf([] { CScenarioObjectiveMsg().to_net(); }), "CScenarioObjectiveMsg::encode");

    const CRecallUnitMsg named = RoundTrip(CRecallUnitMsg(33, CPoint(4, 2)));
    EXPECT_EQ(named.Id(), 33u);
    EXPECT_EQ(named.Pos(), CPoint(4, 2));
}

TEST(TacticMessages, DeployRequestFindsItsTypeAgain)
{
    const auto request = RoundTrip(CReqDeployUnitMsg(Rules::unit(uTank, 1), CPoint(6, 7)));
    // This compares pointers: the looked-up type must be the very entry of the rules that the
    // request was built from.
    EXPECT_EQ(request.get_unit_type(Rules::get()), Rules::unit(uTank, 1));
    EXPECT_EQ(request.get_pos(), CPoint(6, 7));
    // A type id unknown to the rules decodes without an error. The lookup then returns null, so a
    // receiver has to test the result before using it.
    EXPECT_EQ(Decoded<CReqDeployUnitMsg>(Bytes().u32(4711).u32(0).u32(1).u32(1)).get_unit_type(Rules::get()), nullptr);
}

TEST(TacticMessages, ReinforcementIdsAreBounded)
{
    CReinfAcceptedMsg accepted;
    // Until a player is set, the message reports 5.
    EXPECT_EQ(accepted.get_player(), 5);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(accepted.add_unit_id(i));
    EXPECT_FALSE(accepted.add_unit_id(1024));
    uint32_t id = 0;
    // Ids 0 to 1023 fill the message, so index 1023 is the last valid one. An index outside the
    // range returns false here; it does not throw as get_path does.
    EXPECT_FALSE(accepted.get_unit_id(1024, id));
    EXPECT_FALSE(accepted.get_unit_id(-1, id));
    ASSERT_TRUE(RoundTrip(accepted).get_unit_id(1023, id));
    EXPECT_EQ(id, 1023u);
    EXPECT_THROW(Decoded<CReinfAcceptedMsg>(Bytes().u16(1).u32(1025)), CStringError);

    EXPECT_EQ(CReinfUnitMsg().get_action(), uint32_t(updateAdd));
}

TEST(TacticMessages, AutomatedUnitCells)
{
    CReqAutomatedUnit request(autotypeID(2));
    request.add_cell(CPoint(3, 4));
    request.add_cell(CPoint(5, 6));
    const CReqAutomatedUnit copy = RoundTrip(request);
    EXPECT_EQ(copy.get_type(), 2u);
    CPoint cell;
    ASSERT_TRUE(copy.get_cell(1, cell));
    EXPECT_EQ(cell, CPoint(5, 6));
    EXPECT_FALSE(copy.get_cell(2, cell));
    EXPECT_THROW(Decoded<CReqAutomatedUnit>(Bytes().u32(2).u32(100000)), CStringError);
}

TEST(TacticMessages, ObjectiveListsAreEmptiedBeforeFilling)
{
    const CScenarioObjectiveMsg objective =
        RoundTrip(CScenarioObjectiveMsg(3, CIdList{1000001}, CPosList{CPoint(2, 3), CPoint(4, 5)}));
    EXPECT_EQ(objective.get_type(), 3u);
    // Both lists hold stale entries on purpose. Getters that only appended would leave the two
    // nines and the cell (0, 0) in front of the received values.
    CIdList ids{9, 9};
    CPosList cells{CPoint(0, 0)};
    objective.get_ids(ids);
    objective.get_cells(cells);
    EXPECT_EQ(ids, (CIdList{1000001}));
    EXPECT_EQ(cells, (CPosList{CPoint(2, 3), CPoint(4, 5)}));
}

TEST(TacticMessages, AftermathResultsAndPlayerBound)
{
    const std::vector<AftermathScore> scores = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    const CGoAftermathCampaignMsg campaign = RoundTrip(CGoAftermathCampaignMsg(true, scores, 30, true));
    EXPECT_TRUE(campaign.get_result());
    EXPECT_TRUE(campaign.is_enemy_city());
    // make_results turns the per-player rows into one vector per field: unitsLost takes the third
    // number of each row, 3 and 8, and score takes the fifth, 5 and 10.
    const auto results = campaign.make_results();
    EXPECT_TRUE(results->result);
    EXPECT_EQ(results->playerCount, 2);
    EXPECT_EQ(results->techReward, 30);
    EXPECT_EQ(results->unitsLost, (std::vector<uint16_t>{3, 8}));
    EXPECT_EQ(results->score, (std::vector<uint16_t>{5, 10}));

    EXPECT_THROW(CGoAftermathMsg(true, std::vector<AftermathScore>(6), 0), CStringError);
    Bytes six;
    // Sixty zero bytes are six scores of five 16-bit words each, so the body has its full length
    // and the player count of 6 is what gets refused.
    six.u16(1).u16(6).zeros(60).u16(0);
    EXPECT_THROW(Decoded<CGoAftermathMsg>(six), CStringError);
}

TEST(TacticMessages, TurnNotices)
{
    // The constructor takes turn, turns left, progress and player in that order. Four different
    // values make a mix-up show.
    const CGoTacticWaitMsg wait = RoundTrip(CGoTacticWaitMsg(4, 7, 2, 3));
    EXPECT_EQ(wait.get_player(), 3u);
    EXPECT_EQ(wait.get_turn(), 4u);
    EXPECT_EQ(wait.get_turns_left(), 7u);
    EXPECT_EQ(wait.get_progress(), 2u);
    EXPECT_EQ(CGoTacticWaitMsg().get_player(), 5u);
    const CTacticPhaseMsg phase = RoundTrip(CTacticPhaseMsg(10, 12));
    EXPECT_EQ(phase.get_time_limit(), 12);
}
