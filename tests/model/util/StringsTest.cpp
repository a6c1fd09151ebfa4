/*
 * Fixes the results of the string helpers: number formatting, replacement of one or all
 * occurrences, appending, and the minutes and seconds display. The replace functions change their
 * first argument in place and return the number of replacements, so the tests check both the count
 * and the text.
 */
#include "model/util/Strings.h"

#include "platform/sys/Error.h"

#include <gtest/gtest.h>

#include <climits>

TEST(IntToString, WritesSignAndNoLeadingZeros)
{
    EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(2147483647), "2147483647");
    EXPECT_EQ(IntToString(-7), "-7");
}

TEST(ReplaceString, ReplacesOnlyTheFirstOccurrence)
{
    std::string text = "abcabc";
    EXPECT_EQ(ReplaceString(text, "b", "XY"), 1);
    EXPECT_EQ(text, "aXYcabc");

    EXPECT_EQ(ReplaceString(text, "z", "Q"), 0);
    EXPECT_EQ(text, "aXYcabc");
}

TEST(ReplaceString, EmptySearchPutsReplacementInFront)
{
    std::string text = "tail";
    EXPECT_EQ(ReplaceString(text, "", "head-"), 1);
    EXPECT_EQ(text, "head-tail");
}

TEST(ReplaceString, WholeTextAndEmptyReplacement)
{
    std::string text = "%ID%";
    EXPECT_EQ(ReplaceString(text, "%ID%", ""), 1);
    EXPECT_EQ(text, "");
}

TEST(ReplaceStringAll, CountsEveryReplacement)
{
    std::string text = "a-b-c-d";
    EXPECT_EQ(ReplaceStringAll(text, "-", "+"), 3);
    EXPECT_EQ(text, "a+b+c+d");
}

TEST(ReplaceStringAll, RefusesSearchesThatWouldNeverEnd)
{
    std::string text = "aaa";
    EXPECT_THROW(ReplaceStringAll(text, "", "x"), CStringError);
    // The replacement "ba" contains the search "a", so each step would create a new match. The
    // text checked below shows that the refusal comes before any change.
    EXPECT_THROW(ReplaceStringAll(text, "a", "ba"), CStringError);
    EXPECT_EQ(text, "aaa");
}

TEST(ReplaceStringWithNumber, FillsQueryTemplate)
{
    std::string query = "SELECT * From [Deployment] WHERE ((Deployment.player)=%PLAYER%);";
    EXPECT_EQ(ReplaceStringWithNumber(query, "%PLAYER%", 3), 1);
    EXPECT_EQ(query, "SELECT * From [Deployment] WHERE ((Deployment.player)=3);");

    std::string twice = "%ID% and %ID%";
    EXPECT_EQ(ReplaceStringWithNumber(twice, "%ID%", -12), 1);
    EXPECT_EQ(twice, "-12 and %ID%");
}

TEST(AppendString, ReturnsTheTarget)
{
    std::string target = "CGlobalTypes ctor";
    std::string& result = AppendString(AppendString(target, "\n"), "error");
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(target, "CGlobalTypes ctor\nerror");
}

TEST(FormatMinutesSeconds, EdgeValues)
{
    // Milliseconds are cut off, not rounded, and negative times show as zero. Minutes stop at 99
    // while the seconds run on: 6000000 ms is 100:00 and shows "99:00". INT32_MAX is 2147483 s, or
    // 35791 min 23 s, hence "99:23".
    const struct {
        int32_t ms;
        const char* text;
    } cases[] = {
        {-5, "00:00"},          {0, "00:00"},          {999, "00:00"},
        {1000, "00:01"},        {59999, "00:59"},      {60000, "01:00"},
        {61999, "01:01"},       {5999999, "99:59"},    {6000000, "99:00"},
        {6059000, "99:59"},     {INT32_MIN, "00:00"},  {INT32_MAX, "99:23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMinutesSeconds(c.ms), c.text) << c.ms;
}
