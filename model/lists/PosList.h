#pragma once
// A list of map cells, loaded from and saved to the "PosX" and "PosY" columns of a query, and
// the free functions that turn rectangles into cells and back.
#include "model/util/Rect.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;
class CRectList;

class CPosList : public std::list<CPoint> {
public:
    using std::list<CPoint>::list;

    // Appends the cell of every row. Database errors pass on as CDaoException.
    void load(CDaoDatabase& db, const std::string& query);
    // Deletes every row of the query's recordset, then adds one row per cell.
    void save(CDaoDatabase& db, const std::string& query) const;
    // Adds one row per cell with "Unit Id", "PosX" and "PosY"; existing rows stay.
    void save_for_unit(CDaoDatabase& db, const std::string& query, int32_t unitId) const;

    // The first equal element, or null.
    CPoint* find(const CPoint& cell);
    const CPoint* find(const CPoint& cell) const;
    bool remove(const CPoint& cell);
    // False when the cell is present; otherwise appends it.
    bool add_unique(const CPoint& cell);
    // Every cell of the rectangle, row by row.
    void add_rect(const CRect& rect);
    // The same with add_unique; true when at least one cell was added.
    bool add_rect_unique(const CRect& rect);
    // Removes every later copy of each element; the number removed.
    int32_t remove_duplicates();
    // Removes every cell the other list holds (all when it is this list); the number removed.
    int32_t remove_all_in(const CPosList& other);
    // Orders the cells by squared distance from the reference cell; equal distances keep their order.
    void sort_nearest_first(const CPoint& reference);
};

// The cells of the rectangle, column by column; false for an empty rectangle.
bool CellsInRect(CPosList& cells, const CRect& rect);
// The ring of cells just outside the rectangle, column by column; false for an empty rectangle.
bool CellsAroundRect(CPosList& cells, const CRect& rect);
// Groups touching cells into bounding rectangles (diagonal neighbours count when the flag is set).
void CellsToRects(CRectList& rects, const CPosList& cells, bool diagonal);
// The centre of each group of CellsToRects (diagonal), appended in the order of the groups.
void ClusterCentres(CPosList& out, const CPosList& in);
