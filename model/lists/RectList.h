#pragma once
// A list of rectangles: screen areas to redraw, map areas.
#include "model/util/Rect.h"

#include <list>

class CRectList : public std::list<CRect> {
public:
    using std::list<CRect>::list;

    // The first element that overlaps the rectangle, or end().
    iterator find_intersecting(const CRect& rect);
    // Merges the rectangle with every element it overlaps (again and again, as the union grows)
    // and appends the result; true when it was appended without merging.
    bool add_merged(const CRect& rect);
    // The first element equal to the rectangle, or end().
    iterator find_equal(const CRect& rect);
};

// The non-empty strips of outer around inner: left, right, top, bottom.
void RectDifference(CRectList& rects, const CRect& outer, const CRect& inner);
