/*
 * Capitalises ASCII letters, leaving other bytes untouched, and appends the catalogue's language
 * text to a column's base name.
 */
#include "model/types/TypeIds.h"

#include "model/types/GlobalTypes.h"

std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string LanguageColumn(const CGlobalTypes& globals, const char* base)
{
    return base + globals.get_language();
}
