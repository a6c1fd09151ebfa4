/*
 * Carries the player refresh messages to and from the network stream and puts a received one into
 * a CPlayerClient. Data enters through setters such as set_levels and fill, is held as raw 32-bit
 * values, passes through encode and decode, and leaves through apply, which turns unit ids into
 * CUnitTypeId with the help of the catalogue. The field order lives only in the matching encode
 * and decode bodies, so the two must change together. The decoders read into locals and assign
 * members last, so an exception part-way leaves the old message intact.
 */
#include "model/messages/PlayerUpdateMessages.h"

#include "model/map/HashAutoInit.h"
#include "model/messages/MsgFields.h"
#include "model/player/PlayerClient.h"
#include "model/types/AutoUnitType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/UnitType.h"

using msg_fields::ReadU32;

namespace {

// Wire values are the enumeration's values, not indexes, so get_index has to map them before a
// CUnitTypeId can be built.
CUnitTypeId UnitTypeOf(const CGlobalTypes& globals, uint32_t value)
{
    const CEnumValues* ids = globals.get_unit_type_ids();
    if (!ids)
        throw CStringError("CEnumValues::get_index(This value does not exist)");
    // The step through int32_t restores the sign where long has 64 bits: 0xFFFFFFFF is looked up
    // as -1, not as 4294967295.
    return CUnitTypeId(ids->get_index(long(int32_t(value))));
}

std::vector<uint32_t> ReadIds(MSG_net& stream, uint32_t maxCount, const char* who)
{
    // Four bytes per id: a count of 3 is refused unless 12 bytes remain, and that happens before
    // the vector is sized.
    const uint32_t count = msg_fields::ReadCount32(stream, maxCount, 4, who);
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids)
        id = ReadU32(stream);
    return ids;
}

// Counterpart of ReadIds: the count comes first, and an empty list is a lone zero.
void WriteIds(MSG_net& stream, const std::vector<uint32_t>& ids)
{
    stream.WriteLong(uint32_t(ids.size()));
    for (uint32_t id : ids)
        stream.WriteLong(id);
}

} // namespace

// ---- CUpdClientResources ----------------------------------------------------------------------

void CUpdClientResources::encode(MSG_net& stream) const
{
    stream.WriteLong(m_player);
    // Negative amounts survive the unsigned trip: -5 travels as 0xFFFFFFFB and decode casts it
    // back to -5.
    stream.WriteLong(uint32_t(m_strategic));
    stream.WriteLong(uint32_t(m_tactical));
    stream.WriteLong(uint32_t(m_technical));
}

void CUpdClientResources::decode(MSG_net& stream)
{
    const uint32_t player = ReadU32(stream);
    const uint32_t strategic = ReadU32(stream);
    const uint32_t tactical = ReadU32(stream);
    const uint32_t technical = ReadU32(stream);
    m_player = player;
    m_strategic = int32_t(strategic);
    m_tactical = int32_t(tactical);
    m_technical = int32_t(technical);
}

// m_player is not compared with the record here; the caller has to pick the right player by
// get_player.
void CUpdClientResources::apply(CPlayerClient& player) const
{
    player.set_strategic_resources(m_strategic);
    player.set_tactical_resources(m_tactical);
    player.set_technical_resources(m_technical);
}

// ---- CUpdClientUnitTL -------------------------------------------------------------------------

void CUpdClientUnitTL::set_levels(const CUnitTypeTL& levels)
{
    // Both vectors grow together, so index i names one type and its level; encode and apply rely
    // on the equal lengths.
    for (const auto& entry : levels.entries()) {
        m_typeIds.push_back(uint32_t(entry.key.value()));
        m_levels.push_back(uint32_t(long(entry.value)));
    }
}

void CUpdClientUnitTL::encode(MSG_net& stream) const
{
    stream.WriteLong(m_player);
    stream.WriteLong(uint32_t(m_typeIds.size()));
    for (size_t i = 0; i < m_typeIds.size(); ++i) {
        stream.WriteLong(m_typeIds[i]);
        stream.WriteLong(m_levels[i]);
    }
}

