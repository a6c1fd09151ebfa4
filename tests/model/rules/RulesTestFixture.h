/*
 * Builds one rules catalogue per test process and small scenarios whose objects take their types
 * from it. The first lookup through Rules writes a rules database into a temporary directory,
 * adjusts two unit rows and loads the result into CGlobalTypes; later lookups reuse that object. A
 * Scene creates its map in the constructor, and its helpers then look up a type, insert an object
 * made from it and, for units, buildings and mines, return the stored one.
 */
#pragma once
// The rules catalogue of the movement, shot and placement tests, and a scenario built cell by
// cell. The generated rules have no unit of movement kinds 4 and 5, so the artillery moves as
// kind 5 and the supply convoy as kind 4 here.
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/HQPos.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/RuinChunk.h"
#include "model/objects/WallChunk.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "model/util/Palette.h"
#include "platform/db/Dao.h"
#include "support/TempDir.h"
#include "tools/gendata/GenRules.h"

#include <memory>
#include <string>

namespace rules_test {

// Unit and building type values of the generated rules.
enum : int32_t {
    uInfantry = 0,   // movement 1, 1 x 1
    uTank = 1,       // movement 2
    uHover = 2,      // movement 3
    uGrav = 3,       // movement 9, fires without a line
    uBoat = 4,       // movement 6, 2 x 1
    uArtillery = 5,  // movement 5 here, minimum range 2
    uTeleporter = 6, // movement 7
    uConvoy = 7,     // movement 4 here, unarmed
    uTurret = 8      // movement 0
};
// The values have gaps, for example from 2 to 6, so they cannot serve as positions in a list of
// building types.
enum : int32_t { bHQ = 0, bSatellite = 1, bDeploy = 2, bFactory = 6, bResearch = 7, bHarbour = 9, bTurret = 10 };

class Rules {
public:
    static const CGlobalTypes& get() { return *instance().m_globals; }

    static const CUnitType* unit(int32_t value, int32_t level = 0)
    {
        // A type value is not used as a key directly: get_index turns it into an index, and the id
        // made from that index is looked up together with the level.
        const CUnitTypeId id(get().get_unit_type_ids()->get_index(long(value)));
        return get().get_unit_types()->find(id, level);
    }
    static const CBuildingType* building(int32_t value)
    {
        const CBuildingTypeId id(get().get_building_type_ids()->get_index(long(value)));
        return get().get_building_types()->find(id);
    }
    static const CTerrainType* terrain(const std::string& id) { return get().get_terrain_types()->lookup(id); }
    // Roads, walls and mines skip the value-to-index step that units and buildings need; the
    // number is cast straight to the key type.
    static const CRoadType* road(int32_t id) { return get().get_road_types()->find(static_cast<roadtype>(id)); }
    static const CWallType* wall(int32_t id) { return get().get_wall_types()->find(static_cast<walltype>(id)); }
    static const CMineType* mine(int32_t id) { return get().get_mine_types()->find(static_cast<minetypeID>(id)); }
    static const CRuinType* ruin(const std::string& id) { return get().get_ruin_types()->find(id); }

private:
    Rules()
    {
        const std::string path = m_dir.file("Global.mdb");
        WriteRulesDb(path);
        {
            CDaoDatabase db;
            db.Open(path);
            // The rows have to change before CGlobalTypes is constructed below, since it reads its
            // types from this database. Type ids 5 and 7 are uArtillery and uConvoy.
            db.Execute("UPDATE [Unit Types] SET Movement = 5 WHERE typeID = 5;"
                       "UPDATE [Unit Types] SET Movement = 4 WHERE typeID = 7;");
            db.Close();
        }
        PaletteEntries256 palette{};
        m_globals = std::make_unique<CGlobalTypes>(0, 0, palette, path);
    }
    static Rules& instance()
    {
        // A function-local static is constructed on the first call only and lives until the
        // program ends, so type pointers handed to scenes stay valid from one test to the next.
        static Rules rules;
        return rules;
    }

    // Declared before m_globals, so the directory exists when the constructor body asks it for a
    // path, and it is destroyed after the catalogue loaded from it.
    TempDir m_dir;
    std::unique_ptr<CGlobalTypes> m_globals;
};

// A scenario of one terrain, with helpers that place objects on it.
class Scene {
public:
    // The map is square; with the default side of 24, valid coordinates run from 0 to 23.
    explicit Scene(int32_t side = 24, const std::string& terrain = "GRASS")
    {
        m_scenario.get_map().CreateMap(side, side, Rules::terrain(terrain));
    }

    CScenarioCommon& scenario() { return m_scenario; }
    CMapScenario& map() { return m_scenario.get_map(); }

    // Right and bottom are exclusive: CRect(8, 0, 9, 24) changes column 8 only, in rows 0 to 23.
    void terrain(const CRect& rect, const std::string& id)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                map().SetTerrain(x, y, Rules::terrain(id));
    }
    void terrain(int32_t x, int32_t y, const std::string& id) { terrain(CRect(x, y, x + 1, y + 1), id); }

    CMilitaryUnit* unit(int32_t type, int32_t id, CPoint cell, int32_t owner = 1)
    {
        // What is inserted is a temporary, so the pointer for the caller has to be fetched from
        // the scenario by id.
        m_scenario.get_units().insert(CMilitaryUnit(Rules::unit(type), id, cell, owner, Rules::get()));
        return m_scenario.get_units().find(id);
    }
    CBuilding* building(int32_t type, int32_t id, CPoint cell, int32_t owner = 1)
    {
        m_scenario.get_buildings().insert(CBuilding(Rules::building(type), id, cell, owner));
        return m_scenario.get_buildings().find(id);
    }
    void road(int32_t type, CPoint cell, int32_t owner = 1)
    {
        m_scenario.get_roads().insert(CRoadChunk(Rules::road(type), cell, owner));
    }
    void wall(int32_t type, CPoint cell, int32_t owner = 1)
    {
        m_scenario.get_walls().insert(CWallChunk(Rules::wall(type), cell, owner));
    }
    CMineUnit* mine(int32_t type, CPoint cell, int32_t owner = 0)
    {
        // Mines have no id argument here; the cell is what finds the stored mine again. The owner
        // defaults to 0, while the other helpers with a default use 1.
        m_scenario.get_mines().insert(CMineUnit(Rules::mine(type), cell, owner));
        return m_scenario.get_mines().find(cell);
    }
    void ruin(const std::string& id, CPoint cell) { m_scenario.get_ruins().insert(CRuinChunk(Rules::ruin(id), cell)); }
    void hq(CPoint cell, int32_t owner) { m_scenario.get_hq_positions().add(cell, owner); }

private:
    CScenarioCommon m_scenario{"rules"};
};

} // namespace rules_test
