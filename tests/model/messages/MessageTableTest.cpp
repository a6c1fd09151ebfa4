// Every message class: its name on the wire, its body size (or exact bytes), and a round trip
// through a receiving stream that gives the same body again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MsgTestSupport.h"
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/map/HashAutoInit.h"
#include "model/messages/FlowMessages.h"
#include "model/messages/MenuMessages.h"
#include "model/messages/PlayerUpdateMessages.h"
#include "model/messages/StratMessages.h"
#include "model/messages/TacticMMsgList.h"
#include "model/messages/TacticMessages.h"
#include "model/messages/UpdateMessages.h"
#include "model/rules/MoveList.h"
#include "model/types/AutoUnitType.h"

using namespace msg_test;

namespace {

// A case holds factories instead of messages. Test parameters must be copyable, which a unique_ptr
// is not, and each test needs fresh objects of its own. The built message is the one to send; the
// blank one is of the same class and receives the decoded bytes.
struct MessageCase {
    std::string name;                                    // the class name
    std::function<std::unique_ptr<CMsgObject>()> build;  // a filled message
    std::function<std::unique_ptr<CMsgObject>()> blank;  // a message for decoding
    // Counts the body alone, without the type name and header in front of it.
    size_t bodySize;
    // Left empty, just the size is compared, so a case with a long body can skip the byte list.
    std::vector<uint8_t> exact;                          // the body, when given
};

// The class name is taken from the wire name, so a case can't be listed under the wrong class. The
// message class needs a default constructor for the blank factory.
template <typename Msg>
MessageCase Case(std::function<std::unique_ptr<CMsgObject>()> build, size_t bodySize,
                 std::vector<uint8_t> exact = {})
{
    std::string name = Msg::NetTypeName;
    // The wire name is ".?AV", the class name and "@@", so 4 characters go in front and 2 at the
    // end. For ".?AVCChatMsg@@", 14 long, substr(4, 8) leaves CChatMsg.
    name = name.substr(4, name.size() - 6);
    return {name, std::move(build), [] { return std::make_unique<Msg>(); }, bodySize, std::move(exact)};
}

template <typename Msg>
MessageCase Empty()
{
    // With no body there is nothing to fill, so the default-built message is also the one that is
    // sent.
    return Case<Msg>([] { return std::make_unique<Msg>(); }, 0);
}

// The arguments are captured by value, so the factory can run long after the table is built, and
// more than once. Strings are passed as std::string for the same reason: the copy then owns its
// text.
template <typename Msg, typename... Args>
std::function<std::unique_ptr<CMsgObject>()> Make(Args... args)
{
    return [=] { return std::make_unique<Msg>(args...); };
}

// Each user gets a password, so a message that must not carry one has something to drop. The
// numbers follow from the id: id 2 gives colour 2 and network id 102.
UserInfo User(const std::string& name, int32_t id)
{
    UserInfo u;
    u.setUserName(name);
    u.setPassword("secret");
    u.m_userId = id;
    u.m_color = id;
    u.m_networkId = 100 + uint32_t(id);
    return u;
}

// Builds a path whose fields differ from point to point, so swapped fields or points show up in
// the bytes. Path(3, 10) gives (10, 10) cost 3, (11, 12) cost 4 and (12, 14) cost 5, with facings
// 0, 1 and 2.
CMoveList Path(int points, int32_t start)
{
    CMoveList path;
    for (int i = 0; i < points; ++i) {
        MoveMapPos p;
        p.x = start + i;
        p.y = start + 2 * i;
        p.cost = uint32_t(3 + i);
        p.may_stop = 1;
        p.facing = int16_t(i % 8);
        path.AddTail(p);
    }
    return path;
}

// Builds the whole table anew on each call. A new message class needs one entry here to take part
// in all the tests below; its size is written as a sum where the body has a fixed part and
// repeated records.
std::vector<MessageCase> Cases()
{
    std::vector<MessageCase> cases;
    // The object referred to belongs to the static rules instance, so it is still there when the
    // factories that capture it run, after this function has returned.
    const auto& rules = Rules::get();

    // ---- menu ----
    cases.push_back(Case<CMenuScenarioInfo_Client>(
        [] {
            // The block has a fixed size, so the length of the scenario name has no effect on the
            // 392 bytes.
            ScenarioInfo info;
            info.m_gameKind = 2;
            info.m_skirmishValue = 15;
            info.setScenarioName("SCEN1\\s1-1-1");
            return std::make_unique<CMenuScenarioInfo_Client>(&info);
        },
        392));
    // The default block is the value 4 followed by zeros: 4 + 388 = 392.
    cases.push_back(Case<CMenuScenarioInfo_Server>(Make<CMenuScenarioInfo_Server>(), 392,
                                                   Bytes().u32(4).zeros(388)));
    cases.push_back(Case<CMenuPlayerLogin_Client>(
        [] {
            // The record is local to the factory and gone when the message is used, so the message
            // has to hold its own copy.
            const UserInfo u = User("anna", 2);
            return std::make_unique<CMenuPlayerLogin_Client>(&u);
        },
        60, Bytes().text("anna", 32).text("secret", 16).u32(2).u32(2).u32(102)));
    // Built from the same user as the request above. The bytes differ in one place: the 16
    // password bytes are zero here and hold the password there.
    cases.push_back(Case<CMenuPlayerLogin_Server>(
        [] {
            const UserInfo u = User("anna", 2);
            return std::make_unique<CMenuPlayerLogin_Server>(&u);
        },
        60, Bytes().text("anna", 32).zeros(16).u32(2).u32(2).u32(102)));
    cases.push_back(Case<CMenuPlayerLoginFailed>(Make<CMenuPlayerLoginFailed>(1u), 4, Bytes().u32(1)));
    cases.push_back(Empty<CMenuPlayerLoginAuto>());
    cases.push_back(Case<CChatMsg>(Make<CChatMsg>(std::string("hello"), 4u), 260,
                                   Bytes().text("hello", 256).u32(4)));

    // ---- game flow, loads and saves ----
    cases.push_back(Empty<CStartGameMsg_server>());
    cases.push_back(Empty<CLoadGlobalServerMsg>());
    cases.push_back(Empty<CArmyPhaseMsg>());
    cases.push_back(Empty<CArmyAcceptedMsg>());
    // The first value is the constructor argument and the second the number of users; both happen
    // to be 2. With 60 bytes per user the size is 8 + 2 * 60 = 128.
    cases.push_back(Case<CStartGameMsg_client>(
        [] {
            auto m = std::make_unique<CStartGameMsg_client>(2);
            m->add_user(User("anna", 1));
            m->add_user(User("bert", 2));
            return m;
        },
        128,
        Bytes().u32(2).u32(2).text("anna", 32).zeros(16).u32(1).u32(1).u32(101).text("bert", 32).zeros(16)
            .u32(2).u32(2).u32(102)));
    // A name takes its full 260 bytes whatever its length, so the messages that hold nothing but a
    // name all have this size.
    cases.push_back(Case<CLoadColonyServerMsg>(Make<CLoadColonyServerMsg>(std::string("C1.mdb")), 260,
                                               Bytes().text("C1.mdb", 260)));
    cases.push_back(Case<CLoadColonyClientMsg>(Make<CLoadColonyClientMsg>(std::string("C2.mdb")), 260));
    cases.push_back(Case<CLoadScenarioServerMsg>(Make<CLoadScenarioServerMsg>(std::string("S.mdb")), 260));
    cases.push_back(Case<CLoadScenarioClientMsg>(
        Make<CLoadScenarioClientMsg>(std::string("S.mdb"), uint16_t(64), uint16_t(48)), 264,
        Bytes().text("S.mdb", 260).u16(64).u16(48)));
    // Setter order is not wire order: the name comes first and the 2-byte kind follows it, 260 + 2
    // = 262.
    cases.push_back(Case<CAnimPhaseMsg>(
        [] {
            auto m = std::make_unique<CAnimPhaseMsg>();
            m->set_name("INTRO");
            m->set_kind(6);
            return m;
        },
        262, Bytes().text("INTRO", 260).u16(6)));
    // Shows the default province on the wire, where it takes 2 bytes.
    cases.push_back(Case<CStratResultPhaseMsg>(Make<CStratResultPhaseMsg>(), 2, Bytes().u16(32767)));
    // The slot is the second argument but comes first in the body. The description message further
    // down does the same, with a 4-byte slot.
    cases.push_back(Case<CCampaignSaveMsg>(Make<CCampaignSaveMsg>(std::string("Mine"), uint16_t(3)), 262,
                                           Bytes().u16(3).text("Mine", 260)));
    // The save and load requests from here on share one layout of two 4-byte values, so the bytes
    // are spelled out for some and the others are checked by size.
    cases.push_back(Case<CGameInfoSaveMsg>(Make<CGameInfoSaveMsg>(7u, 2u), 8, Bytes().u32(7).u32(2)));
    cases.push_back(Case<CSavePlayerCityServerMsg>(Make<CSavePlayerCityServerMsg>(8u, 2u), 8));
    cases.push_back(Case<CSaveColonyServerMsg>(Make<CSaveColonyServerMsg>(9u, 2u), 8));
    cases.push_back(Case<CSaveScenarioServerMsg>(Make<CSaveScenarioServerMsg>(10u, 2u), 8));
    cases.push_back(Case<CGameInfoLoadMsg>(Make<CGameInfoLoadMsg>(11u, 4u), 8));
    cases.push_back(Case<CLoadUsersServerMsg>(Make<CLoadUsersServerMsg>(12u, 5u), 8, Bytes().u32(12).u32(5)));
    cases.push_back(Case<CSaveUsersServerMsg>(Make<CSaveUsersServerMsg>(13u, 5u), 8));
    cases.push_back(Case<CDescriptionSaveMsg>(Make<CDescriptionSaveMsg>(std::string("Day 3"), 4u), 264,
                                              Bytes().u32(4).text("Day 3", 260)));
    cases.push_back(Case<CConfirmSaveMsg>(Make<CConfirmSaveMsg>(1u), 4, Bytes().u32(1)));

    // ---- strategic ----
    cases.push_back(Empty<CStratAcceptedMsg>());
    cases.push_back(Empty<CEndStratResultPhaseMsg>());
    cases.push_back(Empty<CEndAnimPhaseMsg>());
    cases.push_back(Empty<CCheatUpgradeTechMsg>());
    cases.push_back(Empty<CCheatUpgradeResMsg>());
    // Written as raw bytes to pin the byte order: 10 as a 2-byte value is 10, 0, low byte first.
    cases.push_back(Case<CStratPhaseMsg>(Make<CStratPhaseMsg>(uint16_t(10)), 2, {10, 0}));
    cases.push_back(Case<CStratHostAcceptedMsg>(Make<CStratHostAcceptedMsg>(3u), 4, Bytes().u32(3)));
    cases.push_back(Case<CStratFailedMsg>(Make<CStratFailedMsg>(5u), 4, Bytes().u32(5)));
    // The type travels as its value from the rules, 6 for the factory, and not as a pointer or
    // name. The lambda delays the rules lookup until the message is built.
    cases.push_back(Case<CBuildBuildingMsg>(
        [] { return std::make_unique<CBuildBuildingMsg>(Rules::building(bFactory), CPoint(12, 30)); }, 12,
        Bytes().u32(bFactory).u32(12).u32(30)));
    cases.push_back(Case<CBuildWallMsg>([] { return std::make_unique<CBuildWallMsg>(Rules::wall(1), CPoint(4, 5)); },
                                        12, Bytes().u32(1).u32(4).u32(5)));
    cases.push_back(Case<CBuildRoadMsg>([] { return std::make_unique<CBuildRoadMsg>(Rules::road(1), CPoint(4, 5)); },
                                        12, Bytes().u32(1).u32(4).u32(5)));
    cases.push_back(Case<CBuildMineMsg>([] { return std::make_unique<CBuildMineMsg>(Rules::mine(0), CPoint(4, 5)); },
                                        12, Bytes().u32(0).u32(4).u32(5)));
    // A building is named by its id together with its cell. Walls, roads and mines below go by the
    // cell alone, hence 8 bytes instead of 12.
    cases.push_back(Case<CRecycleBuildingMsg>(Make<CRecycleBuildingMsg>(1000001u, CPoint(3, 4)), 12,
                                              Bytes().u32(1000001).u32(3).u32(4)));
    cases.push_back(Case<CRecycleWallMsg>(Make<CRecycleWallMsg>(CPoint(3, 4)), 8, Bytes().u32(3).u32(4)));
    cases.push_back(Case<CRecycleRoadMsg>(Make<CRecycleRoadMsg>(CPoint(3, 4)), 8));
    cases.push_back(Case<CRecycleMineMsg>(Make<CRecycleMineMsg>(CPoint(3, 4)), 8));
    // The body holds the old and the new cell and nothing else; the building's id 1000001 isn't
    // sent. The old cell is read from the object, so the message must be built before the object
    // moves.
    cases.push_back(Case<CMoveBuildingMsg>(
        [] {
            const CBuilding b(Rules::building(bFactory), 1000001, CPoint(12, 30), 1);
            return std::make_unique<CMoveBuildingMsg>(&b, CPoint(14, 30));
        },
        16, Bytes().u32(12).u32(30).u32(14).u32(30)));
    cases.push_back(Case<CMoveWallMsg>(
        [] {
            const CWallChunk w(Rules::wall(1), CPoint(7, 8), 1);
            return std::make_unique<CMoveWallMsg>(&w, CPoint(7, 9));
        },
        16, Bytes().u32(7).u32(8).u32(7).u32(9)));
    cases.push_back(Case<CMoveRoadMsg>(
        [] {
            const CRoadChunk r(Rules::road(0), CPoint(7, 8), 1);
            return std::make_unique<CMoveRoadMsg>(&r, CPoint(8, 8));
        },
        16, Bytes().u32(7).u32(8).u32(8).u32(8)));
    cases.push_back(Case<CMoveMineMsg>(
        [] {
            const CMineUnit m(Rules::mine(0), CPoint(9, 9), 2);
            return std::make_unique<CMoveMineMsg>(&m, CPoint(10, 9));
        },
        16, Bytes().u32(9).u32(9).u32(10).u32(9)));
    // Two lists follow the name, each with a 2-byte count. A province takes two 2-byte values and
    // a building type one 4-byte value: 260 + 2 + 3 * 4 + 2 + 2 * 4 = 284.
    cases.push_back(Case<CUpdateColonyMsg>(
        [] {
            auto m = std::make_unique<CUpdateColonyMsg>();
            m->set_name("C1.mdb");
            m->add_province(true, 2);
            // An unset flag with value 0 between two filled entries shows that such an entry is
            // sent and not skipped.
            m->add_province(false, 0);
            m->add_province(true, 1);
            m->add_building_type(bHQ);
            m->add_building_type(bFactory);
            return m;
        },
        284,
        Bytes().text("C1.mdb", 260).u16(3).u16(1).u16(2).u16(0).u16(0).u16(1).u16(1).u16(2).u32(bHQ)
            .u32(bFactory)));

    // ---- player updates ----
    cases.push_back(Case<CUpdClientResources>(
        [] {
            auto m = std::make_unique<CUpdClientResources>(2);
            m->set_strategic(100);
            // A negative amount must survive the wire: -5 as a 32-bit value is 0xFFFFFFFB.
            m->set_tactical(-5);
            m->set_technical(7);
            return m;
        },
        16, Bytes().u32(2).u32(100).u32(0xFFFFFFFB).u32(7)));
    // After the player and the count come pairs of unit type and level, for the three types set
    // here. That makes 8 + 3 * 8 = 32 bytes.
    cases.push_back(Case<CUpdClientUnitTL>(
        [&rules] {
            CUnitTypeTL table(&rules);
            table.get(Rules::unit_id(0)) = TechLevel(1);
            table.get(Rules::unit_id(1)) = TechLevel(4);
            // Type 2 is left out on purpose of the values above and below it: the pairs carry
            // their type, so gaps in the numbering are fine.
            table.get(Rules::unit_id(3)) = TechLevel(11);
            auto m = std::make_unique<CUpdClientUnitTL>(1);
            m->set_levels(table);
            return m;
        },
        32, Bytes().u32(1).u32(3).u32(0).u32(1).u32(1).u32(4).u32(3).u32(11)));
    // The count 2 is the third value, ahead of the two ids, which gives 12 + 2 * 4 = 20 bytes.
    cases.push_back(Case<CUpdClientUnitAvailable>(
        [] {
            CAutoTypeIdList autos;
            autos.add(autotypeID(2));
            autos.add(autotypeID(5));
            auto m = std::make_unique<CUpdClientUnitAvailable>(3);
            m->fill(autos);
            return m;
        },
        20, Bytes().u32(3).u32(0).u32(2).u32(2).u32(5)));
    cases.push_back(Case<CReqUpdUnitTechMsg>([] { return std::make_unique<CReqUpdUnitTechMsg>(Rules::unit_id(1), 3u); },
                                             8, Bytes().u32(1).u32(3)));
    cases.push_back(Empty<CReqUpdClientUnitAvailable>());

    // ---- scenario updates ----
    cases.push_back(Case<CUpdateUnitsMsg>(
        [&rules] {
            auto m = std::make_unique<CUpdateUnitsMsg>(updateAdd);
            m->add(CMilitaryUnit(Rules::unit(uTank), 5, CPoint(3, 4), 1, rules));
            m->add(CMilitaryUnit(Rules::unit(uInfantry), 6, CPoint(5, 6), 2, rules));
            return m;
        },
        8 + 2 * 48));
    // One building record takes 32 bytes after the same 8-byte start.
    cases.push_back(Case<CUpdateBuildingsMsg>(
        [] {
            auto m = std::make_unique<CUpdateBuildingsMsg>(updateModify);
            m->add(CBuilding(Rules::building(bFactory), 1000001, CPoint(12, 30), 1));
            return m;
        },
        8 + 32));
    // Two records rather than one, so that the size also depends on the record length of 12 being
    // repeated correctly.
    cases.push_back(Case<CUpdateWallsMsg>(
        [] {
            auto m = std::make_unique<CUpdateWallsMsg>(updateAdd);
            m->add(CWallChunk(Rules::wall(1), CPoint(7, 8), 1));
            m->add(CWallChunk(Rules::wall(2), CPoint(7, 9), 3));
            return m;
        },
        8 + 2 * 12));
    // Road records are the most compact ones here: type, x, y and the last constructor argument in
    // 2 bytes each. The first value of the body is 2 for a removal.
    cases.push_back(Case<CUpdateRoadsMsg>(
        [] {
            auto m = std::make_unique<CUpdateRoadsMsg>(updateRemove);
            m->add(CRoadChunk(Rules::road(0), CPoint(7, 8), 1));
            return m;
        },
        8 + 8, Bytes().u32(2).u32(1).u16(0).u16(7).u16(8).u16(1)));
    cases.push_back(Case<CUpdateMinesMsg>(
        [] {
            auto m = std::make_unique<CUpdateMinesMsg>(updateAdd);
            m->add(CMineUnit(Rules::mine(1), CPoint(9, 9), 2));
            return m;
        },
        8 + 40));
    // The owner value 3 comes before the cell on the wire, although the constructor takes the cell
    // first. The HQ position message below has the same layout.
    cases.push_back(Case<CUpdateDeployMsg>(
        [] {
            auto m = std::make_unique<CUpdateDeployMsg>(updateAdd);
            m->add(CMapZone(CPoint(10, 20), 3));
            return m;
        },
        8 + 12, Bytes().u32(1).u32(1).u32(3).u32(10).u32(20)));
    cases.push_back(Case<CUpdateHQPosMsg>(
        [] {
            auto m = std::make_unique<CUpdateHQPosMsg>(updateAdd);
            m->add(CHQPos(CPoint(10, 20), 3));
            return m;
        },
        8 + 12, Bytes().u32(1).u32(1).u32(3).u32(10).u32(20)));
    cases.push_back(Case<CUpdateMapMsg>(
        [] {
            // The map lives just as long as this factory call, so the message must take what it
            // needs from a cell when the cell is added.
            CMapScenario map;
            map.CreateMap(24, 24, Rules::terrain("GRASS"));
            // One cell differs from the fill, so the body shows whether the terrain is read at the
            // given cell.
            map.SetTerrain(2, 3, Rules::terrain("FOREST"));
            auto m = std::make_unique<CUpdateMapMsg>();
            // Cells are sent in the order they are added, not sorted by position. Each takes x, y
            // and a 16-byte terrain name, 24 bytes in all.
            m->add_cell(map, CPoint(2, 3));
            m->add_cell(map, CPoint(0, 0));
            return m;
        },
        4 + 2 * 24, Bytes().u32(2).u32(2).u32(3).text("FOREST", 16).u32(0).u32(0).text("GRASS", 16)));

    // ---- tactical ----
    cases.push_back(Empty<CGoDeployMsg>());
    cases.push_back(Empty<CDeployAcceptedMsg>());
    cases.push_back(Empty<CDeployFailedMsg>());
    cases.push_back(Empty<CUnitMoveFailedMsg>());
    cases.push_back(Empty<CRequestEndTactTurnMsg>());
    cases.push_back(Empty<CAItacticMsg>());
    cases.push_back(Empty<CEndAftermathCampaignMsg>());
    cases.push_back(Empty<CCheatWinScenMsg>());
    cases.push_back(Empty<CCheatLoseScenMsg>());
    // Of the whole unit just its id, 42, is sent.
    cases.push_back(Case<CCheatUpgradeAPMsg>(
        [&rules] {
            const CMilitaryUnit u(Rules::unit(uTank), 42, CPoint(3, 4), 1, rules);
            return std::make_unique<CCheatUpgradeAPMsg>(&u);
        },
        4, Bytes().u32(42)));
    // The default-built message sends id 0.
    cases.push_back(Case<CCheatUpgradeARMsg>(Make<CCheatUpgradeARMsg>(), 4, Bytes().u32(0)));
    // A unit type is sent as two values, type and level, so level 1 of the tank must be looked up
    // with its level here.
    cases.push_back(Case<CReqDeployUnitMsg>(
        [] { return std::make_unique<CReqDeployUnitMsg>(Rules::unit(uTank, 1), CPoint(6, 7)); }, 16,
        Bytes().u32(uTank).u32(1).u32(6).u32(7)));
    cases.push_back(Case<CRecallUnitMsg>(Make<CRecallUnitMsg>(42u, CPoint(6, 7)), 12, Bytes().u32(42).u32(6).u32(7)));
    // The leading value has 2 bytes and the count 4, so the size is 2 + 4 + 2 * 4 = 14.
    cases.push_back(Case<CReinfAcceptedMsg>(
        [] {
            auto m = std::make_unique<CReinfAcceptedMsg>(2);
            m->add_unit_id(11);
            m->add_unit_id(12);
            return m;
        },
        14, Bytes().u16(2).u32(2).u32(11).u32(12)));
    cases.push_back(Case<CReinfUnitMsg>(
        [&rules] {
            auto m = std::make_unique<CReinfUnitMsg>();
            m->add(CMilitaryUnit(Rules::unit(uTank), 5, CPoint(3, 4), 1, rules));
            return m;
        },
        8 + 48));
    cases.push_back(Case<CTacticPhaseMsg>(Make<CTacticPhaseMsg>(uint16_t(10), uint16_t(10)), 4, {10, 0, 10, 0}));
    // The type is followed by the number of cells and then 8 bytes per cell: 8 + 2 * 8 = 24.
    cases.push_back(Case<CReqAutomatedUnit>(
        [] {
            auto m = std::make_unique<CReqAutomatedUnit>(autotypeID(3));
            m->add_cell(CPoint(1, 2));
            m->add_cell(CPoint(3, 4));
            return m;
        },
        24, Bytes().u32(3).u32(2).u32(1).u32(2).u32(3).u32(4)));
    cases.push_back(Case<CGoTacticMsg>(Make<CGoTacticMsg>(3u, 8u, 1u), 12, Bytes().u32(3).u32(8).u32(1)));
    // The last argument is sent first: the arguments 3, 8, 1, 2 become 2, 3, 8, 1. The other three
    // keep the order of the message above.
    cases.push_back(Case<CGoTacticWaitMsg>(Make<CGoTacticWaitMsg>(3u, 8u, 1u, 2u), 16,
                                           Bytes().u32(2).u32(3).u32(8).u32(1)));
    // After a 4-byte unit count, each unit has its id and a 2-byte number of points. A point is
    // five 2-byte values: x, y, cost, stop flag and facing. The path keeps coordinates and cost in
    // 32 bits, so they are narrowed on the wire.
    cases.push_back(Case<CRequestUnitMoveMsg>(
        [] {
            auto m = std::make_unique<CRequestUnitMoveMsg>();
            m->add_unit(21, Path(3, 10));
            // An empty path is legal and still takes 6 bytes, the id and a count of 0.
            m->add_unit(22, CMoveList());
            return m;
        },
        4 + 6 + 30 + 6,
        Bytes().u32(2).u32(21).u16(3).u16(10).u16(10).u16(3).u16(1).u16(0).u16(11).u16(12).u16(4).u16(1)
            .u16(1).u16(12).u16(14).u16(5).u16(1).u16(2).u32(22).u16(0)));
    // The target cell and the flag are given to the constructor but come last in the body, after
    // the units: the closing 6 bytes are 8, 9 and 1.
    cases.push_back(Case<CRequestUnitShootMsg>(
        [] {
            auto m = std::make_unique<CRequestUnitShootMsg>(true, CPoint(8, 9));
            m->add_unit(21, Path(1, 10));
            return m;
        },
        4 + 6 + 10 + 6,
        Bytes().u32(1).u32(21).u16(1).u16(10).u16(10).u16(3).u16(1).u16(0).u16(8).u16(9).u16(1)));
    // The two lists have their own counts and different element sizes: ids take 4 bytes each, a
    // position takes 2 bytes per coordinate. Together that is 4 + 4 + 8 + 4 + 4 = 24.
    cases.push_back(Case<CScenarioObjectiveMsg>(
        [] {
            return std::make_unique<CScenarioObjectiveMsg>(1u, CIdList{5, 6}, CPosList{CPoint(3, 4)});
        },
        4 + 4 + 8 + 4 + 4, Bytes().u32(1).u32(2).u32(5).u32(6).u32(1).u16(3).u16(4)));
    // The ten values are all different, so the bytes below show the layout: it goes field by
    // field, not score by score. First come 1 and 5, then 2 and 6, and at the end 50 and 90.
    const std::vector<AftermathScore> two = {{1, 2, 3, 4, 50}, {5, 6, 7, 8, 90}};
    cases.push_back(Case<CGoAftermathMsg>(
        Make<CGoAftermathMsg>(true, two, uint16_t(12)), 26,
        Bytes().u16(1).u16(2).u16(1).u16(5).u16(2).u16(6).u16(3).u16(7).u16(4).u16(8).u16(50).u16(90).u16(12)));
    // Same layout as the message above: flag and count in 4 bytes, 2 * 10 for the scores and 2 for
    // the last value.
    cases.push_back(Case<CGoAftermathSkirmishMsg>(Make<CGoAftermathSkirmishMsg>(false, two, uint16_t(0)), 26));
    cases.push_back(Case<CGoAftermathDeathMatchMsg>(Make<CGoAftermathDeathMatchMsg>(true, two, uint16_t(0)), 26));
    cases.push_back(Case<CGoAftermathCounterAttMsg>(Make<CGoAftermathCounterAttMsg>(true, two, uint16_t(0)), 26));
    // The extra argument adds 2 bytes to the common 26.
    cases.push_back(Case<CGoAftermathCampaignMsg>(Make<CGoAftermathCampaignMsg>(true, two, uint16_t(3), true), 28));

    // ---- the tactical batch ----
    cases.push_back(Case<CMultiNetMsg>(
        [] {
            CTacticMMsgList list;
            // The explosion must exist before the message that follows it, because that one is
            // built with the explosion's sequence number. The batch is made from the list once
            // both are in it.
            CTMMsgMineExplosion explosion(CPoint(4, 5), list, 0);
            list.add(explosion);
            CTMMsgDtrMine gone(CPoint(4, 5), list, explosion.get_seq(), 0);
            list.add(gone);
            auto m = std::make_unique<CMultiNetMsg>(list);
            m->set_view_pos(CPoint(4, 5), true);
            return m;
        },
        20 + 28));
    return cases;
}

} // namespace

class MessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTable, TravelsUnderItsClassNameWithTheBodyOfItsParts)
{
    const MessageCase& c = GetParam();
    const std::unique_ptr<CMsgObject> message = c.build();
    // The whole stream is taken here, since the type name lies in front of the body.
    const std::vector<uint8_t> stream = Stream(*message);
    // A string comparison of the raw bytes also requires a terminating zero right behind the name.
    EXPECT_STREQ(reinterpret_cast<const char*>(stream.data()), (".?AV" + c.name + "@@").c_str());
    const std::vector<uint8_t> body = Body(*message);
    EXPECT_EQ(body.size(), c.bodySize);
    // Without this test, each case that gives no bytes would be compared with an empty body and
    // fail.
    if (!c.exact.empty()) {
        EXPECT_EQ(body, c.exact);
    }
}

TEST_P(MessageTable, RoundTripGivesTheSameBody)
{
    const MessageCase& c = GetParam();
    const std::unique_ptr<CMsgObject> message = c.build();
    // The id has to be set before to_net, which writes the stream; 77 is no default, so a lost id
    // would show.
    message->set_id(77);
    // Decoding works on a clone, as a receiver would have it, and not on the stream the message
    // was written to.
    auto received = message->to_net()->Clone();
    const std::unique_ptr<CMsgObject> copy = c.blank();
    copy->from_net(*received);
    EXPECT_EQ(copy->get_id(), 77u);
    // Comparing encoded bodies needs no equality operator on the message classes. It can't see a
    // field that is missing from both directions; the size and byte checks above cover that.
    EXPECT_EQ(Body(*copy), Body(*message));
    // A decoder that reads too little could still give equal bodies when the rest is zero, so the
    // end of the stream is checked as well.
    EXPECT_EQ(received->Remaining(), 0u) << "decode left bytes unread";
}

