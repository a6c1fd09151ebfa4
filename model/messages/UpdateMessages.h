#pragma once
// Update messages: up to 1024 storage records of one kind of map object with one action for all
// of them, and the terrain of up to 1024 map cells. The server sends them whenever objects change
// outside the tactical replay; every client applies them to its copy of the scenario.
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/objects/Building.h"
#include "model/objects/DeployZone.h"
#include "model/objects/HQPos.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/WallChunk.h"
#include "model/util/Rect.h"
#include "platform/sys/Error.h"

class CGlobalTypes;
class CMapScenario;
class CTerrainType;

// The action of an update message, applied to every record it carries.
enum ScenarioUpdateAction : uint32_t {
    updateModify = 0,
    updateAdd = 1,
    updateRemove = 2,
    updatePrototype = 3, // carried by the prototypes of the handler tables; never sent
};

template <typename Obj, typename Storage, uint32_t Limit = 1024>
class CScenarioUpdateMsg : public CMsgObject {
public:
    static constexpr uint32_t limit = Limit;
    // Every record kind is as wide on the wire as in memory.
    static constexpr uint32_t recordSize = sizeof(Storage);

    explicit CScenarioUpdateMsg(uint32_t action = updatePrototype) : m_action(action) {}

    // False when the message is full; the sender then sends it and starts a new one.
    bool add(const Obj& object)
    {
        if (m_cargo.size() >= Limit)
            return false;
        Storage record{};
        object.get_storage(record);
        m_cargo.push_back(record);
        return true;
    }

    uint32_t get_action() const { return m_action; }
    int get_count() const { return int(m_cargo.size()); }
    // Throws "CScenarioUpdateMsg::get_record: invalid index" outside 0 to count - 1.
    const Storage& get_record(int index) const
    {
        if (index < 0 || index >= get_count())
            throw CStringError("CScenarioUpdateMsg::get_record: invalid index");
        return m_cargo[size_t(index)];
    }

    void encode(MSG_net& stream) const override
    {
        if (m_cargo.empty())
            throw CStringError("CScenarioUpdateMsg::encode: empty cargo");
        stream.WriteLong(m_action);
        stream.WriteLong(uint32_t(m_cargo.size()));
        for (const Storage& record : m_cargo)
            write_record(stream, record);
    }

    // The message is built empty for every decode; one that already holds records keeps them.
    // A count above the limit, or more records than the body holds, is refused.
    void decode(MSG_net& stream) override
    {
        if (!m_cargo.empty())
            throw CStringError("CScenarioUpdateMsg::decode: cargo not empty");
        uint32_t action;
        stream.ReadLong(action);
        const uint32_t count = stream.ReadCount(Limit, recordSize);
        std::vector<Storage> cargo(count);
        for (Storage& record : cargo)
            read_record(stream, record);
        m_action = action;
        m_cargo = std::move(cargo);
    }

protected:
    virtual void write_record(MSG_net& stream, const Storage& record) const = 0;
    virtual void read_record(MSG_net& stream, Storage& record) const = 0;

private:
    uint32_t m_action;
    std::vector<Storage> m_cargo;
};

class CUpdateUnitsMsg : public CScenarioUpdateMsg<CMilitaryUnit, CMilitaryUnit::storage> {
    DECLARE_NET_MSG(CUpdateUnitsMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CMilitaryUnit::storage& record) const override;
    void read_record(MSG_net& stream, CMilitaryUnit::storage& record) const override;
};

class CUpdateBuildingsMsg : public CScenarioUpdateMsg<CBuilding, CBuilding::storage> {
    DECLARE_NET_MSG(CUpdateBuildingsMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CBuilding::storage& record) const override;
    void read_record(MSG_net& stream, CBuilding::storage& record) const override;
};

class CUpdateWallsMsg : public CScenarioUpdateMsg<CWallChunk, CWallChunk::storage> {
    DECLARE_NET_MSG(CUpdateWallsMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CWallChunk::storage& record) const override;
    void read_record(MSG_net& stream, CWallChunk::storage& record) const override;
};

class CUpdateRoadsMsg : public CScenarioUpdateMsg<CRoadChunk, CRoadChunk::storage> {
    DECLARE_NET_MSG(CUpdateRoadsMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CRoadChunk::storage& record) const override;
    void read_record(MSG_net& stream, CRoadChunk::storage& record) const override;
};

// On the wire a mine carries its armed flag before its owner; the record keeps the owner first.
class CUpdateMinesMsg : public CScenarioUpdateMsg<CMineUnit, CMineUnit::storage> {
    DECLARE_NET_MSG(CUpdateMinesMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CMineUnit::storage& record) const override;
    void read_record(MSG_net& stream, CMineUnit::storage& record) const override;
};

class CUpdateDeployMsg : public CScenarioUpdateMsg<CMapZone, CMapZone::storage> {
    DECLARE_NET_MSG(CUpdateDeployMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CMapZone::storage& record) const override;
    void read_record(MSG_net& stream, CMapZone::storage& record) const override;
};

// On the wire a headquarters position carries its owner first; the record keeps it last.
class CUpdateHQPosMsg : public CScenarioUpdateMsg<CHQPos, CHQPos::storage> {
    DECLARE_NET_MSG(CUpdateHQPosMsg)
    using CScenarioUpdateMsg::CScenarioUpdateMsg;

protected:
    void write_record(MSG_net& stream, const CHQPos::storage& record) const override;
    void read_record(MSG_net& stream, CHQPos::storage& record) const override;
};

// The terrain of up to 1024 map cells.
class CUpdateMapMsg : public CMsgObject {
    DECLARE_NET_MSG(CUpdateMapMsg)

    static constexpr uint32_t limit = 1024;
    static constexpr uint32_t terrainIdSize = 16;

    struct cell_update {
        uint32_t x = 0;
        uint32_t y = 0;
        std::string terrain; // at most 15 characters
    };

    CUpdateMapMsg() = default;

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // False when 1024 cells are in, or when the map holds no terrain at the cell (off the map).
    bool add_cell(const CMapScenario& map, const CPoint& cell);
    // False, with a zero cell and no terrain type, outside 0 to count - 1; otherwise the cell and
    // the catalogue's terrain type of the stored id (null when the catalogue has none).
    bool get_cell(int index, const CGlobalTypes& globals, CPoint& cell, const CTerrainType*& terrain) const;
    int get_count() const { return int(m_cells.size()); }
    void clear() { m_cells.clear(); }

private:
    std::vector<cell_update> m_cells;
};
