#include "engine/iso/VisualMap.h"

#include "support/ErrorOf.h"
#include "IsoFixtures.h"
#include "engine/iso/IsoCoords.h"
#include "platform/sys/Error.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace isotest;

namespace {

// The pixel at the middle of a cell's ground diamond, which no other cell's ground covers.
CPoint GroundCentre(CPoint cell, CPoint origin)
{
    const CPoint p = MapToScreen(cell, origin);
    return {p.x + 27, p.y + 42};
}

}  // namespace

TEST(VisualMap, ConstructorLimits)
{
    const auto ground = Diamond(5);
    const auto black = Diamond(1);
    const auto wide = Solid(5, 56, 56);
    const auto low = Solid(5, 54, 28);
    struct Case {
        SIZE size;
        const CCompressedImage *black, *ground;
        const char* error;
    };
    const Case cases[] = {
        {{32, 32}, black.get(), ground.get(), "(no error)"},
        {{4, 4}, black.get(), ground.get(), "(no error)"},
        {{96, 96}, black.get(), ground.get(), "(no error)"},
        {{30, 30}, black.get(), ground.get(), "CVisualMap ctor: invalid map size"},
        {{32, 36}, black.get(), ground.get(), "CVisualMap ctor: invalid map size"},
        {{0, 0}, black.get(), ground.get(), "CVisualMap ctor: invalid map size"},
        {{-4, -4}, black.get(), ground.get(), "CVisualMap ctor: invalid map size"},
        {{1 << 16, 1 << 16}, black.get(), ground.get(), "CVisualMap ctor: invalid map size"},
        // The black tile is checked before the size, the size before the ground.
        {{30, 30}, nullptr, ground.get(), "CVisualMap ctor: invalid black tile"},
        {{30, 30}, black.get(), nullptr, "CVisualMap ctor: invalid map size"},
        {{32, 32}, black.get(), nullptr, "CVisualMap ctor: invalid ground tile"},
        {{32, 32}, black.get(), wide.get(), "CVisualMap ctor: invalid ground tile"},
        {{32, 32}, black.get(), low.get(), "CVisualMap ctor: invalid ground tile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { CVisualMap map(&c.size, c.black, c.ground, 0); }), c.error)
            << c.size.cx << "x" << c.size.cy;
    }
    const SIZE size{8, 8};
    CVisualMap map(&size, black.get(), ground.get(), 1);
    EXPECT_EQ(map.get_size(), CPoint(8, 8));
    EXPECT_EQ(map.get_ground(7, 7), ground.get());
}

TEST(VisualMap, FeatureKeysAndReplacement)
{
    const auto ground = Diamond(5), black = Diamond(1);
    const auto a = Solid(20), b = Solid(21), c = Solid(22);
    const SIZE size{4, 4};
    CVisualMap map(&size, black.get(), ground.get(), 0);

    EXPECT_TRUE(map.add_feature(1, 2, 7, 0, a.get(), 0, 0));
    EXPECT_TRUE(map.add_feature(1, 2, 7 + 256, 3, b.get(), -128, 127));  // the same key: replaced
    ASSERT_NE(map.get_feature(1, 2, 7), nullptr);
    EXPECT_EQ(map.get_feature(1, 2, 7)->image, b.get());
    EXPECT_EQ(map.get_feature(1, 2, 7)->flags, 3u);
    EXPECT_EQ(map.get_feature(1, 2, 7)->dx, -128);
    EXPECT_EQ(map.get_feature(1, 2, 7)->dy, 127);
    EXPECT_EQ(map.get_feature(1, 2, 263)->image, b.get());

    EXPECT_TRUE(map.add_feature(1, 2, 256, 0, c.get(), 0, 0));
    EXPECT_EQ(map.get_feature(1, 2, 0)->image, c.get());
    EXPECT_TRUE(map.remove_feature(1, 2, 512));
    EXPECT_FALSE(map.remove_feature(1, 2, 0));
    EXPECT_EQ(map.get_feature(1, 2, 7)->image, b.get());

    // Offsets outside a signed byte and draw modes that do not exist are refused.
    for (auto [dx, dy] : {std::pair{128, 0}, std::pair{0, 128}, std::pair{-129, 0}, std::pair{0, -129}})
        EXPECT_EQ(ErrorOf([&] { map.add_feature(0, 0, 1, 0, a.get(), dx, dy); }), "CVisualMap::add_feature");
    for (uint32_t mode = 6; mode < 16; ++mode)
        EXPECT_EQ(ErrorOf([&] { map.add_feature(0, 0, 1, mode | CVisualMap::kFloating, a.get(), 0, 0); }),
                  "CVisualMap::add_feature: invalid draw mode");
    EXPECT_TRUE(map.add_feature(0, 0, 1, 5 | CVisualMap::kFloating, a.get(), 0, 0));
    EXPECT_EQ(map.get_feature(0, 0, 1)->flags, 5u | CVisualMap::kFloating);

    // Cells outside the map write nothing.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 4}, std::pair{1 << 30, 3}}) {
        EXPECT_FALSE(map.add_feature(x, y, 1, 0, a.get(), 0, 0));
        EXPECT_FALSE(map.remove_feature(x, y, 1));
        EXPECT_EQ(map.get_feature(x, y, 1), nullptr);
        map.set_ground(x, y, a.get(), 1);
        EXPECT_EQ(map.get_ground(x, y), nullptr);
        map.clear_cell(x, y);
    }
    EXPECT_EQ(map.get_ground(3, 3), ground.get());
}

