/*
 * Creates fonts by height and face name, then checks the resulting size, character set and stored
 * name.
 */
#include "engine/gfx/Fonts.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CreateFontFromHeight, TheClientFontsAndALongFace)
{
    for (int height : {12, 14, 17, -12}) {
        std::unique_ptr<CFont> font(CreateFontFromHeight(height, "Arial"));
        ASSERT_TRUE(font) << height;
        ASSERT_NE(nullptr, font->GetFont());
        // A negative height measures characters without internal leading, so the full line may be
        // taller; -12 allows up to 24.
        EXPECT_LE(font->GetFont()->Height(), height > 0 ? height : 2 * -height);
        EXPECT_EQ(DEFAULT_CHARSET, font->GetFont()->Request().lfCharSet);
    }
    std::unique_ptr<CFont> a(CreateFontFromHeight(12, "Arial"));
    std::unique_ptr<CFont> b(CreateFontFromHeight(17, "Arial"));
    EXPECT_LT(a->GetFont()->TextWidth("Marzol"), b->GetFont()->TextWidth("Marzol"));
    const std::string longFace(40, 'F');
    // lfFaceName holds 32 characters including the terminator, so 31 remain.
    std::unique_ptr<CFont> c(CreateFontFromHeight(12, longFace));
    ASSERT_TRUE(c);
    EXPECT_EQ(std::string(31, 'F'), std::string(c->GetFont()->Request().lfFaceName));
}
