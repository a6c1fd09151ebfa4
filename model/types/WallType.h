/*
 * Holds the rules of one wall type and the catalogue of such records. A record is filled once from
 * a row and then read through getters; check() is a separate step that the constructor does not
 * run. The catalogue passes its query to the shared list template, with walltype as the search
 * key.
 */
#pragma once
// The rules record of a wall type and the wall catalogue.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

class CWallType {
public:
    // The name starts empty, so check() answers "m_name" for a default record.
    CWallType() = default;
    CWallType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CWallType() = default;
    CWallType(const CWallType&) = default;
    CWallType& operator=(const CWallType&) = default;

    std::string check() const;
    bool invalid() const { return false; }

    walltype get_type() const { return m_type; }
    std::string get_name() const { return m_name; }
    int32_t get_armor() const { return m_ar; }
    int32_t get_cost() const { return m_cost; }
    int32_t get_recycle() const { return m_recycleValue; }
    bool can_be_built() const { return m_canBeBuilt; }
    std::string get_encyclopedia() const { return m_encyclopText; }
    int32_t get_encyclopedia_frame() const { return m_encySmkFrame; }
    const CBuildingTypeId& get_prerequisite() const { return m_prerequisite; }
    // The same value for every wall; it is not read from the row.
    int32_t get_ai_category() const { return 7; }
    const std::string& get_image_id() const { return m_imgID; }

    // image id, "1" damaged / "0", piece with at least 2 digits.
    std::string get_image_name(int32_t piece, bool damaged) const;
    std::string get_picture_name() const { return m_imgID + "999"; }

private:
    std::string m_name;
    walltype m_type = walltype_MAX;
    bool m_canBeBuilt = false;
    int32_t m_cost = 0;
    int32_t m_recycleValue = 0;
    int32_t m_ar = 0;
    // Upper-cased when read from a row; both image name getters start with it.
    std::string m_imgID;
    std::string m_encyclopText;
    int32_t m_encySmkFrame = 0;
    CBuildingTypeId m_prerequisite;
};

bool TypeListOrdersBefore(const CWallType& a, const CWallType& b);
bool TypeListMatches(const CWallType& r, const walltype& key);

// Unlike units, walls have no tech level, so the type alone is the key. The query asks for no row
// order.
class CTypeList_Wall : public CTypeList<CWallType, walltype> {
public:
    CTypeList_Wall(CDaoDatabase& db, const CGlobalTypes& globals)
        : CTypeList(db, "SELECT * From [Wall Types];", globals) {}
};

using CWallTypeList = std::list<const CWallType*>;
