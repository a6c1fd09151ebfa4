/*
 * Feeds arbitrary bytes to the message decoders and builds the seeds the fuzzers start from. One
 * macro list of classes fills the name table, registers the handlers and makes the message seeds,
 * so a class has the same number in all three. Message input goes through the dispatcher to
 * CFuzzOwner, which encodes each decoded message again; batch input is decoded directly, unpacked
 * and replayed with CFuzzPlayer. Seeds for a chosen class or a batch carry no stream header,
 * because StreamOf writes a new one.
 */
#include "fuzz/FuzzTargets.h"

#include <memory>
#include <string>

#include "model/core/MSG_net.h"
#include "model/core/NetMsgDispatch.h"
#include "model/core/NetMsgHandler.h"
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/lists/StringList2.h"
#include "model/messages/FlowMessages.h"
#include "model/messages/MenuMessages.h"
#include "model/messages/PlayerUpdateMessages.h"
#include "model/messages/StratMessages.h"
#include "model/messages/TacticMMsgList.h"
#include "model/messages/TacticMessages.h"
#include "model/messages/UpdateMessages.h"
#include "model/rules/MoveList.h"
#include "platform/sys/Error.h"

// Every message class of the game model.
#define MARZOL_FUZZ_MESSAGES(X)                                                                    \
    X(CMenuScenarioInfo_Client) X(CMenuScenarioInfo_Server) X(CMenuPlayerLogin_Client)             \
    X(CMenuPlayerLogin_Server) X(CMenuPlayerLoginFailed) X(CMenuPlayerLoginAuto)                   \
    X(CStartGameMsg_server) X(CLoadGlobalServerMsg) X(CArmyPhaseMsg) X(CArmyAcceptedMsg)           \
    X(CStartGameMsg_client) X(CLoadColonyServerMsg) X(CLoadColonyClientMsg)                        \
    X(CLoadScenarioServerMsg) X(CLoadScenarioClientMsg) X(CAnimPhaseMsg) X(CStratResultPhaseMsg)   \
    X(CCampaignSaveMsg) X(CGameInfoSaveMsg) X(CSavePlayerCityServerMsg) X(CSaveColonyServerMsg)    \
    X(CSaveScenarioServerMsg) X(CGameInfoLoadMsg) X(CLoadUsersServerMsg) X(CSaveUsersServerMsg)    \
    X(CDescriptionSaveMsg) X(CConfirmSaveMsg) X(CStratAcceptedMsg) X(CEndStratResultPhaseMsg)      \
    X(CEndAnimPhaseMsg) X(CCheatUpgradeTechMsg) X(CCheatUpgradeResMsg) X(CStratPhaseMsg)           \
    X(CStratHostAcceptedMsg) X(CStratFailedMsg) X(CBuildBuildingMsg) X(CBuildWallMsg)              \
    X(CBuildRoadMsg) X(CBuildMineMsg) X(CRecycleBuildingMsg) X(CRecycleWallMsg) X(CRecycleRoadMsg) \
    X(CRecycleMineMsg) X(CMoveBuildingMsg) X(CMoveWallMsg) X(CMoveRoadMsg) X(CMoveMineMsg)         \
    X(CUpdateColonyMsg) X(CUpdClientResources) X(CUpdClientUnitTL) X(CUpdClientUnitAvailable)      \
    X(CReqUpdUnitTechMsg) X(CReqUpdClientUnitAvailable) X(CUpdateUnitsMsg) X(CUpdateBuildingsMsg)  \
    X(CUpdateWallsMsg) X(CUpdateRoadsMsg) X(CUpdateMinesMsg) X(CUpdateDeployMsg)                   \
    X(CUpdateHQPosMsg) X(CUpdateMapMsg) X(CGoDeployMsg) X(CDeployAcceptedMsg) X(CDeployFailedMsg)  \
    X(CUnitMoveFailedMsg) X(CRequestEndTactTurnMsg) X(CAItacticMsg) X(CEndAftermathCampaignMsg)    \
    X(CCheatWinScenMsg) X(CCheatLoseScenMsg) X(CCheatUpgradeAPMsg) X(CCheatUpgradeARMsg)           \
    X(CReqDeployUnitMsg) X(CRecallUnitMsg) X(CReinfAcceptedMsg) X(CReinfUnitMsg) X(CTacticPhaseMsg) \
    X(CReqAutomatedUnit) X(CGoTacticMsg) X(CGoTacticWaitMsg) X(CRequestUnitMoveMsg)                \
    X(CRequestUnitShootMsg) X(CScenarioObjectiveMsg) X(CGoAftermathMsg) X(CGoAftermathSkirmishMsg) \
    X(CGoAftermathDeathMatchMsg) X(CGoAftermathCounterAttMsg) X(CGoAftermathCampaignMsg)           \
    X(CMultiNetMsg)