// A suite of its own because a message without a body can't be cut short.
class MessageBodyTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBodyTable, ShortBodyIsRefusedWithAnError)
{
    const MessageCase& c = GetParam();
    const std::unique_ptr<CMsgObject> message = c.build();
    std::vector<uint8_t> body = Body(*message);
    // Cuts off the last byte, about half, or all but one byte. A body of 392 is tried with 391,
    // 196 and 1, so both late and early fields run out of data. For the smallest body, 2 bytes,
    // all three cuts are 1.
    for (size_t cut : {body.size() - 1, body.size() / 2, size_t(1)}) {
        std::vector<uint8_t> shorter(body.begin(), body.begin() + long(cut));
        auto stream = Received(".?AV" + c.name + "@@", shorter);
        // A fresh message for each cut, as a failed decode may leave the object partly filled.
        const std::unique_ptr<CMsgObject> copy = c.blank();
        EXPECT_THROW(copy->from_net(*stream), CStringError) << c.name << " cut to " << cut;
    }
}

std::vector<MessageCase> CasesWithBody()
{
    std::vector<MessageCase> cases = Cases();
    // Bodies of size 0 have to go: size() - 1 is unsigned and would wrap round to a huge cut.
    std::erase_if(cases, [](const MessageCase& c) { return c.bodySize == 0; });
    return cases;
}

// Test names must be unique within a suite and made of letters, digits and underscores. The class
// name fits, as long as each class is listed once.
std::string CaseName(const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryClass, MessageTable, ::testing::ValuesIn(Cases()), CaseName);
// Runs over the filtered table, so a new entry with a body gets the cut test without further work.
INSTANTIATE_TEST_SUITE_P(EveryClassWithABody, MessageBodyTable, ::testing::ValuesIn(CasesWithBody()), CaseName);
