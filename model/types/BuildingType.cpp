/*
 * Loads building records from the rules database, checks their fields, builds their picture names
 * and keeps the catalogue and the lists that refer to them. A record is filled from the current
 * row: its type numbers become rows of the building id table, and its optional unit becomes a
 * pointer into the unit catalogue. Both must therefore be loaded first and outlive the records.
 * Types are equal when their id rows are the same, while the catalogue order follows the number in
 * the row.
 */
#include "model/types/BuildingType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"
#include "model/types/UnitType.h"

using namespace rules_fields;

CBuildingType::CBuildingType(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        const CEnumValues& buildingIds = *globals.get_building_type_ids();
        m_name = Text(rs, LanguageColumn(globals, "Name"));
        m_race = Long(rs, "Race");
        // The number is exchanged for its row in the id table, because types are later compared by
        // row. A number without a row makes get_index throw CStringError.
        m_typeID = CBuildingTypeId(buildingIds.get_index(static_cast<long>(Long(rs, "typeID"))));
        m_canBuild = Flag(rs, "CanBuild");
        m_uniqueOnMap = Flag(rs, "uniqueOnMap");
        m_category = Long(rs, "BuildingCat");
        m_isDestructible = Flag(rs, "isDestructible");
        m_hasRuin = Flag(rs, "hasRuin");
        const int32_t unit = Long(rs, "transformIntoUnit");
        // NoTypeValue marks a building that stays a building. For the others the level 0 record is
        // looked up and its address kept; the unit catalogue remains the owner.
        if (unit != NoTypeValue) {
            const CUnitTypeId id(globals.get_unit_type_ids()->get_index(static_cast<long>(unit)));
            m_transformIntoUnit = globals.get_unit_types()->find(id, 0);
        }
        m_sizeX = Long(rs, "SizeX");
        m_sizeY = Long(rs, "SizeY");
        m_position = Long(rs, "position");
        m_cost = Long(rs, "Cost");
        m_recycle = Long(rs, "Recycle");
        m_resProduction = Long(rs, "ResProduction");
        m_production = Text(rs, "Production");
        m_techReward = Long(rs, "TechReward");
        m_armor = Long(rs, "armor");
        m_aiCategory = Long(rs, "AIcategory");
        m_isAiTarget = Flag(rs, "IsAiTarget");
        m_imageID = ToUpperAscii(Text(rs, "ImageId"));
        m_damagedImages = Flag(rs, "DamagedImages");
        // Unlike the unit above, no "none" number is tested for first, so each value in this
        // column needs a row in the id table or the load fails.
        m_prerequisite = CBuildingTypeId(buildingIds.get_index(static_cast<long>(Long(rs, "Prerequisite"))));
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encySmkFrame = Long(rs, "EncyclopediaFrame");
        m_explAnimFrame = FrameFromColumn(Long(rs, "ExplosionAnimation_Begin"));
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

// Tests the fields in a fixed order and returns a word for the first bad one; the empty string
// means that the record passed. Several defaults lie just past their range (race 4, category 3,
// position 7, AI category 11), so a field that was never filled is reported too.
std::string CBuildingType::check() const
{
    if (m_name.empty())
        return "name";
    if (m_typeID.is_null() || m_typeID.value() == NoTypeValue)
        return "type";
    if (m_race < 0 || m_race > 3)
        return "race";
    if (m_category < 0 || m_category > 2)
        return "Category";
    if (m_transformIntoUnit && m_transformIntoUnit->invalid())
        return "TransformInto";
    if (m_sizeX < 1 || m_sizeX > 5 || m_sizeY < 1 || m_sizeY > 5)
        return "Area";
    if (m_position < 0 || m_position > 6)
        return "Position";
    if (m_cost < 0 || m_cost > 2000)
        return "Resource";
    // Equality is allowed: with cost 100 a recycle value of 100 passes and 101 is refused.
    if (m_recycle > m_cost)
        return "Recycle value is bigger than the cost";
    if (m_resProduction < 0 || m_resProduction > 300)
        return "Resource Production";
    if (m_production.empty())
        return "Production";
    if (m_armor < 1)
        return "Armor";
    if (m_aiCategory < 0 || m_aiCategory > 10)
        return "AI Cat";
    if (m_imageID.size() < 3 || m_imageID.size() > 4)
        return "ImageID";
    if (m_encyclopText.empty())
        return "Encyclopedia Text";
    if (m_encySmkFrame < 0)
        return "Ency Smack Frame";
    // The unsigned frame is tested as a signed 16-bit number, so 40000 becomes -25536 and is
    // refused. NoFrame is exempt; otherwise 0 to 100 pass.
    const auto expl = static_cast<int16_t>(m_explAnimFrame);
    if (m_explAnimFrame != NoFrame && (expl < 0 || expl > 100))
        return "Expl Anim Frame";
    return std::string();
}

bool CBuildingType::transforms_into_unit(const CUnitType** unit) const
{
    // Without a unit the caller's pointer is left as it was, so it may be used only after a true
    // result.
    if (unit && m_transformIntoUnit)
        *unit = m_transformIntoUnit;
    return m_transformIntoUnit != nullptr;
}

std::string CBuildingType::get_picture_name() const
{
    return m_imageID + "999";
}

std::string CBuildingType::get_cell_image_name(int32_t colour, int32_t dx, int32_t dy, bool damaged) const
{
    // A building that turns into a unit has no cell pictures of its own here; the unit supplies
    // them and the damaged flag is ignored.
    if (m_transformIntoUnit)
        return m_transformIntoUnit->get_cell_image_name(colour, false, 0, dx, dy);
    // Image id "ABC", colour 2, damaged, cell (1, 0) gives "ABC2110" when the type has damaged
    // pictures, and "ABC2010" when it has none.
    return m_imageID + std::to_string(colour) + (m_damagedImages && damaged ? "1" : "0") +
           std::to_string(dx) + std::to_string(dy);
}

std::string CBuildingType::get_explosion_image() const
{
    return m_explAnimFrame != NoFrame ? "Building\\TNUK" : std::string();
}

bool TypeListOrdersBefore(const CBuildingType& a, const CBuildingType& b)
{
    return a.get_type_id().value() < b.get_type_id().value();
}

bool TypeListMatches(const CBuildingType& r, const CBuildingTypeId& key)
{
    return r.get_type_id() == key;
}

CTypeList_Building::CTypeList_Building(CDaoDatabase& db, const CGlobalTypes& globals)
    : CTypeList(db, "SELECT * From [Building Types];", globals)
{
    // Counts the ids that have a record and compares that with the number of records. Records A,
    // A, B give a count of 2 against a size of 3 and throw. An id without a record adds to neither
    // side and passes.
    const CEnumValues& ids = *globals.get_building_type_ids();
    size_t count = 0;
    for (auto pos = ids.get_first_position(); pos != ids.end();) {
        const CBuildingTypeId id(ids.next(pos));
        if (find(id))
            ++count;
    }
    if (count != size())
        throw CStringError("CTypeList_Building");
}

const CBuildingType* CTypeList_Building::find_by_unit(const CUnitTypeId& unit) const
{
    for (const CBuildingType& b : *this) {
        const CUnitType* u = nullptr;
        // u is set only when the first test succeeds, so the order of the two tests keeps a null
        // pointer from being followed.
        if (b.transforms_into_unit(&u) && u->get_type_id() == unit)
            return &b;
    }
    return nullptr;
}

void CBuildingTypeIdList::load(const CGlobalTypes& globals, CDaoDatabase& db)
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [Buildings Available];", dbForwardOnly);
        while (!rs.IsEOF()) {
            const CBuildingTypeId id(globals.get_building_type_ids()->get_index(
                static_cast<long>(rs.GetFieldValue("buildingType").AsLong())));
            // The query may name a type in several rows; the list keeps one entry for it.
            if (!contains(id))
                add(id);
            rs.MoveNext();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CBuildingTypeList::remove(const CBuildingTypeId& type)
{
    for (auto it = begin(); it != end(); ++it) {
        if ((*it)->get_type_id() == type) {
            erase(it);
            // erase has made the iterator invalid, so the loop must end here.
            return;
        }
    }
}
