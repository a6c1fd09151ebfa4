#include "engine/iso/IsoInterface.h"

#include "IsoFixtures.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "engine/gfx/DIB.h"
#include "engine/iso/IsoCoords.h"
#include "platform/display/Resources.h"
#include "platform/sys/Clock.h"
#include "platform/window/WindowMessages.h"

#include <gtest/gtest.h>

using namespace isotest;

namespace {

// A view of the tactical layout at 640 x 480: 9 columns and 16 rows of cells.
class IsoView : public ::testing::Test {
protected:
    IsoHost host;
    SpriteKit kit;
    SIZE size{24, 24};
    CVisualMap map{&size, kit.black.get(), kit.grounds[0].get(), 0};
    CTopInterface* screen = nullptr;
    CIsoInterface* iso = nullptr;
    int allow = 1;
    std::vector<uint32_t> asked;

    static int Callback(void* context, uint32_t directions)
    {
        auto* self = static_cast<IsoView*>(context);
        self->asked.push_back(directions);
        return self->allow;
    }

    void SetUp() override
    {
        kit.Populate(map, 3);
        CIsoInterface::SetScrollDelay(0);
        screen = new CTopInterface();
        iso = Make(screen, 0);
        host.stack.Push(screen);
    }
    void TearDown() override
    {
        host.stack.Remove(screen);
        delete screen;
    }

    CIsoInterface* Make(CTopInterface* parent, int gridId)
    {
        auto* view = new CIsoInterface(parent, &map, 640, 480, gridId, 24, 131, &IsoView::Callback, this);
        ChildInterfIndex index;
        parent->AddChild(&index, view);
        return view;
    }

    // What a full redraw at the origin puts into the buffer.
    Buffer Full(CPoint origin) const
    {
        const SIZE b = iso->GetBufferSize();
        Buffer want(b.cx, b.cy, 0);
        const_cast<CVisualMap&>(map).draw_view(origin, want.bits(), want.size());
        return want;
    }
    // Differences between the front buffer and a full redraw, inside what the view shows.
    int VisibleDiffs(CPoint origin) const
    {
        const Buffer want = Full(origin);
        const Buffer front = CopyOf(iso->GetFrontSurface());
        const SIZE v = iso->GetViewSize();
        int n = 0;
        for (int y = 56; y < 56 + v.cy; ++y)
            for (int x = 27; x < 27 + v.cx; ++x)
                n += front.at(x, y) != want.at(x, y);
        return n;
    }
    // The screen shows the view's part of the front buffer.
    int ScreenDiffs() const
    {
        const Buffer front = CopyOf(iso->GetFrontSurface());
        const SIZE v = iso->GetViewSize();
        int n = 0;
        for (int y = 0; y < v.cy; ++y)
            for (int x = 0; x < v.cx; ++x)
                n += host.Pixel(x, y) != front.at(x + 27, y + 56);
        return n;
    }
    CPoint Centre() const
    {
        const SIZE b = iso->GetBufferSize();
        return ViewCentre(iso->GetOrigin(), b.cx, b.cy);
    }
};

}  // namespace

TEST_F(IsoView, Geometry)
{
    EXPECT_EQ(iso->GetArea().right, 9 * 56);
    EXPECT_EQ(iso->GetArea().bottom, 16 * 28);
    EXPECT_EQ(iso->GetBufferSize().cx, 9 * 56 + 56);
    EXPECT_EQ(iso->GetBufferSize().cy, 16 * 28 + 84);
    EXPECT_EQ(iso->GetViewOffset().x, 27);
    EXPECT_EQ(iso->GetViewOffset().y, 56);
    // Centred on the map's middle cell, which has even parity.
    EXPECT_EQ(Centre(), CPoint(12, 12));
    EXPECT_EQ(iso->GetMap(), &map);

    iso->RedrawAll();
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);
    iso->Draw(host.screen.get());
    EXPECT_EQ(ScreenDiffs(), 0);
    EXPECT_EQ(iso->OnMouse(WM_LBUTTONDOWN, nullptr), 0);

    EXPECT_EQ(ErrorOf([] { CIsoInterface(nullptr, nullptr, 640, 480, 0, 24, 131, nullptr, nullptr); }),
              "CIsoInterface ctor: invalid map");
}