TEST(VisualMap, RemovingAndClearing)
{
    const auto ground = Diamond(5), black = Diamond(1), a = Solid(20);
    const SIZE size{8, 8};
    CVisualMap map(&size, black.get(), ground.get(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            map.add_feature(x, y, 3, 0, a.get(), 0, 0);
            map.add_feature(x, y, 11, 0, a.get(), 0, 0);
        }
    map.remove_feature_everywhere(11 + 256);
    map.clear_cells(CRect(-5, 6, 2, 100));  // clipped to the map: x 0..1, y 6..7
    map.clear_cell(7, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(map.get_feature(x, y, 11), nullptr);
            const bool cleared = (x < 2 && y >= 6) || (x == 7 && y == 0);
            EXPECT_EQ(map.get_feature(x, y, 3) == nullptr, cleared) << x << "," << y;
        }
    map.clear_all();
    EXPECT_EQ(map.get_feature(4, 4, 3), nullptr);
}

TEST(VisualMap, DepthOrderAndFloatingFeatures)
{
    SpriteKit kit;
    const auto ground = Diamond(5);
    const auto low = Solid(60), high = Solid(61), front = Solid(62);
    const SIZE size{4, 4};
    CVisualMap map(&size, kit.black.get(), ground.get(), 0);
    const CPoint origin{0, 0};
    // (0, 0) at (0, 0) is behind (1, 0) at (28, 14); their pictures overlap in x 28..53, y 14..55.
    map.add_feature(0, 0, 9, 0, high.get(), 0, 0);
    map.add_feature(0, 0, 2, 0, low.get(), 0, 0);
    map.add_feature(1, 0, 0, 0, front.get(), 0, 0);
    {
        Buffer buf(112, 112);
        map.draw_view(origin, buf.bits(), buf.size());
        EXPECT_EQ(buf.at(10, 10), 61);  // the higher key over the lower
        EXPECT_EQ(buf.at(40, 30), 62);  // the cell in front over the one behind
    }
    // A floating feature is drawn after every cell of the pass, however low its key.
    map.add_feature(0, 0, 2, CVisualMap::kFloating, low.get(), 0, 0);
    {
        Buffer buf(112, 112);
        map.draw_view(origin, buf.bits(), buf.size());
        EXPECT_EQ(buf.at(10, 10), 60);
        EXPECT_EQ(buf.at(40, 30), 60);
    }
    // Redrawing the cell in front keeps the floating feature of its neighbour on top.
    {
        Buffer buf(112, 112);
        map.redraw_cell({1, 0}, origin, buf.bits(), buf.size());
        EXPECT_EQ(buf.at(40, 30), 60);
        EXPECT_EQ(buf.at(70, 30), 62);
    }
}

TEST(VisualMap, FeatureOffsetsKeepTheLowerEdge)
{
    SpriteKit kit;
    const auto ground = Diamond(5), f = Solid(70);
    const SIZE size{4, 4};
    CVisualMap map(&size, kit.black.get(), ground.get(), 0);
    const CPoint origin{-2, -2};  // cell (0, 0) at (0, 56)
    ASSERT_EQ(MapToScreen({0, 0}, origin), CPoint(0, 56));
    for (const int dy : {10, -10}) {
        map.add_feature(0, 0, 4, 0, f.get(), 3, dy);
        Buffer buf(224, 224);
        map.draw_view(origin, buf.bits(), buf.size());
        if (dy > 0) {
            // x 27 lies between the pictures of the cells in front.
            EXPECT_EQ(buf.at(27, 56 + dy), 70);
            EXPECT_EQ(buf.at(27, 111), 70);   // the cell's piece ends at 112
            EXPECT_NE(buf.at(27, 112), 70);   // the feature's own last rows are not drawn
        } else {
            EXPECT_EQ(buf.at(27, 56 + dy), 70);  // raised above the cell's picture, whole
            EXPECT_EQ(buf.at(27, 56 + dy + 55), 70);
            EXPECT_NE(buf.at(27, 56 + dy + 56), 70);
            EXPECT_NE(buf.at(27, 56 + dy - 1), 70);
        }
        EXPECT_NE(buf.at(2, 80), 70);  // moved right by dx
        EXPECT_EQ(buf.at(3, 80), 70);
    }
}

TEST(VisualMap, DrawModes)
{
    SpriteKit kit;
    const auto ground = Solid(5), f = Solid(7);
    const SIZE size{4, 4};
    struct Case {
        uint32_t mode;
        uint8_t other;  // the value of the pixels the mode does not copy
    };
    const Case cases[] = {{0, 7}, {1, 0}, {2, 249}, {3, 0xEE}, {4, 250}, {5, 79}};
    for (const Case& c : cases) {
        CVisualMap map(&size, kit.black.get(), ground.get(), 0);
        map.add_feature(1, 1, 0, c.mode, f.get(), 0, 0);
        Buffer buf(200, 200);
        // Without the overlap flag the part draws the features only.
        map.draw_cell_part({1, 1, 0, 0, 54, 56}, {0, 0}, buf.bits(), buf.size());
        const CPoint p = MapToScreen({1, 1}, {0, 0});
        int copied = 0, other = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 54; ++x) {
                const uint8_t v = buf.at(p.x + x, p.y + y);
                copied += v == 7;
                other += v == c.other && v != 7;
            }
        if (c.mode == 0) {
            EXPECT_EQ(copied, 54 * 56);
        } else {
            EXPECT_EQ(copied, 54 * 28) << c.mode;
            EXPECT_EQ(other, 54 * 28) << c.mode;
        }
    }
    // With the overlap flag the ground of the part comes first; nothing outside the part.
    CVisualMap map(&size, kit.black.get(), ground.get(), 1);
    map.add_feature(1, 1, 0, 3, f.get(), 0, 0);
    Buffer buf(200, 200);
    map.draw_cell_part({1, 1, 10, 20, 20, 10}, {0, 0}, buf.bits(), buf.size());
    const CPoint p = MapToScreen({1, 1}, {0, 0});
    int grounds = 0;
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 54; ++x) {
            const uint8_t v = buf.at(p.x + x, p.y + y);
            if (x >= 10 && x < 30 && y >= 20 && y < 30) {
                EXPECT_TRUE(v == 5 || v == 7) << x << "," << y;
                grounds += v == 5;
            } else {
                EXPECT_EQ(v, 0xEE) << x << "," << y;
            }
        }
    EXPECT_EQ(grounds, 100);
    // A part of a cell outside the map draws nothing.
    Buffer empty(200, 200);
    map.draw_cell_part({4, 1, 0, 0, 54, 56}, {0, 0}, empty.bits(), empty.size());
    map.draw_cell_part({1, -1, 0, 0, 54, 56}, {0, 0}, empty.bits(), empty.size());
    EXPECT_EQ(empty.pixels, Buffer(200, 200).pixels);
}

