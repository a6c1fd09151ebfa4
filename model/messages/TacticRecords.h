#pragma once
// Tactical records: every consequence of a tactical order (a unit walked, fired, a mine went
// off, a building lost armour...) as one small packed record of a fixed size per kind. Each
// names the record that caused it, so the client replays effects after their causes.
//
// A record travels unchanged: packed little-endian words behind a common 10-byte header.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/util/Rect.h"

class CAnim;
class CAutoUnitType;
class CBuilding;
class CGlobalTypes;
class CMilitaryUnit;
class CMoveList;
class CPosList;
class CScenarioCommon;
class CStringList2;
class CTacticMMsg;
class CTacticMMsgList;
class CUnitType;
class CWallChunk;

static_assert(std::endian::native == std::endian::little,
              "tactical records are kept in memory as they travel: little-endian");

#pragma pack(push, 1)
struct tactic_mmsg_header {
    uint16_t kind;
    uint16_t size;        // the record's size in bytes, fixed per kind
    uint16_t seq;         // from the global record counter
    uint16_t after_seq;   // seq of the causing record; 0 when the record starts a chain
    uint16_t after_index; // the causing record's event after whose end this one plays
};

struct tactic_cell16 {
    uint16_t x;
    uint16_t y;
};

struct tactic_mmsg_movement {
    static constexpr int maxSteps = 75;
    tactic_mmsg_header h;
    uint32_t unit_id;
    uint16_t ap;         // available action points after the move
    uint16_t step_count;
    tactic_cell16 steps[maxSteps];
};

struct tactic_mmsg_shooting {
    tactic_mmsg_header h;
    uint32_t unit_id;
    uint16_t ap;      // after the last shot merged into the record
    uint16_t facing;  // after the last shot
    tactic_cell16 target;
    uint16_t shot_count;
};

struct tactic_mmsg_mine_detect {
    tactic_mmsg_header h;
    uint16_t player;
    tactic_cell16 cell;
};

struct tactic_mmsg_mine_explosion {
    tactic_mmsg_header h;
    tactic_cell16 cell;
};

struct tactic_mmsg_autounit {
    tactic_mmsg_header h;
    uint32_t type;
    uint16_t outcome; // 1 untouched, 2 damaged, 3 shot down
    uint16_t reserved;
    tactic_cell16 cell;
};

struct tactic_mmsg_unit_aa {
    tactic_mmsg_header h;
    uint32_t unit_id;
};

struct tactic_mmsg_update_unit {
    tactic_mmsg_header h;
    uint32_t unit_id;
    uint16_t aboard;
    tactic_cell16 cell;
};

struct tactic_mmsg_repair {
    tactic_mmsg_header h;
    uint16_t armour_flag;
    uint16_t refill_flag;
    uint16_t side;
    tactic_cell16 cell; // the centre of the area
};

struct tactic_mmsg_bridge {
    tactic_mmsg_header h;
    uint16_t road_type;
    uint16_t owner;
    tactic_cell16 cell;
};

struct tactic_mmsg_new_unit {
    tactic_mmsg_header h;
    uint32_t type;
    uint16_t tech_level;
    uint32_t unit_id;
    uint16_t owner; // 5 when no place was found
    tactic_cell16 cell;
    uint16_t facing;
};

struct tactic_mmsg_damage_unit {
    tactic_mmsg_header h;
    uint32_t unit_id;
    uint16_t armour;
    uint16_t ap;
};

struct tactic_mmsg_damage_building {
    tactic_mmsg_header h;
    uint32_t building_id;
    uint16_t armour;
};

struct tactic_mmsg_damage_wall {
    tactic_mmsg_header h;
    tactic_cell16 cell;
    uint16_t armour;
};

struct tactic_mmsg_destroyed_unit {
    tactic_mmsg_header h;
    uint32_t unit_id;
    char ruin_type[8]; // no terminator when the id fills all 8
};

struct tactic_mmsg_destroyed_building {
    static constexpr int maxRuins = 7;
    tactic_mmsg_header h;
    uint32_t building_id;
    uint16_t ruin_count;
    tactic_cell16 ruin_cells[maxRuins];
    char ruin_types[maxRuins][8];
};

