#pragma once
// The client's copy of its own player: resources, the tech level reached per unit type and the
// unit and automated-unit types the player may field. The server owns the true values; the
// player update messages refresh this copy.
#include <cstdint>

#include "model/map/HashAutoInit.h"
#include "model/types/AutoUnitType.h"
#include "model/types/TypeIds.h"
#include "model/types/UnitType.h"

class CGlobalTypes;

class CPlayerClient {
public:
    // The catalogue is not owned and must outlive the record.
    CPlayerClient(const CGlobalTypes& globals, int32_t playerId);
    virtual ~CPlayerClient() = default;
    CPlayerClient(const CPlayerClient&) = delete;
    CPlayerClient& operator=(const CPlayerClient&) = delete;

    int32_t player_id() const { return m_playerId; }

    int32_t& strategic_resources(int32_t& out) const { return out = m_strategicResources; }
    int32_t& tactical_resources(int32_t& out) const { return out = m_tacticalResources; }
    int32_t& technical_resources(int32_t& out) const { return out = m_technicalResources; }
    void set_strategic_resources(int32_t value) { m_strategicResources = value; }
    void set_tactical_resources(int32_t value) { m_tacticalResources = value; }
    void set_technical_resources(int32_t value) { m_technicalResources = value; }

    // The type's level; a type not yet in the table gets an entry at level 0.
    int32_t& tech_level(int32_t& out, const CUnitTypeId& type);
    // Stores the level as given (the table does not bound it).
    TechLevel& set_tech_level(const CUnitTypeId& type, int32_t level);

    const CUnitTypeIdList& unit_types() const { return m_unitTypes; }
    // The entry of the type: the one already listed (same enumeration row), else a new one at the
    // tail.
    CUnitTypeIdList::iterator add_unit_type(const CUnitTypeId& type);
    void clear_unit_types() { m_unitTypes.clear(); }

    const CAutoTypeIdList& automated_types() const { return m_automatedTypes; }
    CAutoTypeIdList::iterator add_automated_type(autotypeID type);
    void clear_automated_types() { m_automatedTypes.clear(); }

private:
    // Declared in this order so that destruction runs automated types, unit types, tech levels.
    const int32_t m_playerId;
    int32_t m_strategicResources = 0;
    int32_t m_tacticalResources = 0;
    int32_t m_technicalResources = 0;
    CUnitTypeTL m_techLevels;
    CUnitTypeIdList m_unitTypes;
    CAutoTypeIdList m_automatedTypes;
};