namespace {

// The position in the list is the class number in the first input byte. Inserting a class in the
// middle therefore changes what inputs saved earlier stand for.
const char* const kTypeNames[] = {
#define MARZOL_FUZZ_NAME(Cls) Cls::NetTypeName,
    MARZOL_FUZZ_MESSAGES(MARZOL_FUZZ_NAME)
#undef MARZOL_FUZZ_NAME
};
// One byte selects the class, so classes past the 256th could not be reached.
constexpr size_t kClassCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// Handles every class: a decoded message is sent on again, which walks every field it holds.
class CFuzzOwner {
public:
    // A template, because registration needs a handler for each message type; the body is the same
    // for all but CMultiNetMsg.
    template <typename Msg>
    void nmsg_Any(const Msg& message, uint32_t)
    {
        try {
            // The new stream is dropped at once; only the walk through the fields counts.
            message.to_net();
        } catch (const CStringError&) {
            // Some decoded messages may not be sent on (no type, no target): refused cleanly.
        }
        // Decided at compile time, so unpack need not exist in the other classes. It stands
        // outside the try above, so an error from it leaves the handler.
        if constexpr (std::is_same_v<Msg, CMultiNetMsg>) {
            CTacticMMsgList list;
            message.unpack(list);
        }
    }
};

CNetMsgDispatch& Dispatch()
{
    static CFuzzOwner owner;
    // Built on the first call and kept for all later inputs, so the registration runs once. The
    // owner is static too, as the handlers are registered with its address.
    static CNetMsgDispatch* dispatch = [] {
        auto* d = new CNetMsgDispatch;
#define MARZOL_FUZZ_REGISTER(Cls) RegisterNetMsgHandler<Cls>(*d, &owner, &CFuzzOwner::nmsg_Any<Cls>);
        MARZOL_FUZZ_MESSAGES(MARZOL_FUZZ_REGISTER)
#undef MARZOL_FUZZ_REGISTER
        return d;
    }();
    return *dispatch;
}

// Gives the whole stream, header included; callers that need only the body cut off
// MSG_NET_HEADER_SIZE bytes. A message that refuses to_net throws from here.
std::vector<uint8_t> StreamBytes(const CMsgObject& message)
{
    std::unique_ptr<MSG_net> stream = message.to_net();
    std::vector<uint8_t> bytes(stream->GetLength());
    // Back to the start, so that the read covers the header as well.
    stream->Seek(0);
    stream->Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// A received stream of the type name holding the body.
std::unique_ptr<MSG_net> StreamOf(const char* typeName, const uint8_t* body, size_t size)
{
    ImplMSG_net sending(typeName, 0);
    if (size)
        sending.Write(body, uint32_t(size));
    // The length and the bytes are taken only after this, so they are those of the completed
    // stream.
    sending.Finish();
    std::vector<uint8_t> bytes(sending.GetLength());
    sending.Read(bytes.data(), uint32_t(bytes.size()));
    // Made from raw bytes, by the same constructor as the whole-stream input in FuzzMessageInput,
    // so the body arrives as received data.
    return std::make_unique<ImplMSG_net>(std::move(bytes));
}

// Lets a batch be replayed without a game: it changes no state and only makes calls between the
// records.
class CFuzzPlayer : public CTacticRecordPlayer {
public:
    void play(CTacticMMsg& record, const CTacticMMsg* predecessor, int32_t, CTacticReplayContext&) override
    {
        // The first record of a chain has no predecessor. Otherwise the call goes through the
        // predecessor, and its result is not used.
        if (predecessor)
            predecessor->event_end_tick(record.get_after_index());
    }
    int32_t event_end_tick(const CTacticMMsg& record, int32_t index) const override
    {
        // A made-up tick that depends on both values: sequence number 3 and index 2 give 5.
        return int32_t(record.get_seq()) + index;
    }
};

} // namespace

void FuzzMessageInput(const uint8_t* data, size_t size)
{
    // As a whole received stream: header checks, then the dispatcher.
    try {
        // The bytes are copied, so the stream does not depend on the fuzzer's buffer. Most random
        // input is expected to end here with a CStringError, which counts as a normal refusal.
        ImplMSG_net stream(std::vector<uint8_t>(data, data + size));
        Dispatch().Dispatch(stream, 1);
    } catch (const CStringError&) {
    }
    // As the body of the class the first byte names.
    if (size == 0)
        return;
    // The bytes 2, 7, 9 mean class 2 with the body 7, 9. A first byte equal to kClassCount wraps
    // round to class 0, and a single byte gives an empty body.
    auto stream = StreamOf(kTypeNames[data[0] % kClassCount], data + 1, size - 1);
    // Not inside a try, unlike the first pass: an exception that leaves the dispatcher here
    // reaches the fuzzer.
    Dispatch().Dispatch(*stream, 1);
}

void FuzzTacticBatchInput(const uint8_t* data, size_t size)
{
    try {
        // The class is fixed, so there is no selecting byte and the whole input is the body.
        auto stream = StreamOf(CMultiNetMsg::NetTypeName, data, size);
        CMultiNetMsg message;
        message.from_net(*stream);
        CTacticMMsgList list;
        message.unpack(list);
        CFuzzPlayer player;
        CTacticReplayContext context;
        // The context holds only a pointer, so the player has to live until replay returns.
        context.player = &player;
        list.replay(context);
    } catch (const CStringError&) {
    }
}

std::vector<std::vector<uint8_t>> MessageSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // The seed of class i starts with i, then a body of that class made by the round trip of
    // a filled message where one is simple to fill, else an empty body.
    auto add = [&](size_t index, const CMsgObject& message) {
        // Comes before both push_back calls, so a class that refuses adds nothing here and gets
        // just the one-byte seed from the catch below.
        std::vector<uint8_t> bytes = StreamBytes(message);
        std::vector<uint8_t> seed{uint8_t(index)};
        // Class 2 gives the byte 2 followed by its body, the form that the second pass of
        // FuzzMessageInput takes apart.
        seed.insert(seed.end(), bytes.begin() + MSG_NET_HEADER_SIZE, bytes.end());
        seeds.push_back(seed);
        seeds.push_back(bytes); // and the whole stream
    };
    size_t i = 0;
// Each message is default-built. The ++i stands after the catch, so the number stays in step with
// kTypeNames even when a class refuses.
#define MARZOL_FUZZ_SEED(Cls)                                                                      \
    try {                                                                                          \
        add(i, Cls());                                                                             \
    } catch (const CStringError&) {                                                                \
        seeds.push_back({uint8_t(i)});                                                             \
    }                                                                                              \
    ++i;
    MARZOL_FUZZ_MESSAGES(MARZOL_FUZZ_SEED)
#undef MARZOL_FUZZ_SEED
    return seeds;
}