struct tactic_mmsg_destroyed_cell {
    tactic_mmsg_header h;
    tactic_cell16 cell;
};
using tactic_mmsg_destroyed_wall = tactic_mmsg_destroyed_cell;
using tactic_mmsg_destroyed_mine = tactic_mmsg_destroyed_cell;
using tactic_mmsg_destroyed_road = tactic_mmsg_destroyed_cell;

struct tactic_mmsg_burned_terrain {
    tactic_mmsg_header h;
    tactic_cell16 cell;
    char terrain_type[8];
};

struct tactic_mmsg_tech {
    tactic_mmsg_header h;
    uint32_t building_id;
    uint16_t gained;
};
#pragma pack(pop)

static_assert(sizeof(tactic_mmsg_header) == 10);
static_assert(sizeof(tactic_mmsg_movement) == 318);
static_assert(sizeof(tactic_mmsg_shooting) == 24);
static_assert(sizeof(tactic_mmsg_mine_detect) == 16);
static_assert(sizeof(tactic_mmsg_mine_explosion) == 14);
static_assert(sizeof(tactic_mmsg_autounit) == 22);
static_assert(sizeof(tactic_mmsg_unit_aa) == 14);
static_assert(sizeof(tactic_mmsg_update_unit) == 20);
static_assert(sizeof(tactic_mmsg_repair) == 20);
static_assert(sizeof(tactic_mmsg_bridge) == 18);
static_assert(sizeof(tactic_mmsg_new_unit) == 28);
static_assert(sizeof(tactic_mmsg_damage_unit) == 18);
static_assert(sizeof(tactic_mmsg_damage_building) == 16);
static_assert(sizeof(tactic_mmsg_damage_wall) == 16);
static_assert(sizeof(tactic_mmsg_destroyed_unit) == 22);
static_assert(sizeof(tactic_mmsg_destroyed_building) == 100);
static_assert(offsetof(tactic_mmsg_destroyed_building, ruin_cells) == 16);
static_assert(offsetof(tactic_mmsg_destroyed_building, ruin_types) == 44);
static_assert(sizeof(tactic_mmsg_destroyed_cell) == 14);
static_assert(sizeof(tactic_mmsg_burned_terrain) == 22);
static_assert(sizeof(tactic_mmsg_tech) == 16);

// Number of record kinds; a received record of a higher kind is skipped.
constexpr uint16_t TacticRecordKinds = 20;
// The size of a kind's record; 0 for a kind that does not exist.
uint16_t TacticRecordSize(uint16_t kind);

// The next seq of the program-wide record counter (1 at program start, never reset). The
// counter skips 0 when it wraps, since seq 0 would be taken for "no cause".
uint16_t NewTacticRecordSeq();

// What the client phase gives every record of one replay. The animations of the records belong
// to the client; it plays them through the player it sets here.
class CTacticRecordPlayer;
class CIsoAnimList;
class CTacticView;
class CImageStore;
class CImageDB;

struct CTacticReplayContext {
    CTacticRecordPlayer* player = nullptr;
    CIsoAnimList* animations = nullptr;
    const CGlobalTypes* globals = nullptr;
    CScenarioCommon* scenario = nullptr;
    CTacticView* view = nullptr;
    CImageStore* imageStore = nullptr;
    CImageDB* imageDb = nullptr;
};

// The client's side of the replay: creates the animations of a record and tells when the
// record's events end.
class CTacticRecordPlayer {
public:
    virtual ~CTacticRecordPlayer() = default;
    virtual void play(CTacticMMsg& record, const CTacticMMsg* predecessor, int32_t startTick,
                      CTacticReplayContext& context) = 0;
    // The tick at which event `index` of the record ends; -1 when it has none.
    virtual int32_t event_end_tick(const CTacticMMsg& record, int32_t index) const = 0;
};

class CTacticMMsg {
public:
    virtual ~CTacticMMsg() = default;
    CTacticMMsg(const CTacticMMsg&) = delete;
    CTacticMMsg& operator=(const CTacticMMsg&) = delete;

