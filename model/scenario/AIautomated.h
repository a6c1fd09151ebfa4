#pragma once
// Automated units that the computer side calls in at a given turn, from a start cell to a
// destination.
#include "model/util/Rect.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;
class CDaoRecordset;

class CAIautomated {
public:
    CAIautomated() = default;
    CAIautomated(int32_t automatedType, int32_t startX, int32_t startY, int32_t destX, int32_t destY,
                 int32_t turnArrival);
    // Reads the six fields; an invalid record throws "CAIautomated load ctor: invalid".
    explicit CAIautomated(const CDaoRecordset& rs);
    CAIautomated(const CAIautomated& other);
    CAIautomated& operator=(const CAIautomated& other);
    virtual ~CAIautomated() = default;

    friend bool operator==(const CAIautomated& a, const CAIautomated& b)
    {
        return a.m_automatedType == b.m_automatedType && a.m_startX == b.m_startX &&
               a.m_startY == b.m_startY && a.m_destX == b.m_destX && a.m_destY == b.m_destY &&
               a.m_turnArrival == b.m_turnArrival;
    }

    // Adds a row, sets the six fields and updates it.
    void write(CDaoRecordset& rs) const;

    int32_t get_type() const { return m_automatedType; }
    CPoint get_start() const { return CPoint(m_startX, m_startY); }
    CPoint get_dest() const { return CPoint(m_destX, m_destY); }
    int32_t get_turn() const { return m_turnArrival; }

    // Types 0 and 7 fly from a start to a destination; every other type acts on one cell.
    bool invalid() const;

private:
    int32_t m_automatedType = 16;
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int32_t m_destX = 0;
    int32_t m_destY = 0;
    int32_t m_turnArrival = 0;
};

// No two elements are equal.
class CAIautomatedList : public std::list<CAIautomated> {
public:
    // Adds each row's record unless an equal one is present. A database error is thrown as its
    // text; an invalid row's error passes on.
    void load(CDaoDatabase& db, const std::string& query);
    // False when an equal record is present.
    bool add(const CAIautomated& record);
    // Deletes every row of the query's table, then one row per element in list order.
    void save(CDaoDatabase& db, const std::string& query) const;
};