TEST_F(IsoView, EdgeDirections)
{
    struct Case {
        POINT cursor;
        uint32_t directions;
    };
    const Case cases[] = {
        {{320, 240}, 0},  {{5, 240}, 0},    {{635, 240}, 0},  {{320, 5}, 0},     {{320, 475}, 0},
        {{4, 240}, 3},    {{636, 240}, 2},  {{320, 4}, 12},   {{320, 476}, 8},   {{0, 0}, 15},
        {{639, 0}, 14},   {{0, 479}, 11},   {{639, 479}, 10}, {{4, 4}, 15},      {{5, 4}, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CIsoInterface::EdgeDirections(c.cursor, 640, 480), c.directions)
            << c.cursor.x << "," << c.cursor.y;
}

TEST_F(IsoView, EdgeScrollingWithoutDelayStepsEveryUpdate)
{
    iso->RedrawAll();
    struct Case {
        POINT cursor;
        uint32_t directions;
        CPoint move;
    };
    const Case cases[] = {
        {{0, 240}, 3, {-1, 1}},  {{639, 240}, 2, {1, -1}}, {{320, 0}, 12, {-1, -1}}, {{320, 479}, 8, {1, 1}},
        {{0, 0}, 15, {-2, 0}},   {{639, 0}, 14, {0, -2}},  {{0, 479}, 11, {0, 2}},   {{639, 479}, 10, {2, 0}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            const CPoint before = iso->GetOrigin();
            asked.clear();
            EXPECT_EQ(iso->Update(&c.cursor), 1);
            ASSERT_EQ(asked, std::vector<uint32_t>{c.directions});
            EXPECT_EQ(iso->GetOrigin(), CPoint(before.x + c.move.x, before.y + c.move.y)) << c.directions;
            // The kept part and the drawn strip make the picture a full redraw makes.
            EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0) << c.directions;
            EXPECT_EQ(ScreenDiffs(), 0) << c.directions;
        }
    }
    // Away from the edges nothing happens.
    const POINT middle{320, 240};
    const CPoint before = iso->GetOrigin();
    asked.clear();
    EXPECT_EQ(iso->Update(&middle), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(iso->GetOrigin(), before);
}

TEST_F(IsoView, ScrollCallbackRefuses)
{
    allow = 0;
    const CPoint before = iso->GetOrigin();
    const POINT left{0, 240};
    EXPECT_EQ(iso->Update(&left), 1);  // still at the edge
    EXPECT_FALSE(iso->Scroll(ISO_SCROLL_LEFT));
    EXPECT_EQ(iso->OnKey(VK_LEFT, 0), 1);
    EXPECT_EQ(iso->GetOrigin(), before);
    EXPECT_EQ(asked, (std::vector<uint32_t>{3, 3, 3}));
}

TEST_F(IsoView, ScrollDelayPacesTheSteps)
{
    CManualClock clock(GetTickMs() + 1000000);
    CScopedClock scoped(&clock);
    CIsoInterface::SetScrollDelay(100);
    const POINT right{639, 240};
    const CPoint start = iso->GetOrigin();
    EXPECT_EQ(iso->Update(&right), 1);
    EXPECT_EQ(iso->GetOrigin(), CPoint(start.x + 1, start.y - 1));
    clock.Advance(99);
    EXPECT_EQ(iso->Update(&right), 1);  // too soon: no step
    EXPECT_EQ(iso->GetOrigin(), CPoint(start.x + 1, start.y - 1));
    clock.Advance(1);
    EXPECT_EQ(iso->Update(&right), 1);
    EXPECT_EQ(iso->GetOrigin(), CPoint(start.x + 2, start.y - 2));
    CIsoInterface::SetScrollDelay(0);
    EXPECT_EQ(CIsoInterface::GetScrollDelay(), 0u);
}

TEST_F(IsoView, KeysScroll)
{
    struct Case {
        uint32_t key;
        CPoint move;
    };
    const Case cases[] = {
        {VK_LEFT, {-1, 1}}, {VK_RIGHT, {1, -1}}, {VK_UP, {-1, -1}}, {VK_DOWN, {1, 1}},
        {VK_HOME, {-2, 0}}, {VK_END, {0, 2}},    {VK_PRIOR, {0, -2}}, {VK_NEXT, {2, 0}},
    };
    for (const Case& c : cases) {
        const CPoint before = iso->GetOrigin();
        EXPECT_EQ(iso->OnKey(c.key, 0), 1);
        EXPECT_EQ(iso->GetOrigin(), CPoint(before.x + c.move.x, before.y + c.move.y)) << c.key;
    }
    // Other keys are the view's own.
    const CPoint before = iso->GetOrigin();
    for (uint32_t key : {VK_RETURN, VK_ESCAPE, VK_ADD, VK_INSERT, uint32_t('A')})
        EXPECT_EQ(iso->OnKey(key, 0), 0);
    EXPECT_EQ(iso->GetOrigin(), before);
}

TEST_F(IsoView, ScrollsStopOrSlideAtTheMapEdge)
{
    // However long a direction is held, the view's centre stays on the map.
    for (uint32_t d : {3u, 2u, 12u, 8u, 15u, 14u, 11u, 10u}) {
        iso->CenterOn(12, 12, true, false);
        for (int i = 0; i < 60; ++i) {
            iso->Scroll(d);
            const CPoint c = Centre();
            ASSERT_TRUE(map.in_map(c.x, c.y)) << d << " step " << i;
        }
    }
    // Left along the top edge: the pure move that would leave slides down the edge instead.
    iso->CenterOn(0, 12, true, false);
    ASSERT_EQ(Centre(), CPoint(0, 12));
    iso->Scroll(ISO_SCROLL_UP_LEFT);  // a diagonal off the map does nothing
    EXPECT_EQ(Centre(), CPoint(0, 12));
    iso->Scroll(ISO_SCROLL_LEFT);
    EXPECT_EQ(Centre().x, 0);
    EXPECT_NE(Centre(), CPoint(0, 12));
    iso->RedrawAll();
}

TEST_F(IsoView, CenterOn)
{
    iso->CenterOn(5, 7, true, true);
    EXPECT_EQ(Centre(), CPoint(5, 7));
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);
    // An odd cell is centred on its first even neighbour on the map.
    iso->CenterOn(5, 8, true, false);
    EXPECT_EQ(Centre(), CPoint(4, 8));
    iso->CenterOn(0, 1, true, false);  // (-1, 1) is off the map: (0, 0)
    EXPECT_EQ(Centre(), CPoint(0, 0));
    // Cells off the map leave the view as it is.
    const CPoint before = iso->GetOrigin();
    for (const CPoint c : {CPoint{-1, 5}, CPoint{24, 24}, CPoint{30, 2}, CPoint{-2, -2}})
        iso->CenterOn(c.x, c.y, true, true);
    EXPECT_EQ(iso->GetOrigin(), before);
    // As an origin: refused when the centre would be off the map.
    iso->CenterOn(-40, 0, false, false);
    EXPECT_EQ(iso->GetOrigin(), before);
    iso->CenterOn(2, 4, false, false);
    EXPECT_EQ(iso->GetOrigin(), CPoint(2, 4));

    CIsoInterface* other = Make(screen, 0);
    other->CopyOrigin(*iso);
    EXPECT_EQ(other->GetOrigin(), CPoint(2, 4));
}