    // A new object of the same class rebuilt from this record; null for a shot merged into an
    // earlier shooting record.
    virtual std::unique_ptr<CTacticMMsg> clone() const = 0;
    // The record (for a merged shot, the record of its owner).
    virtual const tactic_mmsg_header* get_record() const = 0;
    // Plays this record, then every record it caused, depth first, removing each from the list
    // and deleting it. This record must be held by the list.
    virtual void replay(const CTacticMMsg* predecessor, CTacticMMsgList& list, CTacticReplayContext& context);
    virtual int32_t event_end_tick(int32_t index) const;
    // 0 without a predecessor, else the end of the predecessor's event after_index.
    virtual int32_t start_tick(const CTacticMMsg* predecessor) const;
    virtual void play(const CTacticMMsg* predecessor, CTacticReplayContext& context);

    uint16_t get_kind() const { return get_record()->kind; }
    uint16_t get_size() const { return get_record()->size; }
    uint16_t get_seq() const { return get_record()->seq; }
    uint16_t get_after_seq() const { return get_record()->after_seq; }
    uint16_t get_after_index() const { return get_record()->after_index; }
    const uint8_t* get_bytes() const { return reinterpret_cast<const uint8_t*>(get_record()); }

protected:
    CTacticMMsg() = default;

private:
    const CTacticRecordPlayer* m_player = nullptr; // the player of the last play
};

template <typename Record, uint16_t Kind>
class CTemplTacticMMsg : public CTacticMMsg {
public:
    static constexpr uint16_t kind = Kind;
    static constexpr uint16_t size = sizeof(Record);

    const tactic_mmsg_header* get_record() const override { return &m_record.h; }
    const Record& record() const { return m_record; }

protected:
    // Server side: a zeroed record of the kind with the next seq of the counter.
    CTemplTacticMMsg(uint16_t afterSeq, uint16_t afterIndex);
    // Client side: a copy of a received record. Throws "CTacticClientMMsg" for a null address,
    // fewer bytes than the kind's size, or a kind or size word that is not the class's.
    CTemplTacticMMsg(const uint8_t* data, size_t length);

    Record m_record;
};

// ---- the kinds ---------------------------------------------------------------------------------