TEST(VisualMap, BlackBandAroundTheMap)
{
    SpriteKit kit;
    const auto ground = Diamond(5);
    const SIZE size{4, 4};
    CVisualMap map(&size, kit.black.get(), ground.get(), 0);
    const CPoint origin{-9, 1};  // every cell of x and y -4 to 6 lies in the buffer
    Buffer buf(600, 360);
    map.draw_view(origin, buf.bits(), buf.size());
    for (int y = -4; y <= 6; ++y)
        for (int x = -4; x <= 6; ++x) {
            const CPoint c = GroundCentre({x, y}, origin);
            ASSERT_TRUE(PointInSize(c, buf.width, buf.height)) << x << "," << y;
            uint8_t want = 0xEE;
            if (map.in_map(x, y))
                want = 5;
            else if (x >= -2 && x <= 4 && y >= -2 && y <= 4)
                want = 1;  // two cells on the low sides, one on the high sides
            EXPECT_EQ(buf.at(c.x, c.y), want) << x << "," << y;
        }
}

TEST(VisualMap, DrawViewRows)
{
    SpriteKit kit;
    const auto ground = Solid(5);
    const SIZE size{8, 8};
    CVisualMap map(&size, kit.black.get(), ground.get(), 0);
    // Height 100: rows k = 0 and 1 (28 <= 44), not k = 2, whose even pictures alone reach the
    // left band below y 98.
    Buffer buf(112, 100);
    map.draw_view({2, 2}, buf.bits(), buf.size());
    EXPECT_EQ(buf.at(10, 83), 5);
    EXPECT_EQ(buf.at(10, 90), 0xEE);
    EXPECT_EQ(buf.at(40, 97), 5);  // the odd row 1 reaches 98
    // A buffer lower than one picture draws nothing.
    Buffer flat(112, 55);
    map.draw_view({2, 2}, flat.bits(), flat.size());
    EXPECT_EQ(flat.pixels, Buffer(112, 55).pixels);
    // A null buffer is ignored.
    map.draw_view({2, 2}, nullptr, buf.size());
    map.redraw_cell({3, 3}, {2, 2}, nullptr, buf.size());
}

