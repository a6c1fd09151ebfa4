#pragma once
// UTF-8, the form in which SDL hands over typed text, taken apart into code points and put
// back together.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code points of the text. A malformed sequence (a stray or missing continuation byte, an
// overlong form, a surrogate, a value beyond U+10FFFF, a sequence cut short) is skipped one
// byte at a time, so what follows it still counts.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
// The code point as UTF-8; empty for a surrogate or a value beyond U+10FFFF.
std::string EncodeUtf8(uint32_t codePoint);