class CTMMsgMovement : public CTemplTacticMMsg<tactic_mmsg_movement, 0> {
public:
    // The unit's id and available action points and every point of the path; a move always
    // starts a chain. A path of more than the record's 75 steps throws
    // "CTMMsgMovement ctor: path too long" rather than replay a different walk on the clients.
    CTMMsgMovement(const CMilitaryUnit& unit, const CMoveList& path, CTacticMMsgList& list);
    // A step count above the 75 steps of the record is refused as well.
    CTMMsgMovement(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;

    CMilitaryUnit* get_unit(const CTacticReplayContext& context) const;
    // The walked cells in order, the list emptied first.
    void get_cells(CPosList& cells) const;
    // The walk as the unit's path, rebuilt by the movement rules on the client scenario; false,
    // with an empty path, when the unit is not in the scenario.
    bool get_path(CMoveList& path, const CTacticReplayContext& context) const;

    CAnim* m_animBegin = nullptr;
    CAnim* m_animWalk = nullptr;
    CAnim* m_animEnd = nullptr;
};

class CTMMsgShooting : public CTemplTacticMMsg<tactic_mmsg_shooting, 1> {
public:
    // Merges into the first shooting record of the list by the same unit at the same cell;
    // otherwise owns a record of its own.
    CTMMsgShooting(const CMilitaryUnit& unit, const CPoint& target, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgShooting(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    const tactic_mmsg_header* get_record() const override { return &m_owner->m_record.h; }

    // This shot's event index in its owner's record; the records it causes play after it.
    uint16_t shot_index() const { return m_shotIndex; }
    bool owns_record() const { return m_owner == this; }
    CMilitaryUnit* get_unit(const CTacticReplayContext& context) const;
    CPoint get_target() const;
    int32_t get_shot_count() const { return m_owner->m_record.shot_count; }

    CAnim* m_animBeginFire = nullptr;
    std::vector<CAnim*> m_animShots[3]; // one reference per shot in each, filled by the client's play
    CAnim* m_animEndFire = nullptr;

private:
    CTMMsgShooting* m_owner;
    uint16_t m_shotIndex = 0;
};

class CTMMsgMineDetect : public CTemplTacticMMsg<tactic_mmsg_mine_detect, 2> {
public:
    CTMMsgMineDetect(const CPoint& cell, int32_t player, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgMineDetect(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    int32_t get_player() const { return m_record.player; }
    CAnim* m_anim = nullptr;
};

class CTMMsgMineExplosion : public CTemplTacticMMsg<tactic_mmsg_mine_explosion, 3> {
public:
    CTMMsgMineExplosion(const CPoint& cell, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgMineExplosion(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    CAnim* m_anim = nullptr;
};

class CTMMsgAutoUnit : public CTemplTacticMMsg<tactic_mmsg_autounit, 4> {
public:
    CTMMsgAutoUnit(const CAutoUnitType& type, uint16_t outcome, const CPoint& target, CTacticMMsgList& list,
                   uint16_t afterSeq);
    CTMMsgAutoUnit(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    // The catalogue's automated-unit type of the id; null when it has none.
    const CAutoUnitType* get_auto_type(const CTacticReplayContext& context) const;
    CPoint get_pos() const;
    int32_t get_outcome() const { return m_record.outcome; }

    int32_t m_startTick = -1;
    int32_t m_endTick = -1;
    CAnim* m_anim = nullptr;
};

class CTMMsgUnitAA : public CTemplTacticMMsg<tactic_mmsg_unit_aa, 5> {
public:
    CTMMsgUnitAA(const CMilitaryUnit& unit, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgUnitAA(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CMilitaryUnit* get_unit(const CTacticReplayContext& context) const;
    CAnim* m_anim = nullptr;
};

class CTMMsgUpdateUnit : public CTemplTacticMMsg<tactic_mmsg_update_unit, 6> {
public:
    CTMMsgUpdateUnit(const CMilitaryUnit& unit, uint8_t aboard, const CPoint& cell, CTacticMMsgList& list,
                     uint16_t afterSeq);
    CTMMsgUpdateUnit(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CMilitaryUnit* get_unit(const CTacticReplayContext& context) const;
    CPoint get_pos() const;
    bool is_aboard() const { return m_record.aboard != 0; }
    CAnim* m_anim = nullptr;
};

class CTMMsgRepair : public CTemplTacticMMsg<tactic_mmsg_repair, 7> {
public:
    CTMMsgRepair(const CPoint& cell, bool armourRepair, bool refill, uint16_t side, CTacticMMsgList& list,
                 uint16_t afterSeq);
    CTMMsgRepair(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    bool repairs_armour() const { return m_record.armour_flag != 0; }
    bool refills_ap() const { return m_record.refill_flag != 0; }
    int32_t get_side() const { return m_record.side; }
    CAnim* m_anim = nullptr;
};

class CTMMsgBridge : public CTemplTacticMMsg<tactic_mmsg_bridge, 8> {
public:
    CTMMsgBridge(int32_t roadType, int32_t owner, const CPoint& cell, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgBridge(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    int32_t get_road_type() const { return m_record.road_type; }
    int32_t get_owner() const { return m_record.owner; }
    CAnim* m_anim = nullptr;
};

class CTMMsgNewUnit : public CTemplTacticMMsg<tactic_mmsg_new_unit, 9> {
public:
    CTMMsgNewUnit(const CUnitType& type, uint32_t unitId, int32_t owner, const CPoint& cell, int32_t facing,
                  CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgNewUnit(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    uint32_t get_unit_id() const { return m_record.unit_id; }
    int32_t get_owner() const { return m_record.owner; }
    CAnim* m_anim = nullptr;
    CAnim* m_anim2 = nullptr;
};

class CTMMsgDmgUnit : public CTemplTacticMMsg<tactic_mmsg_damage_unit, 10> {
public:
    CTMMsgDmgUnit(const CMilitaryUnit& unit, CTacticMMsgList& list, uint16_t afterSeq, uint16_t afterIndex);
    CTMMsgDmgUnit(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CMilitaryUnit* get_unit(const CTacticReplayContext& context) const;
    int32_t get_armour() const { return m_record.armour; }
    int32_t get_ap() const { return m_record.ap; }
    CAnim* m_anim = nullptr;
};

class CTMMsgDmgBuilding : public CTemplTacticMMsg<tactic_mmsg_damage_building, 11> {
public:
    CTMMsgDmgBuilding(const CBuilding& building, CTacticMMsgList& list, uint16_t afterSeq, uint16_t afterIndex);
    CTMMsgDmgBuilding(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CBuilding* get_building(const CTacticReplayContext& context) const;
    int32_t get_armour() const { return m_record.armour; }
    CAnim* m_anim = nullptr;
};

class CTMMsgDmgWall : public CTemplTacticMMsg<tactic_mmsg_damage_wall, 12> {
public:
    CTMMsgDmgWall(const CWallChunk& wall, CTacticMMsgList& list, uint16_t afterSeq, uint16_t afterIndex);
    CTMMsgDmgWall(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    int32_t get_armour() const { return m_record.armour; }
    CAnim* m_anim = nullptr;
};

class CTMMsgDtrUnit : public CTemplTacticMMsg<tactic_mmsg_destroyed_unit, 13> {
public:
    // An empty ruin type id: the unit leaves no ruin.
    CTMMsgDtrUnit(uint32_t unitId, const std::string& ruinType, CTacticMMsgList& list, uint16_t afterSeq,
                  uint16_t afterIndex);
    CTMMsgDtrUnit(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    uint32_t get_unit_id() const { return m_record.unit_id; }
    std::string get_ruin_type() const;
    CAnim* m_anim = nullptr;
};

class CTMMsgDtrBuilding : public CTemplTacticMMsg<tactic_mmsg_destroyed_building, 14> {
public:
    // Pairs the cells and ruin types from their heads; at most 7 pairs are kept.
    CTMMsgDtrBuilding(uint32_t buildingId, const CPosList& cells, const CStringList2& ruinTypes,
                      CTacticMMsgList& list, uint16_t afterSeq, uint16_t afterIndex);
    // A ruin count above the 7 of the record is refused as well.
    CTMMsgDtrBuilding(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    uint32_t get_building_id() const { return m_record.building_id; }
    // Each list is emptied first.
    void get_ruin_cells(CPosList& cells) const;
    void get_ruin_types(CStringList2& types) const;
    CAnim* m_anim = nullptr;
};

// The destroyed wall, mine and road pieces: the cell alone.
template <uint16_t Kind>
class CTMMsgDtrCell : public CTemplTacticMMsg<tactic_mmsg_destroyed_cell, Kind> {
public:
    CTMMsgDtrCell(const CPoint& cell, CTacticMMsgList& list, uint16_t afterSeq, uint16_t afterIndex);
    CTMMsgDtrCell(const uint8_t* data, size_t length);
    CPoint get_pos() const;
    CAnim* m_anim = nullptr;
};

class CTMMsgDtrWall : public CTMMsgDtrCell<15> {
public:
    using CTMMsgDtrCell::CTMMsgDtrCell;
    std::unique_ptr<CTacticMMsg> clone() const override;
};

class CTMMsgDtrMine : public CTMMsgDtrCell<16> {
public:
    using CTMMsgDtrCell::CTMMsgDtrCell;
    std::unique_ptr<CTacticMMsg> clone() const override;
};

class CTMMsgDtrRoad : public CTMMsgDtrCell<17> {
public:
    using CTMMsgDtrCell::CTMMsgDtrCell;
    std::unique_ptr<CTacticMMsg> clone() const override;
};

class CTMMsgBurnedTerrain : public CTemplTacticMMsg<tactic_mmsg_burned_terrain, 18> {
public:
    CTMMsgBurnedTerrain(const CPoint& cell, const std::string& terrainType, CTacticMMsgList& list,
                        uint16_t afterSeq, uint16_t afterIndex);
    CTMMsgBurnedTerrain(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    CPoint get_pos() const;
    std::string get_terrain_type() const;
    CAnim* m_anim = nullptr;
};

class CTMMsgTech : public CTemplTacticMMsg<tactic_mmsg_tech, 19> {
public:
    CTMMsgTech(uint32_t buildingId, uint8_t gained, CTacticMMsgList& list, uint16_t afterSeq);
    CTMMsgTech(const uint8_t* data, size_t length);
    std::unique_ptr<CTacticMMsg> clone() const override;
    uint32_t get_building_id() const { return m_record.building_id; }
    bool is_gained() const { return m_record.gained != 0; }
    CAnim* m_anim = nullptr;
};

// The client-side record of the kind at data, rebuilt from length bytes; null for a kind of 20
// or more. A record its class refuses throws "CTacticClientMMsg".
std::unique_ptr<CTacticMMsg> CreateTacticClientMMsg(const uint8_t* data, size_t length);
