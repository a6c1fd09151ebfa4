/*
 * Builds an automated unit type from its own row plus the numbered text properties that a second
 * query finds by its type id. Construction stores the values without judging them; check() does
 * that afterwards and must be called separately. The picture and animation getters then answer
 * either from the row's columns or from the numbered properties, as the caller's useFields
 * chooses. The list at the end holds pointers to types already loaded in the globals, selected by
 * a query.
 */
#include "model/types/AutoUnitType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"
#include "model/util/Strings.h"

#include <cstdlib>

using namespace rules_fields;

namespace {

// A frame number of the database counted from 0; -1 (none) stays -1.
int32_t Frame(int32_t column)
{
    // Column 1 becomes frame 0. Without the special case -1 would turn into -2, which check()
    // refuses. Subtracting in 64 bits keeps the lowest 32-bit value from overflowing.
    return column == -1 ? -1 : SaturatedInt(int64_t{column} - 1);
}

// The leading decimal digits of a property text (with a sign); 0 when there are none.
int32_t LeadingNumber(const std::string& text)
{
    return SaturatedInt(int64_t{std::strtoll(text.c_str(), nullptr, 10)});
}

} // namespace

CAutoUnitType::CAutoUnitType(const CDaoRecordset& rs, const CGlobalTypes& globals, CDaoDatabase& db)
{
    try {
        m_name = Text(rs, LanguageColumn(globals, "name"));
        m_type = static_cast<autotypeID>(Long(rs, "typeID"));
        m_cost = Long(rs, "Cost");
        m_race = Long(rs, "Race");
        m_category = Long(rs, "Category");
        m_facingsImageID = Text(rs, "facingsImageID");
        m_cursor = Text(rs, "cursorID");
        // The database id is translated to an index here, so the globals must have their building
        // type ids before any automated unit type is built.
        m_prerequisite = CBuildingTypeId(
            globals.get_building_type_ids()->get_index(static_cast<long>(Long(rs, "Prerequisite"))));
        // The array index is the state that first_frame() and frame_count() take: 1 OK, 2 damaged,
        // 3 destroyed.
        m_animFrame[1] = Frame(Long(rs, "AnimationOK_Begin"));
        m_animQty[1] = Long(rs, "AnimationOK_Qty");
        m_animFrame[2] = Frame(Long(rs, "AnimationDamaged_Begin"));
        m_animQty[2] = Long(rs, "AnimationDamaged_Qty");
        m_animFrame[3] = Frame(Long(rs, "AnimationDestroyed_Begin"));
        m_animQty[3] = Long(rs, "AnimationDestroyed_Qty");
        m_targetAAX = Long(rs, "AAPosX");
        m_targetAAY = Long(rs, "AAPosY");
        m_animFrameAA = Frame(Long(rs, "FrameAA"));
        m_animFrameAction = Frame(Long(rs, "FrameAction"));
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encyFrame = Long(rs, "EncyclopediaFrame");
        m_explain = Text(rs, LanguageColumn(globals, "Explain"));

        // The type id reaches the query only as a number.
        std::string query = "SELECT * From [Automated Units Infos] WHERE typeID = %ID%;";
        ReplaceStringWithNumber(query, "%ID%", m_type);
        CDaoRecordset infos(&db);
        infos.Open(dbOpenSnapshot, query, dbForwardOnly);
        while (!infos.IsEOF()) {
            // If a property number occurs twice for the type, the row read last wins.
            m_properties[Long(infos, "Property")] = Text(infos, "Value");
            infos.MoveNext();
        }
        infos.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

// Gives the name of the first field that breaks its rule, or an empty string when all the tests
// pass.
std::string CAutoUnitType::check() const
{
    if (m_name.empty())
        return "m_name";
    if (m_type < 0 || m_type > 15)
        return "m_type";
    if (m_race < 0 || m_race > 3)
        return "m_race";
    if (m_cost < 0 || m_cost > 1500)
        return "m_cost";
    if (m_prerequisite.is_null())
        return "m_prerequisite";
    for (size_t s = 0; s < m_animFrame.size(); ++s) {
        if (m_animFrame[s] < -1)
            return "m_anim_frame";
        if (m_animQty[s] < 0)
            return "m_anim_Qty";
    }
    if (m_animFrameAA < -1)
        return "m_anim_frame_aa";
    if (m_animFrameAction < -1)
        return "m_anim_frame_action";
    if (m_targetAAX == -1 && m_targetAAY == -1)
        return "m_target_aa";
    if (m_cursor.empty())
        return "m_cursor";
    return std::string();
}

std::string CAutoUnitType::property(int32_t number) const
{
    // A lookup that adds nothing: an absent number yields an empty text, which property_number()
    // turns into 0.
    auto it = m_properties.find(number);
    return it == m_properties.end() ? std::string() : it->second;
}

int32_t CAutoUnitType::property_number(int32_t number) const
{
    return LeadingNumber(property(number));
}

std::string CAutoUnitType::get_picture_name() const
{
    return m_facingsImageID + "999";
}

// With image id "X", flag true and number 3 the name is "AutoUnit\X03"; with flag false it is
// "AutoUnit\X13".
std::string CAutoUnitType::get_anim_image_name(int32_t number, bool flag) const
{
    return "AutoUnit\\" + m_facingsImageID + (flag ? "0" : "1") + std::to_string(number);
}

int32_t CAutoUnitType::first_frame(int32_t state, bool useFields) const
{
    if (state < 1 || state > 3)
        return -1;
    // States 1, 2 and 3 read properties 18, 20 and 22, counted from 1 like the columns. An absent
    // property reads as 0 and so gives -1, no frame.
    return useFields ? m_animFrame[state] : SaturatedInt(int64_t{property_number(16 + 2 * state)} - 1);
}

int32_t CAutoUnitType::frame_count(int32_t state, bool useFields) const
{
    if (state < 1 || state > 3)
        return 0;
    // The count follows its first frame in the numbering: properties 19, 21 and 23.
    return useFields ? m_animQty[state] : property_number(17 + 2 * state);
}

int32_t CAutoUnitType::aa_frame(bool useFields) const
{
    return useFields ? m_animFrameAA : SaturatedInt(int64_t{property_number(26)} - 1);
}

int32_t CAutoUnitType::action_frame(bool useFields) const
{
    return useFields ? m_animFrameAction : SaturatedInt(int64_t{property_number(27)} - 1);
}

void CAutoUnitType::aa_target(CPoint& out, int32_t scale, bool useFields) const
{
    const int32_t x = useFields ? m_targetAAX : property_number(24);
    const int32_t y = useFields ? m_targetAAY : property_number(25);
    // The factor is scale / 1024, so 1024 keeps the stored size; at scale 512 an x of 100 becomes
    // 50.
    const double factor = scale * 0.0009765625;
    out = CPoint(SaturatedInt(x * factor), SaturatedInt(y * factor));
}

// Compares by type id alone, the same key TypeListMatches() tests, so ordering and lookup agree.
bool TypeListOrdersBefore(const CAutoUnitType& a, const CAutoUnitType& b)
{
    return a.type() < b.type();
}

bool TypeListMatches(const CAutoUnitType& r, const autotypeID& key)
{
    return r.type() == key;
}

// Appends in query order without clearing the list first. Ids unknown to the globals are skipped,
// and rows added before a database error stay in the list.
void CAutoTypeList::load(CDaoDatabase& db, const std::string& query, const CGlobalTypes& globals)
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, query, dbForwardOnly);
        while (!rs.IsEOF()) {
            const auto id = static_cast<autotypeID>(Long(rs, "Enum"));
            if (const CAutoUnitType* type = globals.get_auto_types()->find(id))
                push_back(type);
            rs.MoveNext();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

CAutoTypeList::const_iterator CAutoTypeList::find(autotypeID type) const
{
    // A linear scan, since the order is whatever the query gave; among duplicates the first is
    // returned.
    for (auto it = begin(); it != end(); ++it)
        if ((*it)->type() == type)
            return it;
    return end();
}
