#include "engine/iso/IsoCoords.h"

#include <gtest/gtest.h>

TEST(IsoCoords, MapToScreenSteps)
{
    const CPoint o{10, 10};
    EXPECT_EQ(MapToScreen(o, o), CPoint(0, 0));
    EXPECT_EQ(MapToScreen({11, 10}, o), CPoint(28, 14));
    EXPECT_EQ(MapToScreen({10, 11}, o), CPoint(-28, 14));
    // An origin of odd parity is drawn at (0, 0) as well, and its neighbours one step away.
    const CPoint odd{7, 10};
    EXPECT_EQ(MapToScreen(odd, odd), CPoint(0, 0));
    EXPECT_EQ(MapToScreen({8, 10}, odd), CPoint(28, 14));
    EXPECT_EQ(MapToScreen({7, 11}, odd), CPoint(-28, 14));
    EXPECT_EQ(MapToScreen({8, 9}, odd), CPoint(56, 0));
    // With an origin of even parity the position is the plain grid step sum.
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(MapToScreen({x, y}, {6, 8}),
                      CPoint(((x - y) - (6 - 8)) * 28, ((x + y) - (6 + 8)) * 14));
}

TEST(IsoCoords, ScreenToMapCorners)
{
    struct Case {
        CPoint pixel, cell;
    };
    const Case cases[] = {
        {{28, 42}, {10, 10}}, {{5, 30}, {9, 10}},  {{50, 30}, {10, 9}},
        {{5, 54}, {10, 11}},  {{50, 54}, {11, 10}},
        {{41, 30}, {10, 10}},  // the right edge value belongs to the inner column
        {{5, 48}, {10, 10}},   // and so does the bottom edge value
        {{28, 10}, {10, 10}},  // rows 1 to 27 resolve like the row below them
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenToMap(c.pixel, {10, 10}), c.cell) << c.pixel.x << "," << c.pixel.y;
}

TEST(IsoCoords, DiamondCentreOfEveryPictureFindsItsCell)
{
    // Every cell of a 96-cell map, from the origin that centres a 1024 x 768 view's buffer on the
    // map, from the map's corner, and from origins of odd parity.
    const CPoint centred = OriginFromCentre({48, 48}, 19 * 56 + 56, 26 * 28 + 84);
    for (const CPoint origin : {centred, CPoint{-48, 0}, CPoint{10, 10}, CPoint{-47, 0}, CPoint{7, 10}})
        for (int x = 0; x < 96; ++x)
            for (int y = 0; y < 96; ++y) {
                const CPoint p = MapToScreen({x, y}, origin);
                const CPoint centre{p.x + 28, p.y + 42};
                // The views only convert pixels of their own buffer, and the band above the
                // first full row resolves like the row below it.
                if (centre.x < 0 || centre.y < 28)
                    continue;
                EXPECT_EQ(ScreenToMap(centre, origin), CPoint(x, y)) << x << "," << y;
            }
}

TEST(IsoCoords, ViewCentreAndOriginFromCentre)
{
    EXPECT_EQ(ViewCentre({5, 6}, 0, 55), CPoint(5, 6));
    // 640 x 480: 12 columns, 16 rows.
    EXPECT_EQ(ViewCentre({20, 30}, 640, 480), CPoint(34, 32));
    EXPECT_EQ(OriginFromCentre({34, 32}, 640, 480), CPoint(20, 30));
    // 1024 x 768: 19 columns (odd) and 26 rows.
    EXPECT_EQ(ViewCentre({0, 0}, 1024, 768), CPoint(22, 3));
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{112, 84}, std::pair{224, 140}}) {
        const CPoint c{40, 41};
        EXPECT_EQ(ViewCentre(OriginFromCentre(c, w, h), w, h), c) << w << "x" << h;
    }
}

TEST(IsoCoords, Quadrants)
{
    // A 56 x 56 view has its centre one cell right of the origin.
    EXPECT_EQ(CentreQuadrant({4, 2}, 24, 56, 56), 0);   // centre (5, 2)
    EXPECT_EQ(CentreQuadrant({-1, 5}, 24, 56, 56), 1);  // centre (0, 5)
    EXPECT_EQ(CentreQuadrant({3, 20}, 24, 56, 56), 2);  // centre (4, 20)
    EXPECT_EQ(CentreQuadrant({19, 10}, 24, 56, 56), 3); // centre (20, 10)
}

TEST(IsoCoords, ClampScroll)
{
    const CPoint map{24, 24};
    // Centre (0, 5) on the left edge of a 24-cell map, view of one cell.
    const CPoint edge{-1, 5};
    EXPECT_EQ(ClampScroll(edge, map, ISO_SCROLL_RIGHT, 56, 56), uint32_t(ISO_SCROLL_RIGHT));
    EXPECT_EQ(ClampScroll(edge, map, ISO_SCROLL_LEFT, 56, 56), uint32_t(ISO_SCROLL_DOWN_LEFT));
    EXPECT_EQ(ClampScroll(edge, map, ISO_SCROLL_UP, 56, 56), uint32_t(ISO_SCROLL_UP_RIGHT));
    // A diagonal that leaves the map is refused outright.
    EXPECT_EQ(ClampScroll(edge, map, ISO_SCROLL_UP_LEFT, 56, 56), 0u);
    EXPECT_EQ(ClampScroll(edge, map, 0, 56, 56), 0u);
    // In the middle of the map every direction is kept.
    for (uint32_t d : {3u, 2u, 12u, 8u, 15u, 14u, 11u, 10u})
        EXPECT_EQ(ClampScroll({11, 12}, map, d, 56, 56), d);
    // Whatever comes back keeps the centre on the map.
    for (int x = -3; x < 26; ++x)
        for (int y = -3; y < 26; ++y) {
            if (!CentreInMap({x, y}, map, 56, 56))
                continue;
            for (uint32_t d : {3u, 2u, 12u, 8u, 15u, 14u, 11u, 10u}) {
                const uint32_t r = ClampScroll({x, y}, map, d, 56, 56);
                if (r != 0) {
                    EXPECT_TRUE(CentreInMap(ApplyScroll({x, y}, r), map, 56, 56)) << x << "," << y;
                }
            }
        }
}

TEST(IsoCoords, CellsToScreenRect)
{
    const CPoint o{10, 10};
    EXPECT_EQ(CellsToScreenRect(CRect(10, 10, 11, 11), o), CRect(0, 0, 54, 56));
    // Two by two cells: the diamond spans one column either side.
    EXPECT_EQ(CellsToScreenRect(CRect(10, 10, 12, 12), o), CRect(-28, 0, 82, 84));
    EXPECT_TRUE(PointInSize({0, 0}, 1, 1));
    EXPECT_FALSE(PointInSize({1, 0}, 1, 1));
    EXPECT_FALSE(PointInSize({0, -1}, 1, 1));
}
