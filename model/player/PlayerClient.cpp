/*
 * Reads and stores tech levels in the player's table and extends the two type lists, searching
 * each list first so that adding a listed type returns its existing entry.
 */
#include "model/player/PlayerClient.h"

CPlayerClient::CPlayerClient(const CGlobalTypes& globals, int32_t playerId)
    : m_playerId(playerId), m_techLevels(&globals)
{
}

int32_t& CPlayerClient::tech_level(int32_t& out, const CUnitTypeId& type)
{
    out = int32_t(long(m_techLevels.get(type)));
    return out;
}

TechLevel& CPlayerClient::set_tech_level(const CUnitTypeId& type, int32_t level)
{
    // This is a reference to the table's own entry, so the assignment below changes the table
    // itself.
    TechLevel& stored = m_techLevels.get(type);
    stored = TechLevel(level);
    return stored;
}

CUnitTypeIdList::iterator CPlayerClient::add_unit_type(const CUnitTypeId& type)
{
    auto it = m_unitTypes.find(type);
    if (it != m_unitTypes.end())
        return it;
    return m_unitTypes.insert(m_unitTypes.end(), type);
}

CAutoTypeIdList::iterator CPlayerClient::add_automated_type(autotypeID type)
{
    auto it = m_automatedTypes.find(type);
    if (it != m_automatedTypes.end())
        return it;
    return m_automatedTypes.insert(m_automatedTypes.end(), type);
}
