/*
 * Checks a surface holder that fills its surface with one movie frame and can fill it again after
 * the surface is lost. The tests mark the surface lost by hand, then ask for it through the holder
 * or a clone and compare pixels with the numbered movie. Refused constructions and a failed refill
 * are covered too.
 */
#include "engine/anim/SmackSurfMoniker.h"

#include "AnimFixtures.h"
#include "engine/anim/SmackAnim.h"
#include "platform/display/Display.h"
#include "platform/sys/Error.h"

#include <gmock/gmock.h>

namespace {

using animtest::MovieTest;
using animtest::Numbered;
using animtest::NumberedPixel;

class SmackSurfMonikerTest : public MovieTest {
protected:
    std::string Folder() const { return dir.path().string() + "/"; }
    Display display;
};

TEST_F(SmackSurfMonikerTest, HoldsOneFrameAndRefillsItAfterALoss)
{
    Write(Numbered(8, 8, 4), "buttons.smk");
    CSmackSurfMoniker moniker(&display, "buttons.smk", Folder(), nullptr, 2, SIZE{8, 8});
    Surface* s = moniker.GetSurface();
    ASSERT_NE(s, nullptr);
    // The first pixel lies in frame 2's square, index 102, the second in its fill, index 12;
    // together they identify the frame.
    EXPECT_EQ(s->Pixels()[2 * 8 + 2], NumberedPixel(2, 2, 2));
    EXPECT_EQ(s->Pixels()[7 * 8 + 7], NumberedPixel(2, 7, 7));

    // Clone hands over a raw pointer that the caller must delete.
    std::unique_ptr<CSurfMoniker> copy(moniker.Clone());
    s->MarkLost();
    // Asking for the surface is enough to restore and refill it, even through the copy.
    Surface* again = copy->GetSurface();
    ASSERT_EQ(again, s);  // copies share one surface
    EXPECT_EQ(again->IsLost(), DD_OK);
    EXPECT_EQ(again->Pixels()[2 * 8 + 2], NumberedPixel(2, 2, 2));
}

TEST_F(SmackSurfMonikerTest, UsesAnOpenAnimationAndLeavesItOpen)
{
    auto anim = CreateSmackAnim(&display, Write(Numbered(8, 8, 4)), nullptr, false, 0, uint32_t(-1), 0);
    // With a player passed in, the frame is taken through it, and the player is left positioned on
    // frame 1.
    CSmackSurfMoniker moniker(&display, "m.smk", Folder(), nullptr, 1, SIZE{8, 8}, anim.get());
    EXPECT_EQ(moniker.GetSurface()->Pixels()[0], NumberedPixel(1, 0, 0));
    EXPECT_EQ(anim->GetCurrentFrame(), 1u);
}

TEST_F(SmackSurfMonikerTest, RefusalsNameTheirCause)
{
    Write(Numbered(8, 8, 2), "two.smk");
    EXPECT_THROW(CSmackSurfMoniker(&display, "missing.smk", Folder(), nullptr, 0, SIZE{8, 8}), CStringError);
    try {
        // Here the size is at fault, while the file and frame are valid; the next case has a good
        // size but asks for frame 5 of a two-frame movie.
        CSmackSurfMoniker(&display, "two.smk", Folder(), nullptr, 0, SIZE{0, 8});
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CSmackSurfMoniker ctor: surface error");
    }
    try {
        CSmackSurfMoniker(&display, "two.smk", Folder(), nullptr, 5, SIZE{8, 8});
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CSmackSurfMoniker ctor: decompression error");
    }
}

TEST_F(SmackSurfMonikerTest, LostSurfaceWhoseFileIsGoneReportsFailure)
{
    const std::string path = Write(Numbered(8, 8, 2), "gone.smk");
    CSmackSurfMoniker moniker(&display, "gone.smk", Folder(), nullptr, 0, SIZE{8, 8});
    // The first fill succeeded, so a refill has to go back to the file, which is now gone.
    std::filesystem::remove(path);
    moniker.GetSurface()->MarkLost();
    EXPECT_EQ(moniker.Restore(), E_FAIL);
    // The surface is not handed out with undefined pixels: it stays unusable until a refill
    // succeeds.
    EXPECT_EQ(moniker.GetSurface(), nullptr);
    // With the file back, the same holder recovers on the next request; no new one is needed.
    Write(Numbered(8, 8, 2), "gone.smk");
    ASSERT_NE(moniker.GetSurface(), nullptr);
    EXPECT_EQ(moniker.GetSurface()->Pixels()[0], NumberedPixel(0, 0, 0));
}

}  // namespace
