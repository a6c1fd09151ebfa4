/*
 * Reads cell lists from recordsets, writes them back, edits them in memory and converts between
 * cells and rectangles. Lookups walk the list from the front, and add_rect_unique checks each cell
 * through add_unique and find, so its cost grows with the list's length. Rectangles are half-open:
 * right and bottom lie outside. The order of cells matters to sorting, to the removal of copies
 * and to the grouping in CellsToRects, on which ClusterCentres builds.
 */
#include "model/lists/PosList.h"

#include "model/db/DaoHelpers.h"
#include "model/lists/RectList.h"
#include "platform/db/Dao.h"

#include <algorithm>

// Does not clear first, so cells already in the list stay in front of the loaded ones.
void CPosList::load(CDaoDatabase& db, const std::string& query)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    while (!rs.IsEOF()) {
        push_back(CPoint(rs.GetFieldValue("PosX").AsLong(), rs.GetFieldValue("PosY").AsLong()));
        rs.MoveNext();
    }
    rs.Close();
}

void CPosList::save(CDaoDatabase& db, const std::string& query) const
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    while (!rs.IsEOF()) {
        rs.Delete();
        // A deleted DAO record stays current, so the cursor has to move on before the next Delete.
        rs.MoveNext();
    }
    for (const CPoint& p : *this) {
        rs.AddNew();
        DAO_SetLongField(p.x, "PosX", rs);
        DAO_SetLongField(p.y, "PosY", rs);
        rs.Update();
    }
    rs.Close();
}

void CPosList::save_for_unit(CDaoDatabase& db, const std::string& query, int32_t unitId) const
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    for (const CPoint& p : *this) {
        rs.AddNew();
        DAO_SetLongField(unitId, "Unit Id", rs);
        DAO_SetLongField(p.x, "PosX", rs);
        DAO_SetLongField(p.y, "PosY", rs);
        rs.Update();
    }
    rs.Close();
}

// The pointer leads into the list node itself: it stays valid while other cells come and go, and
// ends with its own element.
CPoint* CPosList::find(const CPoint& cell)
{
    auto it = std::find(begin(), end(), cell);
    return it == end() ? nullptr : &*it;
}

const CPoint* CPosList::find(const CPoint& cell) const
{
    auto it = std::find(begin(), end(), cell);
    return it == end() ? nullptr : &*it;
}

// Takes out the first match only; further copies of the cell stay.
bool CPosList::remove(const CPoint& cell)
{
    auto it = std::find(begin(), end(), cell);
    if (it == end())
        return false;
    erase(it);
    return true;
}

bool CPosList::add_unique(const CPoint& cell)
{
    if (find(cell))
        return false;
    push_back(cell);
    return true;
}

// Appends without looking for copies. The rectangle (2,3,4,5) gives (2,3), (3,3), (2,4), (3,4).
void CPosList::add_rect(const CRect& rect)
{
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            push_back(CPoint(x, y));
}

bool CPosList::add_rect_unique(const CRect& rect)
{
    bool added = false;
    // add_unique stands left of the || so that it runs for each cell; with the operands swapped,
    // nothing more would be added after the first success.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            added = add_unique(CPoint(x, y)) || added;
    return added;
}

int32_t CPosList::remove_duplicates()
{
    int32_t removed = 0;
    // Only elements behind it are erased, so it stays valid. A B A A becomes A B and returns 2.
    for (auto it = begin(); it != end(); ++it) {
        auto later = std::next(it);
        while (later != end()) {
            if (*later == *it) {
                later = erase(later);
                ++removed;
            } else {
                ++later;
            }
        }
    }
    return removed;
}

