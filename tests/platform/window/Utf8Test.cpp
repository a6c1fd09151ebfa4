/*
 * Checks UTF-8 decoding against a table of byte strings, then encodes code points and decodes them
 * again. Malformed bytes are expected to vanish without a replacement while the characters around
 * them survive.
 */
#include "platform/window/Utf8.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique and made of letters and
    // digits.
    const char* name;
    std::string bytes;
    std::vector<uint32_t> codePoints;
};

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesTheCodePointsAndSkipsWhatIsMalformed)
{
    EXPECT_EQ(DecodeUtf8(GetParam().bytes), GetParam().codePoints);
}

// In AllLengths, e2 82 ac carries the bits 0010, 000010 and 101100, which make 0x20AC. In
// Overlong, c0 af would spell 0x2F in two bytes instead of one. Literals are split before letters
// such as A or C because a hex escape would take them as further digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Test,
    ::testing::Values(
        DecodeCase{"Ascii", "Ab 1", {'A', 'b', ' ', '1'}},
        DecodeCase{"AllLengths", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        DecodeCase{"Limits", "\xc2\x80\xf4\x8f\xbf\xbf", {0x80, 0x10FFFF}},
        DecodeCase{"StrayContinuation", "\x80" "A\xbf", {'A'}},
        DecodeCase{"CutShort", "B\xe2\x82", {'B'}},
        DecodeCase{"BrokenByANewCharacter", "\xe2" "C\xe2\x82" "D", {'C', 'D'}},
        DecodeCase{"Overlong", "\xc0\xaf\xe0\x80\xaf\xc1\xbf" "E", {'E'}},
        DecodeCase{"Surrogate", "\xed\xa0\x80" "F", {'F'}},
        DecodeCase{"BeyondUnicode", "\xf4\x90\x80\x80\xf8\x88\x80\x80\x80" "G", {'G'}},
        DecodeCase{"Nul", std::string("a\0b", 3), {'a', 0, 'b'}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(EncodeUtf8, RoundTripsEveryLengthAndRefusesNonCharacters)
{
    // The values sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000.
    for (uint32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        const std::string bytes = EncodeUtf8(cp);
        EXPECT_EQ(DecodeUtf8(bytes), std::vector<uint32_t>{cp}) << std::hex << cp;
    }
    EXPECT_EQ(EncodeUtf8(0x20AC), "\xe2\x82\xac");
    EXPECT_EQ(EncodeUtf8(0xD800), "");
    EXPECT_EQ(EncodeUtf8(0x110000), "");
}

}  // namespace
