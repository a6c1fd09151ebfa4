#pragma once
// Messages of the strategic turn: building, recycling and moving objects on the province map,
// the host's choice of the next battle, and the colony update.
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/util/Rect.h"

class CBuilding;
class CBuildingType;
class CGlobalTypes;
class CMineType;
class CMineUnit;
class CRoadChunk;
class CRoadType;
class CWallChunk;
class CWallType;

class CStratAcceptedMsg : public CMsgObject {
    DECLARE_NET_MSG(CStratAcceptedMsg)
};

class CEndStratResultPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CEndStratResultPhaseMsg)
};

class CEndAnimPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CEndAnimPhaseMsg)
};

// Cheat: the sender's technical resources are raised.
class CCheatUpgradeTechMsg : public CMsgObject {
    DECLARE_NET_MSG(CCheatUpgradeTechMsg)
};

// Cheat: the sender's strategic resources (in a battle his tactical resources) become 2000.
class CCheatUpgradeResMsg : public CMsgObject {
    DECLARE_NET_MSG(CCheatUpgradeResMsg)
};

class CStratPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CStratPhaseMsg)

    // The time limit of the strategic turn in minutes.
    explicit CStratPhaseMsg(uint16_t timeLimit = 0) : m_timeLimit(timeLimit) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint16_t get_time_limit() const { return m_timeLimit; }

private:
    uint16_t m_timeLimit;
};

class CStratHostAcceptedMsg : public CMsgObject {
    DECLARE_NET_MSG(CStratHostAcceptedMsg)

    explicit CStratHostAcceptedMsg(uint32_t province = 0) : m_province(province) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_province() const { return m_province; }

private:
    uint32_t m_province;
};

// A refused request: the placement rules' failure code (the client shows text 384 + code).
class CStratFailedMsg : public CMsgObject {
    DECLARE_NET_MSG(CStratFailedMsg)

    explicit CStratFailedMsg(uint32_t code = 0) : m_code(code) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_code() const { return m_code; }

private:
    uint32_t m_code;
};

// The body of the build requests: a type id and the cell where the object's area starts.
class CBuildObjectMsg : public CMsgObject {
public:
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    CPoint get_pos() const { return CPoint(int32_t(m_x), int32_t(m_y)); }
    uint32_t get_type_id() const { return m_typeId; }

protected:
    CBuildObjectMsg(uint32_t typeId, const CPoint& cell, uint32_t noType, const char* who);

    uint32_t m_typeId;
    uint32_t m_x;
    uint32_t m_y;

private:
    uint32_t m_noType;   // the type id that names no type; such a request is never sent
    const char* m_who;   // the class's name for its encode error
};

class CBuildBuildingMsg : public CBuildObjectMsg {
    DECLARE_NET_MSG(CBuildBuildingMsg)

    CBuildBuildingMsg();
    // Throws "CBuildBuildingMsg ctor" without a valid type.
    CBuildBuildingMsg(const CBuildingType* type, const CPoint& cell);
    // The catalogue's type of the id; null when it has none.
    const CBuildingType* get_type(const CGlobalTypes& globals) const;
};

class CBuildWallMsg : public CBuildObjectMsg {
    DECLARE_NET_MSG(CBuildWallMsg)

    CBuildWallMsg();
    CBuildWallMsg(const CWallType* type, const CPoint& cell);
    const CWallType* get_type(const CGlobalTypes& globals) const;
};

class CBuildRoadMsg : public CBuildObjectMsg {
    DECLARE_NET_MSG(CBuildRoadMsg)

    CBuildRoadMsg();
    CBuildRoadMsg(const CRoadType* type, const CPoint& cell);
    const CRoadType* get_type(const CGlobalTypes& globals) const;
};

class CBuildMineMsg : public CBuildObjectMsg {
    DECLARE_NET_MSG(CBuildMineMsg)

    CBuildMineMsg();
    CBuildMineMsg(const CMineType* type, const CPoint& cell);
    const CMineType* get_type(const CGlobalTypes& globals) const;
};

class CRecycleBuildingMsg : public CMsgObject {
    DECLARE_NET_MSG(CRecycleBuildingMsg)

