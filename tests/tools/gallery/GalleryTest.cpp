/*
 * Runs the gallery program once, headless and in a temporary folder, and loads the screen dump it
 * leaves there. The tests then read pixels at positions taken from the layout header and compare
 * palette indices, so they share one image and do not change it. SetUp fails a test when the
 * program or the loading failed.
 */
#include "engine/gfx/DIB.h"
#include "support/TempDir.h"
#include "tools/gallery/GalleryLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace gallery;

namespace {

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        const std::string dump = dir->file("SCRDUMP.BMP");
        // The cd makes the dump and the log land in the temporary folder, so they are removed with
        // it.
        const std::string command = "cd '" + dir->path().string() + "' && SDL_VIDEODRIVER=offscreen '" +
                                    std::string(GALLERY_EXE) + "' > gallery.log 2>&1";
        exitCode = std::system(command.c_str());
        image = new CDIB;
        loaded = image->ReadFromFile(dump);
    }
    static void TearDownTestSuite()
    {
        delete image;
        delete dir;
    }
    void SetUp() override
    {
        ASSERT_EQ(exitCode, 0);
        ASSERT_TRUE(loaded);
    }
    static uint8_t At(int x, int y) { return *image->GetPixelAddress(x, y); }
    // The default offset of 5 skips the border, which is what an offset of 0, 0 reads on a button.
    static uint8_t At(POINT p, int dx = 5, int dy = 5) { return At(p.x + dx, p.y + dy); }
    // Whether the rectangle holds a pixel of the colour (text drawn in it, for example).
    static bool Holds(const RECT& r, uint8_t colour)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == colour)
                    return true;
        return false;
    }

    static TempDir* dir;
    static int exitCode;
    static CDIB* image;
    static bool loaded;
};
TempDir* GalleryTest::dir = nullptr;
// Starts at -1 so that a program that was not run cannot pass for one that ended with 0.
int GalleryTest::exitCode = -1;
CDIB* GalleryTest::image = nullptr;
bool GalleryTest::loaded = false;

TEST_F(GalleryTest, DumpIsAWholeScreenWithThePalette)
{
    EXPECT_EQ(image->GetWidth(), 640);
    EXPECT_EQ(image->GetHeight(), 480);
    const RGBQUAD background = image->GetInfo()->bmiColors[kBackground];
    EXPECT_EQ(background.rgbRed, 20);
    EXPECT_EQ(background.rgbBlue, 70);
    EXPECT_EQ(At(630, 10), kBackground);
}

TEST_F(GalleryTest, ButtonsShowEachStateAndTheCheckedPictures)
{
    const uint8_t states[4] = {kButtonNormal, kButtonHovered, kButtonPressed, kButtonDisabled};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(kStateButtons[i]), states[i]) << i;
        EXPECT_EQ(At(kStateButtons[i], 0, 0), kBorder);
        const RECT label{kStateButtons[i].x, kStateButtons[i].y, kStateButtons[i].x + kButtonSize.cx,
                         kStateButtons[i].y + kButtonSize.cy};
        EXPECT_TRUE(Holds(label, kWhite)) << "label of button " << i;
    }
    EXPECT_EQ(At(kToggle), kCheckedNormal);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(kRadio[i]), i == kRadioSelected ? kCheckedNormal : kButtonNormal) << i;
}

TEST_F(GalleryTest, ListScrollBarEditAndText)
{
    for (int row = 0; row < kListVisible; ++row)
        EXPECT_EQ(At(kList, 2, row * kListElement.cy + 2), row == kListSelected ? kRowSelected : kRow) << row;
    // The rows fill the list from its top, so this is 4 pixels into the strip right below the last
    // visible row.
    const int buttonsY = kListVisible * kListElement.cy + 4;
    EXPECT_EQ(At(kList, 5, buttonsY), kButtonNormal);                        // up: enabled
    EXPECT_EQ(At(kList, kListElement.cx - 5, buttonsY), kButtonNormal);      // down: enabled
    const int barY = kScrollBar.top + 5;
    // The track's edges are relative to the scroll bar, so the bar's left side is added to get
    // screen positions.
    const int trackLeft = kScrollBar.left + kScrollTrack.left;
    const int trackRight = kScrollBar.left + kScrollTrack.right;
    EXPECT_EQ(At(trackLeft + 3, barY), kScrollFirst);
    EXPECT_EQ(At((trackLeft + trackRight) / 2, barY), kScrollBack);
    EXPECT_EQ(At(trackRight - 3, barY), kScrollLast);
    // The sample has to miss the text, whose pixels would give another colour; Holds then looks
    // for the text itself.
    EXPECT_EQ(At(kEdit.right - 3, kEdit.top + 2), kEditBack);
    EXPECT_TRUE(Holds(kEdit, 0));  // its black text
    EXPECT_EQ(At(kMsgArea.right - 3, kMsgArea.top + 2), kAreaBack);
    EXPECT_TRUE(Holds(kMsgArea, kWhite));
    EXPECT_EQ(At(kTextBox.left + 2, kTextBox.top + 2), kTextBack);
    EXPECT_TRUE(Holds(kTextBox, kWhite));
}

TEST_F(GalleryTest, MessageBoxLiesOverTheScreen)
{
    EXPECT_EQ(At(kMsgBox.left, kMsgBox.top), kBorder);
    EXPECT_EQ(At(kMsgBox.left + 5, kMsgBox.bottom - 5), kBoxFill);
    EXPECT_EQ(At(kMsgBoxButton.left + 5, kMsgBoxButton.top + 5), kButtonNormal);
    // The text rectangle is relative to the box and needs the box's corner added, whereas
    // kMsgBoxButton above is used as a screen position directly.
    const RECT text{kMsgBox.left + kMsgBoxText.left, kMsgBox.top + kMsgBoxText.top, kMsgBox.left + kMsgBoxText.right,
                    kMsgBox.top + kMsgBoxText.bottom};
    EXPECT_TRUE(Holds(text, kWhite));
}

}  // namespace
