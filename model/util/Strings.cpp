/*
 * Small text helpers: number formatting, replacement, appending and a minutes:seconds clock. The
 * replacement functions build on ReplaceString, which changes the first match only and returns 1,
 * or 0 when there is none.
 */
#include "model/util/Strings.h"

#include "platform/sys/Error.h"

#include <cstdio>
#include <new>
#include <stdexcept>

std::string IntToString(int32_t value)
{
    return std::to_string(value);
}

int ReplaceString(std::string& text, const std::string& search, const std::string& replacement)
{
    const std::string::size_type at = text.find(search);
    if (at == std::string::npos)
        return 0;
    // One more than the new text needs: 10 characters, search 3, replacement 5 give 13.
    const long long length = static_cast<long long>(text.size()) -
                             static_cast<long long>(search.size()) +
                             static_cast<long long>(replacement.size()) + 1;
    if (length <= 0)
        throw CStringError("ReplaceString: error in finding string");
    // Built aside, so a failed reservation leaves the caller's text unchanged.
    std::string result;
    try {
        result.reserve(static_cast<std::string::size_type>(length));
    } catch (const std::bad_alloc&) {
        throw CStringError("ReplaceString: error trying to allocate memory");
    } catch (const std::length_error&) {
        throw CStringError("ReplaceString: error trying to allocate memory");
    }
    result.append(text, 0, at);
    result.append(replacement);
    result.append(text, at + search.size(), std::string::npos);
    text.swap(result);
    return 1;
}

int ReplaceStringAll(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        throw CStringError("ReplaceStringAll: empty search text");
    // Such a replacement would put back a match on every pass and the loop would not end.
    if (replacement.find(search) != std::string::npos)
        throw CStringError("ReplaceStringAll: replacement holds the search text");
    int count = 0;
    // Each pass searches from the start, so newly joined text can match too: removing "ab" from
    // "aabb" counts 2.
    while (ReplaceString(text, search, replacement) == 1)
        ++count;
    return count;
}

int ReplaceStringWithNumber(std::string& text, const std::string& search, int32_t number)
{
    return ReplaceString(text, search, IntToString(number));
}

std::string& AppendString(std::string& target, const std::string& text)
{
    target += text;
    return target;
}

std::string FormatMinutesSeconds(int32_t milliseconds)
{
    const int32_t ms = milliseconds < 0 ? 0 : milliseconds;
    const int32_t s = ms / 1000;
    int32_t minutes = s / 60;
    // Only minutes are capped: 6005000 ms is 100 minutes 5 seconds and gives "99:05".
    if (minutes > 99)
        minutes = 99;
    const int32_t seconds = s % 60;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes, seconds);
    return buffer;
}