// The map the iso view keeps: each change redraws one cell, each scroll copies the kept part and
// draws the exposed strip. Both must give what a full redraw gives.
class VisualMapRedraw : public ::testing::Test {
protected:
    static constexpr int kW = 12 * 56 + 56;  // a 640 x 480 view's buffer
    static constexpr int kH = 16 * 28 + 84;

    SpriteKit kit;
    SIZE size{24, 24};
    CVisualMap map{&size, kit.black.get(), kit.grounds[0].get(), 0};

    void SetUp() override { kit.Populate(map, 7); }

    Buffer Full(CPoint origin)
    {
        Buffer b(kW, kH, 0);
        map.draw_view(origin, b.bits(), b.size());
        return b;
    }

    // Differences inside the part of the buffer that the view shows.
    static int VisibleDiffs(const Buffer& a, const Buffer& b)
    {
        int n = 0;
        for (int y = 56; y < kH - 28; ++y)
            for (int x = 27; x < kW - 29; ++x)
                n += a.at(x, y) != b.at(x, y);
        return n;
    }
    static int Diffs(const Buffer& a, const Buffer& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            n += a.pixels[i] != b.pixels[i];
        return n;
    }
};

TEST_F(VisualMapRedraw, RedrawCellMatchesAFullRedraw)
{
    const CPoint origin{0, 0};
    // Near the buffer's top the pieces behind a cell include cells that a full redraw leaves
    // out; that band is above the part the view shows.
    for (const auto& [cell, edge] : {std::pair{CPoint{6, 2}, false}, std::pair{CPoint{9, 9}, true},
                                     std::pair{CPoint{12, 1}, false}, std::pair{CPoint{10, 4}, false},
                                     std::pair{CPoint{0, 0}, true}, std::pair{CPoint{1, 1}, true}}) {
        Buffer kept = Full(origin);
        map.clear_cell(cell.x, cell.y);
        map.add_feature(cell.x, cell.y, 5, 0, kit.features[7].get(), 0, 0);
        map.set_ground(cell.x, cell.y, kit.grounds[3].get(), 0);
        map.redraw_cell(cell, origin, kept.bits(), kept.size());
        const Buffer want = Full(origin);
        EXPECT_EQ(VisibleDiffs(kept, want), 0) << cell.x << "," << cell.y;
        if (!edge) {
            EXPECT_EQ(Diffs(kept, want), 0) << cell.x << "," << cell.y;
        }
    }
    // A cell whose picture lies outside the buffer, or outside the map, draws nothing.
    Buffer kept = Full(origin);
    const Buffer before = kept;
    map.redraw_cell({-1, 0}, origin, kept.bits(), kept.size());
    map.redraw_cell({0, 1}, origin, kept.bits(), kept.size());  // at (-28, 14)
    map.redraw_cell({24, 0}, origin, kept.bits(), kept.size());
    EXPECT_EQ(Diffs(kept, before), 0);
}