TEST_F(IsoView, ViewAndCellConversions)
{
    iso->CenterOn(12, 12, true, false);
    int seen = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            POINT p;
            if (!iso->CellToView(&p, {x, y}))
                continue;
            ++seen;
            // The middle of the cell's ground diamond is the cell again.
            CPoint back;
            EXPECT_TRUE(iso->ViewToCell(&back, POINT{p.x + 27, p.y + 42}));
            EXPECT_EQ(back, CPoint(x, y));
        }
    EXPECT_GT(seen, 9 * 16 / 2);
    POINT p;
    EXPECT_FALSE(iso->CellToView(&p, {-1, 0}));
    EXPECT_FALSE(iso->CellToView(&p, {0, 24}));
    // A point over no cell of the map gives (-1, -1).
    iso->CenterOn(0, 0, true, false);
    CPoint cell{5, 5};
    EXPECT_FALSE(iso->ViewToCell(&cell, POINT{0, 0}));
    EXPECT_EQ(cell, CPoint(-1, -1));
}

TEST_F(IsoView, MarksComeAndGoWithTheScreen)
{
    const auto mark = Solid(200);
    const CPoint c = Centre();
    map.clear_cell(c.x, c.y);  // nothing over the mark
    iso->RedrawAll();
    std::list<isocursor_point> marks{{mark.get(), 0, c.x, c.y}, {mark.get(), 3, c.x + 1, c.y}};
    iso->UpdateMarks(&marks, true);
    ASSERT_NE(map.get_feature(c.x, c.y, 7), nullptr);
    EXPECT_EQ(map.get_feature(c.x + 1, c.y, 7)->flags, 3u);
    // Drawn in the buffer and shown at once.
    const CPoint at = MapToScreen(c, iso->GetOrigin());
    EXPECT_EQ(CopyOf(iso->GetFrontSurface()).at(at.x + 27, at.y + 20), 200);
    EXPECT_EQ(host.Pixel(at.x + 27 - 27, at.y + 20 - 56), 200);
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);

    // New marks replace the old ones, which leave the map and the buffer.
    std::list<isocursor_point> moved{{mark.get(), 0, c.x, c.y + 1}};
    iso->UpdateMarks(&moved, false);
    EXPECT_EQ(map.get_feature(c.x, c.y, 7), nullptr);
    EXPECT_EQ(map.get_feature(c.x + 1, c.y, 7), nullptr);
    EXPECT_NE(map.get_feature(c.x, c.y + 1, 7), nullptr);
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);

    // Another screen on top: the marks leave the shared map.
    CTopInterface* cover = new CTopInterface();
    host.stack.Push(cover);
    iso->Activate(0, 0);
    EXPECT_EQ(map.get_feature(c.x, c.y + 1, 7), nullptr);
    EXPECT_TRUE(iso->GetMarks().empty());
    host.stack.Remove(cover);
    delete cover;

    // A scroll takes the marks off before it moves.
    iso->UpdateMarks(&moved, false);
    iso->Scroll(ISO_SCROLL_RIGHT);
    EXPECT_EQ(map.get_feature(c.x, c.y + 1, 7), nullptr);
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);
}

