#pragma once
// INI profile files with the semantics the game's settings rely on: sections and keys compare
// without regard to case, a missing key gives the default, and writing one key keeps every
// other line of the file as it was. The file name may be a game name (see FileNames.h). A value
// is the text after the first '=', blanks around it dropped, and one pair of matching quotes
// around it dropped on reading; ';' starts a comment only at the start of a line. Profile.cpp
// gives the details.
#include <cstdint>
#include <string>

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
// A whole number read from the start of the value (leading blanks and a sign allowed); the
// default when the key is missing or does not start with a number. Decimal only ("12abc" is 12,
// "0x1F" is 0); a number beyond 32 bits is held at INT32_MIN / INT32_MAX.
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const std::string& file);
// Creates the file, the section or the key as needed; false when the file cannot be written, or
// read, or when the section, key or value could not be read back as given (a line break in any,
// an empty key, '=' in the key, ']' in the section). The file is replaced whole (temporary file
// and rename), so a crash leaves either the old or the new file.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);
