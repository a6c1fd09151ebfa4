#pragma once
// Helpers of the message tests: a message's body bytes, a received stream built from a body,
// a little-endian byte builder, and the generated rules catalogue.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/core/MSG_net.h"
#include "model/core/MsgObject.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "support/TempDir.h"
#include "tools/gendata/GenRules.h"

namespace msg_test {

// The whole stream of a message as it would be sent.
inline std::vector<uint8_t> Stream(const CMsgObject& message)
{
    std::unique_ptr<MSG_net> stream = message.to_net();
    std::vector<uint8_t> bytes(stream->GetLength());
    stream->Seek(0);
    stream->Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// The body: the stream after its 44-byte header.
inline std::vector<uint8_t> Body(const CMsgObject& message)
{
    std::vector<uint8_t> bytes = Stream(message);
    return std::vector<uint8_t>(bytes.begin() + MSG_NET_HEADER_SIZE, bytes.end());
}

// A received stream of the type name holding the body.
inline std::unique_ptr<MSG_net> Received(const std::string& typeName, const std::vector<uint8_t>& body, uint32_t id = 0)
{
    ImplMSG_net sending(typeName, id);
    if (!body.empty())
        sending.Write(body.data(), uint32_t(body.size()));
    sending.Finish();
    std::vector<uint8_t> bytes(sending.GetLength());
    sending.Read(bytes.data(), uint32_t(bytes.size()));
    return std::make_unique<ImplMSG_net>(std::move(bytes));
}

// A message of the class decoded from the body; decoding errors pass on.
template <typename Msg>
Msg Decoded(const std::vector<uint8_t>& body)
{
    Msg message;
    auto stream = Received(Msg::NetTypeName, body);
    message.from_net(*stream);
    return message;
}

// The message sent and received into a fresh object of its class.
template <typename Msg>
Msg RoundTrip(const Msg& message)
{
    auto stream = message.to_net();
    auto received = stream->Clone();
    Msg copy;
    copy.from_net(*received);
    return copy;
}

// Little-endian body bytes, built field by field.
class Bytes {
public:
    Bytes& u16(uint32_t v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // A text in a zero-filled block.
    Bytes& text(const std::string& s, size_t block)
    {
        std::vector<uint8_t> b(block, 0);
        std::memcpy(b.data(), s.data(), std::min(s.size(), block));
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    operator const std::vector<uint8_t>&() const { return m_bytes; }
    const std::vector<uint8_t>& get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Unit and building type id values of the generated rules.
enum : int32_t { uInfantry = 0, uTank = 1 };
enum : int32_t { bHQ = 0, bFactory = 6 };

// The generator's rules database, loaded once per test program.
class Rules {
public:
    static const CGlobalTypes& get() { return *instance().m_globals; }

    static CUnitTypeId unit_id(int32_t value)
    {
        return CUnitTypeId(get().get_unit_type_ids()->get_index(long(value)));
    }
    static const CUnitType* unit(int32_t value, int32_t level = 0)
    {
        return get().get_unit_types()->find(unit_id(value), level);
    }
    static const CBuildingType* building(int32_t value)
    {
        const CBuildingTypeId id(get().get_building_type_ids()->get_index(long(value)));
        return get().get_building_types()->find(id);
    }
    static const CWallType* wall(int32_t id) { return get().get_wall_types()->find(walltype(id)); }
    static const CRoadType* road(int32_t id) { return get().get_road_types()->find(roadtype(id)); }
    static const CMineType* mine(int32_t id) { return get().get_mine_types()->find(minetypeID(id)); }
    static const CTerrainType* terrain(const std::string& id) { return get().get_terrain_types()->lookup(id); }

private:
    Rules()
    {
        WriteRulesDb(m_dir.file("Global.mdb"));
        PaletteEntries256 palette{};
        m_globals = std::make_unique<CGlobalTypes>(0, 0, palette, m_dir.file("Global.mdb"));
    }
    static Rules& instance()
    {
        static Rules rules;
        return rules;
    }

    TempDir m_dir;
    std::unique_ptr<CGlobalTypes> m_globals;
};

} // namespace msg_test