TEST_F(IsoView, GridSpriteFromTheResource)
{
    TempDir dir;
    const std::string old = GetResourceFolder();
    SetResourceFolder(dir.path().string() + "/");
    {
        CDIB grid;
        grid.CreateBlank(54, 56);
        grid.Fill(0);
        for (int x = 0; x < 54; ++x)
            *grid.GetPixelAddress(x, 40) = 255;
        ASSERT_TRUE(grid.WriteToFile(dir.file("147.bmp")));
    }
    CIsoInterface* view = Make(screen, 147);
    SetResourceFolder(old);
    ASSERT_NE(view->GetGridImage(), nullptr);
    EXPECT_EQ(view->GetGridImage()->GetName(), "ISOGRID");
    EXPECT_FALSE(view->IsGridShown());

    view->SetGrid(true);
    EXPECT_TRUE(view->IsGridShown());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(map.get_feature(x, y, 11)->image, view->GetGridImage());
    // Deactivated, the grid leaves the shared map; activated, it comes back.
    view->Activate(0, 0);
    EXPECT_EQ(map.get_feature(3, 3, 11), nullptr);
    EXPECT_TRUE(view->IsGridShown());
    view->Activate(0, 1);  // an application switch changes nothing
    EXPECT_EQ(map.get_feature(3, 3, 11), nullptr);
    view->Activate(1, 0);
    EXPECT_NE(map.get_feature(3, 3, 11), nullptr);
    view->SetGrid(false);
    EXPECT_EQ(map.get_feature(3, 3, 11), nullptr);
    // Without a grid sprite the grid adds nothing.
    iso->SetGrid(true);
    EXPECT_EQ(map.get_feature(3, 3, 11), nullptr);
}

