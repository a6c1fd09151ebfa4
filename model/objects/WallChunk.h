#pragma once
// The wall on one cell of the map, and the scenario's wall list. Walls join their neighbours of
// the same wall type like roads; a wall broken open by the destruction of a neighbour shows the
// broken pieces 16 to 21.
#include "model/map/ObjList2.h"
#include "model/scenario/StorageBytes.h"
#include "model/util/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CDaoRecordset;
class CGlobalTypes;
class CScenarioCommon;
class CWallList;
class CWallType;

class CWallChunk {
public:
    // The record in which a wall travels in update messages: six little-endian 16-bit words.
    // The piece does not travel; the receiving list computes it.
#pragma pack(push, 1)
    struct storage {
        uint16_t walltype;
        uint16_t x;
        uint16_t y;
        uint16_t armour;
        uint16_t owner;
        uint16_t damaged;

        std::array<uint8_t, 12> to_bytes() const { return map_record16::to_bytes(*this); }
        // Throws "CWallChunk::storage: invalid record size" unless exactly 12 bytes are given.
        static storage from_bytes(const uint8_t* data, size_t size)
        {
            return map_record16::from_bytes<storage>(data, size, "CWallChunk::storage");
        }
    };
#pragma pack(pop)

    // Image pieces: 0..21; 22 until computed.
    // Pieces 0 to 15 join the neighbours; 16 to 21 are the broken ones.
    static constexpr int32_t pieceCount = 22;
    static constexpr int32_t unsetPiece = 22;

    CWallChunk() = default;
    CWallChunk(const CWallChunk& other);
    CWallChunk(const CDaoRecordset& rs, const CGlobalTypes& globals);
    CWallChunk(const storage& record, const CGlobalTypes& globals);
    CWallChunk(const CWallType* type, const CPoint& cell, int32_t owner);
    // Only into a piece without a type.
    CWallChunk& operator=(const CWallChunk& other);
    virtual ~CWallChunk() = default;

    // Takes over the current armour of a valid record of the same wall type on the same cell;
    // anything else throws "CWallChunk::update" and changes nothing.
    void update(const CWallChunk& other);
    void get_storage(storage& record) const;
    // Sets "roadtype" (the wall type id), "currentAR", "PosX", "PosY", "playerOwner" and
    // "isDamaged" of the current row.
    void save(CDaoRecordset& rs) const;

    CRect get_area() const { return CRect(m_x, m_y, m_x + 1, m_y + 1); }
    CPoint get_pos() const { return CPoint(m_x, m_y); }
    // Moves the piece to the cell, which must lie on the map, and re-registers the wall layer.
    void area(const CPoint& cell, CScenarioCommon& scenario);

    const CWallType* get_type() const { return m_type; }
    int32_t get_type_id() const { return m_wallType; }
    int32_t get_owner() const { return m_owner; }
    int32_t get_piece() const { return m_piece; }
    int32_t get_armour() const { return m_armour; }
    void set_armour(int32_t value) { m_armour = value; }
    int32_t repair();
    // With spare set nothing changes and the answer is true; otherwise whether armour is left.
    bool take_damage(int32_t damage, bool spare);
    bool is_damaged() const { return m_damaged != 0; }
    // Only fences (wall type 0) break open.
    void set_damaged(bool flag);
    bool shows_damage() const;
    uint8_t get_map_colour(const CGlobalTypes& globals) const;
    void set_highlight(bool flag) { m_highlight = flag ? 1 : 0; }
    bool get_highlight() const { return m_highlight != 0; }

    // Whether a wall may stand on the cell; the wall that may stay there, or null.
    static bool can_build(const CPoint& cell, const CScenarioCommon& scenario,
                          const CWallChunk* staying);
    void compute_piece(const CWallList& walls);

    bool invalid() const;

private:
    int32_t m_wallType = 4;
    const CWallType* m_type = nullptr;
    int32_t m_x = -1;
    int32_t m_y = -1;
    int32_t m_owner = 5;
    uint8_t m_damaged = 0;
    int32_t m_armour = 0;
    uint32_t m_highlight = 0;
    int32_t m_piece = unsetPiece;
};

static_assert(sizeof(CWallChunk::storage) == 12);
static_assert(offsetof(CWallChunk::storage, walltype) == 0);
static_assert(offsetof(CWallChunk::storage, x) == 2);
static_assert(offsetof(CWallChunk::storage, y) == 4);
static_assert(offsetof(CWallChunk::storage, armour) == 6);
static_assert(offsetof(CWallChunk::storage, owner) == 8);
static_assert(offsetof(CWallChunk::storage, damaged) == 10);

inline bool ObjList2OrdersBefore(const CWallChunk& a, const CWallChunk& b)
{
    return OrdersBeforeByColumn(a.get_pos(), b.get_pos());
}
inline bool ObjList2Matches(const CWallChunk& w, const CPoint& cell) { return w.get_pos() == cell; }

class CWallList : public CObjList2<CWallChunk, CPoint, mslWalls> {
public:
    explicit CWallList(CMapScenario* map) : CObjList2(map) {}

    // The template's work, then every piece computed again.
    void insert(const CWallChunk& wall) override;
    void remove(const CPoint& cell) override;
    bool load(CDaoDatabase& db, const std::string& sql, const CGlobalTypes& globals) override;
    // The template's insertion alone; the pieces wait for update_pieces.
    virtual void insert_no_pieces(const CWallChunk& wall);

    bool has_wall_of_type(const CPoint& cell, int32_t wallType) const;
    void update_pieces();
    void update_pieces_around(const CPoint& cell);
};
