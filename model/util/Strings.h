#pragma once
// Text helpers shared by the whole game: numbers as text, token replacement in query templates,
// and the clock text of a game.
#include <cstdint>
#include <string>

// The decimal text of the value, "-" in front of a negative one.
std::string IntToString(int32_t value);

// Replaces the first occurrence of search (byte by byte, case-sensitive) by replacement.
// 1 when replaced, 0 when search is absent (text unchanged). An empty search matches at the start.
int ReplaceString(std::string& text, const std::string& search, const std::string& replacement);
// Replaces every occurrence, searching from the start each time; the number of replacements.
// An empty search text, or a replacement that holds the search text, would never end: both are
// refused with a CStringError and the text is left as it was.
int ReplaceStringAll(std::string& text, const std::string& search, const std::string& replacement);
// ReplaceString with the number's decimal text. Query templates are filled only this way, so
// a value spliced into a query is always a number.
int ReplaceStringWithNumber(std::string& text, const std::string& search, int32_t number);
// Appends the text to the target and returns the target.
std::string& AppendString(std::string& target, const std::string& text);

// "mm:ss" of a game clock; negative times count as 0, minutes stop at 99.
std::string FormatMinutesSeconds(int32_t milliseconds);