std::vector<std::vector<uint8_t>> TacticBatchSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    CTacticMMsgList list;
    const CTMMsgMineExplosion explosion(CPoint(3, 4), list, 0);
    list.add(explosion);
    // Takes the explosion's sequence number, as the building does below, while the tech record
    // takes the mine's. The batch thus has two records that refer to one, and a chain of three.
    const CTMMsgDtrMine mine(CPoint(3, 4), list, explosion.get_seq(), 0);
    list.add(mine);
    CPosList cells{CPoint(1, 1), CPoint(2, 1)};
    CStringList2 ruins{"RUIN1", "RUIN2"};
    const CTMMsgDtrBuilding building(1000001, cells, ruins, list, explosion.get_seq(), 0);
    list.add(building);
    const CTMMsgTech tech(1000002, 1, list, mine.get_seq());
    list.add(tech);
    const std::vector<uint8_t> bytes = StreamBytes(CMultiNetMsg(list));
    // The header is cut off because FuzzTacticBatchInput treats all its input as the body.
    seeds.emplace_back(bytes.begin() + MSG_NET_HEADER_SIZE, bytes.end());
    // The second seed is a batch without records, the smallest valid start.
    const std::vector<uint8_t> empty = StreamBytes(CMultiNetMsg(CTacticMMsgList()));
    seeds.emplace_back(empty.begin() + MSG_NET_HEADER_SIZE, empty.end());
    return seeds;
}
