#pragma once
// The rules catalogue: everything read from the rules database "Global.mdb" once at start-up
// and kept, read-only, for the run. Client and server thread both read it.
#include "model/util/Palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAIpriority;
class CDaoDatabase;
class CEncyMaximums;
class CEncyUnitList;
class CEnumValues;
class CTypeList_Auto;
class CTypeList_Building;
class CTypeList_Mine;
class CTypeList_Road;
class CTypeList_Ruin;
class CTypeList_Terrain;
class CTypeList_Unit;
class CTypeList_Wall;

class CGlobalTypes {
public:
    static constexpr int32_t buildingColours = 10;
    static constexpr int32_t unitColours = 8;
    // Objective kinds are small numbers; rows beyond this bound are not kept.
    static constexpr int32_t maxObjectiveKinds = 256;

    // Reads the whole database at the path (exclusive, read-only, with the rules-database
    // password). A database error while the database is opened or the enumerations, the AI
    // priorities, the colours or the objective symbols are read is thrown as its text; any other
    // error is thrown as "CGlobalTypes ctor\nerror loading read-only values" (its own text
    // goes to the error log).
    CGlobalTypes(int32_t language, int32_t resolution, const PaletteEntries256& palette,
                 const std::string& path);
    virtual ~CGlobalTypes();
    CGlobalTypes(const CGlobalTypes&) = delete;
    CGlobalTypes& operator=(const CGlobalTypes&) = delete;

    // "ENGLISH" (0), "GERMAN" (1), else "".
    static std::string LanguageWord(int32_t language);
    // "640" (0), "1024" (1), else "".
    static std::string ResolutionWord(int32_t resolution);

    std::string get_language() const { return LanguageWord(m_language); }
    std::string get_resolution() const { return ResolutionWord(m_resolution); }
    int32_t language() const { return m_language; }
    int32_t resolution() const { return m_resolution; }

    const CEnumValues* get_unit_type_ids() const { return m_unitTypeIds.get(); }
    const CEnumValues* get_building_type_ids() const { return m_buildingTypeIds.get(); }
    const CTypeList_Unit* get_unit_types() const { return m_unitTypes.get(); }
    const CTypeList_Building* get_building_types() const { return m_buildingTypes.get(); }
    const CTypeList_Mine* get_mine_types() const { return m_mineTypes.get(); }
    const CTypeList_Road* get_road_types() const { return m_roadTypes.get(); }
    const CTypeList_Wall* get_wall_types() const { return m_wallTypes.get(); }
    const CTypeList_Terrain* get_terrain_types() const { return m_terrainTypes.get(); }
    const CTypeList_Auto* get_auto_types() const { return m_autoTypes.get(); }
    const CTypeList_Ruin* get_ruin_types() const { return m_ruinTypes.get(); }
    const CAIpriority* get_ai_priority() const { return m_aiPriority.get(); }
    const CEncyMaximums* get_ency_maximums() const { return m_encyMaximums.get(); }
    const CEncyUnitList* get_ency_unit_list() const { return m_encyUnitList.get(); }

    // Palette indexes of the overview map; an index outside the group gives 0.
    void get_unit_map_colour(uint8_t& out, int32_t i) const;
    void get_building_map_colour(uint8_t& out, int32_t i) const;
    // Every road (wall) type shares one colour; the type is not used.
    void get_road_map_colour(uint8_t& out, int32_t roadType) const;
    void get_wall_map_colour(uint8_t& out, int32_t wallType) const;

    // The symbol of the objective kind; "" for a kind without a row.
    std::string get_objective_symbol(int32_t kind) const;
    const std::vector<std::string>& get_objective_symbols() const { return m_objectiveSymbols; }

private:
    void load_colours(CDaoDatabase& db, int32_t group, const LogPalette256& palette);
    void load_objective_symbols(CDaoDatabase& db);
    void destroy();

    int32_t m_resolution = 0;
    int32_t m_language = 0;
    std::unique_ptr<CEnumValues> m_unitTypeIds;
    std::unique_ptr<CEnumValues> m_buildingTypeIds;
    std::unique_ptr<CTypeList_Unit> m_unitTypes;
    std::unique_ptr<CTypeList_Building> m_buildingTypes;
    std::unique_ptr<CTypeList_Mine> m_mineTypes;
    std::unique_ptr<CTypeList_Road> m_roadTypes;
    std::unique_ptr<CTypeList_Wall> m_wallTypes;
    std::unique_ptr<CTypeList_Terrain> m_terrainTypes;
    std::unique_ptr<CTypeList_Auto> m_autoTypes;
    std::unique_ptr<CTypeList_Ruin> m_ruinTypes;
    std::unique_ptr<CAIpriority> m_aiPriority;
    std::unique_ptr<CEncyMaximums> m_encyMaximums;
    std::unique_ptr<CEncyUnitList> m_encyUnitList;
    std::vector<std::string> m_objectiveSymbols;
    std::array<uint8_t, unitColours> m_unitColours{};
    std::array<uint8_t, buildingColours> m_buildingColours{};
    uint8_t m_roadColour = 0;
    uint8_t m_wallColour = 0;
};