TEST_F(IsoView, AnimatedCursor)
{
    const auto a = Solid(210, 20, 20), b = Solid(211, 20, 20);
    const CCompressedImage* frames[2] = {a.get(), b.get()};
    const CPoint c = Centre();
    iso->SetIsoCursor(frames, 2, c, POINT{17, 30});
    ASSERT_EQ(host.timers.size(), 1u);
    const uint32_t id = host.timers.begin()->first;
    EXPECT_EQ(host.timers.begin()->second.intervalMs, 600u);
    iso->RedrawAll();
    const CPoint at = MapToScreen(c, iso->GetOrigin());
    auto cursorPixel = [&] { return CopyOf(iso->GetFrontSurface()).at(at.x + 17 + 5, at.y + 30 + 5); };
    EXPECT_EQ(cursorPixel(), 210);

    host.Fire(id);
    EXPECT_EQ(iso->GetCursorFrame(), 1);
    EXPECT_EQ(cursorPixel(), 211);
    EXPECT_EQ(host.Pixel(at.x + 22 - 27, at.y + 35 - 56), 211);  // presented
    host.Fire(id);
    EXPECT_EQ(iso->GetCursorFrame(), 0);
    // Not while the cursor is at an edge, nor while the screen is covered.
    host.cursor = POINT{0, 240};
    host.Fire(id);
    EXPECT_EQ(iso->GetCursorFrame(), 0);
    host.cursor = POINT{320, 240};
    CTopInterface* cover = new CTopInterface();
    host.stack.Push(cover);
    host.Fire(id);
    EXPECT_EQ(iso->GetCursorFrame(), 0);
    host.stack.Remove(cover);
    delete cover;

    // The same cursor again changes nothing; another restarts the animation.
    iso->SetIsoCursor(frames, 2, c, POINT{17, 30});
    EXPECT_EQ(host.timers.count(id), 1u);
    iso->SetIsoCursor(frames, 2, {c.x + 1, c.y}, POINT{17, 30});
    EXPECT_EQ(host.timers.count(id), 0u);
    EXPECT_EQ(host.timers.size(), 1u);
    // A cursor off the map clears it and stops its timer.
    iso->SetIsoCursor(frames, 2, {-1, 0}, POINT{0, 0});
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(IsoView, RedrawCellPresentsOnlyItsRectangle)
{
    iso->RedrawAll();
    iso->Present(host.screen.get());
    const CPoint c = Centre();
    map.clear_cell(c.x, c.y);
    map.add_feature(c.x, c.y, 0, 0, kit.features[7].get(), 0, 0);
    RECT r;
    ASSERT_TRUE(iso->RedrawCellInBuffer(&r, c));
    const CPoint at = MapToScreen(c, iso->GetOrigin());
    EXPECT_EQ(r.left, at.x);
    EXPECT_EQ(r.top, at.y);
    EXPECT_EQ(r.right, at.x + 54);
    EXPECT_EQ(r.bottom, at.y + 56);
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);
    EXPECT_GT(ScreenDiffs(), 0);  // not presented yet
    iso->RedrawCellAndPresent(c, true);
    EXPECT_EQ(ScreenDiffs(), 0);
    EXPECT_FALSE(iso->RedrawCellInBuffer(&r, {-1, 3}));
    // A rectangle partly outside the view is cut to the element's area.
    host.screen->ColorFill(nullptr, 0x33);
    iso->PresentRect(host.screen.get(), RECT{0, 0, 100, 100});
    EXPECT_EQ(host.Pixel(0, 0), CopyOf(iso->GetFrontSurface()).at(27, 56));
    EXPECT_EQ(host.Pixel(72, 43), CopyOf(iso->GetFrontSurface()).at(99, 99));
    EXPECT_EQ(host.Pixel(73, 43), 0x33);
    EXPECT_EQ(host.Pixel(72, 44), 0x33);
}

TEST_F(IsoView, LostBufferIsRedrawnAfterAScroll)
{
    iso->RedrawAll();
    iso->GetFrontSurface()->MarkLost();
    iso->Scroll(ISO_SCROLL_DOWN);
    EXPECT_EQ(VisibleDiffs(iso->GetOrigin()), 0);
}
