#pragma once
// Messages of a battle: the phase and turn notices, the players' deployments, recalls, moves,
// shots, automated units and turn ends, the objective, the aftermath and the developer cheats.
// The results of orders travel separately, as tactical records in one batch message.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/messages/UpdateMessages.h"
#include "model/types/TypeIds.h"
#include "model/util/Rect.h"

class CGlobalTypes;
class CIdList;
class CMilitaryUnit;
class CMoveList;
class CPosList;
class CUnitType;

class CGoDeployMsg : public CMsgObject {
    DECLARE_NET_MSG(CGoDeployMsg)
};

class CDeployAcceptedMsg : public CMsgObject {
    DECLARE_NET_MSG(CDeployAcceptedMsg)
};

// A deployment or an automated unit was refused.
class CDeployFailedMsg : public CMsgObject {
    DECLARE_NET_MSG(CDeployFailedMsg)
};

class CUnitMoveFailedMsg : public CMsgObject {
    DECLARE_NET_MSG(CUnitMoveFailedMsg)
};

class CRequestEndTactTurnMsg : public CMsgObject {
    DECLARE_NET_MSG(CRequestEndTactTurnMsg)
};

// The server's note to itself: run the next slice of the computer player's turn.
class CAItacticMsg : public CMsgObject {
    DECLARE_NET_MSG(CAItacticMsg)
};

class CEndAftermathCampaignMsg : public CMsgObject {
    DECLARE_NET_MSG(CEndAftermathCampaignMsg)
};

class CCheatWinScenMsg : public CMsgObject {
    DECLARE_NET_MSG(CCheatWinScenMsg)
};

class CCheatLoseScenMsg : public CMsgObject {
    DECLARE_NET_MSG(CCheatLoseScenMsg)
};

// The body of the unit cheats: the unit's id, 0 when no unit was given.
class CCheatUnitMsg : public CMsgObject {
public:
    explicit CCheatUnitMsg(const CMilitaryUnit* unit = nullptr);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_unit_id() const { return m_unitId; }

private:
    uint32_t m_unitId;
};

// Cheat: the unit's action points are refilled.
class CCheatUpgradeAPMsg : public CCheatUnitMsg {
    DECLARE_NET_MSG(CCheatUpgradeAPMsg)
    using CCheatUnitMsg::CCheatUnitMsg;
};

// Cheat: the unit's armour is restored.
class CCheatUpgradeARMsg : public CCheatUnitMsg {
    DECLARE_NET_MSG(CCheatUpgradeARMsg)
    using CCheatUnitMsg::CCheatUnitMsg;
};

class CReqDeployUnitMsg : public CMsgObject {
    DECLARE_NET_MSG(CReqDeployUnitMsg)

    CReqDeployUnitMsg() = default;
    // Throws "CReqDeployUnitMsg ctor" without a valid unit type.
    CReqDeployUnitMsg(const CUnitType* type, const CPoint& cell);

    // Throws "CReqDeployUnitMsg::encode" when no type was given.
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // The catalogue's type of the id and tech level; null when it has none.
    const CUnitType* get_unit_type(const CGlobalTypes& globals) const;
    CPoint get_pos() const { return CPoint(int32_t(m_x), int32_t(m_y)); }
    uint32_t get_type_value() const { return m_typeId; }
    uint32_t get_tech_level() const { return m_techLevel; }

private:
    uint32_t m_typeId = NoTypeValue;
    uint32_t m_techLevel = 0;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
};

class CRecallUnitMsg : public CMsgObject {
    DECLARE_NET_MSG(CRecallUnitMsg)

    static constexpr uint32_t noUnit = 0xFFFFFFFF;

    CRecallUnitMsg() = default;
    CRecallUnitMsg(uint32_t unitId, const CPoint& cell) : m_id(unitId), m_x(uint32_t(cell.x)), m_y(uint32_t(cell.y)) {}

    // Encode, Id and Pos throw "CRecallUnitMsg::encode" (::Id, ::Pos) while no unit is named.
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t Id() const;
    CPoint Pos() const;

private:
    uint32_t m_id = noUnit;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
};

class CReinfAcceptedMsg : public CMsgObject {
    DECLARE_NET_MSG(CReinfAcceptedMsg)

    static constexpr uint32_t limit = 1024;