    CRecycleBuildingMsg() = default;
    CRecycleBuildingMsg(uint32_t buildingId, const CPoint& cell)
        : m_id(buildingId), m_x(uint32_t(cell.x)), m_y(uint32_t(cell.y)) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_id() const { return m_id; }
    CPoint get_pos() const { return CPoint(int32_t(m_x), int32_t(m_y)); }

private:
    uint32_t m_id = 0;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
};

// The body of the recycle requests of walls, roads and mines: the cell of the object.
class CRecycleCellMsg : public CMsgObject {
public:
    explicit CRecycleCellMsg(const CPoint& cell = {}) : m_x(uint32_t(cell.x)), m_y(uint32_t(cell.y)) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    CPoint get_pos() const { return CPoint(int32_t(m_x), int32_t(m_y)); }

private:
    uint32_t m_x;
    uint32_t m_y;
};

class CRecycleWallMsg : public CRecycleCellMsg {
    DECLARE_NET_MSG(CRecycleWallMsg)
    using CRecycleCellMsg::CRecycleCellMsg;
};

class CRecycleRoadMsg : public CRecycleCellMsg {
    DECLARE_NET_MSG(CRecycleRoadMsg)
    using CRecycleCellMsg::CRecycleCellMsg;
};

class CRecycleMineMsg : public CRecycleCellMsg {
    DECLARE_NET_MSG(CRecycleMineMsg)
    using CRecycleCellMsg::CRecycleCellMsg;
};

// The body of the move requests: the object's old cell (a building's top-left cell) and the new.
class CMoveObjectMsg : public CMsgObject {
public:
    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    CPoint get_old_pos() const { return CPoint(int32_t(m_oldX), int32_t(m_oldY)); }
    CPoint get_new_pos() const { return CPoint(int32_t(m_newX), int32_t(m_newY)); }

protected:
    CMoveObjectMsg() = default;
    CMoveObjectMsg(const CPoint& oldCell, const CPoint& newCell);

    uint32_t m_oldX = 0;
    uint32_t m_oldY = 0;
    uint32_t m_newX = 0;
    uint32_t m_newY = 0;
};

// The move constructors throw "CMoveBuilding::CMoveBuilding: invalid building" (and the like)
// without a valid object.
class CMoveBuildingMsg : public CMoveObjectMsg {
    DECLARE_NET_MSG(CMoveBuildingMsg)

    CMoveBuildingMsg() = default;
    CMoveBuildingMsg(const CBuilding* building, const CPoint& newCell);
};

class CMoveWallMsg : public CMoveObjectMsg {
    DECLARE_NET_MSG(CMoveWallMsg)

    CMoveWallMsg() = default;
    CMoveWallMsg(const CWallChunk* wall, const CPoint& newCell);
};

class CMoveRoadMsg : public CMoveObjectMsg {
    DECLARE_NET_MSG(CMoveRoadMsg)

    CMoveRoadMsg() = default;
    CMoveRoadMsg(const CRoadChunk* road, const CPoint& newCell);
};

class CMoveMineMsg : public CMoveObjectMsg {
    DECLARE_NET_MSG(CMoveMineMsg)

    CMoveMineMsg() = default;
    CMoveMineMsg(const CMineUnit* mine, const CPoint& newCell);
};

// The colony as every client copies it: the database name, each province's captured flag and
// scenario variant (provinces 1 to n), and the building types available to the colony.
class CUpdateColonyMsg : public CMsgObject {
    DECLARE_NET_MSG(CUpdateColonyMsg)

    static constexpr uint32_t nameSize = 260;

    struct province {
        uint16_t captured = 0;
        uint16_t variant = 0;
    };

    CUpdateColonyMsg() = default;

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // Names of 260 characters or more are cut to the 259 that the field holds.
    void set_name(const std::string& name);
    // False when 65535 provinces (building types) are in: the counts travel in 16 bits.
    bool add_province(bool captured, uint16_t variant);
    bool add_building_type(uint32_t typeId);

    const std::string& get_name() const { return m_name; }
    const std::vector<province>& get_provinces() const { return m_provinces; }
    const std::vector<uint32_t>& get_building_types() const { return m_buildingTypes; }

private:
    std::string m_name;
    std::vector<province> m_provinces;
    std::vector<uint32_t> m_buildingTypes;
};
