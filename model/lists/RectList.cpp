/*
 * Searches a list of rectangles, fuses overlapping ones and cuts one rectangle out of another.
 * Overlap means a non-empty intersection, so rectangles that merely share an edge stay separate.
 */
#include "model/lists/RectList.h"

#include <algorithm>

CRectList::iterator CRectList::find_intersecting(const CRect& rect)
{
    return std::find_if(begin(), end(),
                        [&](const CRect& r) { return !CRect::Intersect(r, rect).IsRectEmpty(); });
}

bool CRectList::add_merged(const CRect& rect)
{
    CRect merged = rect;
    bool wasMerged = false;
    // The search restarts at the front because the grown union may reach elements it missed
    // before; each round erases one, so it ends.
    for (auto it = find_intersecting(merged); it != end(); it = find_intersecting(merged)) {
        merged = CRect::Union(merged, *it);
        erase(it);
        wasMerged = true;
    }
    push_back(merged);
    return !wasMerged;
}

CRectList::iterator CRectList::find_equal(const CRect& rect)
{
    return std::find(begin(), end(), rect);
}

// Expects inner within outer. The side strips take the full height and the others only inner's
// width, so none overlap: (0,0,4,4) around (1,1,3,3) gives 4 + 4 + 2 + 2 cells.
void RectDifference(CRectList& rects, const CRect& outer, const CRect& inner)
{
    rects.clear();
    const CRect strips[] = {
        CRect(outer.left, outer.top, inner.left, outer.bottom),
        CRect(inner.right, outer.top, outer.right, outer.bottom),
        CRect(inner.left, outer.top, inner.right, inner.top),
        CRect(inner.left, inner.bottom, inner.right, outer.bottom),
    };
    for (const CRect& s : strips)
        if (!s.IsRectEmpty())
            rects.push_back(s);
}