void CUpdClientUnitTL::decode(MSG_net& stream)
{
    const uint32_t player = ReadU32(stream);
    // An entry is an id and a level, 8 bytes, so 10 entries need 80 remaining bytes.
    const uint32_t count = msg_fields::ReadCount32(stream, maxEntries, 8, "CUpdClientUnitTL::decode");
    std::vector<uint32_t> ids(count), levels(count);
    for (uint32_t i = 0; i < count; ++i) {
        ids[i] = ReadU32(stream);
        levels[i] = ReadU32(stream);
    }
    m_player = player;
    m_typeIds = std::move(ids);
    m_levels = std::move(levels);
}

void CUpdClientUnitTL::apply(CPlayerClient& player, const CGlobalTypes& globals) const
{
    std::vector<CUnitTypeId> types;
    types.reserve(m_typeIds.size());
    for (uint32_t id : m_typeIds)
        types.push_back(UnitTypeOf(globals, id));
    // types was filled in the order of m_typeIds, so its index still matches m_levels.
    for (size_t i = 0; i < types.size(); ++i)
        player.set_tech_level(types[i], int32_t(m_levels[i]));
}

// ---- CUpdClientUnitAvailable ------------------------------------------------------------------

void CUpdClientUnitAvailable::fill(const CUnitTypeIdList& types)
{
    for (const CUnitTypeId& type : types)
        m_unitTypes.push_back(uint32_t(type.value()));
}

void CUpdClientUnitAvailable::fill(const CAutoTypeIdList& types)
{
    for (autotypeID type : types)
        m_automatedTypes.push_back(uint32_t(type));
}

void CUpdClientUnitAvailable::encode(MSG_net& stream) const
{
    stream.WriteLong(m_player);
    WriteIds(stream, m_unitTypes);
    WriteIds(stream, m_automatedTypes);
}

void CUpdClientUnitAvailable::decode(MSG_net& stream)
{
    const uint32_t player = ReadU32(stream);
    // The limit applies to each list separately, and the unit types must be read first because
    // encode writes them first.
    std::vector<uint32_t> units = ReadIds(stream, maxEntries, "CUpdClientUnitAvailable::decode");
    std::vector<uint32_t> automated = ReadIds(stream, maxEntries, "CUpdClientUnitAvailable::decode");
    m_player = player;
    m_unitTypes = std::move(units);
    m_automatedTypes = std::move(automated);
}

void CUpdClientUnitAvailable::apply(CPlayerClient& player, const CGlobalTypes& globals) const
{
    std::vector<CUnitTypeId> types;
    types.reserve(m_unitTypes.size());
    for (uint32_t id : m_unitTypes)
        types.push_back(UnitTypeOf(globals, id));
    player.clear_unit_types();
    for (const CUnitTypeId& type : types)
        player.add_unit_type(type);
    // Automated ids become autotypeID by a plain cast, so only the unit ids need resolving ahead
    // of the two clears.
    player.clear_automated_types();
    for (uint32_t id : m_automatedTypes)
        player.add_automated_type(autotypeID(int32_t(id)));
}

// ---- CReqUpdUnitTechMsg -----------------------------------------------------------------------

void CReqUpdUnitTechMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_typeId);
    stream.WriteLong(m_level);
}

void CReqUpdUnitTechMsg::decode(MSG_net& stream)
{
    const uint32_t type = ReadU32(stream);
    const uint32_t level = ReadU32(stream);
    m_typeId = type;
    m_level = level;
}

// decode keeps the raw id unchecked; an unknown one surfaces only here, so the caller must be
// ready for the exception.
CUnitTypeId CReqUpdUnitTechMsg::get_unit_type(const CGlobalTypes& globals) const
{
    return UnitTypeOf(globals, m_typeId);
}