TEST(VisualMap, RedrawCellLeavesNoTraceOfARemovedFeature)
{
    // Ground diamonds that leave pixels between them uncovered, and a mark over the whole picture.
    SpriteKit kit;
    const auto ground = Diamond(5), mark = Solid(77);
    const SIZE size{8, 8};
    CVisualMap map(&size, kit.black.get(), ground.get(), 0);
    const CPoint origin{-3, 1};  // (3, 3) at (112, 112)
    Buffer kept(336, 336, 0);
    map.draw_view(origin, kept.bits(), kept.size());
    const Buffer before = kept;
    map.add_feature(3, 3, 7, 0, mark.get(), 0, 0);
    map.redraw_cell({3, 3}, origin, kept.bits(), kept.size());
    const CPoint p = MapToScreen({3, 3}, origin);
    EXPECT_EQ(kept.at(p.x + 27, p.y + 5), 77);
    map.remove_feature(3, 3, 7);
    map.redraw_cell({3, 3}, origin, kept.bits(), kept.size());
    EXPECT_EQ(kept.pixels, before.pixels);
}

TEST_F(VisualMapRedraw, StripsCompleteAScrolledBuffer)
{
    struct Step {
        const char* name;
        CPoint move;    // of the origin
        int shiftX, shiftY;  // of the kept pixels
        void (CVisualMap::*strip)(CPoint, uint8_t*, SIZE);
    };
    // The margins of the buffer keep pieces of cells that a full redraw leaves out (half
    // columns, a row below the last); only the part that the view shows must agree.
    const Step steps[] = {
        {"left", {-1, 1}, 56, 0, &CVisualMap::draw_left_strip},
        {"right", {1, -1}, -56, 0, &CVisualMap::draw_right_strip},
        {"up", {-1, -1}, 0, 28, &CVisualMap::draw_top_strip},
        {"down", {1, 1}, 0, -28, &CVisualMap::draw_bottom_strip},
    };
    for (const Step& s : steps) {
        const CPoint from{6, 2};
        const CPoint to{from.x + s.move.x, from.y + s.move.y};
        const Buffer old = Full(from);
        Buffer scrolled(kW, kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int sx = x - s.shiftX, sy = y - s.shiftY;
                if (sx >= 0 && sx < kW && sy >= 0 && sy < kH)
                    scrolled.pixels[size_t(y) * kW + size_t(x)] = old.at(sx, sy);
            }
        (map.*s.strip)(to, scrolled.bits(), scrolled.size());
        const Buffer want = Full(to);
        EXPECT_EQ(VisibleDiffs(scrolled, want), 0) << s.name;
    }
}

TEST_F(VisualMapRedraw, BottomStripRedrawsFloatingFeaturesAbove)
{
    const auto f = Solid(90);
    const CPoint origin{6, 2};
    const int r = (kH - 28) / 28;
    // A floating feature of the kept row A is drawn again over the new rows below it.
    const CPoint cell{origin.x + r - 3 + 2, origin.y + r - 3 - 2};
    map.add_feature(cell.x, cell.y, 0, CVisualMap::kFloating, f.get(), 0, 60);
    Buffer buf(kW, kH, 0xEE);
    map.draw_bottom_strip(origin, buf.bits(), buf.size());
    const CPoint p = MapToScreen(cell, origin);
    EXPECT_EQ(buf.at(p.x + 5, p.y + 60), 90);  // the ground of row A is not drawn
    EXPECT_EQ(buf.at(p.x + 27, p.y + 42), 0xEE);
    EXPECT_EQ(buf.at(p.x + 5, p.y + 70), 90);
}
