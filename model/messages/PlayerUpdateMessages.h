#pragma once
// Messages that refresh the client's copy of its player (resources, tech levels, available
// types), and the client's requests to raise a tech level and to be sent that copy again.
#include <cstdint>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/types/TypeIds.h"

class CAutoTypeIdList;
class CGlobalTypes;
class CPlayerClient;
class CUnitTypeIdList;
class CUnitTypeTL;

class CUpdClientResources : public CMsgObject {
    DECLARE_NET_MSG(CUpdClientResources)

    explicit CUpdClientResources(uint32_t player = 0) : m_player(player) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    void set_strategic(int32_t value) { m_strategic = value; }
    void set_tactical(int32_t value) { m_tactical = value; }
    void set_technical(int32_t value) { m_technical = value; }
    uint32_t get_player() const { return m_player; }
    int32_t get_strategic() const { return m_strategic; }
    int32_t get_tactical() const { return m_tactical; }
    int32_t get_technical() const { return m_technical; }

    // Strategic, tactical, technical, in that order.
    void apply(CPlayerClient& player) const;

private:
    uint32_t m_player;
    int32_t m_strategic = 0;
    int32_t m_tactical = 0;
    int32_t m_technical = 0;
};

class CUpdClientUnitTL : public CMsgObject {
    DECLARE_NET_MSG(CUpdClientUnitTL)

    // Far above any catalogue; bounds what a received message may make us allocate.
    static constexpr uint32_t maxEntries = 65535;

    explicit CUpdClientUnitTL(uint32_t player = 0) : m_player(player) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // Appends every entry of the table in its order: the type id's value and its level.
    void set_levels(const CUnitTypeTL& levels);
    uint32_t get_player() const { return m_player; }
    const std::vector<uint32_t>& get_type_ids() const { return m_typeIds; }
    const std::vector<uint32_t>& get_levels() const { return m_levels; }

    // Sets the record's level of every listed type. Every id is looked up before anything
    // changes: an id the catalogue does not know throws the enumeration's error and leaves the
    // record as it was.
    void apply(CPlayerClient& player, const CGlobalTypes& globals) const;

private:
    uint32_t m_player;
    std::vector<uint32_t> m_typeIds;
    std::vector<uint32_t> m_levels;
};

class CUpdClientUnitAvailable : public CMsgObject {
    DECLARE_NET_MSG(CUpdClientUnitAvailable)

    static constexpr uint32_t maxEntries = 65535;

    explicit CUpdClientUnitAvailable(uint32_t player = 0) : m_player(player) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    void fill(const CUnitTypeIdList& types);
    void fill(const CAutoTypeIdList& types);
    uint32_t get_player() const { return m_player; }
    const std::vector<uint32_t>& get_unit_types() const { return m_unitTypes; }
    const std::vector<uint32_t>& get_automated_types() const { return m_automatedTypes; }

    // Empties the record's unit-type list and adds every listed type, then does the same for the
    // automated types. The unit type ids are looked up first: one the catalogue does not know
    // throws the enumeration's error and leaves both lists as they were.
    void apply(CPlayerClient& player, const CGlobalTypes& globals) const;

private:
    uint32_t m_player;
    std::vector<uint32_t> m_unitTypes;
    std::vector<uint32_t> m_automatedTypes;
};

class CReqUpdUnitTechMsg : public CMsgObject {
    DECLARE_NET_MSG(CReqUpdUnitTechMsg)

    CReqUpdUnitTechMsg() = default;
    CReqUpdUnitTechMsg(const CUnitTypeId& type, uint32_t level)
        : m_typeId(uint32_t(type.value())), m_level(level) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // The type of the id among the "UnitTypeId" values; an unknown id throws the enumeration's
    // error.
    CUnitTypeId get_unit_type(const CGlobalTypes& globals) const;
    uint32_t get_type_value() const { return m_typeId; }
    uint32_t get_level() const { return m_level; }

private:
    uint32_t m_typeId = 0;
    uint32_t m_level = 0;
};

// Asks the server for the sender's available types and tech levels.
class CReqUpdClientUnitAvailable : public CMsgObject {
    DECLARE_NET_MSG(CReqUpdClientUnitAvailable)
};
