/*
 * Describes one road type and the catalogue of them. Constructing the catalogue reads every row of
 * its query and inserts the records in order of road type, so lookups work as soon as the
 * constructor returns. The catalogue does not keep the database reference, which is needed only
 * during that load.
 */
#pragma once
// The rules records of roads and walls, and their catalogues.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

class CRoadType {
public:
    CRoadType() = default;
    CRoadType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CRoadType() = default;
    CRoadType(const CRoadType&) = default;
    CRoadType& operator=(const CRoadType&) = default;

    std::string check() const;
    // Does not look at the record; check() is what tests it.
    bool invalid() const { return false; }

    roadtype get_type() const { return m_type; }
    std::string get_name() const { return m_name; }
    int32_t get_cost() const { return m_cost; }
    int32_t get_recycle() const { return m_recycleValue; }
    bool can_be_built() const { return m_canBeBuilt; }
    int32_t get_ar() const { return m_ar; }
    std::string get_encyclopedia() const { return m_encyclopText; }
    int32_t get_encyclopedia_frame() const { return m_encySmkFrame; }
    const std::string& get_image_id() const { return m_imgID; }

    // image id, "G"/"R"/"B" for state 0/1/2, piece as 3 digits.
    std::string get_image_name(int32_t piece, int32_t state) const;
    std::string get_picture_name() const { return m_imgID + "999"; }

private:
    std::string m_name;
    // Equals 2 until a row is loaded, one past the types 0 and 1 that check() accepts.
    roadtype m_type = roadtype_MAX;
    bool m_canBeBuilt = false;
    int32_t m_cost = 0;
    int32_t m_recycleValue = 0;
    // The starting 0 lies below the minimum of 1 that check() demands.
    int32_t m_ar = 0;
    std::string m_imgID;
    std::string m_encyclopText;
    int32_t m_encySmkFrame = 0;
};

bool TypeListOrdersBefore(const CRoadType& a, const CRoadType& b);
bool TypeListMatches(const CRoadType& r, const roadtype& key);

class CTypeList_Road : public CTypeList<CRoadType, roadtype> {
public:
    CTypeList_Road(CDaoDatabase& db, const CGlobalTypes& globals)
        : CTypeList(db, "SELECT * From [Road Types];", globals) {}
};

using CRoadTypeList = std::list<const CRoadType*>;
