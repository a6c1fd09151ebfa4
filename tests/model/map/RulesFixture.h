#pragma once
// The rules catalogue of the map tests: the generator's rules database, with a few types
// changed so that every branch of the object rules has a type to take it, loaded once per test
// program. Also small helpers to build scenario tables.
#include "model/map/MapScenario.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/util/Palette.h"
#include "platform/db/Dao.h"
#include "support/TempDir.h"
#include "tools/gendata/GenRules.h"

#include <memory>
#include <string>

namespace map_test {

// Building and unit type id values of the generated rules.
enum : int32_t { bHQ = 0, bSatellite = 1, bFactory = 6, bRefinery = 8, bHarbour = 9, bTurret = 10 };
enum : int32_t { uInfantry = 0, uTank = 1, uGrav = 3, uBoat = 4, uTeleporter = 6, uConvoy = 7, uTurret = 8 };

// Palette entries 0..9 hold the colours of the rules' colour table, so that a colour index of
// the table comes back as the same palette index.
inline PaletteEntries256 TestPalette()
{
    const uint8_t colours[10][3] = {{160, 160, 160}, {220, 40, 40}, {40, 80, 220}, {40, 180, 40},
                                    {230, 200, 40}, {200, 100, 220}, {240, 140, 40}, {40, 200, 200},
                                    {255, 255, 255}, {0, 0, 0}};
    PaletteEntries256 p{};
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t k = i < 10 ? i : 0;
        p[i].peRed = colours[k][0];
        p[i].peGreen = colours[k][1];
        p[i].peBlue = colours[k][2];
    }
    return p;
}

class Rules {
public:
    static const CGlobalTypes& get() { return *instance().m_globals; }

    static const CBuildingType* building(int32_t value)
    {
        const CBuildingTypeId id(get().get_building_type_ids()->get_index(long(value)));
        return get().get_building_types()->find(id);
    }
    static const CUnitType* unit(int32_t value, int32_t level = 0)
    {
        const CUnitTypeId id(get().get_unit_type_ids()->get_index(long(value)));
        return get().get_unit_types()->find(id, level);
    }
    static const CMineType* mine(int32_t id)
    {
        return get().get_mine_types()->find(static_cast<minetypeID>(id));
    }
    static const CTerrainType* terrain(const std::string& id) { return get().get_terrain_types()->lookup(id); }

private:
    Rules()
    {
        const std::string path = m_dir.file("Global.mdb");
        WriteRulesDb(path);
        {
            CDaoDatabase db;
            db.Open(path);
            // The turret cannot be destroyed, the refinery is no target of the computer side,
            // and the phase trooper (race 1) becomes a convoy beside the race-0 supply convoy.
            db.Execute("UPDATE [Building Types] SET isDestructible = 0 WHERE typeID = 10;"
                       "UPDATE [Building Types] SET IsAiTarget = 0 WHERE typeID = 8;"
                       "UPDATE [Unit Types] SET isConvoy = -1 WHERE typeID = 6;");
            db.Close();
        }
        m_globals = std::make_unique<CGlobalTypes>(0, 0, TestPalette(), path);
    }
    static Rules& instance()
    {
        static Rules rules;
        return rules;
    }

    TempDir m_dir;
    std::unique_ptr<CGlobalTypes> m_globals;
};

// A map of the side with every cell of the terrain.
inline void MakeMap(CMapScenario& map, int32_t side, const std::string& terrain = "GRASS")
{
    map.CreateMap(side, side, Rules::terrain(terrain));
}

}  // namespace map_test
