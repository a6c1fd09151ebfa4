#pragma once
// The rules record of an automated unit (the flying support units called in during a battle),
// its catalogue, and lists of automated-unit types.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"
#include "model/util/Rect.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>

class CDaoDatabase;
class CDaoRecordset;
class CGlobalTypes;

class CAutoUnitType {
public:
    CAutoUnitType() = default;
    // Reads the current row, then its properties from "Automated Units Infos" of the same
    // database. A database error is thrown as its text.
    CAutoUnitType(const CDaoRecordset& rs, const CGlobalTypes& globals, CDaoDatabase& db);
    virtual ~CAutoUnitType() = default;
    CAutoUnitType(const CAutoUnitType&) = default;
    CAutoUnitType& operator=(const CAutoUnitType&) = default;

    std::string check() const;
    bool invalid() const { return false; }

    autotypeID type() const { return m_type; }
    int32_t category() const { return m_category; }
    std::string name() const { return m_name; }
    int32_t race() const { return m_race; }
    void prerequisite(CBuildingTypeId& out) const { out = m_prerequisite; }
    void cost(int32_t& out) const { out = m_cost; }
    const std::string& get_cursor_id() const { return m_cursor; }
    const std::string& get_explanation() const { return m_explain; }
    const std::string& get_encyclopedia() const { return m_encyclopText; }
    int32_t get_encyclopedia_frame() const { return m_encyFrame; }
    const std::string& get_facings_image_id() const { return m_facingsImageID; }
    const std::map<int32_t, std::string>& properties() const { return m_properties; }

    // The property's text, or "" when the type has none of that number.
    std::string property(int32_t number) const;

    // facings image id + "999".
    std::string get_picture_name() const;
    // "AutoUnit\" + facings image id + "0" (flag set) / "1" (clear) + number.
    std::string get_anim_image_name(int32_t number, bool flag) const;

    // Animation values, from the fields or (useFields clear) from the numbered properties.
    int32_t first_frame(int32_t state, bool useFields) const;
    int32_t frame_count(int32_t state, bool useFields) const;
    int32_t aa_frame(bool useFields) const;
    int32_t action_frame(bool useFields) const;
    // The anti-aircraft target point scaled by scale / 1024, truncated toward zero.
    void aa_target(CPoint& out, int32_t scale, bool useFields) const;

private:
    int32_t property_number(int32_t number) const;

    autotypeID m_type = autotypeID_MAX;
    int32_t m_category = -1;
    std::string m_name;
    std::string m_facingsImageID;
    int32_t m_race = 4;
    std::string m_cursor;
    std::string m_explain;
    CBuildingTypeId m_prerequisite;
    int32_t m_cost = 0;
    std::array<int32_t, 4> m_animFrame{-1, -1, -1, -1};
    std::array<int32_t, 4> m_animQty{0, 0, 0, 0};
    int32_t m_animFrameAA = -1;
    int32_t m_animFrameAction = -1;
    int32_t m_targetAAX = 0;
    int32_t m_targetAAY = 0;
    std::string m_encyclopText;
    int32_t m_encyFrame = -1;
    std::map<int32_t, std::string> m_properties;
};

bool TypeListOrdersBefore(const CAutoUnitType& a, const CAutoUnitType& b);
bool TypeListMatches(const CAutoUnitType& r, const autotypeID& key);

class CTypeList_Auto : public CTypeList<CAutoUnitType, autotypeID> {
public:
    CTypeList_Auto(CDaoDatabase& db, const CGlobalTypes& globals)
        : CTypeList(db, "SELECT * From [Automated Units];", globals) {}
};

class CAutoTypeIdList : public CTypeIdList<autotypeID> {};

// Pointers into the automated-unit catalogue; never owned.
class CAutoTypeList : public std::list<const CAutoUnitType*> {
public:
    // Appends the catalogue's type for the "Enum" of every row; a row naming no type of the
    // catalogue is skipped. A database error is thrown as its text.
    void load(CDaoDatabase& db, const std::string& query, const CGlobalTypes& globals);
    // The first entry of that type id, or end().
    const_iterator find(autotypeID type) const;
};