int32_t CPosList::remove_all_in(const CPosList& other)
{
    // Each cell would find itself, so the list is emptied without searching; the size has to be
    // read before clear.
    if (&other == this) {
        const auto n = static_cast<int32_t>(size());
        clear();
        return n;
    }
    int32_t removed = 0;
    for (auto it = begin(); it != end();) {
        if (other.find(*it)) {
            it = erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// An insertion sort into a second list. r is still read after elements have been popped, so it
// must not refer to an element of this list.
void CPosList::sort_nearest_first(const CPoint& r)
{
    if (size() < 2)
        return;
    auto distance = [&](const CPoint& p) {
        // Squared distances compared as signed 32-bit, wrapping as the game's arithmetic does.
        const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(r.x);
        const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(r.y);
        // An offset of (3,4) gives 25. An offset of (50000,0) wraps to -1794967296 and so sorts
        // ahead of the reference cell itself.
        return static_cast<int32_t>(dx * dx + dy * dy);
    };
    std::list<CPoint> sorted;
    while (!empty()) {
        const CPoint c = front();
        pop_front();
        const int32_t d = distance(c);
        // Stopping at the first strictly greater distance puts a cell behind its equals, which
        // keeps ties in order.
        auto at = std::find_if(sorted.begin(), sorted.end(),
                               [&](const CPoint& x) { return distance(x) > d; });
        sorted.insert(at, c);
    }
    // This list is empty by now, so the swap takes over the sorted nodes without copying.
    std::list<CPoint>::swap(sorted);
}

bool CellsInRect(CPosList& cells, const CRect& rect)
{
    cells.clear();
    if (rect.IsRectEmpty())
        return false;
    for (int32_t x = rect.left; x < rect.right; ++x)
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            cells.push_back(CPoint(x, y));
    return !cells.empty();
}

// right and bottom are already outside, hence <= there and -1 on the other sides. The rectangle
// (1,1,2,2) gives 8 cells. Nothing is clipped, so a rectangle at 0 yields cells at -1.
bool CellsAroundRect(CPosList& cells, const CRect& rect)
{
    cells.clear();
    if (rect.IsRectEmpty())
        return false;
    for (int32_t x = rect.left - 1; x <= rect.right; ++x)
        for (int32_t y = rect.top - 1; y <= rect.bottom; ++y)
            if (!rect.PtInRect(CPoint(x, y)))
                cells.push_back(CPoint(x, y));
    return !cells.empty();
}

// Each pass of the outer loop grows one rectangle from the first cell left. Cells are tested
// against the bounding rectangle as it stands, and a cell passed over is not tried again in that
// pass, so the result depends on their order: (0,0), (2,0), (1,0) gives two rectangles, (0,0),
// (1,0), (2,0) one.
void CellsToRects(CRectList& rects, const CPosList& cells, bool diagonal)
{
    rects.clear();
    std::list<CPoint> copy(cells.begin(), cells.end());
    while (!copy.empty()) {
        CRect r;
        for (auto it = copy.begin(); it != copy.end();) {
            const CPoint c = *it;
            const CRect cellRect(c.x, c.y, c.x + 1, c.y + 1);
            // The seed cell lies in its own rectangle and is taken at once, so each pass shortens
            // the copy and the loop ends.
            if (r.IsRectEmpty())
                r = cellRect;
            bool taken = false;
            for (int32_t dx = -1; dx <= 1 && !taken; ++dx) {
                for (int32_t dy = -1; dy <= 1 && !taken; ++dy) {
                    if (!diagonal && dx != 0 && dy != 0)
                        continue;
                    if (r.PtInRect(CPoint(c.x + dx, c.y + dy))) {
                        r = CRect::Union(r, cellRect);
                        taken = true;
                    }
                }
            }
            it = taken ? copy.erase(it) : std::next(it);
        }
        if (!r.IsRectEmpty())
            rects.push_back(r);
    }
}

// Appends to out without clearing it. A single cell (4,7) has the rectangle (4,7,5,8) and gives
// (4,7) again, as the halves are cut to whole numbers.
void ClusterCentres(CPosList& out, const CPosList& in)
{
    CRectList rects;
    CellsToRects(rects, in, true);
    for (const CRect& r : rects)
        out.push_back(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}
