#pragma once
// The road on one cell of the map, and the scenario's road list, which also knows the cells on
// which bridges may be laid across water. Every change of the list computes the image piece of
// every road again from its four neighbours.
#include "model/lists/PosList.h"
#include "model/map/ObjList2.h"
#include "model/scenario/StorageBytes.h"
#include "model/util/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CDaoRecordset;
class CGlobalTypes;
class CRoadList;
class CRoadType;
class CScenarioCommon;

class CRoadChunk {
public:
    // The record in which a road travels in update messages: four little-endian 16-bit words.
    // The piece does not travel; the receiving list computes it.
#pragma pack(push, 1)
    struct storage {
        uint16_t roadtype;
        uint16_t x;
        uint16_t y;
        uint16_t owner;

        std::array<uint8_t, 8> to_bytes() const { return map_record16::to_bytes(*this); }
        // Throws "CRoadChunk::storage: invalid record size" unless exactly 8 bytes are given.
        static storage from_bytes(const uint8_t* data, size_t size)
        {
            return map_record16::from_bytes<storage>(data, size, "CRoadChunk::storage");
        }
    };
#pragma pack(pop)

    // Image pieces: 0..31; 32 until computed.
    static constexpr int32_t unsetPiece = 32;

    CRoadChunk() = default;
    CRoadChunk(const CRoadChunk& other);
    CRoadChunk(const CDaoRecordset& rs, const CGlobalTypes& globals);
    CRoadChunk(const storage& record, const CGlobalTypes& globals);
    CRoadChunk(const CRoadType* type, const CPoint& cell, int32_t owner);
    CRoadChunk& operator=(const CRoadChunk& other);
    virtual ~CRoadChunk() = default;

    void get_storage(storage& record) const;
    // Sets "roadtype", "PosX", "PosY" and "playerOwner" of the current row.
    void save(CDaoRecordset& rs) const;

    CRect get_area() const { return CRect(m_x, m_y, m_x + 1, m_y + 1); }
    CPoint get_pos() const { return CPoint(m_x, m_y); }
    // Moves the piece to the cell, which must lie on the map, and re-registers the road layer.
    void area(const CPoint& cell, CScenarioCommon& scenario);

    const CRoadType* get_type() const { return m_type; }
    int32_t get_type_id() const { return m_roadType; }
    int32_t get_owner() const { return m_owner; }
    int32_t get_piece() const { return m_piece; }
    int32_t get_ar() const;
    // The server destroys the piece when this is false.
    bool withstands_damage(int32_t damage, bool spare) const;
    uint8_t get_map_colour(const CGlobalTypes& globals) const;
    void set_highlight(bool flag) { m_highlight = flag ? 1 : 0; }
    bool get_highlight() const { return m_highlight != 0; }

    // 0 roads always allowed (open ground), 1 only on a bridge position (shallow water), 2 only
    // on a bridge position next to a road (deep river), 3 never. Throws "CRoadChunk::state" for a
    // cell without terrain.
    static int32_t state(const CPoint& cell, const CScenarioCommon& scenario);
    int32_t get_piece_state(const CScenarioCommon& scenario) const;
    // Whether a road may lie on the cell; the road that may stay there, or null.
    static bool can_build(const CPoint& cell, const CScenarioCommon& scenario,
                          const CRoadChunk* staying);

    void compute_piece(const CRoadList& roads);
    // The piece of a road on shallow water: the bridge image for its joins and orientation.
    void compute_bridge_piece(const CScenarioCommon& scenario);

    bool invalid() const;

private:
    int32_t m_roadType = 2;
    const CRoadType* m_type = nullptr;
    int32_t m_x = -1;
    int32_t m_y = -1;
    int32_t m_piece = unsetPiece;
    int32_t m_owner = 5;
    uint32_t m_highlight = 0;
};

static_assert(sizeof(CRoadChunk::storage) == 8);
static_assert(offsetof(CRoadChunk::storage, roadtype) == 0);
static_assert(offsetof(CRoadChunk::storage, x) == 2);
static_assert(offsetof(CRoadChunk::storage, y) == 4);
static_assert(offsetof(CRoadChunk::storage, owner) == 6);

inline bool ObjList2OrdersBefore(const CRoadChunk& a, const CRoadChunk& b)
{
    return OrdersBeforeByRowThenColumn(a.get_pos(), b.get_pos());
}
inline bool ObjList2Matches(const CRoadChunk& r, const CPoint& cell) { return r.get_pos() == cell; }

// A candidate bridge while the bridge positions are built.
struct BridgePos {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t endX = 0;
    int32_t endY = 0;
    int32_t alongX = 0;  // 1 along x, 0 along y
};

class CRoadList : public CObjList2<CRoadChunk, CPoint, mslRoads> {
public:
    // Shows a notice to the player (the client sets a message box; by default it goes to the
    // error output).
    using NoticeFn = void (*)(const std::string& text);

    explicit CRoadList(CMapScenario* map) : CObjList2(map) {}

    // The template's work, then every piece computed again.
    void insert(const CRoadChunk& road) override;
    void remove(const CPoint& cell) override;
    bool load(CDaoDatabase& db, const std::string& sql, const CGlobalTypes& globals) override;
    // The template's insertion alone; the pieces wait for update_pieces.
    virtual void insert_no_pieces(const CRoadChunk& road);

    bool has_road_of_type(const CPoint& cell, int32_t roadType) const;
    void update_pieces();
    void update_pieces_around(const CPoint& cell);
    // Every road must be allowed where it lies; the first that is not throws
    // "CRoadList::validate_list\nRoad( x,yat invalid pos".
    void validate_list(const CScenarioCommon& scenario) const;
    void build_bridge_positions(const CScenarioCommon& scenario);
    const CPosList& get_bridge_positions() const { return m_bridgePositions; }

    static void set_notice(NoticeFn fn);

private:
    void notice_duplicate(const CRoadChunk& road) const;

    CPosList m_bridgePositions;
};