    // The sending client's player number; 5 when the server sends it.
    explicit CReinfAcceptedMsg(uint16_t player = 5) : m_player(player) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // False when 1024 ids are in.
    bool add_unit_id(uint32_t id);
    int get_count() const { return int(m_ids.size()); }
    bool get_unit_id(int index, uint32_t& id) const;
    uint16_t get_player() const { return m_player; }

private:
    uint16_t m_player;
    std::vector<uint32_t> m_ids;
};

// Reinforcement units: a unit update that always adds.
class CReinfUnitMsg : public CUpdateUnitsMsg {
    DECLARE_NET_MSG(CReinfUnitMsg)

    CReinfUnitMsg() : CUpdateUnitsMsg(updateAdd) {}
};

class CTacticPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CTacticPhaseMsg)

    // The first value is kept without use; the time limit is in minutes.
    explicit CTacticPhaseMsg(uint16_t unused = 0, uint16_t timeLimit = 0) : m_unused(unused), m_timeLimit(timeLimit) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint16_t get_unused() const { return m_unused; }
    uint16_t get_time_limit() const { return m_timeLimit; }

private:
    uint16_t m_unused;
    uint16_t m_timeLimit;
};

class CReqAutomatedUnit : public CMsgObject {
    DECLARE_NET_MSG(CReqAutomatedUnit)

    // The client sends one or two cells; more are carried but bounded.
    static constexpr uint32_t limit = 1024;

    explicit CReqAutomatedUnit(autotypeID type = autotypeID_MAX) : m_type(uint32_t(type)) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // False when the request is full.
    bool add_cell(const CPoint& cell);
    int get_count() const { return int(m_x.size()); }
    bool get_cell(int index, CPoint& cell) const;
    uint32_t get_type() const { return m_type; }

private:
    uint32_t m_type;
    std::vector<uint32_t> m_x;
    std::vector<uint32_t> m_y;
};

class CGoTacticMsg : public CMsgObject {
    DECLARE_NET_MSG(CGoTacticMsg)

    CGoTacticMsg(uint32_t turn = 0, uint32_t turnsLeft = 0, uint32_t progress = 0)
        : m_turn(turn), m_turnsLeft(turnsLeft), m_progress(progress) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_turn() const { return m_turn; }
    uint32_t get_turns_left() const { return m_turnsLeft; }
    uint32_t get_progress() const { return m_progress; }

private:
    uint32_t m_turn;
    uint32_t m_turnsLeft;
    uint32_t m_progress;
};

class CGoTacticWaitMsg : public CMsgObject {
    DECLARE_NET_MSG(CGoTacticWaitMsg)

    CGoTacticWaitMsg(uint32_t turn = 0, uint32_t turnsLeft = 0, uint32_t progress = 0, uint32_t player = 5)
        : m_player(player), m_turn(turn), m_turnsLeft(turnsLeft), m_progress(progress) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_player() const { return m_player; }
    uint32_t get_turn() const { return m_turn; }
    uint32_t get_turns_left() const { return m_turnsLeft; }
    uint32_t get_progress() const { return m_progress; }

private:
    uint32_t m_player;
    uint32_t m_turn;
    uint32_t m_turnsLeft;
    uint32_t m_progress;
};

class CRequestUnitMoveMsg : public CMsgObject {
    DECLARE_NET_MSG(CRequestUnitMoveMsg)

    static constexpr uint32_t maxUnits = 8;

    CRequestUnitMoveMsg() = default;

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // Fills the next slot from the path, point by point; false when all 8 slots are taken or
    // the path has more points than its 16-bit length can say.
    bool add_unit(uint32_t unitId, const CMoveList& path);
    int get_unit_count() const { return int(m_unitCount); }
    // Empties the path (head and tail at half its capacity), appends the points of unit i in
    // order and gives the unit's id; throws "CRequestUnitMoveMsg::get_path: invalid index"
    // outside 0 to count - 1.
    uint32_t get_path(int index, CMoveList& path) const;

private:
    struct slot {
        uint32_t unitId = 0;
        std::vector<uint16_t> x, y, cost, flag, facing;
    };

    std::array<slot, maxUnits> m_slots{};
    uint32_t m_unitCount = 0;
};

class CRequestUnitShootMsg : public CRequestUnitMoveMsg {
    DECLARE_NET_MSG(CRequestUnitShootMsg)

    static constexpr uint16_t noCell = 65535;

    CRequestUnitShootMsg() = default;
    CRequestUnitShootMsg(bool repeatFire, const CPoint& target);

    // Encode and target_pos throw "CUnitShootMsg::encode" (::target_pos) without a target.
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    CPoint target_pos() const;
    bool repeat_fire() const { return m_repeatFire != 0; }

private:
    uint16_t m_targetX = noCell;
    uint16_t m_targetY = noCell;
    uint16_t m_repeatFire = 0;
};

class CScenarioObjectiveMsg : public CMsgObject {
    DECLARE_NET_MSG(CScenarioObjectiveMsg)

    static constexpr uint32_t noObjective = 8;
    // Bounds what a received objective may make us allocate.
    static constexpr uint32_t limit = 65535;

    CScenarioObjectiveMsg() = default;
    CScenarioObjectiveMsg(uint32_t type, const CIdList& ids, const CPosList& cells);

    // Throws "CScenarioObjectiveMsg::encode" for objective type 8 (none).
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_type() const { return m_type; }
    // Each list is emptied first.
    void get_ids(CIdList& ids) const;
    void get_cells(CPosList& cells) const;

private:
    uint32_t m_type = noObjective;
    std::vector<uint32_t> m_ids;
    std::vector<std::pair<uint16_t, uint16_t>> m_cells;
};

// One player's totals at the end of a battle.
struct AftermathScore {
    uint16_t unitsDestroyed = 0;
    uint16_t buildingsDestroyed = 0;
    uint16_t unitsLost = 0;
    uint16_t buildingsLost = 0;
    uint16_t score = 0;
};

// What the aftermath screen shows; made by CGoAftermathMsg::make_results.
struct AftermathResults {
    bool result = false;
    uint16_t playerCount = 0;
    uint16_t techReward = 0;
    std::vector<uint16_t> unitsDestroyed, buildingsDestroyed, unitsLost, buildingsLost, score;
};

class CGoAftermathMsg : public CMsgObject {
    DECLARE_NET_MSG(CGoAftermathMsg)

    // One entry per user of the game.
    static constexpr uint16_t maxPlayers = 5;

    CGoAftermathMsg() = default;
    // Result 1 when the objective was met; one score per player index of the server's list (at
    // most 5); the technology reward of the sites held at the end.
    CGoAftermathMsg(bool result, const std::vector<AftermathScore>& players, uint16_t techReward);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    bool get_result() const { return m_result != 0; }
    uint16_t get_player_count() const { return m_playerCount; }
    uint16_t get_tech_reward() const { return m_techReward; }
    std::unique_ptr<AftermathResults> make_results() const;

private:
    uint16_t m_result = 0;
    uint16_t m_techReward = 0;
    uint16_t m_playerCount = 0;
    std::array<std::array<uint16_t, maxPlayers>, 5> m_arrays{}; // destroyed units, buildings; lost units, buildings; score
};

class CGoAftermathSkirmishMsg : public CGoAftermathMsg {
    DECLARE_NET_MSG(CGoAftermathSkirmishMsg)
    using CGoAftermathMsg::CGoAftermathMsg;
};

class CGoAftermathDeathMatchMsg : public CGoAftermathMsg {
    DECLARE_NET_MSG(CGoAftermathDeathMatchMsg)
    using CGoAftermathMsg::CGoAftermathMsg;
};

class CGoAftermathCounterAttMsg : public CGoAftermathMsg {
    DECLARE_NET_MSG(CGoAftermathCounterAttMsg)
    using CGoAftermathMsg::CGoAftermathMsg;
};

class CGoAftermathCampaignMsg : public CGoAftermathMsg {
    DECLARE_NET_MSG(CGoAftermathCampaignMsg)

    CGoAftermathCampaignMsg() = default;
    // The flag is set when the battle was for the colony's enemy city province.
    CGoAftermathCampaignMsg(bool result, const std::vector<AftermathScore>& players, uint16_t techReward,
                            bool enemyCity)
        : CGoAftermathMsg(result, players, techReward), m_enemyCity(enemyCity ? 1 : 0) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    bool is_enemy_city() const { return m_enemyCity != 0; }

private:
    uint16_t m_enemyCity = 0;
};
